// Laying the trail, standing at a fork, entering a place and paying its price.
#include <gtest/gtest.h>

#include <functional>

#include "src/rules/rules.h"
#include "src/rules/testing/fixture.h"

namespace rules {
namespace {

// The shipped tables with only some places, for trails that run out of places to draw.
std::shared_ptr<const Tables> onlyPlaces(const std::vector<std::string>& ids) {
    // Takes a full copy of the content first, so that swapping the places leaves the shipped
    // tables as they were for the other tests.
    content::Content c = *testing::shippedTables()->content;
    content::Table<content::PlaceDef> places;
    // The ids must name shipped places, since what find returns is dereferenced at once.
    for (const std::string& id : ids) places.add(*c.places.find(id));
    c.places = places;
    return makeTables(std::make_shared<const content::Content>(std::move(c)));
}

// A run on the map after the first outlaw, its one fork offering `fork`.
RunPtr atFork(std::vector<std::string> fork, const std::function<void(Run&)>& change = {}, std::int32_t seed = 5) {
    // One fork in the first gap, one outlaw beaten and an empty route together make trail[0] the
    // fork the rider stands at. The other gaps are zeroed so that the counts add up to the single
    // fork the trail holds.
    return testing::edited(newRun(seed), [&](rules::Run& r, Fight&) {
        r.phase = Phase::Map;
        r.beaten = 1;
        r.forks = {1, 0, 0, 0, 0, 0, 0};
        r.trail = share(std::vector<std::vector<std::string>>{fork});
        r.route.clear();
        r.offer.reset();
        // Runs last, so a test can override any of the settings above.
        if (change) change(r);
    });
}

int count(const Bag& bag, std::string_view kind) {
    return static_cast<int>(std::count_if(bag.begin(), bag.end(), [&](const SymbolInstance& s) { return s.kind() == kind; }));
}

TEST(Trail, TheShippedTrailHasElevenForksOfTwoAndHeatThreeKeepsOneAGap) {
    const testing::WithShipped shipped;
    const content::Content& c = *tables().content;
    for (std::int32_t seed : {1, 2, 3, 99, -7}) {
        RunPtr run = newRun(seed);
        // The counts are forks per gap and add up to the 11 of the trail. Gap one owns index 0 and
        // gap two indexes 1 and 2, which is why the risky fork checked below is trail[2].
        EXPECT_EQ(run->forks, (std::vector<int>{1, 2, 2, 2, 2, 1, 1}));
        ASSERT_EQ(run->trail->size(), 11u);
        for (const auto& fork : *run->trail) {
            // Fatal on purpose: both sides are read by index right after.
            ASSERT_EQ(fork.size(), 2u);
            EXPECT_NE(fork[0], fork[1]);
        }
        // The second fork after Gluttony is risky on both sides.
        for (const std::string& id : (*run->trail)[2]) EXPECT_TRUE(c.places.find(id)->risky) << id;
        // The first forks are always safe.
        for (const std::string& id : (*run->trail)[0]) EXPECT_FALSE(c.places.find(id)->risky) << id;
        // With 3 as the second argument each of the seven gaps keeps one fork, so the trail
        // shrinks from 11 forks to 7.
        EXPECT_EQ(newRun(seed, 3)->forks, (std::vector<int>{1, 1, 1, 1, 1, 1, 1}));
        EXPECT_EQ(newRun(seed, 3)->trail->size(), 7u);
    }
}

TEST(Trail, GrowthRoomIsSharedByTheWholeTrail) {
    const testing::WithShipped shipped;
    int shacksSeen = 0;
    for (std::int32_t seed = 1; seed <= 300; ++seed) {
        RunPtr run = newRun(seed);
        // Room to grow from 3 x 3 to 5 x 5: a shack spends a row and a reel, a wheelwright the larger.
        int rows = 2, reels = 2, shacks = 0;
        // Both sides of a fork spend room, though the rider can take just one of them. From 2 and
        // 2, a shack leaves 1 and 1, a wheelwright then takes the row (a tie goes to rows) and a
        // second one the reel; after that neither place may appear again.
        for (const auto& fork : *run->trail) {
            for (const std::string& id : fork) {
                bool shack = id == "dynamite-shack", wright = id == "wheelwright";
                if (!shack && !wright) continue;
                EXPECT_TRUE(rows > 0 || reels > 0) << seed << ": " << id << " with no room left";
                if (shack) {
                    ++shacks;
                    // A shack may still come when one direction is used up, so the spent one stays
                    // at 0 instead of going negative.
                    rows = std::max(0, rows - 1);
                    reels = std::max(0, reels - 1);
                } else {
                    (rows >= reels ? rows : reels) -= 1;
                }
            }
        }
        // Each shack lowers the larger of the two rooms by one, and that starts at 2, so a third
        // can't fit.
        EXPECT_LE(shacks, 2) << seed;
        shacksSeen += shacks;
    }
    // Without this the test would also pass if no shack were ever drawn.
    EXPECT_GT(shacksSeen, 0);
}

TEST(Trail, ForksFallBackOnSafePlacesAndStayShortWhenThoseRunOut) {
    struct Case {
        const char* name;
        std::vector<std::string> places;
        std::size_t size;
    };
    const Case cases[] = {
        {"no risky place: risky slots are filled from the safe ones", {"bank", "trading-post"}, 2},
        {"one safe place and no risky one: every fork holds one", {"bank"}, 1},
    };
    for (const Case& c : cases) {
        // Has to be in place before newRun, which draws the trail from the tables in use.
        const TablesInUse few(onlyPlaces(c.places));
        RunPtr run = newRun(11);
        // A shortage of places shortens the forks, not the trail. With one place the second side
        // is left out rather than showing the same place twice.
        ASSERT_EQ(run->trail->size(), 11u) << c.name;
        for (const auto& fork : *run->trail) EXPECT_EQ(fork.size(), c.size) << c.name;
    }
}

TEST(Trail, TheForkOfferedFollowsTheRouteAndTheGapThenLetsTheRiderOn) {
    const testing::WithShipped shipped;
    RunPtr run = testing::edited(newRun(3), [](rules::Run& r, Fight&) {
        r.phase = Phase::Map;
        r.beaten = 2;  // the gap after Gluttony: forks 1 and 2
    });
    // The range is half open: fork 0 belongs to the first gap, so the second gap covers 1 and 2
    // and ends before 3.
    EXPECT_EQ(forkRange(*run).first, 1);
    EXPECT_EQ(forkRange(*run).last, 3);
    EXPECT_EQ(currentFork(*run), 1);
    EXPECT_FALSE(gapDone(*run));
    // An action that isn't allowed yet, or a place the fork doesn't offer, gives back the very run
    // it was handed.
    EXPECT_EQ(enterFight(run), run);
    EXPECT_EQ(visitPlace(run, "no-such-place"), run);
    for (int fork = 1; fork <= 2; ++fork) {
        std::string id = forkPlaces(*run)[0];
        run = leavePlace(visitPlace(run, id));
        ASSERT_EQ(run->phase, Phase::Map);
        EXPECT_EQ(run->route.back(), id);
        // The route's length is the index of the fork just taken plus one: 2 after fork 1 and 3
        // after fork 2. It counts fork 0 as well, though this test never visits it.
        EXPECT_EQ(static_cast<int>(run->route.size()), fork + 1);
    }
    EXPECT_TRUE(gapDone(*run));
    EXPECT_TRUE(forkPlaces(*run).empty());
    RunPtr fight = enterFight(run);
    EXPECT_EQ(fight->phase, Phase::Spin);
    // Outlaws are numbered from 0, so with two beaten the next fight is against number 2.
    EXPECT_EQ(fight->fight->outlaw, 2);
    EXPECT_EQ(currentFork(*newRun(3)), -1);  // before the first outlaw
}

TEST(Trail, AnUnmarkedDoorNeverOpensOnADoorNorOnGrowthWhenTheMachineIsFull) {
    const testing::WithShipped shipped;
    const content::Content& c = *tables().content;
    for (bool full : {false, true}) {
        for (std::int32_t seed = 1; seed <= 200; ++seed) {
            RunPtr run = atFork({"unmarked-door", "bank"}, [&](rules::Run& r) {
                if (full) {
                    // The grid has to grow along with the sizes: 5 reels of 5 rows make 25 cells.
                    r.reels = r.rows = 5;
                    r.grid = share(Grid(25));
                }
            }, seed);
            RunPtr in = visitPlace(run, "unmarked-door");
            // The route remembers the door the rider chose, while place holds what it opened on.
            EXPECT_EQ(in->route.back(), "unmarked-door");
            ASSERT_EQ(in->phase, Phase::Place);
            const content::PlaceDef* p = c.places.find(in->place.value_or(""));
            ASSERT_NE(p, nullptr);
            EXPECT_NE(p->kind, content::PlaceKind::Mystery);
            if (full) {
                EXPECT_NE(p->kind, content::PlaceKind::Grow) << seed;
                EXPECT_NE(p->kind, content::PlaceKind::Machine) << seed;
            }
        }
    }
}

TEST(Trail, ArrivingPaysThePriceAndKeepsTheLedger) {
    const testing::WithShipped shipped;
    // Each check gets the run before entering, the run inside the place, and the arrival record
    // with its own before and after figures, so the two accounts can be compared.
    struct Case {
        const char* place;
        std::function<void(const rules::Run& before, const rules::Run& after, const Arrival& arrival)> check;
    };
    const Case cases[] = {
        {"bank", [](const rules::Run& b, const rules::Run& a, const Arrival& arr) {
             EXPECT_EQ(a.coins, b.coins + 25);
             EXPECT_EQ(arr.after.coins - arr.before.coins, 25);
             EXPECT_EQ(arr.after.spin, arr.before.spin);
         }},
        {"train-robbery", [](const rules::Run& b, const rules::Run& a, const Arrival& arr) {
             EXPECT_EQ(a.coins, b.coins + 50);
             EXPECT_EQ(a.deals.spinTax, 2);
             // The tax shows up as a dearer spin: 2 on the deals means 2 more in the arrival's
             // spin price.
             EXPECT_EQ(arr.after.spin, arr.before.spin + 2);
         }},
        {"cursed-mine", [](const rules::Run& b, const rules::Run& a, const Arrival& arr) {
             EXPECT_EQ(count(*a.bag, "fools-gold"), count(*b.bag, "fools-gold") + 3);
             EXPECT_EQ(arr.added, (std::vector<ArrivalAdded>{{"fools-gold", 3}}));
             EXPECT_EQ(arr.after.bag, arr.before.bag + 3);
             EXPECT_EQ(offerKeys(a).size(), 2u);
         }},
        {"bounty-board", [](const rules::Run&, const rules::Run& a, const Arrival& arr) {
             EXPECT_EQ(a.omen.hardPct, 20);
             EXPECT_EQ(a.omen.bountyX, 2);
             EXPECT_GT(arr.after.health, arr.before.health);
             // The bounty is multiplied by the bountyX of 2 set on the omen.
             EXPECT_EQ(arr.after.bounty, 2 * arr.before.bounty);
         }},
        {"cemetery", [](const rules::Run& b, const rules::Run& a, const Arrival&) {
             EXPECT_EQ(a.coins, b.coins - b.coins * 40 / 100);
             EXPECT_EQ(cutsLeft(a), 4);
         }},
        {"stagecoach-holdup", [](const rules::Run&, const rules::Run& a, const Arrival&) { EXPECT_EQ(a.deals.jams, 1); }},
        {"outlaw-hideout", [](const rules::Run&, const rules::Run& a, const Arrival&) {
             EXPECT_EQ(a.deals.rage, 5);
             for (const std::string& id : offerKeys(a)) EXPECT_NE(tables().content->charms.find(id)->rarity, "common");
         }},
    };
    for (const Case& c : cases) {
        // A purse of 77 makes the cemetery's share uneven: 77 * 40 / 100 is 30 in whole numbers,
        // so the rider keeps 47.
        RunPtr run = atFork({c.place, "bank"}, [](rules::Run& r) { r.coins = 77; });
        RunPtr in = visitPlace(run, c.place);
        ASSERT_EQ(in->phase, Phase::Place) << c.place;
        EXPECT_EQ(*in->place, c.place);
        // Fatal, because the arrival is dereferenced for the check.
        ASSERT_TRUE(in->placeState.arrival) << c.place;
        c.check(*run, *in, *in->placeState.arrival);
        RunPtr out = leavePlace(in);
        EXPECT_EQ(out->phase, Phase::Map);
        EXPECT_FALSE(out->place.has_value());
        // Leaving drops the picks not used and the arrival record, so nothing of the visit carries
        // over to the map.
        EXPECT_EQ(picksLeft(*out), 0);
        EXPECT_FALSE(out->placeState.arrival);
    }
}

}  // namespace
}  // namespace rules
