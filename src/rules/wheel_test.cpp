// The wheel of second chances: its shape, its odds, and what busting leads to.
#include <gtest/gtest.h>

#include "src/rules/events.h"
#include "src/rules/rules.h"
#include "src/rules/testing/fixture.h"

namespace rules {
namespace {

TEST(Wheel, ShapesSpreadTheLuckyWedgesEvenly) {
    struct Case {
        int coins, cost, wedges, lucky;
        std::vector<int> luckyWedges;  // empty: not checked
    };
    // The cases cover each way to a shape: 5 of 6 fits as it is, 10 of 30 reduces to 1 of 3, and 7
    // of 30 scales to 24 wedges as 5.6, rounded to 6. At the extremes, 1 of 100 would round to 0
    // and 99 of 100 to 24, so both are clamped to leave a wedge of each kind.
    const Case cases[] = {
        {5, 6, 6, 5, {1, 2, 3, 4, 5}},
        {10, 30, 3, 1, {2}},
        {7, 30, 24, 6, {}},
        {1, 100, 24, 1, {23}},
        {99, 100, 24, 23, {}},
        {3, 6, 6, 3, {1, 3, 5}},
    };
    for (const Case& c : cases) {
        WheelShape shape = wheelShape(c.coins, c.cost);
        EXPECT_EQ(shape.wedges, c.wedges) << c.coins << "/" << c.cost;
        EXPECT_EQ(shape.lucky, c.lucky) << c.coins << "/" << c.cost;
        std::vector<int> lucky;
        for (int i = 0; i < shape.wedges; ++i) if (luckyWedge(i, shape)) lucky.push_back(i);
        EXPECT_EQ(static_cast<int>(lucky.size()), shape.lucky);
        if (!c.luckyWedges.empty()) {
            EXPECT_EQ(lucky, c.luckyWedges) << c.coins << "/" << c.cost;
        }
    }
}

// Riding out with `coins`: a purse short of one spin.
RunPtr rideOutWith(int coins, std::int32_t seed = 3) {
    // Puts a new run on the map with the given purse, then enters the fight, where the purse is
    // held against the spin price.
    RunPtr run = testing::edited(newRun(seed), [&](rules::Run& r, Fight&) {
        r.phase = Phase::Map;
        r.coins = coins;
    });
    return enterFight(run);
}

TEST(Wheel, BustingOffersTheWheelOnceAFightAndNeverToAnEmptyPurse) {
    const testing::WithShipped shipped;
    RunPtr broke = rideOutWith(0);
    EXPECT_EQ(broke->phase, Phase::Lost);
    EXPECT_EQ(broke->events->back().type, EventType::Busted);

    RunPtr wheel = rideOutWith(4);
    ASSERT_EQ(wheel->phase, Phase::Wheel);
    EXPECT_EQ(wheel->wheel->coins, 4);
    EXPECT_EQ(wheel->wheel->wedges.size(), 6u);
    EXPECT_EQ(wheel->wheel->lucky.size(), 4u);
    EXPECT_TRUE(wheel->fight->wheeled);
    // Compares pointers: a refused action must return the very same run, not an equal copy.
    EXPECT_EQ(settleWheel(wheel), wheel);  // not spun yet
    RunPtr spun = spinWheel(wheel);
    ASSERT_TRUE(spun->wheel->landed);
    EXPECT_EQ(spinWheel(spun), spun);
    // Which way this seed falls is not assumed; the landed wedge must agree with the event, and
    // the branches below check whichever outcome came.
    bool won = spun->events->front().as<WheelSpunFields>().won;
    const auto& lucky = spun->wheel->lucky;
    EXPECT_EQ(std::find(lucky.begin(), lucky.end(), *spun->wheel->landed) != lucky.end(), won);
    RunPtr settled = settleWheel(spun);
    EXPECT_EQ(settled->wheel, nullptr);
    if (won) {
        EXPECT_EQ(settled->phase, Phase::Spin);
        EXPECT_EQ(settled->coins, 0);
        EXPECT_EQ(settled->fight->freeSpins, wheel->fight->freeSpins + 1);
    } else {
        // No spin was taken in this fight, so a losing wheel ends the run without a last stand.
        EXPECT_EQ(settled->phase, Phase::Lost);
        EXPECT_TRUE(settled->fight->turnedAway);
    }
    EXPECT_FALSE(checkRun(*settled).has_value());
}

TEST(Wheel, TheChanceIsCoinsOverCost) {
    const testing::WithShipped shipped;
    int wins = 0, spins = 0;
    // Fixed seeds make the count repeatable, so this test cannot fail by chance from one run to
    // the next.
    for (std::int32_t seed = 1; seed <= 600; ++seed) {
        RunPtr wheel = rideOutWith(2, seed);
        ASSERT_EQ(wheel->phase, Phase::Wheel);
        RunPtr spun = spinWheel(wheel);
        wins += spun->events->front().as<WheelSpunFields>().won ? 1 : 0;
        ++spins;
    }
    // 2 of 6: about 200 of 600.
    EXPECT_GT(wins, 150);
    // The spread of such a count is about 11.5, so 50 either way leaves over four deviations of
    // room while still catching clearly wrong odds.
    EXPECT_LT(wins, 250);
}

}  // namespace
}  // namespace rules
