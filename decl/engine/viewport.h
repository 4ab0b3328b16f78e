// The design space: a portrait phone 390 design px wide, scaled to fit the window with the system's
// safe-area insets kept clear. Everything the game draws is placed in design px; the stage is scaled
// by `scale` and placed at the top-left inset.
#pragma once

#include "src/gfx/geometry.h"

namespace gfx {
class Stage;
}

namespace engine {

inline constexpr float DESIGN_WIDTH = 390;
// The least height of a tall window's design space, and the fixed height of a wide one's.
inline constexpr float DESIGN_MIN_HEIGHT = 720;
inline constexpr float TOUCH_SIZE = 44;

struct ViewportInfo {
    float width = DESIGN_WIDTH;  // design px
    float height = 844;
    float scale = 1;             // screen px per design px
    float touch = TOUCH_SIZE;    // the least touch size, handed to sheets as --touch-size
    gfx::Insets bleed;           // the safe-area insets in design px

    bool operator==(const ViewportInfo&) const = default;
};

// The design space of a window of that size (screen px) with those safe-area insets (screen px,
// each taken as at least 0).
ViewportInfo designSpace(float windowWidth, float windowHeight, gfx::Insets insets = {});

// The whole window in design coordinates, insets included, grown by `margin` on every side: what
// backgrounds that must reach the window's edges fill.
gfx::Rect fullArea(const ViewportInfo& viewport, float margin = 0);

// A screen point in the design space of a stage placed at `offset` with `scale`.
gfx::Point toDesign(gfx::Point screen, gfx::Point offset, float scale);

// The size tests the screens use.
inline bool isShort(const ViewportInfo& v) { return v.height < 800; }
inline bool isLow(const ViewportInfo& v, float figure) { return v.height < figure; }
// `figure` is one of 600, 700, 760, 1000 and 1240.
inline bool isWide(const ViewportInfo& v, float figure) { return v.width >= figure; }

// The game's one viewport: 390 by 844 until the first resize.
const ViewportInfo& currentViewport();

// Sizes the design space for the window and places the stage (all layers) on it: scaled by the
// scale and offset by the left and top insets. Returns the new viewport.
const ViewportInfo& resize(gfx::Stage& stage, float windowWidth, float windowHeight, gfx::Insets insets = {});

}  // namespace engine
