/*
 * Keeps the ducks that lower the music. Ducks::add drops the ended ones and keeps the list sorted
 * by end, which plan needs, because there the ducks after an index are the ones still running when
 * that duck ends.
 */
#include "src/audio/duck.h"

#include <algorithm>

namespace audio {

// Depth 1 still leaves 0.15 of the music, and no ducks gives 1.
double duckLevel(const std::vector<Duck>& ducks) {
    double deepest = 0;
    for (const Duck& d : ducks) deepest = std::max(deepest, d.depth);
    return 1 - 0.85 * deepest;
}

bool Ducks::add(Duck duck, double start) {
    if (start < hardUntil_) return false;
    ducks_.erase(std::remove_if(ducks_.begin(), ducks_.end(), [&](const Duck& d) { return d.until <= start; }), ducks_.end());
    auto at = std::upper_bound(ducks_.begin(), ducks_.end(), duck.until, [](double u, const Duck& d) { return u < d.until; });
    ducks_.insert(at, duck);
    return true;
}

void Ducks::hard(double depth, double until) {
    ducks_.clear();
    hardUntil_ = until;
}

std::vector<std::pair<double, double>> Ducks::plan(double start) const {
    std::vector<std::pair<double, double>> out{{start, duckLevel(ducks_)}};
    for (std::size_t i = 0; i < ducks_.size(); ++i) {
        // With depth 1 until 2 s and depth 0.4 until 3 s the levels are 0.15, then 0.66 at 2 s and
        // 1 at 3 s.
        std::vector<Duck> rest(ducks_.begin() + std::ptrdiff_t(i) + 1, ducks_.end());
        out.emplace_back(ducks_[i].until, duckLevel(rest));
    }
    return out;
}

}  // namespace audio
