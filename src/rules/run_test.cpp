#include <gtest/gtest.h>

#include "src/rules/bot.h"
#include "src/rules/events.h"
#include "src/rules/rules.h"
#include "src/rules/testing/fixture.h"

namespace rules {
namespace {

TEST(NewRun, BagUidsAndHeat) {
    testing::useFixture();
    RunPtr cold = newRun(42, 0);
    ASSERT_EQ(cold->bag->size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ((*cold->bag)[i].uid, static_cast<int>(i) + 1);
    EXPECT_EQ(cold->nextUid, 21);
    EXPECT_EQ(cold->phase, Phase::Booster);
    EXPECT_EQ(cold->coins, 100);
    EXPECT_EQ(cold->fight->hp, 100);
    EXPECT_EQ(cold->grid->size(), 9u);
    RunPtr hot = newRun(42, 1);
    ASSERT_EQ(hot->bag->size(), 21u);
    EXPECT_EQ(hot->bag->back().uid, 21);
    EXPECT_EQ(hot->bag->back().def->rarity, "cursed");
    // Heat 2 starts the Devil in fury; heat 3 keeps one stop in every gap.
    RunPtr three = newRun(42, 3);
    for (int n : three->forks) EXPECT_LE(n, 1);
    EXPECT_TRUE(enterFightAt(three, 7)->fight->fury);
    EXPECT_FALSE(enterFightAt(newRun(42, 1), 7)->fight->fury);
}

TEST(Actions, ARefusedActionReturnsTheVeryRunWithItsEvents) {
    testing::useFixture();
    RunPtr run = spin(enterFightAt(newRun(5), 0));
    ASSERT_EQ(run->phase, Phase::Line);
    ASSERT_FALSE(run->events->empty());
    const Events* events = run->events.get();
    const RunPtr refused[] = {
        spin(run),                        // wrong phase
        holdReel(run, 0),                 // wrong phase
        nudgeReel(run, 0),                // no nudges without the trophy
        rerollReel(run, 1),               // no rerolls
        respin(run),                      // no respins
        dropWildCard(run, 0),             // no tokens
        fireLine(run, {0, 4}),            // too short
        fireLine(run, {0, 5, 8}),         // not adjacent
        fireLine(run, {0, 3, 99}),        // off the machine
        fireGauge(run),                   // no gauge
        gaugeNext(run),                   // no gauge round
        switchBet(run, 3),                // no such bet
        enterFight(run),                  // not on the map
        startBonus(run, "stampede"),      // no bonus
    };
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        EXPECT_EQ(refused[i], run) << "action " << i;
        EXPECT_EQ(refused[i]->events.get(), events) << "action " << i;
    }
}

TEST(Actions, AnAppliedActionSharesWhatItLeftAlone) {
    testing::useFixture();
    RunPtr fighting = enterFightAt(newRun(5), 0);
    RunPtr spun = spin(fighting);
    EXPECT_EQ(spun->charms, fighting->charms);
    EXPECT_EQ(spun->trail, fighting->trail);
    EXPECT_EQ(spun->fights, fighting->fights);
    EXPECT_NE(spun->grid, fighting->grid);
    EXPECT_EQ(spun->events->front().type, EventType::Spun);
    // Holding a reel (Hitching Post) changes the holds and nothing else; a new hold releases the old.
    RunPtr post = testing::edited(fighting, [](rules::Run& r, Fight&) { r.trophy = "hitching-post"; });
    RunPtr back = testing::edited(spin(post), [](rules::Run& r, Fight&) { r.phase = Phase::Spin; });
    RunPtr held = holdReel(back, 1);
    EXPECT_EQ(held->held, (std::vector<int>{1}));
    EXPECT_EQ(held->bag, back->bag);
    EXPECT_EQ(held->grid, back->grid);
    EXPECT_EQ(held->fight, back->fight);
    EXPECT_TRUE(held->events->empty());
    EXPECT_EQ(holdReel(held, 2)->held, (std::vector<int>{2}));
    // The held reel keeps its symbols through the spin.
    RunPtr again = spin(held);
    for (int r = 0; r < 3; ++r) EXPECT_EQ((*again->grid)[3 + r], (*held->grid)[3 + r]);
}

TEST(Determinism, SameSeedSameActionsSameRun) {
    testing::useFixture();
    const char* script = "seed 77 heat 1 fight 0 spin fire best spin fire best auto 40";
    EXPECT_EQ(playScript(script), playScript(script));
    EXPECT_NE(playScript(script), playScript("seed 78 heat 1 fight 0 spin fire best spin fire best auto 40"));
    RunPtr a = newRun(9, 2), b = newRun(9, 2);
    EXPECT_EQ(canonical(*a), canonical(*b));
}

TEST(Mods, OrderMattersOnlyForMinimumsAndMaximums) {
    testing::useFixture();
    Mods ab = foldMods({"gatling-crank", "dinner-bell", "gang-colors"}, std::nullopt);
    Mods ba = foldMods({"gang-colors", "dinner-bell", "gatling-crank"}, std::nullopt);
    EXPECT_DOUBLE_EQ(ab.spinCostX, ba.spinCostX);
    EXPECT_DOUBLE_EQ(ab.lineX, 2);
    EXPECT_DOUBLE_EQ(ab.chainBonus, 1);
    // A per-suit word on a charm without a suit does nothing.
    Mods lucky = foldMods({"gatling-x"}, std::nullopt);
    EXPECT_TRUE(lucky.luckyX.has(1));
    EXPECT_DOUBLE_EQ(lucky.luckyX.get(1), 6);
    // The memo gives the same record for the same list, and follows a new list.
    RunPtr run = testing::edited(newRun(1), [](rules::Run& r, Fight&) { r.charms = share(std::vector<std::string>{"gatling-crank"}); });
    EXPECT_EQ(&mods(*run), &mods(*run));
    EXPECT_DOUBLE_EQ(mods(*run).lineX, 2);
    RunPtr other = testing::edited(run, [](rules::Run& r, Fight&) { r.charms = share(std::vector<std::string>{}); });
    EXPECT_DOUBLE_EQ(mods(*other).lineX, 1);
}

}  // namespace
}  // namespace rules

namespace rules {
namespace {

TEST(Bot, PlaysRunsThroughActionsAlone) {
    testing::useFixture();
    int wins = 0;
    for (std::int32_t seed : {1, 2, 3, 4, 5, 6}) {
        for (Policy policy : {Policy::Greedy, Policy::Random}) {
            RunPtr run = newRun(seed, 0);
            Rng choices{seed};
            int steps = 0;
            for (; steps < 5000; ++steps) {
                if (run->phase == Phase::Lost || run->phase == Phase::Won || run->phase == Phase::Wheel) break;
                BotStep s = botStep(run, policy, choices);
                ASSERT_NE(s.run, run) << "stuck in " << run->phase << " seed " << seed;
                run = s.run;
                ASSERT_FALSE(checkRun(*run).has_value());
            }
            EXPECT_LT(steps, 5000) << seed;
            if (policy == Policy::Greedy) wins += run->beaten;
        }
    }
    EXPECT_GE(wins, 3);
}

}  // namespace
}  // namespace rules
