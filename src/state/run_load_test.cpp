/*
 * Drives the run loader with stored runs and checks what comes back. The first test stores whole
 * runs, loads their text and compares the two. The other two take the stored JSON of one fought
 * run, change it by a small edit for each case, and hand it to a shared helper with either the
 * expected refusal text or a check on the loaded run. Since cases share a base run but not its
 * JSON, they can be added, removed or reordered freely. The names in the edits are stored ids, so
 * they must match the loader's tables letter for letter.
 */
#include <functional>

#include <gtest/gtest.h>

#include "src/rules/events.h"
#include "src/state/state.h"
#include "src/state/test_support.h"

namespace state {
namespace {

using GameRun = rules::Run;

Json stored(const rules::RunPtr& run) { return runJson(*run); }

std::vector<std::string> kinds(const rules::Bag& bag) {
    std::vector<std::string> out;
    for (const auto& s : bag) out.emplace_back(s.kind());
    return out;
}

// Works on a copy of the fought run, so the shared record behind the pointer stays as it was. It
// sets fields that matter at the end of a run, which gives the round trip values beyond those of a
// new or fought run.
rules::RunPtr endedRun() {
    GameRun r = *testing::foughtRun();
    r.starred = std::vector<std::string>{"lantern"};
    r.cardSeen = true;
    r.abandoned = true;
    r.endedAt = 1'700'000'000'000;
    return rules::share(std::move(r));
}

TEST(StoredRun, ARunStoresAndLoadsAsTheSameRun) {
    for (const rules::RunPtr& run : {rules::newRun(7), rules::newGunslingerRun(-12345), testing::foughtRun(), endedRun()}) {
        // Goes through real text, not just the Json value, so writing and parsing numbers and
        // strings is part of the round trip; the seed -12345 covers a negative one.
        LoadedRun loaded = loadRunText(runJson(*run).dump());
        // An assertion that ends the test, because the lines below dereference the loaded run,
        // which a refused load cannot be expected to give.
        ASSERT_TRUE(loaded) << loaded.problem;
        // Events are never stored, so a loaded run has none. The original is compared with its
        // events emptied, otherwise any run that still carried events would differ.
        GameRun withoutEvents = *run;
        withoutEvents.events = rules::share(rules::Events{});
        EXPECT_EQ(rules::canonical(*loaded.run), rules::canonical(withoutEvents));
        // Storing the loaded run again must give the same JSON, so loading and saving repeatedly
        // does not drift.
        EXPECT_TRUE(runJson(*loaded.run) == runJson(*run));
        EXPECT_TRUE(loaded.run->events->empty());
        EXPECT_FALSE(runJson(*run).contains("events"));
    }
}

// A stored run changed by `edit`, and what it loads as: refused with `problem`, or a run that passes `check`.
struct EditCase {
    const char* what;
    std::function<void(Json&)> edit;
    const char* problem;  // null: it loads
    // Looks at the loaded run. Refused cases have nothing to look at and pass null or a function
    // that does nothing.
    std::function<void(const GameRun&)> check;
};

void expectLoads(const rules::RunPtr& base, const std::vector<EditCase>& cases) {
    for (const EditCase& c : cases) {
        // Stored afresh for each case, so an edit never leaks into the next one.
        Json run = stored(base);
        c.edit(run);
        testing::expectLoad(run, c.what, c.problem, c.check);
    }
}

// Most cases load and are then checked field by field; the trail that is two gaps short is here as
// the limit of what an upgrade will repair, and is refused.
TEST(StoredRun, OlderLayoutsAreUpgraded) {
    rules::RunPtr base = testing::foughtRun();
    expectLoads(base, {
        {"a charm Twelve Gauge becomes the trophy",
         [](Json& r) { r["charms"] = {"lantern", "twelve-gauge"}; r["trophy"] = nullptr; }, nullptr,
         [](const GameRun& r) {
             // The charm moves into the empty trophy slot and leaves the charms, so it is not
             // carried twice.
             EXPECT_EQ(r.trophy, std::optional<std::string>("twelve-gauge"));
             EXPECT_EQ(*r.charms, (std::vector<std::string>{"lantern"}));
         }},
        {"a trophy already carried is kept",
         [](Json& r) { r["charms"] = {"twelve-gauge"}; r["trophy"] = "detonator"; }, nullptr,
         [](const GameRun& r) {
             // With the slot taken by the detonator, the charm Twelve Gauge is dropped and does
             // not replace it.
             EXPECT_EQ(r.trophy, std::optional<std::string>("detonator"));
             EXPECT_TRUE(r.charms->empty());
         }},
        {"retired charms leave the charms and the offer, but the Twelve Gauge stays on offer",
         [](Json& r) { r["charms"] = {"pocket-watch", "lantern", "canteen"}; r["offer"] = {"long-rider", "twelve-gauge", "spyglass"}; }, nullptr,
         [](const GameRun& r) {
             EXPECT_EQ(*r.charms, (std::vector<std::string>{"lantern"}));
             // Only long-rider goes, and the rest keep their order. Twelve-gauge is filtered out
             // of carried charms but not out of an offer, where a trophy may stand.
             EXPECT_EQ(r.offer, (rules::Offer{{"twelve-gauge", "spyglass"}}));
         }},
        {"retired symbols follow their successors or leave",
         [](Json& r) {
             r["bag"].push_back({{"uid", 500}, {"kind", "turquoise"}, {"bonus", 2}, {"used", 1}});
             r["bag"].push_back({{"uid", 501}, {"kind", "saguaro"}, {"bonus", 0}, {"used", 0}});
             r["bag"].push_back({{"uid", 502}, {"kind", "mine"}, {"bonus", 0}, {"used", 0}});
             r["bag"].push_back({{"uid", 503}, {"kind", "last-rites-gold"}, {"bonus", 4}, {"used", 0}});
             // Raised above the uids 500 to 503 added here; a uid at or past nextUid would have
             // the run refused before any symbol was upgraded.
             r["nextUid"] = 600;
             // The same mine as in the bag, uid 502, so its removal is seen in both places.
             r["grid"][0] = {{"uid", 502}, {"kind", "mine"}, {"bonus", 0}, {"used", 0}};
             r["offer"] = {"turquoise:1", "mine:0", "dust:0"};
         }, nullptr,
         [](const GameRun& r) {
             auto k = kinds(*r.bag);
             // Four symbols were pushed but three remain: turquoise becomes diamond, saguaro
             // becomes prickly-pear, the mine disappears and last-rites-gold becomes gold-nugget.
             std::vector<std::string> tail(k.end() - 3, k.end());
             EXPECT_EQ(tail, (std::vector<std::string>{"diamond", "prickly-pear", "gold-nugget"}));
             // The old gold's bonus of 4 is turned into a coin value of 5 and then cleared, so it
             // is not counted a second time as a bonus.
             EXPECT_EQ(r.bag->back().coinValue, 5);
             EXPECT_EQ(r.bag->back().bonus, 0);
             EXPECT_EQ((*r.bag)[r.bag->size() - 3].bonus, 2);
             EXPECT_FALSE((*r.grid)[0].has_value());
             // A successor keeps what follows the colon, so turquoise:1 becomes diamond:1, while
             // mine:0 is left out because mine has no successor.
             EXPECT_EQ(r.offer, (rules::Offer{{"diamond:1", "dust:0"}}));
         }},
        {"places renamed on the trail, and a place twice in one fork becomes the trading post",
         [](Json& r) {
             // The one-place entries also keep this list an array: nlohmann::json turns a braced
             // list made only of pairs that start with a string into an object.
             r["trail"] = {{"boot-hill", "bank"}, {"faro-table", "bank"}, {"tent-revival", "gunsmith"}, {"cemetery", "cemetery"},
                           {"bank", "bank"}, {"bank"}, {"bank"}, {"bank"}, {"bank"}, {"bank"}};
             r["route"] = {"tent-revival", "faro-table"};
             // The counts add up to 10, one for each entry of the trail above; a shorter trail
             // would be refused.
             r["forks"] = {1, 2, 2, 2, 1, 1, 1};
         }, nullptr,
         [](const GameRun& r) {
             using F = std::vector<std::string>;
             EXPECT_EQ((*r.trail)[0], (F{"strangers-bargain", "bank"}));
             // Renaming comes before the search for doubles: faro-table and bank become bank and
             // bank, and then the second turns into the trading post.
             EXPECT_EQ((*r.trail)[1], (F{"bank", "trading-post"}));
             EXPECT_EQ((*r.trail)[2], (F{"cemetery", "wheelwright"}));
             EXPECT_EQ((*r.trail)[3], (F{"cemetery", "trading-post"}));
             EXPECT_EQ(r.route, (F{"cemetery", "bank"}));
         }},
        {"a run in a closed place is taken out of it",
         [](Json& r) { r["phase"] = "place"; r["place"] = "gunsmith"; r["picks"] = 2; r["swap"] = "lantern"; r["offer"] = {"lantern"}; }, nullptr,
         [](const GameRun& r) {
             // The run returns to the map with offer, picks and swap cleared. Lantern is a charm
             // that still exists, so it is the closed place that clears them and not a retired
             // name.
             EXPECT_EQ(r.phase, rules::Phase::Map);
             EXPECT_FALSE(r.place.has_value());
             EXPECT_EQ(r.offer, rules::Offer{});
             EXPECT_EQ(r.placeState.picks, 0);
             EXPECT_FALSE(r.placeState.swap);
         }},
        {"a pending swap of a retired charm is forgotten",
         [](Json& r) { r["swap"] = "hair-trigger"; }, nullptr, [](const GameRun& r) { EXPECT_FALSE(r.placeState.swap); }},
        {"stop counts missing: the old fixed ones, and `levels` dropped",
         [](Json& r) { r.erase("forks"); r["levels"] = 4; }, nullptr,
         [](const GameRun& r) {
             EXPECT_EQ(r.forks, (std::vector<int>{1, 2, 2, 2, 1, 1, 1}));
             EXPECT_FALSE(runJson(r).contains("levels"));
         }},
        {"a trail stored one gap short of the old stop counts gets its last stops laid from the seed",
         [](Json& r) {
             // Without forks the loader takes the old counts 1, 2, 2, 2, 1, 1, 1, which need 10
             // trail entries, while only nine are stored below.
             r.erase("forks");
             Json trail = Json::array();
             for (int i = 0; i < 9; ++i) trail.push_back({"bank", "wheelwright"});
             r["trail"] = trail;
         }, nullptr,
         [](const GameRun& r) {
             ASSERT_EQ(r.trail->size(), 10u);
             EXPECT_EQ((*r.trail)[8], (std::vector<std::string>{"bank", "wheelwright"})) << "what was stored stays";
             // The missing entry must be the one the seed and forks lay at that same index, so the
             // repaired trail does not depend on chance at load time.
             EXPECT_EQ((*r.trail)[9], rules::layTrailFrom(r.seed, r.forks)[9]);
         }},
        {"a trail two gaps short is not finished", [](Json& r) { r.erase("forks"); r["trail"] = Json::array({Json::array({"bank", "wheelwright"})}); },
         "a trail shorter than its forks", nullptr},
        {"the outlaw's health at the start is its base health when missing",
         [](Json& r) { r["fight"].erase("maxHp"); }, nullptr,
         [](const GameRun& r) { EXPECT_EQ(r.fight->maxHp, rules::tables().content->outlawAt(1).health); }},
        {"missing fields take their defaults",
         [](Json& r) {
             for (const char* f : {"gunslinger", "practice", "heat", "trophy", "bet", "charge", "tokens", "route", "picks", "swap",
                                   "burnt", "sawn", "lastStand", "wheel", "origin", "played", "locked", "deals", "omen", "gamble"})
                 r.erase(f);
             // The fight is a nested record with defaults of its own, so its fields are erased
             // separately from those of the run.
             for (const char* f : {"fury", "hearts", "blinding", "bountyX", "snub", "veins", "combo", "echo", "draft", "log"}) r["fight"].erase(f);
         }, nullptr,
         [](const GameRun& r) {
             EXPECT_EQ(r.gunslinger, "cowboy");
             // The bet and both bountyX fields default to 1, not to zero like a plain empty
             // number.
             EXPECT_EQ(r.bet, 1);
             EXPECT_EQ(r.omen.bountyX, 1);
             EXPECT_EQ(r.fight->bountyX, 1);
             EXPECT_TRUE(r.fight->log->empty());
             EXPECT_FALSE(r.trophy.has_value());
         }},
        {"a heat past the last level is lowered to it", [](Json& r) { r["heat"] = 9; }, nullptr,
         [](const GameRun& r) { EXPECT_EQ(r.heat, heatLevels()); }},
        {"a tier past the top is lowered, and a Legendary symbol is never upgraded",
         [](Json& r) {
             r["bag"][0]["tier"] = 4;
             r["bag"].push_back({{"uid", 700}, {"kind", "scorvane"}, {"bonus", 0}, {"used", 0}, {"tier", 1}});
             r["nextUid"] = 701;
         }, nullptr,
         [](const GameRun& r) {
             EXPECT_EQ(r.bag->front().tier, 1);
             // The stored tier is 1. It loads as 0 if the table marks the symbol Legendary and
             // stays 1 if not, so the expectation follows the table.
             EXPECT_EQ(rules::tables().find("scorvane")->legendary ? 0 : 1, r.bag->back().tier);
         }},
        {"a snubbed kind that is no longer a symbol is forgotten", [](Json& r) { r["fight"]["snubbing"] = "saguaro"; r["fight"]["snub"] = "dust"; },
         nullptr, [](const GameRun& r) {
             // Here saguaro is forgotten, although the same kind in the bag is followed to its
             // successor; dust, still a symbol, stays.
             EXPECT_EQ(r.fight->snubbing, "");
             EXPECT_EQ(r.fight->snub, "dust");
         }},
        {"place fields of another kind than the game writes mean none, and an arrival keeps what it tells",
         [](Json& r) {
             // This braced pair makes an object, where an offer is normally a list of names.
             r["offer"] = {{"board", 1}};
             r["cuts"] = "two";
             r["gamble"] = 7;
             // Bad parts are dropped one by one: the spin "x" reads as 0 and the bare 3 in the
             // added list is skipped, while the coins and the dust entry survive.
             r["arrival"] = {{"before", {{"coins", 5}, {"spin", "x"}}}, {"added", {{{"kind", "dust"}, {"count", 2}}, 3}}};
         },
         nullptr,
         [](const GameRun& r) {
             EXPECT_EQ(r.offer, rules::Offer{});
             EXPECT_EQ(r.placeState.cuts, 0);
             EXPECT_FALSE(r.placeState.gamble);
             ASSERT_TRUE(r.placeState.arrival);
             EXPECT_EQ(r.placeState.arrival->before.coins, 5);
             EXPECT_EQ(r.placeState.arrival->before.spin, 0);
             EXPECT_EQ(r.placeState.arrival->added, (std::vector<rules::ArrivalAdded>{{"dust", 2}}));
         }},
        {"a wedge that tells no story tells its luck",
         [](Json& r) {
             r["phase"] = "wheel";
             // The lucky list holds zero-based positions. Wedges 1 and 2, a number and an unknown
             // word, are both on it and load as Saved; wedge 0 already names its story and stays
             // Busted.
             r["wheel"] = {{"coins", 2}, {"price", 3}, {"wedges", {"busted", 0, "joker"}}, {"lucky", {1, 2}}};
         },
         nullptr,
         [](const GameRun& r) {
             ASSERT_TRUE(r.wheel);
             using rules::Wedge;
             EXPECT_EQ(r.wheel->wedges, (std::vector<Wedge>{Wedge::Busted, Wedge::Saved, Wedge::Saved}));
         }},
        {"the Wheelwright's offer to grow the machine", [](Json& r) { r["offer"] = {"row", "reel"}; }, nullptr,
         [](const GameRun& r) { EXPECT_EQ(r.offer, (rules::Offer{{"row", "reel"}})); }},
        {"unknown fields are dropped", [](Json& r) { r["ghost"] = 1; r["events"] = {{{"type", "spun"}}}; }, nullptr,
         [](const GameRun& r) {
             EXPECT_FALSE(runJson(r).contains("ghost"));
             EXPECT_TRUE(r.events->empty());
         }},
    });
}

// Each edit breaks one rule, and the expected text pins the exact reason. For instance, a nextUid
// equal to an existing uid is already too low, and forks 1 and 2 need three trail entries where
// one is stored.
TEST(StoredRun, RunsThatCannotBePlayedAreRefusedWithTheirReason) {
    rules::RunPtr base = testing::foughtRun();
    auto nothing = [](const GameRun&) {};
    expectLoads(base, {
        {"bet 10", [](Json& r) { r["bet"] = 10; }, "bet: out of range", nothing},
        {"a grid that does not fit", [](Json& r) { r["grid"].push_back(nullptr); }, "the grid does not fit the machine", nothing},
        {"a bag uid at nextUid", [](Json& r) { r["nextUid"] = r["bag"][0]["uid"]; }, "a symbol uid at or past nextUid", nothing},
        {"an unknown symbol", [](Json& r) { r["bag"][0]["kind"] = "cactus"; }, "unknown symbol", nothing},
        {"an unknown symbol on the grid", [](Json& r) { r["grid"][1] = {{"uid", 1}, {"kind", "cactus"}}; }, "unknown symbol", nothing},
        {"an unknown charm", [](Json& r) { r["charms"] = {"lucky-sock"}; }, "unknown charm", nothing},
        {"an unknown trophy", [](Json& r) { r["trophy"] = "golden-boot"; }, "unknown trophy", nothing},
        {"an unknown locked trophy", [](Json& r) { r["locked"] = {"golden-boot"}; }, "unknown trophy", nothing},
        {"an unknown place", [](Json& r) { r["route"] = {"saloon"}; }, "unknown place", nothing},
        {"an unknown offer", [](Json& r) { r["offer"] = {"lucky-sock"}; }, "unknown charm or trophy", nothing},
        {"an unknown phase", [](Json& r) { r["phase"] = "siesta"; }, "unknown phase", nothing},
        {"a wheel out of its phase", [](Json& r) { r["wheel"] = {{"coins", 1}, {"price", 1}, {"wedges", Json::array()}}; },
         "a wheel phase without its wheel, or a wheel out of it", nothing},
        {"the wheel phase without its wheel", [](Json& r) { r["phase"] = "wheel"; }, "a wheel phase without its wheel, or a wheel out of it", nothing},
        {"a bonus phase without its board", [](Json& r) { r["phase"] = "drop"; }, "Drop phase requires its pending round", nothing},
        {"a board out of its phase", [](Json& r) { r["huntRound"] = Json::object(); }, "Buffalo Hunt phase requires its board", nothing},
        {"a trail shorter than its forks", [](Json& r) { r["trail"] = {{"bank"}}; r["forks"] = {1, 2}; }, "a trail shorter than its forks", nothing},
        {"a star for something that is no charm or trophy", [](Json& r) { r["starred"] = {"lantern", "cactus"}; }, "unknown charm or trophy", nothing},
        {"a held reel off the machine", [](Json& r) { r["held"] = {7}; }, "held[0]: out of range", nothing},
        {"coins of the wrong type", [](Json& r) { r["coins"] = "lots"; }, "coins: not a number", nothing},
        {"an empty bag", [](Json& r) { r["bag"] = Json::array(); }, "an empty bag", nothing},
        {"no fight", [](Json& r) { r.erase("fight"); }, "fight: missing", nothing},
        {"a machine too wide", [](Json& r) { r["reels"] = 6; }, "reels: out of range", nothing},
        {"a logged line off its grid", [](Json& r) { r["fight"]["log"][0]["plays"][0]["path"] = {0, 3, 60}; },
         "fight.log[0].plays[0]: a line that does not fit its grid", nothing},
        {"an offer nested past reason",
         [](Json& r) {
             Json deep = Json::array();
             // Wraps the array in 40 more. An offer object with a shallow board loads as no offer
             // in the upgrade test, so it is the depth alone that gets this one refused.
             for (int i = 0; i < 40; ++i) deep = Json::array({deep});
             r["offer"] = {{"board", deep}};
         },
         "offer: nested too deep", nothing},
    });
    // These two fail before any field is read: the first is not JSON at all, the second is valid
    // JSON but has no object at the top.
    EXPECT_EQ(loadRunText("{not json").problem, "not JSON");
    EXPECT_EQ(loadRunText("[]").problem, "run: not an object");
}

}  // namespace
}  // namespace state
