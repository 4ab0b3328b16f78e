#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "src/rules/trail.h"
#include "src/view/wheel_scene_plan.h"

namespace view {
namespace {

constexpr double TWO_PI = 2 * 3.141592653589793;

// The wedges the rules deal for a purse against a spin's price, as SAVED flags.
std::vector<bool> dealt(int coins, int cost) {
    rules::WheelShape shape = rules::wheelShape(coins, cost);
    std::vector<bool> saved;
    for (int i = 0; i < shape.wedges; ++i) saved.push_back(rules::luckyWedge(i, shape));
    return saved;
}

// Where a rotation stands in wedge positions, within the wedge under the pointer.
double into(double rotation, int wedges) {
    double p = std::fmod(-rotation / (TWO_PI / wedges), static_cast<double>(wedges));
    if (p < 0) p += wedges;
    return p - std::floor(p);
}

TEST(WheelScene, EverySpinComesToRestOnTheWedgeTheRulesDrew) {
    const SpinLook& look = WheelSceneLook::shipped().spin;
    // Purses against prices: one SAVED wedge in many, all but one, half, and the rules' capped wheels.
    const std::vector<std::pair<int, int>> purses = {{1, 2}, {1, 3}, {2, 3}, {1, 8}, {7, 8}, {3, 6}, {5, 12}, {1, 36}, {35, 36}, {7, 40}};
    for (auto [coins, cost] : purses) {
        std::vector<bool> saved = dealt(coins, cost);
        const int n = static_cast<int>(saved.size());
        for (double from : {0.0, 1.3, -7.9, 123.4}) {
            for (int k = 0; k < n; ++k) {
                SCOPED_TRACE(testing::Message() << coins << "/" << cost << " wedge " << k << " from " << from);
                SpinPlan plan = planSpin(from, k, saved, true, look);
                EXPECT_EQ(wedgeUnder(plan.finalTo, n), k);
                double turned = plan.spinTo - plan.windTo;
                EXPECT_GE(turned, look.turns * TWO_PI - 1e-9);
                EXPECT_LT(turned, (look.turns + 1) * TWO_PI);
                EXPECT_LT(plan.windTo, from);
                switch (plan.tease) {
                    case Tease::Tip:  // still on the neighbour against the peg, then over it
                        EXPECT_EQ(wedgeUnder(plan.spinTo, n), (k + 1) % n);
                        EXPECT_NEAR(into(plan.spinTo, n), 0.04, 1e-6);
                        EXPECT_GT(plan.finalTo, plan.spinTo);
                        break;
                    case Tease::Back:  // at the very edge of the wedge, then falling back into it
                        EXPECT_EQ(wedgeUnder(plan.spinTo, n), k);
                        EXPECT_NEAR(into(plan.spinTo, n), 0.04, 1e-6);
                        EXPECT_LT(plan.finalTo, plan.spinTo);
                        break;
                    case Tease::Land:
                        EXPECT_EQ(plan.finalTo, plan.spinTo);
                        EXPECT_GE(into(plan.finalTo, n), 0.35 - 1e-9);
                        EXPECT_LE(into(plan.finalTo, n), 0.7 + 1e-9);
                        EXPECT_DOUBLE_EQ(plan.spinS, look.spinS - look.rockS);
                        break;
                }
                EXPECT_EQ(planSpin(from, k, saved, false, look).tease, Tease::Land);
            }
        }
    }
}

TEST(WheelScene, TeasesLeanTowardsTheOtherOutcome) {
    // Wedges 0..3: SAVED, BUSTED, BUSTED, BUSTED. A tease on wedge 1 tips from wedge 2 only when
    // wedge 2 differs; here it does not, and wedge 0 before it does, so it falls back.
    const std::vector<bool> saved = {true, false, false, false};
    struct Case {
        int k;
        Tease tease;
    };
    for (Case c : {Case{0, Tease::Tip}, Case{1, Tease::Back}, Case{2, Tease::Tip}, Case{3, Tease::Tip}}) {
        SCOPED_TRACE(c.k);
        EXPECT_EQ(teaseFor(c.k, saved, 1.01), c.tease);
        EXPECT_EQ(teaseFor(c.k, saved, 0), Tease::Land);
    }
    // Whether a wedge teases at all is the scene's own fixed hash, the same every time.
    EXPECT_EQ(teaseFor(5, dealt(5, 12), 0.5), teaseFor(5, dealt(5, 12), 0.5));
    EXPECT_EQ(teaseFor(0, {true}, 1.01), Tease::Land);
}

TEST(WheelScene, PegsAndTheWedgeUnderThePointer) {
    EXPECT_EQ(pegsPerWedge(2, 36), 3);
    EXPECT_EQ(pegsPerWedge(12, 36), 3);
    EXPECT_EQ(pegsPerWedge(18, 36), 2);
    EXPECT_EQ(pegsPerWedge(36, 36), 1);
    EXPECT_EQ(pegsPerWedge(40, 36), 1);
    // Turning clockwise brings the wedges before under the pointer.
    EXPECT_EQ(wedgeUnder(0, 4), 0);
    EXPECT_EQ(wedgeUnder(0.01, 4), 3);
    EXPECT_EQ(wedgeUnder(-TWO_PI / 4 - 0.01, 4), 1);
    EXPECT_EQ(wedgeUnder(-5 * TWO_PI - 0.01, 4), 0);
}

TEST(WheelScene, ThePointerKicksOnEveryPegAndSpringsBackUpright) {
    const WheelSceneLook& look = WheelSceneLook::shipped();
    const double gap = TWO_PI / 6 / pegsPerWedge(6, look.pegsMax);  // 18 pegs on six wedges
    struct Case {
        double from, to;
        int ticks;
        double side;
    };
    for (Case c : {Case{0.01, 0.01 + 5 * gap, 5, -1}, Case{-0.01, -0.01 - 2 * gap, 2, 1}, Case{0.01, 0.01 + 0.2 * gap, 0, 0}}) {
        SCOPED_TRACE(c.ticks);
        PegPointer p;
        int sounds = 0;
        // Turned in small steps, as the frames do.
        for (int i = 1; i <= 100; ++i) {
            double before = c.from + (c.to - c.from) * (i - 1) / 100, after = c.from + (c.to - c.from) * i / 100;
            if (p.turned(before, after, 3, 6, look, false)) ++sounds;
            p.sinceTick += 0.05;
        }
        EXPECT_EQ(p.ticks, c.ticks);
        EXPECT_EQ(sounds, c.ticks);
        if (c.side != 0) {
            EXPECT_GT(p.angle * c.side, 0);
        }
        for (int i = 0; i < 200; ++i) p.spring(0.01, look);
        EXPECT_NEAR(p.angle, 0, 0.01);
    }
}

TEST(WheelScene, AShortWindowShrinksTheWholeScene) {
    const WheelSceneLook& look = WheelSceneLook::shipped();
    WheelLayout tall = layoutWheel(844, look, 118), short_ = layoutWheel(420, look, 118);
    EXPECT_FLOAT_EQ(tall.scale, 1);
    EXPECT_FLOAT_EQ(tall.radius, 150);
    EXPECT_LT(short_.scale, 1);
    for (auto [l, h] : {std::pair{tall, 844.0f}, std::pair{short_, 420.0f}}) {
        EXPECT_GE(l.y0 - l.radius, 0) << h;                  // the titles and pointer fit above
        EXPECT_LE(l.y0 + l.radius + 118 * l.scale, h) << h;  // the odds and the prompt below
    }
}

TEST(WheelScene, TheSheetIsReadWithItsMessages) {
    const WheelSceneLook& look = WheelSceneLook::shipped();
    EXPECT_EQ(look.winHeadline, "SECOND CHANCE!");
    EXPECT_EQ(look.oddsWord, "[coins] COINS · [lucky] CHANCES IN [wedges]");
    EXPECT_DOUBLE_EQ(look.spin.spinS, 4);
    EXPECT_EQ(look.doomSound, "none");
    try {
        WheelSceneLook::read(".wheel { --fade-s: soon; }");
        FAIL() << "a word where a number belongs";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("wheel.css"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace view
