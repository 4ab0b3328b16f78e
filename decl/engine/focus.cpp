// Keyboard focus: the targets that can be seen, moves by direction and in list order, and the ring.
#include "decl/engine/focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "src/gfx/graphics.h"

namespace engine {

namespace {

// Chooses which target has the keyboard focus, keeps track of it from frame to frame and draws its
// ring. Callers first reduce the targets to those in sight and hand that list to each call. The
// focus itself holds only an id and the last known box, so the lists may be rebuilt between calls.
// Moves, cycling and activation without a focus all pass through one private step that switches
// hover, resets the timers and reveals the target, while the frame step refreshes the box or
// counts the time out of sight.
constexpr float AHEAD_PX = 4;          // a candidate must lie further ahead than this
constexpr float ACROSS_WEIGHT = 2;     // sideways distance counts double
constexpr double OUT_OF_SIGHT_S = 0.3;  // a focused target hidden longer loses the focus

std::optional<gfx::Rect> overlap(gfx::Rect a, gfx::Rect b) {
    float x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    float r = std::min(a.right(), b.right()), btm = std::min(a.bottom(), b.bottom());
    // Boxes that only touch do not overlap, so a returned rectangle has a positive width and
    // height.
    if (r <= x || btm <= y) return std::nullopt;
    return gfx::Rect{x, y, r - x, btm - y};
}

gfx::Point centre(gfx::Rect r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

bool within(const gfx::Node* hit, const gfx::Node* node) {
    for (const gfx::Node* n = hit; n; n = n->parent())
        if (n == node) return true;
    return false;
}

bool seen(const Target& t, gfx::Rect screen, const HitTest& hit) {
    std::optional<gfx::Rect> shown = overlap(t.box, screen);
    if (shown && t.port) shown = overlap(*shown, *t.port);
    // Tests the centre of the visible part, not of the whole box. A target from y 480 to 524 in a
    // port ending at 500 is tested at 490, as its own centre, 502, is already cut off.
    if (shown) return within(hit(centre(*shown)), t.node);
    if (!t.port || !t.scroller) return false;
    std::optional<gfx::Rect> port = overlap(*t.port, screen);
    return port && within(hit(centre(*port)), t.scroller);
}

}  // namespace

std::vector<Target> seenTargets(std::vector<Target> targets, gfx::Rect screen, const HitTest& hit) {
    std::vector<Target> out;
    for (Target& t : targets)
        if (t.node && seen(t, screen, hit)) out.push_back(std::move(t));
    return out;
}

std::optional<std::size_t> nextInDirection(const std::vector<Target>& candidates, gfx::Rect from, Direction d,
                                           const std::optional<std::string>& skip) {
    gfx::Point at = centre(from);
    std::optional<std::size_t> best;
    float bestScore = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (skip && candidates[i].id == *skip) continue;
        gfx::Point to = centre(candidates[i].box);
        float dx = to.x - at.x, dy = to.y - at.y;
        float along = 0, across = 0;
        switch (d) {
            case Direction::Right: along = dx, across = std::abs(dy); break;
            case Direction::Left: along = -dx, across = std::abs(dy); break;
            case Direction::Down: along = dy, across = std::abs(dx); break;
            case Direction::Up: along = -dy, across = std::abs(dx); break;
        }
        // Rejects candidates more than twice as far across as ahead: 200 ahead allows up to 400
        // across.
        if (along <= AHEAD_PX || along < across * 0.5f) continue;
        float score = along + ACROSS_WEIGHT * across;
        // The lowest score wins, and a tie keeps the earlier candidate. With 200 ahead, 30 across
        // scores 260 and beats 95 across, which scores 390.
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

std::optional<std::size_t> nearestTo(const std::vector<Target>& candidates, gfx::Point point) {
    std::optional<std::size_t> best;
    float bestDistance = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        gfx::Point c = centre(candidates[i].box);
        float distance = std::hypot(c.x - point.x, c.y - point.y);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

void Focus::move(const std::vector<Target>& seen, Direction d, gfx::Rect screen) {
    if (seen.empty()) return clear(seen);
    if (!current_ && !remembered_) {
        if (auto i = nearestTo(seen, centre(screen))) focus(seen, *i);
        return;
    }
    // The remembered box is set here: focusing sets it together with the id, and the case with
    // neither has returned above.
    if (auto i = nextInDirection(seen, *remembered_, d, current_)) return focus(seen, *i);
    // Only a lost focus falls back to the nearest target. A held one stays put when nothing lies
    // ahead.
    if (!current_)
        if (auto i = nearestTo(seen, centre(*remembered_))) focus(seen, *i);
}

void Focus::cycle(const std::vector<Target>& seen, int step) {
    if (seen.empty()) return clear(seen);
    auto n = static_cast<long>(seen.size());
    auto at = std::find_if(seen.begin(), seen.end(), [&](const Target& t) { return current_ && t.id == *current_; });
    // Adding n keeps the remainder from going negative: with 5 targets, a step of -1 from index 0
    // gives (0 - 1 + 5) % 5 = 4. A focus missing from the list starts at the first or last target,
    // depending on the sign of the step.
    long next = at == seen.end() ? (step > 0 ? 0 : n - 1) : ((at - seen.begin()) + step % n + n) % n;
    focus(seen, static_cast<std::size_t>(next));
}

void Focus::activate(const std::vector<Target>& seen, gfx::Rect screen) {
    auto at = std::find_if(seen.begin(), seen.end(), [&](const Target& t) { return current_ && t.id == *current_; });
    if (at != seen.end()) {
        if (at->activate) at->activate();
        return;
    }
    // The old id is not in the list. Dropping it makes the next focus count as new, so its timer
    // restarts even if no candidate is found now.
    current_.reset();
    if (auto i = nearestTo(seen, remembered_ ? centre(*remembered_) : centre(screen))) focus(seen, *i);
}

void Focus::clear(const std::vector<Target>& targets) {
    // Must come before the reset, because it finds the target by the current id. The hover goes
    // off only if the list contains that target.
    unhover(targets);
    current_.reset();
    remembered_.reset();
    away_ = 0;
}

void Focus::tick(const std::vector<Target>& seen, double dt) {
    if (!current_) return;
    focusedFor_ += dt;
    auto at = std::find_if(seen.begin(), seen.end(), [&](const Target& t) { return t.id == *current_; });
    if (at != seen.end()) {
        // Refreshed on each tick in sight, so the ring and the next move follow a target that
        // scrolls or moves.
        remembered_ = at->box;
        away_ = 0;
        return;
    }
    // Adds up only over consecutive ticks out of sight: two of 0.2 s make 0.4 and drop the focus,
    // but a sighting between them starts the count again.
    away_ += dt;
    if (away_ > OUT_OF_SIGHT_S) {
        current_.reset();
        away_ = 0;
    }
}

void Focus::focus(const std::vector<Target>& seen, std::size_t index) {
    const Target& t = seen[index];
    // Focusing the same target again keeps the ring's beat running, though hover and reveal are
    // still called.
    if (current_ != t.id) {
        unhover(seen);
        focusedFor_ = 0;
    }
    current_ = t.id;
    remembered_ = t.box;
    away_ = 0;
    if (t.hover) t.hover(true);
    if (t.reveal) t.reveal();
}

void Focus::unhover(const std::vector<Target>& targets) {
    if (!current_) return;
    for (const Target& t : targets)
        if (t.id == *current_ && t.hover) t.hover(false);
}

double ringPulse(double seconds, bool still) {
    if (still) return 1;
    // Swings between 0.4 and 1.0, starting at 0.7 and first peaking after 1/5.6 s, a quarter of a
    // beat.
    return 0.7 + 0.3 * std::sin(2 * M_PI * 1.4 * seconds);
}

void drawFocusRing(gfx::Graphics& g, gfx::Rect box, double pulse, const RingLook& look) {
    g.clear();
    gfx::Rect ring = box.grown(5);
    // A box 30 high gives a ring of 40 and a radius of 13.3; from a height of 32 the radius stays
    // at 14.
    float radius = std::min(14.f, ring.h / 3);
    gfx::Rect glow = ring.grown(3);
    auto p = static_cast<float>(pulse);
    g.roundRect(glow.x, glow.y, glow.w, glow.h, radius + 3).stroke({12, look.glow, 0.25f * p});
    g.roundRect(ring.x, ring.y, ring.w, ring.h, radius).stroke({8, look.ink, 0.9f});
    // Drawn last, over the ink: 4 px on 8 leaves 2 px of ink showing on either side.
    g.roundRect(ring.x, ring.y, ring.w, ring.h, radius).stroke({4, look.glow, 0.75f + 0.25f * p});
}

}  // namespace engine
