// A node's style in motion: transitions started by a restyle, keyframe animations, and the shown
// style they make each frame.
#include <algorithm>
#include <cmath>

#include "decl/css/internal.h"

namespace css {

// Keeps the style a node shows apart from the one its rules compute. A restyle swaps in the new
// computed style, starts a tween for each changed property that has a timed transition, and
// carries running animations over; each frame then moves their clocks on. Both paths end by
// layering tweens, then keyframes, over the computed style. Styles are shared and immutable, so an
// unchanged pointer stands for an unchanged look, and nothing can show before the first restyle.
StyleRef computeStyle(StyleState& state, const RestyleInput& in);

namespace {

// A delay of 0.1, a duration of 0.35 and a count of 2 end at 0.8. Infinite counts leave early, as
// zero times infinity would give NaN.
bool finished(const RunningAnimation& a) {
    if (std::isinf(a.item.count)) return false;
    return a.t >= a.item.delay + a.item.duration * a.item.count;
}

// Needs at least one frame. A track without a frame at 0 or 1 borrows the underlying value there:
// with a last frame at 0.6, progress 0.8 is halfway, before easing, from that frame back to the
// underlying value.
Value sample(const Track& track, double p, const Value& underlying, const Easing& ease) {
    const auto& d = PROPS[track.property];
    std::vector<std::pair<double, const Value*>> frames;
    frames.reserve(track.frames.size() + 2);
    if (track.frames.front().first > 0) frames.emplace_back(0.0, &underlying);
    for (const auto& [at, v] : track.frames) frames.emplace_back(at, &v);
    if (track.frames.back().first < 1) frames.emplace_back(1.0, &underlying);
    if (frames.size() == 1) return *frames[0].second;
    std::size_t seg = 0;
    while (seg + 2 < frames.size() && p > frames[seg + 1].first) ++seg;
    const auto& [a, va] = frames[seg];
    const auto& [b, vb] = frames[seg + 1];
    // Two frames at one offset would divide by zero; the later one is taken instead.
    double local = b == a ? 1.0 : std::clamp((p - a) / (b - a), 0.0, 1.0);
    return d.interpolate(*va, *vb, ease(local));
}

// The shown style from the computed one, the tweens (ending those that reached the end) and the
// animations at their elapsed times.
StyleRef showStyle(StyleState& state, const StyleSheet& sheet) {
    if (!state.computed) return state.shown;
    if (state.tweens.empty() && state.anims.empty()) return state.computed;
    const auto& computed = *state.computed;
    Style shown = computed;
    bool changed = false;
    for (auto it = state.tweens.begin(); it != state.tweens.end();) {
        auto p = static_cast<std::size_t>(it->property);
        // During the delay this is negative and clamps to 0, holding the start value. With no
        // duration the tween ends at once, whatever its delay.
        double raw = it->duration > 0 ? (it->t - it->delay) / it->duration : 1.0;
        raw = std::clamp(raw, 0.0, 1.0);
        if (raw >= 1 || p >= shown.size()) {
            it = state.tweens.erase(it);
            continue;
        }
        // The target is read from the current computed style, so a tween that outlives a restyle
        // heads for the new value.
        shown[p] = PROPS[it->property].interpolate(it->from, computed[p], it->ease(raw));
        changed = true;
        ++it;
    }
    const auto& tracks = tracksOf(sheet);
    for (const auto& anim : state.anims) {
        auto progress = animationProgress(anim.item, anim.t);
        if (!progress) continue;
        auto found = tracks.byName.find(anim.item.name);
        if (found == tracks.byName.end()) continue;
        for (const auto& track : found->second) {
            auto p = static_cast<std::size_t>(track.property);
            if (p >= shown.size() || track.frames.empty()) continue;
            // Starts from what tweens and earlier animations left, so the later animation in the
            // list wins.
            shown[p] = sample(track, *progress, shown[p], anim.item.ease);
            changed = true;
        }
    }
    if (!changed || shown == computed) return state.computed;
    // Handing back the old pointer for an equal style lets `advance` report no change.
    if (state.shown && state.shown != state.computed && *state.shown == shown) return state.shown;
    return std::make_shared<const Style>(std::move(shown));
}

}  // namespace

void restyle(StyleState& state, const RestyleInput& in) {
    if (!in.sheet) throw Error("restyle: no sheet; pass the screen's compiled StyleSheet");
    auto before = state.computed;
    auto after = computeStyle(state, in);
    if (in.reducedMotion) {
        state.tweens.clear();
        state.anims.clear();
    } else {
        // A first styling has nothing to move from, so it starts no transitions.
        if (before && before != after) {
            const auto& transitions = *parseTransitions((*after)[prop::TRANSITION].word);
            auto startTween = [&](int p, const TransitionItem& item) {
                auto i = static_cast<std::size_t>(p);
                if (i >= before->size() || i >= after->size() || (*before)[i] == (*after)[i]) return;
                // Starting from the shown value avoids a jump: a fade from 0 to 1 reversed at 0.4
                // sets out from 0.4.
                Value from = state.shown && i < state.shown->size() ? (*state.shown)[i] : (*before)[i];
                Tween tween{p, std::move(from), 0, item.duration, item.delay, item.ease};
                // One tween per property: a later transition item replaces what an earlier `all`
                // started.
                auto same = std::find_if(state.tweens.begin(), state.tweens.end(), [&](const Tween& t) { return t.property == p; });
                if (same != state.tweens.end()) *same = std::move(tween);
                else state.tweens.push_back(std::move(tween));
            };
            for (const auto& item : transitions) {
                if (!(item.duration > 0)) continue;
                if (item.property == "all") {
                    for (int p = 0; p < PROPS.size(); ++p) startTween(p, item);
                } else if (int p = PROPS.index(item.property); p >= 0) {
                    startTween(p, item);
                }
            }
        }
        const auto& list = *parseAnimations((*after)[prop::ANIMATION].word);
        std::vector<RunningAnimation> anims;
        anims.reserve(list.size());
        for (const auto& item : list) {
            // An animation still listed by name keeps its elapsed time but takes the new timing; a
            // new name starts at 0.
            auto running = std::find_if(state.anims.begin(), state.anims.end(),
                                        [&](const RunningAnimation& a) { return a.item.name == item.name; });
            anims.push_back(RunningAnimation{item, running != state.anims.end() ? running->t : 0.0});
        }
        state.anims = std::move(anims);
    }
    state.computed = std::move(after);
    state.shown = showStyle(state, *in.sheet);
}

// The shown style stays as it was until the next `advance` or restyle.
void replay(StyleState& state) {
    state.tweens.clear();
    for (auto& a : state.anims) a.t = 0;
}

bool advance(StyleState& state, const StyleSheet& sheet, double dt) {
    for (auto& t : state.tweens) t.t += dt;
    for (auto& a : state.anims) a.t += dt;
    auto shown = showStyle(state, sheet);
    bool changed = shown != state.shown;
    state.shown = std::move(shown);
    return changed;
}

// Endless animations don't count here, though `moving` counts them.
bool busy(const StyleState& state) {
    if (!state.tweens.empty()) return true;
    return std::any_of(state.anims.begin(), state.anims.end(),
                       [](const RunningAnimation& a) { return !std::isinf(a.item.count) && !finished(a); });
}

bool moving(const StyleState& state) {
    if (!state.tweens.empty()) return true;
    return std::any_of(state.anims.begin(), state.anims.end(), [](const RunningAnimation& a) {
        // A zero-duration animation can only change the look when its delay runs out.
        return !finished(a) && (a.item.duration > 0 || a.t < a.item.delay);
    });
}

// An index missing from either style counts as changed, so a null against a style lists every
// property.
std::vector<int> changedProperties(const Style* before, const Style* after) {
    std::vector<int> out;
    std::size_t n = std::max(before ? before->size() : 0, after ? after->size() : 0);
    for (std::size_t i = 0; i < n; ++i) {
        bool differ = !before || !after || i >= before->size() || i >= after->size() || !((*before)[i] == (*after)[i]);
        if (differ) out.push_back(static_cast<int>(i));
    }
    return out;
}

bool needsLayout(const Style* before, const Style* after) {
    if (before == after) return false;
    for (int p : changedProperties(before, after)) {
        if (p < PROPS.size() && PROPS[p].layout) return true;
    }
    return false;
}

}  // namespace css
