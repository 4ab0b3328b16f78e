// The game's name over the title's arch: "SCORVANE" gold-leafed on the arch's board, and under it the
// neon "Jubilo" on a backing hung by two chains, ringed by marquee bulbs. Built in the arch's own
// coordinates (390 wide, its board's top at 0) and drawn into textures at 4 pixels per design px; only
// the bulbs and the neon's brightness change as the title's clock runs.
//
//   TitleWordmark mark(measurer);
//   front.addChild(mark.release());   // then, every title frame:
//   mark.animate(T);
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "src/gfx/gfx.h"
#include "src/platform/text.h"

namespace view {

inline constexpr int WORDMARK_BULBS = 20;
inline constexpr float WORDMARK_RES = 4;

// Whether marquee bulb k (0..19, clockwise from the backing's top-left) is lit at title time T: the
// chase lights every third bulb, four steps a second, and the dead ones never light.
bool bulbLit(int k, double t);

// How bright the neon is at title time T: its blurred glow, the tube itself and the wash behind it.
// Now and then the sign sputters for half a second; otherwise the glow hums just under full.
struct NeonLevels {
    double glow = 1, tube = 1, wash = 0.3;
};
NeonLevels neonLevels(double t);

// `count` points evenly spaced by length round a rounded box, clockwise from the top edge's start.
std::vector<gfx::Point> roundBoxPoints(gfx::Rect box, float radius, int count);

class TitleWordmark {
public:
    explicit TitleWordmark(const platform::TextMeasurer& measurer);

    // The wordmark's node, handed over once to its place in the scene.
    std::unique_ptr<gfx::Node> release() { return std::move(root_); }
    gfx::Node& node() { return *node_; }
    void animate(double t);

private:
    void buildName(gfx::Node& into);
    void buildChains(gfx::Node& into);
    void buildSign(gfx::Node& into);

    const platform::TextMeasurer& measurer_;
    std::unique_ptr<gfx::Node> root_;
    gfx::Node* node_ = nullptr;
    gfx::Node* glow_ = nullptr;
    gfx::Node* tube_ = nullptr;
    gfx::Node* wash_ = nullptr;
    std::array<gfx::Node*, WORDMARK_BULBS> lit_{};
    std::array<gfx::Node*, WORDMARK_BULBS> unlit_{};
    int chase_ = -1;
};

}  // namespace view
