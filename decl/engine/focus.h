// Keyboard focus among the focus targets of the screens on show: which targets can be seen, moving
// the focus by direction or in list order, activating what has it, and the ring drawn round it.
//
//   engine::Focus focus;
//   auto seen = engine::seenTargets(host.targets(), screen, hit);
//   focus.move(seen, engine::Direction::Down, screen);
//   focus.activate(seen, screen);
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "decl/engine/engine.h"

namespace engine {

enum class Direction : std::uint8_t { Left, Right, Up, Down };

// The topmost pointer target under a design point, or null.
using HitTest = std::function<const gfx::Node*(gfx::Point design)>;

// The targets a player can see: the centre of the part of a target's box inside its scroller and the
// screen must hit the target itself (or something inside it). A target scrolled wholly out of its
// scroller still counts while its scroller can be seen, so the focus may scroll to it.
std::vector<Target> seenTargets(std::vector<Target> targets, gfx::Rect screen, const HitTest& hit);

// Where a move in direction `d` from the box `from` lands among the candidates: the nearest ahead
// (more than 4 px ahead and no more than twice as far across as ahead), weighing the distance across
// double. Nothing when no candidate lies that way.
std::optional<std::size_t> nextInDirection(const std::vector<Target>& candidates, gfx::Rect from, Direction d,
                                           const std::optional<std::string>& skip = std::nullopt);
// The candidate whose centre is nearest the point.
std::optional<std::size_t> nearestTo(const std::vector<Target>& candidates, gfx::Point point);

class Focus {
public:
    // Each call is given the candidates that can be seen now (`seenTargets`) and the screen.
    void move(const std::vector<Target>& seen, Direction d, gfx::Rect screen);
    // The next (+1) or previous (-1) candidate in list order, wrapping.
    void cycle(const std::vector<Target>& seen, int step);
    // Activates the focused target; with none focused, focuses the one nearest the screen's centre.
    void activate(const std::vector<Target>& seen, gfx::Rect screen);
    // Drops the focus (its target's hover goes off) and the box it remembered.
    void clear(const std::vector<Target>& targets);
    // The frame step: follows the focused target as it moves and drops it once it has been out of sight
    // for more than 0.3 s (the box is remembered, so the next move starts from there).
    void tick(const std::vector<Target>& seen, double dt);

    const std::optional<std::string>& current() const { return current_; }
    // The focused target's box as last seen.
    std::optional<gfx::Rect> box() const { return current_ ? remembered_ : std::nullopt; }
    // Whether the focused target was in sight at the last tick (the ring is drawn only then).
    bool inSight() const { return current_ && away_ == 0; }
    // Seconds since the focus last moved.
    double focusedFor() const { return focusedFor_; }

private:
    void focus(const std::vector<Target>& seen, std::size_t index);
    void unhover(const std::vector<Target>& targets);

    std::optional<std::string> current_;
    std::optional<gfx::Rect> remembered_;
    double away_ = 0;
    double focusedFor_ = 0;
};

// The ring's colours: the palette's turquoise and ink.
struct RingLook {
    gfx::Rgb glow = 0x3fe6d6;
    gfx::Rgb ink = 0x1e0f0a;
};
// Draws the focus ring round `box` into `g` (cleared first): the box grown by 5 px with corners of
// min(14, height / 3), a wide faint glow 3 px further out, an ink band and a bright line; `pulse` is
// the beat the glow and the line follow.
void drawFocusRing(gfx::Graphics& g, gfx::Rect box, double pulse, const RingLook& look = {});
// The ring's beat after `seconds` focused: 0.7 + 0.3 sin(2 pi 1.4 t), or 1 when it keeps still.
double ringPulse(double seconds, bool still);

}  // namespace engine
