#include "src/view/title.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "decl/css/css.h"
#include "src/view/title_wordmark.h"

namespace view {
namespace {

const TitleLook& look() {
    static const TitleLook l = TitleLook::read(titleSheetText());
    return l;
}

TEST(TitleFit, TheFramePlacedForEveryWindowShape) {
    struct Case {
        const char* window;
        gfx::Rect area;
        float designHeight;
        TitleFit want;
    };
    const float wideScale = 720.0f / 844;
    const float hugeScale = 3000.0f / 2190;
    const Case cases[] = {
        // The phone: the frame is the screen.
        {"390 x 844", {0, 0, 390, 844}, 844, {1, 0, 0}},
        // A wide window: the frame's height fills it and the wings reach out to both sides.
        {"1280 x 720", {0, 0, 1280, 720}, 720, {wideScale, 640 - 195 * wideScale, 0}},
        // Wider than both wings: the scale rises to the width and the town keeps to 56% down.
        {"3000 x 720", {0, 0, 3000, 720}, 720, {hugeScale, 1500 - 195 * hugeScale, 0.56f * 720 - 443.28f * hugeScale}},
        // A taller phone: the frame grows to the height and stays flush with the top.
        {"390 x 1000", {0, 0, 390, 1000}, 1000, {1000.0f / 844, 195 - 195 * 1000.0f / 844, 0}},
        // The notch's bleed: the frame reaches up under it.
        {"390 x 844 with a 40 px notch", {0, -40, 390, 884}, 844, {884.0f / 844, 195 - 195 * 884.0f / 844, -40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        TitleFit got = titleFit(look(), c.area, c.designHeight);
        EXPECT_NEAR(got.scale, c.want.scale, 1e-4);
        EXPECT_NEAR(got.x, c.want.x, 1e-3);
        EXPECT_NEAR(got.top, c.want.top, 1e-3);
        // Nothing of the window is ever left uncovered.
        EXPECT_LE(got.top, c.area.y + 1e-3);
        EXPECT_GE(got.top + 844 * got.scale, c.area.bottom() - 1e-3);
        EXPECT_LE(got.x + look().leftWingX * got.scale, c.area.x + 1e-3);
        EXPECT_GE(got.x + (look().rightWingX + 904) * got.scale, c.area.right() - 1e-3);
    }
}

TEST(TitleClouds, DriftRightAndWrapPastTheWings) {
    const TitleCloud& first = look().clouds.at(0);  // starts at 40, 5 px a second
    EXPECT_EQ(look().clouds.size(), 9u);
    EXPECT_FLOAT_EQ(cloudLeft(look(), first, 200, 0), 40);
    EXPECT_FLOAT_EQ(cloudLeft(look(), first, 200, 10), 90);
    // Its left edge passes 1290 after 250 s; it comes back wholly left of -900.
    EXPECT_NEAR(cloudLeft(look(), first, 200, 250.2), -1100 + 1, 1e-2);
    // One whole lap later it is where it began.
    double lap = (1290 - (-1100)) / 5.0;
    EXPECT_NEAR(cloudLeft(look(), first, 200, lap), 40, 1e-2);
}

TEST(TitleBolt, FlickersTwiceEachCycleFromAlternateSides) {
    struct Case {
        double t;
        bool visible;
    };
    const Case cases[] = {{0.0, true}, {0.09, true}, {0.1, false}, {0.19, false}, {0.2, true}, {0.25, true}, {0.26, false}, {1.5, false},
                          {3.21, true}, {3.25, true}, {3.3, false}, {3.5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(titleBolt(look(), c.t).visible, c.visible);
    }
    TitleBolt even = titleBolt(look(), 0.01), odd = titleBolt(look(), 3.21);
    ASSERT_EQ(even.points.size(), 7u);
    EXPECT_LT(even.points.front().x, 195);  // even cycles strike left of the casino
    EXPECT_GT(odd.points.front().x, 195);
    EXPECT_FLOAT_EQ(even.points.front().y, 318.19f);
    EXPECT_FLOAT_EQ(even.points.back().y, 400);
    // The flash jumps with the bolt and falls by 4 a second, to nothing before the next cycle.
    EXPECT_GT(titleBolt(look(), 0).flash, 0.4);
    EXPECT_NEAR(titleBolt(look(), 0.1).flash, titleBolt(look(), 0).flash - 0.4, 1e-9);
    EXPECT_EQ(titleBolt(look(), 3.0).flash, 0);
}

TEST(TitleLook, ACloudRowThatCannotBeReadNamesItself) {
    std::string sheet(titleSheetText());
    auto at = sheet.find("\"ui-title-cloud 64 1 5 40\"");
    ASSERT_NE(at, std::string::npos);
    sheet.replace(at, 26, "\"ui-title-cloud 64 high\"");
    try {
        TitleLook::read(sheet);
        FAIL() << "read a broken cloud row";
    } catch (const css::Error& e) {
        EXPECT_STREQ(e.what(), "title.css: --cloud-1 in .title is \"ui-title-cloud 64 high\"; write a picture, y, scale, speed and start x");
    }
}

TEST(Wordmark, TheMarqueeChasesRoundItsDeadBulbs) {
    for (int k : {3, 4, 11, 16}) {
        for (double t = 0; t < 3; t += 0.25) EXPECT_FALSE(bulbLit(k, t)) << "dead bulb " << k << " lit at " << t;
    }
    // Every third bulb, one step every quarter second.
    EXPECT_TRUE(bulbLit(0, 0));
    EXPECT_FALSE(bulbLit(1, 0));
    EXPECT_TRUE(bulbLit(2, 0.25));
    EXPECT_TRUE(bulbLit(1, 0.5));
    EXPECT_TRUE(bulbLit(0, 0.75));
    int lit = 0;
    for (int k = 0; k < WORDMARK_BULBS; ++k) lit += bulbLit(k, 0) ? 1 : 0;
    EXPECT_EQ(lit, 6);  // 0, 6, 9, 12, 15, 18: 3 is dead
}

TEST(Wordmark, TheNeonHumsAndSometimesSputters) {
    int sputterFrames = 0;
    double longest = 0, run = 0;
    for (double t = 0; t < 240; t += 0.01) {
        NeonLevels n = neonLevels(t);
        EXPECT_NEAR(n.wash, 0.3 * n.glow, 1e-12);
        if (n.glow == 0.08) {
            EXPECT_EQ(n.tube, 0.4);
            ++sputterFrames;
            run += 0.01;
            longest = std::max(longest, run);
        } else {
            run = 0;
            ASSERT_EQ(n.tube, 1) << t;
            ASSERT_GE(n.glow, 0.9 - 1e-12) << t;
            ASSERT_LE(n.glow, 1 + 1e-12) << t;
        }
    }
    EXPECT_GT(sputterFrames, 0);
    EXPECT_LE(longest, 0.5 + 1e-9);
}

TEST(Wordmark, BulbsAreSpacedEvenlyRoundTheBacking) {
    gfx::Rect box{121.5f, 109.5f, 147, 37};
    auto points = roundBoxPoints(box, 7.5f, WORDMARK_BULBS);
    ASSERT_EQ(points.size(), static_cast<std::size_t>(WORDMARK_BULBS));
    for (auto p : points) {
        // On the box's edge: inside it, and touching one side or a corner's arc.
        EXPECT_GE(p.x, box.x - 1e-3);
        EXPECT_LE(p.x, box.right() + 1e-3);
        EXPECT_GE(p.y, box.y - 1e-3);
        EXPECT_LE(p.y, box.bottom() + 1e-3);
        bool onSide = std::abs(p.x - box.x) < 1e-3 || std::abs(p.x - box.right()) < 1e-3 || std::abs(p.y - box.y) < 1e-3 ||
                      std::abs(p.y - box.bottom()) < 1e-3;
        bool onCorner = false;
        for (gfx::Point c : {gfx::Point{box.x + 7.5f, box.y + 7.5f}, gfx::Point{box.right() - 7.5f, box.y + 7.5f},
                             gfx::Point{box.x + 7.5f, box.bottom() - 7.5f}, gfx::Point{box.right() - 7.5f, box.bottom() - 7.5f}}) {
            onCorner = onCorner || std::abs(std::hypot(p.x - c.x, p.y - c.y) - 7.5f) < 1e-3;
        }
        EXPECT_TRUE(onSide || onCorner) << p.x << "," << p.y;
    }
    // Clockwise from the top: the first bulbs run right along the top edge.
    EXPECT_FLOAT_EQ(points[0].y, box.y);
    EXPECT_GT(points[1].x, points[0].x);
}

}  // namespace
}  // namespace view
