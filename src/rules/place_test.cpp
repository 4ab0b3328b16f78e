// The trades made at places: saddlebags, charms and trophies with swaps and barters, merges, doubles,
// forges, tonics, growth and burials.
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "src/rules/events.h"
#include "src/rules/place_json.h"
#include "src/rules/rules.h"
#include "src/rules/testing/fixture.h"

namespace rules {
namespace {

// Uids run from 1 in list order, so a test can name a symbol by its place in the list: {"dust",
// "dust", "six-shooter"} gets 1, 2 and 3. A kind has to be in the tables, since the found entry is
// dereferenced without a check.
Bag bagOf(const std::vector<std::pair<std::string, int>>& kinds) {
    Bag bag;
    int uid = 1;
    for (const auto& [kind, tier] : kinds) {
        SymbolInstance s;
        s.uid = uid++;
        s.def = tables().find(kind)->def;
        s.tier = tier;
        bag.push_back(s);
    }
    return bag;
}

// Standing in `place` (entered through the trail), with the run changed first.
RunPtr visiting(const std::string& place, const std::function<void(Run&)>& change = {}, std::int32_t seed = 9) {
    // The trail is cut down to one stop holding only `place`, and the route is cleared, so the
    // visit at the end goes to the place the test asked for. `change` runs after these defaults
    // and may override them. The visit itself can already trade, so the returned run may differ
    // from what `change` set.
    RunPtr run = testing::edited(newRun(seed), [&](rules::Run& r, Fight&) {
        r.phase = Phase::Map;
        r.beaten = 1;
        r.forks = {1, 0, 0, 0, 0, 0, 0};
        r.trail = share(std::vector<std::vector<std::string>>{{place}});
        r.route.clear();
        if (change) change(r);
        // `change` may have put in a bag numbered by hand, so nextUid is lifted past the highest
        // uid present. With uids 1 to 4 it becomes at least 5; a lower value would let a new
        // symbol share a uid with an old one.
        int most = 0;
        for (const auto& s : *r.bag) most = std::max(most, s.uid);
        r.nextUid = std::max(r.nextUid, most + 1);
    });
    return visitPlace(run, place);
}

// Without a tier, copies at all tiers count.
int count(const Run& run, std::string_view kind, std::optional<int> tier = std::nullopt) {
    return static_cast<int>(std::count_if(run.bag->begin(), run.bag->end(), [&](const SymbolInstance& s) {
        return s.kind() == kind && (!tier || s.tier == *tier);
    }));
}

// Each case enters its place with its own bag and takes the named key, then `check` gets the run
// as it stood on entry and the run after the trade. Where `take` is null both are the same run,
// and the checks look at what entering did or make the trade themselves.
TEST(Place, OffersAndTheirTradesChangeTheBag) {
    const testing::WithShipped shipped;
    struct Case {
        const char* name;
        const char* place;
        std::vector<std::pair<std::string, int>> bag;
        const char* take;  // null: nothing to take
        std::function<void(const rules::Run& in, const rules::Run& after)> check;
    };
    const Case cases[] = {
        {"level-all with three copies merges one pair and leaves one", "crossroads",
         {{"six-shooter", 0}, {"six-shooter", 0}, {"six-shooter", 0}, {"gold-nugget", 0}}, nullptr,
         [](const rules::Run& in, const rules::Run&) {
             // This trade happens on entry, so the checks read `in`. Of the three tier 0 copies
             // two become one at tier 1 and the third has no partner left; the bag given held no
             // devils-due, so both came with the visit.
             EXPECT_EQ(count(in, "six-shooter", 1), 1);
             EXPECT_EQ(count(in, "six-shooter", 0), 1);
             EXPECT_EQ(count(in, "devils-due"), 2);
         }},
        {"the blacksmith merges a pair and keeps the larger bonus", "blacksmith",
         {{"prickly-pear", 0}, {"prickly-pear", 0}, {"dust", 0}}, "prickly-pear:0",
         [](const rules::Run&, const rules::Run& a) {
             EXPECT_EQ(count(a, "prickly-pear", 1), 1);
             EXPECT_EQ(count(a, "prickly-pear", 0), 0);
             // The loop below gives the second copy a bonus of 4 before the visit. The merged
             // symbol is the last in the bag and has to carry that 4.
             EXPECT_EQ(a.bag->back().bonus, 4);
             EXPECT_EQ(a.phase, Phase::Map);  // no pair left to merge
         }},
        {"the wishing well doubles a stack", "wishing-well", {{"gold-nugget", 1}, {"gold-nugget", 1}, {"dust", 0}}, "gold-nugget:1",
         [](const rules::Run&, const rules::Run& a) { EXPECT_EQ(count(a, "gold-nugget", 1), 4); }},
        {"the tonic turns tiers 1, 0, 0 into two copies at tiers 1 and 0", "medicine-show",
         {{"prickly-pear", 1}, {"prickly-pear", 0}, {"prickly-pear", 0}, {"dust", 0}}, "prickly-pear:0",
         [](const rules::Run&, const rules::Run& a) {
             EXPECT_EQ(count(a, "prickly-pear"), 0);
             // The tonic may make either of these two kinds, so each tier is summed over both.
             // Three copies went in and two came out, one at tier 1 and one at tier 0, although
             // the key taken names tier 0.
             int tier1 = count(a, "bloom", 1) + count(a, "chili-ristra", 1);
             int tier0 = count(a, "bloom", 0) + count(a, "chili-ristra", 0);
             EXPECT_EQ(tier1, 1);
             EXPECT_EQ(tier0, 1);
         }},
        {"the fortune teller turns a symbol to another suit one rarity away", "fortune-teller", {{"six-shooter", 1}, {"dust", 0}},
         "six-shooter:0",
         [](const rules::Run&, const rules::Run& a) {
             EXPECT_EQ(count(a, "six-shooter"), 0);
             // The key ends in 0 while the only six-shooter is at tier 1. The trade still accepts
             // it, and the new symbol, last in the bag, keeps tier 1.
             const SymbolInstance& made = a.bag->back();
             EXPECT_NE(made.def->suit, "cowboy");
             EXPECT_EQ(made.def->rarity, "rare");
             EXPECT_EQ(made.tier, 1);
         }},
        {"a saddlebag joins the bag when opened", "trading-post", {{"dust", 0}}, nullptr,
         [](const rules::Run& in, const rules::Run&) {
             // The pack is opened here because it has its own call and no offer key. One dust plus
             // three symbols from the saddlebag makes four.
             RunPtr opened = openSymbolPack(share(in));
             EXPECT_EQ(opened->bag->size(), 4u);
             EXPECT_EQ(opened->events->front().type, EventType::Opened);
             EXPECT_EQ(opened->phase, Phase::Map);
         }},
    };
    for (const Case& c : cases) {
        RunPtr in = visiting(c.place, [&](rules::Run& r) {
            Bag bag = bagOf(c.bag);
            // Unequal bonuses on the pair give the merge a larger one to keep.
            if (std::string(c.place) == "blacksmith") bag[1].bonus = 4;
            r.bag = share(std::move(bag));
        });
        ASSERT_EQ(in->phase, Phase::Place) << c.name;
        RunPtr after = in;
        if (c.take) {
            after = takeOffer(in, c.take);
            // A refused trade hands back the very run it was given, so a different pointer is the
            // proof that the offer was taken.
            ASSERT_NE(after, in) << c.name << ": offer " << offerJson(in->offer).dump();
        }
        c.check(*in, *after);
        // Trades that make symbols must move nextUid on as well, or a later symbol would repeat a
        // uid.
        for (const SymbolInstance& s : *after->bag) EXPECT_LT(s.uid, after->nextUid) << c.name;
    }
}

TEST(Place, TradesOutsideTheirOfferOrPicksAreRefused) {
    const testing::WithShipped shipped;
    RunPtr smith = visiting("blacksmith", [](rules::Run& r) { r.bag = share(bagOf({{"six-shooter", 0}, {"six-shooter", 0}, {"dust", 0}})); });
    // The lone dust has no partner, and the six-shooter pair is at tier 0, not 1. Every refusal in
    // this test is checked by getting the same run back.
    EXPECT_EQ(takeOffer(smith, "dust:0"), smith);
    EXPECT_EQ(takeOffer(smith, "six-shooter:1"), smith);
    // The smith holds no saddlebag and no swap is pending, so the calls belonging to other offers
    // leave the run alone.
    EXPECT_EQ(openSymbolPack(smith), smith);
    EXPECT_EQ(swapCharm(smith, "lantern"), smith);
    EXPECT_EQ(cancelSwap(smith), smith);
    RunPtr onMap = leavePlace(smith);
    // The bag still holds this pair; having left the place is what refuses the trade.
    EXPECT_EQ(takeOffer(onMap, "six-shooter:0"), onMap);
    EXPECT_EQ(leavePlace(onMap), onMap);
}

TEST(Place, FullCharmSlotsAskForASwapAndABarterCountsNoTrophySlot) {
    const testing::WithShipped shipped;
    std::vector<std::string> three{"lantern", "spyglass", "gang-colors"};
    // Three charms fill the slots, so a fourth can only come in through a swap.
    RunPtr store = visiting("general-store", [&](rules::Run& r) { r.charms = share(three); });
    std::string pick = offerKeys(*store).front();
    RunPtr pending = takeOffer(store, pick);
    EXPECT_EQ(pendingSwap(*pending), pick);
    // While a swap is pending no other offer can be taken, and only a held charm can be given up.
    EXPECT_EQ(takeOffer(pending, offerKeys(*pending).back()), pending);
    EXPECT_EQ(swapCharm(pending, "not-held"), pending);
    RunPtr swapped = swapCharm(pending, "spyglass");
    // The dropped charm leaves its position and the new one goes to the end.
    EXPECT_EQ(*swapped->charms, (std::vector<std::string>{"lantern", "gang-colors", pick}));
    EXPECT_EQ(swapped->phase, Phase::Map);
    // Runs are not changed in place, so `pending` can be continued a second time, now by
    // cancelling.
    RunPtr kept = cancelSwap(pending);
    EXPECT_EQ(*kept->charms, three);
    EXPECT_EQ(kept->phase, Phase::Map);

    // Four charms thanks to the Saddle Horn's slot: the barter takes the trophy, so two must go.
    std::vector<std::string> four{"lantern", "spyglass", "gang-colors", "prospectors-pan"};
    RunPtr barter = visiting("strangers-bargain", [&](rules::Run& r) {
        r.charms = share(four);
        r.trophy = "saddle-horn";
    });
    // Giving up the trophy takes its slot along: four held plus the new one is five for three
    // slots. The first swap therefore leaves the run at the place, and only the second brings the
    // charm in and ends the visit.
    RunPtr asked = takeOffer(barter, "bowie-knife");
    ASSERT_EQ(pendingSwap(*asked), "bowie-knife");
    RunPtr one = swapCharm(asked, "lantern");
    EXPECT_EQ(one->phase, Phase::Place);
    EXPECT_EQ(swapCharm(one, "lantern"), one);
    RunPtr two = swapCharm(one, "spyglass");
    EXPECT_EQ(two->phase, Phase::Map);
    EXPECT_EQ(*two->charms, (std::vector<std::string>{"gang-colors", "prospectors-pan", "bowie-knife"}));
    EXPECT_FALSE(two->trophy.has_value());
    // The new charm's two removals arrive once, not once for each swap.
    EXPECT_EQ(two->removals, barter->removals + 2);
}

TEST(Place, BuryingSpendsCutsThenRemovalsAndNeverEmptiesTheBag) {
    const testing::WithShipped shipped;
    RunPtr yard = visiting("undertaker", [](rules::Run& r) {
        r.bag = share(bagOf({{"dust", 0}, {"dust", 0}, {"six-shooter", 0}}));
        r.removals = 1;
    });
    // The place allows two cuts, and they are spent before the run's own removal, which stays at 1
    // here.
    RunPtr once = cutSymbol(yard, 1);
    EXPECT_EQ(cutsLeft(*once), 1);
    EXPECT_EQ(once->removals, 1);
    EXPECT_EQ(once->sawn, yard->sawn + 1);
    EXPECT_EQ(once->events->front().as<TookFields>().id, "dust");
    EXPECT_EQ(once->phase, Phase::Place);  // the player leaves a burial place
    RunPtr twice = cutSymbol(once, 2);
    EXPECT_EQ(cutsLeft(*twice), 0);
    EXPECT_EQ(twice->bag->size(), 1u);
    EXPECT_EQ(cutSymbol(twice, 3), twice);  // a single symbol stays
    EXPECT_EQ(cutSymbol(once, 99), once);   // not in the bag
    // Leaving from `once` gives up the unused cut, so on the map the next burial has to spend the
    // removal.
    RunPtr onMap = leavePlace(once);
    RunPtr byRemoval = cutSymbol(onMap, 2);
    EXPECT_EQ(byRemoval->removals, 0);
    EXPECT_EQ(cutSymbol(byRemoval, 3), byRemoval);  // no cut and no removal left
}

TEST(Place, GrowthPlacesGrowTheMachineAndItsGrid) {
    const testing::WithShipped shipped;
    // The growth comes with entering, without a takeOffer: four reels of four rows make 16 cells.
    RunPtr shack = visiting("dynamite-shack");
    EXPECT_EQ(shack->reels, 4);
    EXPECT_EQ(shack->rows, 4);
    EXPECT_EQ(shack->grid->size(), 16u);
    EXPECT_EQ(count(*shack, "dust"), 13);
    RunPtr wright = visiting("wheelwright", [](rules::Run& r) {
        // The grid has to fit the machine, and 15 cells are three reels of five rows. At five rows
        // only a reel is on offer; taking it gives 4 x 5 = 20 cells.
        r.rows = 5;
        r.grid = share(Grid(15));
    });
    EXPECT_EQ(offerKeys(*wright), (std::vector<std::string>{"reel"}));
    RunPtr grown = takeOffer(wright, "reel");
    EXPECT_EQ(grown->reels, 4);
    EXPECT_EQ(grown->grid->size(), 20u);
    EXPECT_EQ(grown->phase, Phase::Map);
    EXPECT_FALSE(checkRun(*grown).has_value());
}

TEST(Place, SaddlebagsHoldACommonAndAtMostTwoUpgraded) {
    const testing::WithShipped shipped;
    // Offers are drawn from the seed, so the rules are tried over many seeds. A new run already
    // stands before a saddlebag offer of three keys.
    for (std::int32_t seed = 1; seed <= 400; ++seed) {
        RunPtr run = newRun(seed);
        std::vector<std::string> keys = offerKeys(*run);
        ASSERT_EQ(keys.size(), 3u);
        int commons = 0, upgraded = 0;
        for (const std::string& key : keys) {
            OfferKey k = splitKey(key);
            const SymbolInfo* s = tables().find(k.kind);
            ASSERT_NE(s, nullptr) << key;
            commons += s->def->rarity == "common";
            // The tiers are added up, so a key at tier 1 counts one and a key at tier 0 nothing.
            upgraded += k.tier;
            if (s->legendary) {
                EXPECT_EQ(k.tier, 0) << key;
            }
            // A kind with no weight must not turn up in a draw.
            EXPECT_GT(s->rarityWeight, 0) << key;
        }
        EXPECT_GE(commons, 1) << seed;
        EXPECT_LE(upgraded, 2) << seed;
    }
}

}  // namespace
}  // namespace rules
