/*
 * Checks the ratings behind the radar as plain numbers, then the drawn radar, flame and map marker
 * through the engine's test screen. The `Screen` fixture mounts a radar and a flame from one
 * prefab; its tests show it with new values, step time with `frame` and measure the labelled
 * drawings. Order matters in them: growth is measured between frames, and reduced motion is
 * switched on before the next show, so that the new values appear without growing.
 */
#include "src/screens/elements.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "decl/engine/testing.h"

namespace screens {
namespace {

using engine::record;
using engine::use;

// The largest figures come out as 4, 10, 0, 20 and 2 in axis order, so block is the axis without a
// scorer and only one round has a scalability.
content::Content twoRounds() {
    content::Content c;
    content::BonusMetricDef a;
    a.id = "stampede";
    a.volatility = 2, a.attack = 10, a.block = 0, a.coins = 5;
    content::BonusMetricDef b;
    b.id = "gold-rush";
    b.volatility = 4, b.attack = 5, b.block = 0, b.coins = 20, b.scalability = 2;
    c.bonusMetrics.add(a);
    c.bonusMetrics.add(b);
    return c;
}

TEST(Radar, RatesEachAxisAgainstTheLargestOfAllRounds) {
    content::Content c = twoRounds();
    // An axis no round scores on rates 0; an unmeasured scalability counts as 0.
    EXPECT_EQ(radarRatings(c, "stampede"), (std::array<double, 5>{0.5, 1, 0, 0.25, 0}));
    // 4/4, 5/10, 0, 20/20 and 2/2: these quotients are exact in binary, so the arrays compare
    // equal without a tolerance.
    EXPECT_EQ(radarRatings(c, "gold-rush"), (std::array<double, 5>{1, 0.5, 0, 1, 1}));
    EXPECT_EQ(radarRatings(c, "drop"), std::nullopt);
}

// The drawing labelled `label` on the screen, or null.
const gfx::Node* drawing(const gfx::Node& from, std::string_view label) {
    // Depth first, a node before its children, so the first of several equal labels wins. The tree
    // owns the node returned.
    if (from.label() == label) return &from;
    for (const auto& child : from.children()) {
        if (const gfx::Node* found = drawing(*child, label)) return found;
    }
    return nullptr;
}

struct Screen : engine::testing::Screen {
    Screen()
        : engine::testing::Screen(R"~(prefab "p" { panel { radar class="r" mode=(bind)"mode"; flame class="f" level=(bind)"level" max=3 } })~",
                                  ".r { width: 120px; height: 120px; } .f { width: 40px; height: 60px; }") {}
    const std::vector<std::string>& showWith(std::string mode, int level, double dt = 0) {
        return show(use("p", record({{"mode", mode}, {"level", level}})), dt);
    }
    // The size of the drawing labelled `label`, in design px (0 x 0 when there is none).
    gfx::Size sizeOf(std::string_view label) const {
        const gfx::Node* node = drawing(stage.root(), label);
        if (!node) return {};
        gfx::Rect r = node->worldBounds();
        return {r.w, r.h};
    }
};

TEST(Radar, GrowsFromTheLastShapeShownAndMarksUnknownRounds) {
    // Static, because the registered radar goes on reading these metrics for as long as a screen
    // exists.
    static content::Content c = twoRounds();
    defineGameElements(c);
    Screen s;
    s.showWith("stampede", 0);
    EXPECT_NE(s.lineOf("radar-grid"), "");
    gfx::Size start = s.sizeOf("radar-shape");
    s.frame(0.1);
    gfx::Size growing = s.sizeOf("radar-shape");
    // With the 0.1 s before, 30 frames of 0.016 s make 0.58 s, well past the growth time.
    for (int i = 0; i < 30; ++i) s.frame(0.016);
    gfx::Size grown = s.sizeOf("radar-shape");
    EXPECT_LT(start.height, growing.height) << "the shape grows out of the centre";
    EXPECT_LT(growing.height, grown.height);
    s.frame(0.1);
    EXPECT_EQ(s.sizeOf("radar-shape"), grown) << "and rests once grown (0.35 s)";
    EXPECT_FALSE(s.ui->busy());

    // The next round's shape grows from this one; with reduced motion it is there at once.
    s.calm = true;
    s.showWith("gold-rush", 0);
    gfx::Size other = s.sizeOf("radar-shape");
    s.frame(0.1);
    EXPECT_EQ(s.sizeOf("radar-shape"), other);
    // Stampede reaches right with attack 1 but left only with coins 0.25; gold-rush has attack 0.5
    // on the right and scalability 1 on the left, so its shape is wider.
    EXPECT_GT(other.width, grown.width) << "gold-rush leads on more axes";

    s.showWith("no-such-round", 0);
    EXPECT_EQ(s.lineOf("radar-shape"), "");
    EXPECT_THAT(s.lineOf("radar-unknown"), ::testing::HasSubstr("\"?\""));
}

TEST(Flame, GrowsWithTheLevelAndFlickersUnlessMotionIsReduced) {
    static content::Content c = twoRounds();
    defineGameElements(c);
    Screen s;
    s.showWith("stampede", 0);
    EXPECT_EQ(s.lineOf("flame"), "") << "no heat, no flame";
    EXPECT_EQ(s.lineOf("flame-level"), "");

    s.showWith("stampede", 3);
    for (int i = 0; i < 30; ++i) s.frame(0.016);
    gfx::Size top = s.sizeOf("flame");
    EXPECT_GT(top.height, 55) << "the top level all but fills the box's height";
    EXPECT_LE(top.height, 60.5);
    EXPECT_THAT(s.lineOf("flame-level"), ::testing::HasSubstr("\"3\""));
    std::vector<gfx::Rect> tips;
    // Each 0.1 s step is longer than one flicker. One rectangle that differs from the first is
    // enough, as two tips may happen to match.
    for (int i = 0; i < 4; ++i) {
        s.frame(0.1);
        tips.push_back(drawing(s.stage.root(), "flame")->worldBounds());
    }
    EXPECT_TRUE(std::any_of(tips.begin() + 1, tips.end(), [&](const gfx::Rect& r) { return !(r == tips[0]); }))
        << "the tip flickers every 0.09 s";
    EXPECT_TRUE(s.ui->busy());

    s.calm = true;
    s.showWith("stampede", 1);
    gfx::Size low = s.sizeOf("flame");
    EXPECT_LT(low.height, top.height * 0.6f) << "level 1 of 3 is a smaller flame";
    s.frame(0.1);
    s.frame(0.1);
    EXPECT_EQ(s.sizeOf("flame"), low) << "still, with reduced motion";
    EXPECT_FALSE(s.ui->busy());
}

TEST(MapMarker, NamesTheRidersSpotUntilItGoes) {
    static content::Content c = twoRounds();
    defineGameElements(c);
    engine::testing::Screen s(R"~(prefab "p" { panel class="root" { map-marker class="m" x=(bind)"x" y=100 fromX=0 fromY=100 arrow=#true } })~",
                              ".root { padding: 10px; } .m { width: 300px; height: 300px; }");
    s.show(use("p", record({{"x", 200}})));
    // Padding 10 plus x 200 puts the spot at 210, and half of the 48 px box comes off, giving 186;
    // downwards it is 10 + 100 - 24 = 86.
    EXPECT_EQ(engine::findMark("rider"), (engine::MarkBox{186, 86, 48, 48}));
    // Rendering nothing takes the marker away, and its mark must go too, or a lookup would still
    // find the old spot.
    s.ui->render(nullptr);
    EXPECT_EQ(engine::findMark("rider"), std::nullopt);
}

}  // namespace
}  // namespace screens
