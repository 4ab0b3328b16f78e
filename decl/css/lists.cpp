// The transition and animation lists and the scroll glide, each parsed once per text, and where a
// running animation stands at a time.
#include <cmath>
#include <limits>
#include <unordered_map>

#include "decl/css/css.h"
#include "decl/css/internal.h"
#include "decl/css/text.h"

namespace css {

namespace {

// A decimal number followed by `s` or `ms`.
bool timeWord(std::string_view w, double& seconds) {
    std::size_t used = 0;
    double v = 0;
    // Whatever follows the number must be exactly the unit: 250ms gives 0.25, while a bare 3 is no
    // time and is left for the iteration count. On failure seconds keeps its old value.
    if (!text::leadingNumber(w, v, &used)) return false;
    auto unit = w.substr(used);
    if (unit == "s") seconds = v;
    else if (unit == "ms") seconds = v / 1000.0;
    else return false;
    return true;
}

// Digits with an optional fraction (an iteration count).
bool countWord(std::string_view w, double& out) {
    // The first character must be a digit, so -1 and .5 are not counts.
    if (w.empty() || w.front() < '0' || w.front() > '9') return false;
    return text::plainNumber(w, out);
}

// Items split at commas outside parentheses, each into words; `none` or nothing is no item.
std::vector<std::vector<std::string_view>> items(std::string_view s) {
    std::vector<std::vector<std::string_view>> out;
    auto whole = text::trim(s);
    if (whole.empty() || whole == "none") return out;
    for (auto part : text::splitOutside(whole, ',')) {
        auto w = text::words(part);
        // Dropping empty parts, as in `a,,b`, guarantees callers at least one word, which
        // parseTransitions needs for words[0]. The words are views into the source and must not
        // outlive it.
        if (!w.empty()) out.push_back(std::move(w));
    }
    return out;
}

// Keyed by the exact text, spaces included. make() runs before the cache changes, so a throw
// stores nothing. Lists are held by shared pointer, so those already handed out survive when
// makeRoom clears the cache.
template <class T, class Make>
std::shared_ptr<const T> cached(std::unordered_map<std::string, std::shared_ptr<const T>>& cache, std::string_view text,
                                Make make) {
    std::string key(text);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto value = std::make_shared<const T>(make());
    makeRoom(cache);
    cache.emplace(std::move(key), value);
    return value;
}

}  // namespace

std::shared_ptr<const TransitionList> parseTransitions(std::string_view source) {
    static std::unordered_map<std::string, std::shared_ptr<const TransitionList>> cache;
    return cached(cache, source, [&] {
        TransitionList out;
        for (const auto& words : items(source)) {
            TransitionItem item;
            // The first word is taken as the property whatever it says; the words after it may
            // come in any order.
            item.property = std::string(words[0]);
            int times = 0;
            bool eased = false;
            for (std::size_t i = 1; i < words.size(); ++i) {
                double t = 0;
                if (timeWord(words[i], t)) {
                    // The first time is the duration and the second the delay, so `200ms 0.1s`
                    // gives 0.2 and 0.1. Further times are ignored.
                    if (times == 0) item.duration = t;
                    else if (times == 1) item.delay = t;
                    ++times;
                } else if (!eased && isEasingWord(words[i])) {
                    // Only the first easing word is read; without one the item keeps its default.
                    // A malformed easing call throws out of the whole list.
                    item.ease = easing(words[i]);
                    eased = true;
                }
            }
            out.push_back(std::move(item));
        }
        return out;
    });
}

std::shared_ptr<const AnimationList> parseAnimations(std::string_view source) {
    static std::unordered_map<std::string, std::shared_ptr<const AnimationList>> cache;
    return cached(cache, source, [&] {
        AnimationList out;
        for (const auto& words : items(source)) {
            AnimationItem item;
            bool infinite = false, counted = false, eased = false, named = false;
            int times = 0;
            // Flags are gathered in a pass of their own, so they work at any position among the
            // words.
            for (auto w : words) {
                if (w == "infinite") infinite = true;
                if (w == "alternate") item.alternate = true;
            }
            static const std::pair<std::string_view, Fill> FILLS[] = {
                {"forwards", Fill::Forwards}, {"backwards", Fill::Backwards}, {"both", Fill::Both}};
            std::string_view fillWord;
            // The table's order decides, not the text's. In `both forwards`, Forwards wins, and
            // `both` is then free to become the name. In `both spin 3 linear`, Both is the fill
            // and spin the name.
            for (const auto& [word, fill] : FILLS) {
                for (auto w : words) {
                    if (fillWord.empty() && w == word) {
                        fillWord = word;
                        item.fill = fill;
                    }
                }
            }
            // Each word is tried as a time, then an easing, then a count, and only what is left
            // can be the name. Repeated easings and counts are still consumed here, so they can't
            // turn into one.
            for (auto w : words) {
                double t = 0, c = 0;
                if (timeWord(w, t)) {
                    if (times == 0) item.duration = t;
                    else if (times == 1) item.delay = t;
                    ++times;
                    continue;
                }
                if (isEasingWord(w)) {
                    if (!eased) item.ease = easing(w);
                    eased = true;
                    continue;
                }
                if (countWord(w, c)) {
                    if (!counted) item.count = c;
                    counted = true;
                    continue;
                }
                // A leftover that starts with a digit, such as `3x`, is dropped and never taken as
                // a name.
                bool reserved = w == "infinite" || w == "alternate" || w == fillWord || (w.front() >= '0' && w.front() <= '9');
                if (!reserved && !named) {
                    item.name = std::string(w);
                    named = true;
                }
            }
            // Set after the loop so that `infinite` overrides a written count.
            if (infinite) item.count = std::numeric_limits<double>::infinity();
            out.push_back(std::move(item));
        }
        return out;
    });
}

std::optional<Glide> parseGlide(std::string_view source) {
    auto s = text::trim(source);
    if (s.empty() || s == "none") return std::nullopt;
    Glide glide;
    bool timed = false, eased = false;
    for (auto w : text::words(s)) {
        double t = 0;
        // A bare number is accepted as seconds here, unlike in the lists: `linear 2` lasts 2
        // seconds. Only the first time or number is used.
        if (!timed && (timeWord(w, t) || text::plainNumber(w, t))) {
            glide.duration = t;
            timed = true;
        } else if (!eased && isEasingWord(w)) {
            glide.ease = easing(w);
            eased = true;
        }
    }
    // Written as a negation so that NaN is refused along with zero and negative durations.
    if (!(glide.duration > 0)) return std::nullopt;
    return glide;
}

// Gives the place within the current iteration, from 0 to 1 and before easing, or nothing while
// the animation has no effect. The item's name and easing play no part.
std::optional<double> animationProgress(const AnimationItem& item, double t) {
    bool backwards = item.fill == Fill::Backwards || item.fill == Fill::Both;
    bool forwards = item.fill == Fill::Forwards || item.fill == Fill::Both;
    double n = t - item.delay;
    if (n < 0) return backwards ? std::optional<double>(0.0) : std::nullopt;
    // A duration of zero makes the progress infinite, so the animation has ended as soon as its
    // delay is over, even with an infinite count.
    double r = item.duration > 0 ? n / item.duration : std::numeric_limits<double>::infinity();
    if (r >= item.count) {
        if (!forwards) return std::nullopt;
        // Finds where the last iteration stops. Count 2.5 stops at 0.5 in iteration 2, which is
        // even and not mirrored. Count 2 leaves no remainder, so it stops at 1 in iteration 1,
        // which `alternate` mirrors to 0. Infinity is handled apart because fmod of it is NaN.
        double frac = std::isinf(item.count) ? 1.0 : std::fmod(item.count, 1.0);
        if (frac == 0) frac = 1;
        double last = std::isinf(item.count) ? 0 : std::ceil(item.count) - 1;
        if (item.alternate && std::fmod(last, 2.0) == 1) frac = 1 - frac;
        return frac;
    }
    // Iterations count from 0 and the odd ones run backwards when alternating: 1.25 durations in
    // is iteration 1 at 0.25, mirrored to 0.75.
    double iteration = std::floor(r);
    double frac = r - iteration;
    if (item.alternate && std::fmod(iteration, 2.0) == 1) frac = 1 - frac;
    return frac;
}

}  // namespace css
