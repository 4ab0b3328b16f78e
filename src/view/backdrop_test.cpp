#include "src/view/backdrop.h"

#include <gtest/gtest.h>

namespace view {
namespace {

const BackdropLook& look() {
    static const BackdropLook l = BackdropLook::read(backdropSheetText());
    return l;
}

TEST(BackdropPlace, TheStreetCoversEveryWindowWithItsHorizonOnTheLine) {
    struct Case {
        const char* window;
        gfx::Rect area;
        std::optional<gfx::Rect> topper;
        float scale, horizon;
    };
    const float wide = 720.0f / 844, huge = 2000.0f / 1590;
    const Case cases[] = {
        {"390 x 844", {0, 0, 390, 844}, std::nullopt, 1, 240},
        {"1280 x 720", {0, 0, 1280, 720}, std::nullopt, wide, 720 - 604 * wide},
        // Wider than the street and its wings: the wings are stretched to cover it.
        {"2000 x 720", {0, 0, 2000, 720}, std::nullopt, huge, 720 - 604 * huge},
        // The machine's topper sets the horizon a third of the way down it.
        {"390 x 844 with the topper", {0, 0, 390, 844}, gfx::Rect{60, 150, 270, 90}, 1, 180},
    };
    BattleArt art;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        BackdropPlace p = backdropPlace(art, c.area, c.topper, 1.0f / 3);
        EXPECT_NEAR(p.scale, c.scale, 1e-4);
        EXPECT_NEAR(p.horizon, c.horizon, 1e-3);
        // The near street sits on the window's foot and covers it side to side.
        EXPECT_NEAR(p.nearTop + 844 * p.scale, c.area.bottom(), 1e-3);
        EXPECT_LE(p.x - 600 * p.scale, c.area.x + 1e-3);
        EXPECT_GE(p.x + 990 * p.scale, c.area.right() - 1e-3);
        // The far one has its horizon on the line and reaches both the top and the foot.
        EXPECT_NEAR(p.farTop + 240 * p.farDown, p.horizon, 1e-3);
        EXPECT_LE(p.farTop, c.area.y + 1e-3);
        EXPECT_GE(p.farTop + 844 * p.farDown, c.area.bottom() - 1e-3);
    }
}

TEST(BackdropNight, FallsAsTheRunGoesUpTheStrip) {
    struct Case {
        int beaten, outlaws;
        bool onRun;
        float want;
    };
    const Case cases[] = {
        {0, 8, true, 0},                // the first outlaw: still day
        {3, 8, true, 0.8f * 3 / 7},     // part way
        {7, 8, true, 0.8f},             // the Devil: full night
        {9, 8, true, 0.8f},             // never more than full
        {7, 8, false, 0},               // only on the run screen
        {0, 1, true, 0},                // a strip of one outlaw has no night to fall
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.beaten << " of " << c.outlaws);
        EXPECT_NEAR(nightAlpha(look(), c.beaten, c.outlaws, c.onRun), c.want, 1e-6);
    }
}

}  // namespace
}  // namespace view
