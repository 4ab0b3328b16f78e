/*
 * Maps the window to design px and keeps the one viewport the game reads. A resize computes a new
 * viewport from the clamped insets, carries the touch size over, stores the result and places the
 * stage to match.
 */
#include "decl/engine/viewport.h"

#include <algorithm>

#include "src/gfx/stage.h"

namespace engine {

namespace {

// The static is assigned in place, so references handed out earlier stay valid and show the newest
// size.
ViewportInfo& theViewport() {
    static ViewportInfo viewport;
    return viewport;
}

gfx::Insets atLeastZero(gfx::Insets i) {
    return {std::max(0.0f, i.top), std::max(0.0f, i.right), std::max(0.0f, i.bottom), std::max(0.0f, i.left)};
}

}  // namespace

ViewportInfo designSpace(float windowWidth, float windowHeight, gfx::Insets insets) {
    insets = atLeastZero(insets);
    // The floor of 1 keeps the divisions below away from zero: a 0 by 0 window counts as 1 by 1
    // and gets scale 1/720.
    float usableWidth = std::max(1.0f, windowWidth - insets.left - insets.right);
    float usableHeight = std::max(1.0f, windowHeight - insets.top - insets.bottom);
    ViewportInfo v;
    // A tall window keeps the phone's width; a wide one keeps the least height and grows sideways.
    if (usableHeight / usableWidth >= DESIGN_MIN_HEIGHT / DESIGN_WIDTH) v.scale = usableWidth / DESIGN_WIDTH;
    else v.scale = usableHeight / DESIGN_MIN_HEIGHT;
    v.width = usableWidth / v.scale;
    v.height = usableHeight / v.scale;
    v.bleed = {insets.top / v.scale, insets.right / v.scale, insets.bottom / v.scale, insets.left / v.scale};
    return v;
}

gfx::Rect fullArea(const ViewportInfo& v, float margin) {
    return gfx::Rect{-v.bleed.left, -v.bleed.top, v.width + v.bleed.left + v.bleed.right,
                     v.height + v.bleed.top + v.bleed.bottom}
        .grown(margin);
}

gfx::Point toDesign(gfx::Point screen, gfx::Point offset, float scale) {
    return {(screen.x - offset.x) / scale, (screen.y - offset.y) / scale};
}

const ViewportInfo& currentViewport() { return theViewport(); }

const ViewportInfo& resize(gfx::Stage& stage, float windowWidth, float windowHeight, gfx::Insets insets) {
    insets = atLeastZero(insets);
    ViewportInfo v = designSpace(windowWidth, windowHeight, insets);
    // designSpace returns the default touch size, so without this copy a resize would undo a
    // changed one.
    v.touch = theViewport().touch;
    theViewport() = v;
    stage.place(v.scale, {insets.left, insets.top});
    return theViewport();
}

}  // namespace engine
