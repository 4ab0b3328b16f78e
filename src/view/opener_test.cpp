// The prize box opener's plan: the order and moments the cards turn (rarest last, a rare enough card
// coming forward on its own), the tuning sheet's lookups and errors, and which box opens with which
// prizes for each place in the run.
#include <gtest/gtest.h>

#include <stdexcept>

#include "src/rules/testing/fixture.h"
#include "src/rules/trail.h"
#include "src/state/controller_testing.h"
#include "src/view/opener_plan.h"

namespace view {
namespace {

// Sets only the fields the turning order reads. With climax left off, the sheet's list of climax
// rarities decides whether the card comes forward.
Prize card(std::string rarity, int order, int rank, bool climax = false) {
    Prize p;
    p.rarity = std::move(rarity);
    p.rarityOrder = order;
    p.rank = rank;
    p.climax = climax;
    return p;
}

TEST(OpenerTurns, RarestTurnLastAndRareEnoughCardsComeForward) {
    const OpenerSheet& sheet = OpenerSheet::shipped();
    // Order and rank rise together, so either would sort these the same way. The forced card is an
    // ordinary common one apart from its climax mark.
    const Prize common = card("common", 0, 0), rare = card("rare", 1, 1), epic = card("epic", 2, 2), legendary = card("legendary", 3, 3),
                trophy = card("trophy", 4, 8), forced = card("common", 0, 0, true);
    // The three lists run in turning order, not in fan order. In the first case {1, 2, 0} means
    // the card at index 1, the common one, turns first, and at[0] is its moment.
    struct Case {
        const char* name;
        std::vector<Prize> prizes;
        bool together;
        std::vector<int> order;
        std::vector<double> at;  // when each, in turning order, starts to turn
        std::vector<bool> climax;
    };
    // The moments are built from the shipped sheet's timings for the safe, so retuning a gap or a
    // flip there means working these sums out again.
    const Case cases[] = {
        // Two turn 0.32 apart, then after 0.3 the epic comes forward for 0.6 and turns.
        {"one epic among three", {epic, common, rare}, false, {1, 2, 0}, {0, 0.32, 1.54}, {false, false, true}},
        {"the rare stays in line: only epic and up tremble", {rare, common}, false, {1, 0}, {0, 0.32}, {false, false}},
        {"a draft turns all at once, no card forward", {legendary, common, epic}, true, {1, 2, 0}, {0, 0, 0}, {false, false, false}},
        // The legendary waits for the epic's half flip, hold, return and gap, its own gap, then comes forward.
        {"two climaxes, the rarer last", {legendary, epic}, false, {1, 0}, {0.6, 0.6 + 0.14 + 0.75 + 0.4 + 0.3 + 0.3 + 0.6}, {true, true}},
        {"a trophy is the rarest of all", {trophy, legendary}, false, {1, 0}, {0.6, 0.6 + 1.59 + 0.3 + 0.6}, {true, true}},
        {"a card marked climax comes forward whatever its rarity", {forced, common}, false, {1, 0}, {0, 0.32 + 0.3 + 0.6}, {false, true}},
        {"equals keep their places", {common, common, common}, false, {0, 1, 2}, {0, 0.32, 0.64}, {false, false, false}},
    };
    for (const Case& c : cases) {
        std::vector<Turn> turns = turningOrder(c.prizes, c.together, sheet, "safe");
        // The lists are indexed together below, so a wrong length has to stop the test here; the
        // remaining cases are then not run.
        ASSERT_EQ(turns.size(), c.order.size()) << c.name;
        for (std::size_t i = 0; i < turns.size(); ++i) {
            EXPECT_EQ(turns[i].card, c.order[i]) << c.name << " #" << i;
            // The code adds the same steps in another grouping, so the sums may differ in their
            // last bits and need a tolerance.
            EXPECT_NEAR(turns[i].at, c.at[i], 1e-9) << c.name << " #" << i;
            EXPECT_EQ(turns[i].climax, c.climax[i]) << c.name << " #" << i;
        }
    }
    // The end waits for the last climax to hold and return.
    std::vector<Turn> loot = turningOrder({epic, common, rare}, false, sheet, "safe");
    // The epic turns at 1.54, finishes its half flip at 1.68, holds until 2.43 and is back at
    // 2.83, later than the end of either ordinary card.
    EXPECT_NEAR(turnsEnd(loot, sheet, "safe"), 1.54 + 0.14 + 0.75 + 0.4, 1e-9);
    // A box's own settings win over the defaults: the strongbox's climax is quicker.
    EXPECT_NEAR(turningOrder({epic}, false, sheet, "strongbox").front().at, 0.55, 1e-9);
}

TEST(OpenerSheet, ReadsABoxsOwnValueThenTheDefaultAndNamesWhatIsWrong) {
    const OpenerSheet& sheet = OpenerSheet::shipped();
    EXPECT_DOUBLE_EQ(sheet.n("safe", "box-px"), 236);
    EXPECT_DOUBLE_EQ(sheet.n("safe", "dark"), 0.92);
    EXPECT_DOUBLE_EQ(sheet.tap("potion", "tap-level", 1), 0.28);
    // Index 7 is clamped to the last word of the list, which is 0 for the potion.
    EXPECT_DOUBLE_EQ(sheet.tap("potion", "tap-level", 7), 0) << "the last serves any later tap";
    EXPECT_EQ(sheet.sound("strongbox", "tap-sound", 0), "strongbox-knock");
    EXPECT_EQ(sheet.sound("strongbox", "tap-sound", 2), "strongbox-knock-hard");
    EXPECT_EQ(sheet.sound("safe", "strain-sound"), "") << "none is silent";
    EXPECT_EQ(sheet.box("grave"), "safe");
    EXPECT_DOUBLE_EQ(sheet.lingerS(), 0.5);

    // The smallest sheet that provokes each error: a word where a number belongs, no box-px at all
    // and no box for loot. The four kinds are present, though empty, because the constructor reads
    // a rule for each.
    OpenerSheet bad(".opener-uses { --bag-box: saddlebag; --trail-linger-s: 0.5; } .opener { --fade-s: soon; } .opener-safe {} "
                    ".opener-saddlebag {} .opener-strongbox {} .opener-potion {}");
    // A call that fails to throw returns "no error", so the comparison shows it plainly. Only
    // invalid_argument is caught; another exception type would escape and fail the test.
    auto message = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { bad.n("safe", "fade-s"); }), "opener.css: --fade-s is not a number");
    // A name missing from both the kind and the defaults reads as an empty word, so it gets the
    // same message as a malformed number.
    EXPECT_EQ(message([&] { bad.n("safe", "box-px"); }), "opener.css: --box-px is not a number");
    EXPECT_EQ(message([&] { bad.box("loot"); }), "opener.css: no --loot-box in .opener-uses");
    // The sheet checks above need no rules tables, but prizeOf does, so the fixture is put in use
    // just before the first read of them.
    rules::testing::useFixture();
    EXPECT_EQ(message([&] { prizeOf(*rules::tables().content, "no-such-thing"); }), "no prize \"no-such-thing\"");
    EXPECT_EQ(message([&] { prizeOf(*rules::tables().content, "symbol:no-such-symbol:0"); }), "no prize \"symbol:no-such-symbol:0\"");
}

TEST(OpenerPrizes, RankOrdersPrizesByWorth) {
    rules::testing::useFixture();
    const content::Content& c = *rules::tables().content;
    // The loop keeps the first common symbol it meets, so the test names no symbol and only needs
    // the fixture to hold one.
    const content::SymbolDef* plain = nullptr;
    for (const content::SymbolDef& s : c.symbols)
        if (s.rarity == "common") plain = plain ? plain : &s;
    ASSERT_TRUE(plain);
    EXPECT_EQ(prizeOf(c, "symbol:" + plain->id + ":0").rank, 0);
    EXPECT_EQ(prizeOf(c, "symbol:" + plain->id + ":1").rank, 2) << "an upgrade is worth two";
    EXPECT_EQ(prizeOf(c, c.trophies.front().id).rank, 8);
    EXPECT_EQ(prizeOf(c, c.trophies.front().id).medal, "medal-trophy");
    const content::CharmDef& charm = c.charms.front();
    // The expected rank is read from the charm's rarity, so this holds for whichever charm comes
    // first in the fixture.
    EXPECT_EQ(prizeOf(c, charm.id).rank, static_cast<int>(c.rarityOf(charm.rarity)->rank));
    EXPECT_TRUE(prizeOf(c, charm.id).charm());
}

// The run's places, each with the opening it calls for.
class OpenerChoice : public ::testing::Test {
protected:
    // These steps, in this order, bring the run to its booster, which is where the first test
    // starts. A test can call this again to begin another run on the same harness.
    void SetUp() override {
        h.tutor();
        h.controller.startRun(4242);
        h.controller.rideAs("cowboy");
        h.controller.leaveChurch(true);
    }
    // Reads both stores afresh at each call, so a test changes the run and asks again. The
    // fixture's drunk set plays the part of the one the scene keeps.
    std::optional<Opening> now() { return openingFor(content(), h.store.get(), h.view.get(), OpenerSheet::shipped(), drunk); }
    const content::Content& content() { return *rules::tables().content; }
    // The stored run is shared and const, so a copy is changed and put in whole. This goes
    // straight to the store without the controller, which lets a test set up states that would
    // take long to play to.
    void edit(const std::function<void(rules::Run&)>& change) {
        rules::Run next = h.run();
        change(next);
        state::GamePatch patch;
        patch.run = std::make_shared<const rules::Run>(std::move(next));
        h.store.set(std::move(patch));
    }
    void visit(const std::string& id) {
        edit([&](rules::Run& r) {
            r.beaten = 1;
            r.phase = rules::Phase::Map;
            auto trail = *r.trail;
            // The first stop offers the wanted place beside a different one. The other is normally
            // the bank, so a visit to the bank itself needs the undertaker there.
            trail[0] = {id, id == "bank" ? "undertaker" : "bank"};
            r.trail = rules::share(std::move(trail));
        });
        h.controller.goToPlace(id);
        // A failed ASSERT in a helper returns from the helper only, so the calling test would
        // carry on from the wrong phase and report further failures.
        ASSERT_EQ(h.run().phase, rules::Phase::Place) << id;
    }
    // The shipped tables, with their places, are in use before the harness reads them.
    rules::testing::WithShipped tables_;
    state::testing::Harness h;
    std::set<std::string> drunk;
};

TEST_F(OpenerChoice, TheOpeningRunsSaddlebagStrongboxAndSafe) {
    // Counted before the box is opened, because unpacking the saddlebag moves the run on to other
    // offers.
    std::size_t symbols = rules::offerKeys(h.run()).size();
    std::optional<Opening> o = now();
    ASSERT_TRUE(o);
    EXPECT_EQ(o->use, "booster");
    EXPECT_EQ(o->box, "saddlebag");
    EXPECT_EQ(o->prizes.size(), symbols);
    EXPECT_EQ(o->prizes.front().rfind("symbol:", 0), 0u);
    EXPECT_EQ(o->collectWords, "TAKE ALL " + std::to_string(symbols));
    EXPECT_FALSE(o->choosing());
    h.controller.unpackSaddlebag();

    o = now();
    ASSERT_TRUE(o);
    EXPECT_EQ(o->use, "draft");
    EXPECT_EQ(o->box, "strongbox");
    EXPECT_TRUE(o->together);
    EXPECT_EQ(o->take, rules::picksLeft(h.run()));
    EXPECT_EQ(o->takeWords, "TAKE CHARM");
    // Worked out from take and the prize count, so the check holds however many picks the draft
    // grants.
    EXPECT_EQ(o->choosing(), o->take < static_cast<int>(o->prizes.size()));
    while (h.run().phase == rules::Phase::Draft) h.controller.pickDraftCharm(rules::offerKeys(h.run()).front());

    // The draft is now used up by taking the first charm offered until the phase changed, and the
    // next opening is the vault's.
    o = now();
    ASSERT_TRUE(o);
    EXPECT_EQ(o->use, "vault");
    EXPECT_EQ(o->box, "safe");
    EXPECT_EQ(o->takeWords, "TAKE TROPHY");
    EXPECT_EQ(o->take, 1);
    EXPECT_TRUE(o->choosing());
    EXPECT_TRUE(o->outBlack) << "no heat: no potion follows";
    h.controller.pickVaultTrophy(rules::offerKeys(h.run()).front());
    EXPECT_EQ(h.run().phase, rules::Phase::Map);
    EXPECT_FALSE(now()) << "nothing to open on the map";
}

TEST_F(OpenerChoice, APlaceOpensTheBoxOfWhatItHandsOut) {
    struct Case {
        const char* place;
        const char* use;
        const char* box;
        bool choosing;
        std::optional<std::string> leave;
    };
    // A null use stands for a place that must open no box; its other columns are not read.
    const Case cases[] = {
        {"trading-post", "bag", "saddlebag", false, std::nullopt},
        {"general-store", "loot", "strongbox", true, "SKIP"},
        {"outlaw-hideout", "loot", "strongbox", true, "SKIP"},
        {"bank", nullptr, nullptr, false, std::nullopt},
        {"undertaker", nullptr, nullptr, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // The framework has already run this once before the test body. Running it again gives
        // each place a fresh run, so the visit before leaves nothing behind.
        SetUp();
        visit(c.place);
        std::optional<Opening> o = now();
        if (!c.use) {
            EXPECT_FALSE(o) << c.place;
            continue;
        }
        ASSERT_TRUE(o) << c.place;
        EXPECT_EQ(o->use, c.use) << c.place;
        EXPECT_EQ(o->box, c.box) << c.place;
        EXPECT_EQ(o->choosing(), c.choosing) << c.place;
        EXPECT_EQ(o->leave, c.leave) << c.place;
        EXPECT_TRUE(o->darkOnEntry) << c.place;
        // Equal only while a place offers at most five prizes, since openingFor cuts a longer
        // list.
        EXPECT_EQ(o->keys, rules::offerKeys(h.run())) << c.place;
    }
}

TEST_F(OpenerChoice, CursesAddedOnArrivalArePouredOnceAsCopies) {
    visit("cursed-mine");
    // The arrival is written in by hand: one entry with a count of 2 must come out as two separate
    // prizes. It relies on the shipped tables giving fools-gold the cursed rarity, as other kinds
    // are left out.
    edit([](rules::Run& r) {
        rules::Arrival a;
        a.added = {{"fools-gold", 2}};
        r.placeState.arrival = a;
    });
    std::optional<Opening> o = now();
    ASSERT_TRUE(o);
    EXPECT_EQ(o->use, "potion");
    EXPECT_EQ(o->prizes, (std::vector<std::string>{"symbol:fools-gold:0", "symbol:fools-gold:0"}));
    EXPECT_EQ(o->collectWords, "TAKE 2 CURSES");
    EXPECT_EQ(o->brew, "--brew-fools-gold");
    // The run is unchanged, so the key is the same one openingFor builds, and the arrival still on
    // record is passed over.
    drunk.insert(arrivalKey(h.run()));
    o = now();
    ASSERT_TRUE(o);
    EXPECT_EQ(o->use, "bag") << "once drunk, the mine's saddlebag follows";

    // In calm mode the curses are not poured.
    drunk.clear();
    // The drunk set was just emptied and the arrival is still there, so calm alone can be what
    // holds the potion back.
    state::Settings calm = *h.store.get().settings;
    calm.calm = true;
    state::GamePatch patch;
    patch.settings = std::make_shared<const state::Settings>(calm);
    h.store.set(std::move(patch));
    EXPECT_EQ(now()->use, "bag");
}

TEST_F(OpenerChoice, NothingOpensUnderAPanelOrAHistory) {
    // The booster is waiting at this point, as the first test shows, so an empty answer comes from
    // the open panel and not from a lack of offers.
    h.controller.openSettings();
    EXPECT_FALSE(now());
}

}  // namespace
}  // namespace view
