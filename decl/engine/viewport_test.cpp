/*
 * Checks the design space as plain arithmetic first, then through a real stage and the shared
 * viewport. The table calls designSpace alone, which leaves no state behind. The second test calls
 * resize, which changes the viewport the whole process shares, and so ends by setting it back.
 */
#include "decl/engine/viewport.h"

#include <gtest/gtest.h>

#include "src/gfx/stage.h"

namespace engine {
namespace {

TEST(DesignSpace, ScalesTheWindow) {
    struct Case {
        const char* what;
        float windowWidth, windowHeight;
        gfx::Insets insets;
        float scale, width, height;
        gfx::Insets bleed;
    };
    // The turning point is 720/390, about 1.846. A 390 by 700 window has 1.795 and is scaled by
    // its height, 700/720; the phone's 844/390 is 2.16, so its width decides.
    const Case cases[] = {
        {"the phone itself", 390, 844, {}, 1, 390, 844, {}},
        {"a wide window keeps 720 high", 1280, 720, {}, 1, 1280, 720, {}},
        {"a phone at twice the density", 780, 1688, {}, 2, 390, 844, {}},
        {"a short window scales to 720 high", 390, 700, {}, 700.0f / 720, 390 * 720.0f / 700, 720, {}},
        {"the insets are kept clear", 390, 844, {47, 0, 34, 0}, 1, 390, 763, {47, 0, 34, 0}},
        {"the insets count in design px", 780, 1688, {94, 0, 68, 0}, 2, 390, 763, {47, 0, 34, 0}},
        {"negative insets count as none", 390, 844, {-5, -5, -5, -5}, 1, 390, 844, {}},
        {"a window with no room is one px square", 0, 0, {}, 1 / 720.0f, 720, 720, {}},
    };
    for (const auto& c : cases) {
        ViewportInfo v = designSpace(c.windowWidth, c.windowHeight, c.insets);
        EXPECT_FLOAT_EQ(v.scale, c.scale) << c.what;
        EXPECT_NEAR(v.width, c.width, 1e-3) << c.what;
        EXPECT_NEAR(v.height, c.height, 1e-3) << c.what;
        EXPECT_EQ(v.bleed, c.bleed) << c.what;
        EXPECT_EQ(v.touch, 44) << c.what;
    }
}

TEST(DesignSpace, PlacesTheStageAndMapsPoints) {
    gfx::Stage stage;
    // The insets run top, right, bottom, left, so the left 10 leaves 770 px of width and the scale
    // is 770/390.
    const ViewportInfo& v = resize(stage, 780, 1688, {94, 0, 68, 10});
    EXPECT_EQ(&v, &currentViewport());
    EXPECT_FLOAT_EQ(stage.scale(), 770.0f / 390);
    EXPECT_EQ(stage.offset(), (gfx::Point{10, 94}));
    gfx::Point corner = toDesign({10, 94}, stage.offset(), stage.scale());
    EXPECT_EQ(corner, (gfx::Point{0, 0})) << "the safe area's corner is the design space's origin";

    // 844 less 47 and 34 leaves a height of 763, which is why this phone counts as short and as
    // lower than 780.
    ViewportInfo phone = designSpace(390, 844, {47, 0, 34, 0});
    EXPECT_EQ(fullArea(phone), (gfx::Rect{0, -47, 390, 844})) << "the full area covers the window, insets included";
    EXPECT_EQ(fullArea(phone, 10), (gfx::Rect{-10, -57, 410, 864}));
    EXPECT_TRUE(isShort(phone));
    EXPECT_TRUE(isLow(phone, 780));
    EXPECT_FALSE(isWide(phone, 600));
    EXPECT_TRUE(isWide(designSpace(1280, 720), 1240));
    // Brings the shared viewport back to its starting 390 by 844 for tests that run later.
    resize(stage, 390, 844);
}

}  // namespace
}  // namespace engine
