// The trail map: when it shows, what its street and sign say for each state of the run and the view,
// the first tap that stands before a place and the second that rides in, and the flyover.
#include <gtest/gtest.h>

#include "src/rules/trail.h"
#include "src/screens/map_parts.h"
#include "src/view/street_layout.h"
#include "src/screens/map_testing.h"

namespace screens {
namespace {

// Every screen of this test program compiles with the game's own elements (the map's rider marker, the
// church's shrine...), registered before any test as the game's start registers them.
class GameElements : public ::testing::Environment {
public:
    void SetUp() override { defineGameElements(*rules::tables().content); }
};
// The initialiser runs before main, so the environment is in place when the tests start.
// GoogleTest takes ownership of the object and deletes it, so nothing here may.
const ::testing::Environment* const gameElements = ::testing::AddGlobalTestEnvironment(new GameElements);

using testing::field;
using testing::findKey;
using testing::labels;
using testing::TrailFixture;
using view::StreetLayout;
using view::streetLayout;

// Builds the map from the store and view as they are at the call. The result is a snapshot: after
// a tap or an edit, call this again to see the change. It is empty when the map does not show.
std::optional<engine::Descriptor> mapOf(TrailFixture& f) { return mapScreen(f.ctx, f.h.store.get(), f.h.view.get()); }

// For fork 0 whose first place is "bank" this gives "place:0:bank". The run must have a trail, and
// both indices must lie inside it, since neither is checked.
std::string placeKeyAt(const rules::Run& run, int fork, int lot) {
    return "place:" + std::to_string(fork) + ":" + (*run.trail)[static_cast<std::size_t>(fork)][static_cast<std::size_t>(lot)];
}

TEST(TrailText, SuitAndRarityNamesArePaintedAsWholeWords) {
    const content::Content& c = *rules::tables().content;
    struct Case {
        const char* text;
        const char* want;
    };
    // The second row covers names in capitals and a multi-byte dot that must come through intact.
    // The third covers longer words that merely begin with a name, and the two rarities that are
    // left unpainted.
    const Case cases[] = {
        {"Gain 2 Desert guard", "Gain 2 <#36c3ff>Desert</#36c3ff> guard"},
        {"RARE \u00b7 SIN", "<#3f9bff>RARE</#3f9bff> \u00b7 <#ff8ea4>SIN</#ff8ea4>"},  // Sin's ink, not its paint
        {"Deserted, Rarely, Blank and Token", "Deserted, Rarely, Blank and Token"},
    };
    for (const Case& k : cases) EXPECT_EQ(trail::painted(c, k.text), k.want) << k.text;
}

// The steps build on one another in a single fixture, so each panel is closed before the next
// state is tried; otherwise a hidden map could be the doing of the earlier panel.
TEST(MapScreen, ShowsOnTheMapAndInAReviewOnly) {
    TrailFixture f;
    EXPECT_TRUE(mapOf(f));
    f.h.controller.openBag();
    EXPECT_TRUE(mapOf(f)) << "the bag opens over the map";
    f.h.controller.closePanel();
    f.h.controller.openSettings();
    EXPECT_FALSE(mapOf(f));
    f.h.controller.closePanel();
    f.edit([](rules::Run& r) { r.phase = rules::Phase::Spin; });
    EXPECT_FALSE(mapOf(f)) << "a fight";
    f.edit([](rules::Run& r) { r.phase = rules::Phase::Lost; });
    EXPECT_FALSE(mapOf(f)) << "a lost run shows its end card first";
    f.h.controller.startReview();
    EXPECT_TRUE(mapOf(f)) << "reviewing its map";
}

TEST(MapScreen, TheBandLaysItselfOutWideFrom600DesignPixels) {
    struct Window {
        float width, height;
        std::string state;
    };
    gfx::Stage stage;
    // The rows at 560 and 600 stand on either side of the limit, and 600 itself already counts as
    // wide. The window is resized before the map is built, because the band's state is settled
    // when the descriptor is made.
    for (const Window& w : {Window{390, 844, ""}, Window{1280, 720, "wide"}, Window{560, 720, ""}, Window{600, 720, "wide"}}) {
        engine::resize(stage, w.width, w.height);
        TrailFixture f;
        auto d = mapOf(f);
        ASSERT_TRUE(d);
        EXPECT_EQ(field(findKey(*d, "band"), "state"), w.state) << w.width << "x" << w.height;
    }
    // The viewport is shared by the whole program, so the narrow size is put back for the tests
    // that follow.
    engine::resize(stage, 390, 844);
}

TEST(MapScreen, TheSignSaysWhatIsPicked) {
    TrailFixture f;
    f.atFirstFork();
    const rules::Run& run = f.h.run();
    std::string here = placeKeyAt(run, 0, 0), ahead = placeKeyAt(run, 1, 0);
    const content::PlaceDef& herePlace = *f.content().places.find((*run.trail)[0][0]);
    const content::PlaceDef& aheadPlace = *f.content().places.find((*run.trail)[1][0]);
    struct Case {
        const char* what;
        std::optional<std::string> pick;
        std::string title, text;
        std::vector<std::string> buttons;
    };
    // Outlaws are counted from 0, so at the first fork the next one is number 1, Gluttony. Only a
    // place of the current fork offers a button. The last row picks something the sign has no
    // words for, which leaves it on the next outlaw, just as with no pick.
    const Case cases[] = {
        {"nothing picked: the next outlaw, not yet callable", std::nullopt, "GLUTTONY: BIG HOSS",
         f.content().outlawAt(1).hint, {}},
        {"a place of the current fork", here, trail::upper(herePlace.name), herePlace.text, {"RIDE IN"}},
        {"a place further up", ahead, trail::upper(aheadPlace.name), "Further up the street: " + aheadPlace.text, {}},
        {"an outlaw ahead", "outlaw:devil", "SATAN: OLD SCRATCH", f.content().outlawAt(7).hint, {}},
        {"a charm", "charm:nowhere", "GLUTTONY: BIG HOSS", f.content().outlawAt(1).hint, {}},
    };
    for (const Case& c : cases) {
        // The pick is written straight into the view instead of being tapped, so the rows differ
        // in nothing else, and nullopt clears what the row before had left.
        f.h.view.update([&](state::ViewState& v) { v.pick = c.pick; });
        auto d = mapOf(f);
        ASSERT_TRUE(d) << c.what;
        const engine::Descriptor* sign = findKey(*d, "sign");
        EXPECT_EQ(field(sign, "title"), c.title) << c.what;
        EXPECT_EQ(field(sign, "text"), c.text) << c.what;
        EXPECT_EQ(labels(*sign), c.buttons) << c.what;
    }
}

TEST(MapScreen, ARiskyPlaceStatesItsPriceAndRidesInAsADanger) {
    TrailFixture f;
    f.atFirstFork();
    // Puts two known places at fork 0, so the test does not depend on which ones the run was
    // dealt. The trail is copied, changed and shared anew, leaving the old shared one as it was.
    f.edit([](rules::Run& r) {
        auto trail = *r.trail;
        trail[0] = {"train-robbery", "bank"};
        r.trail = rules::share(std::move(trail));
    });
    struct Case {
        std::string key, state, price, ride;
    };
    const Case cases[] = {
        {"place:0:train-robbery", "place risky", "Spins cost +2, for good", "danger"},
        {"place:0:bank", "place", "", "primary"},
    };
    for (const Case& c : cases) {
        // The prefix "place:0:" is 8 characters long, so substr(8) leaves the bare place id, such
        // as "bank". Each row names a different place, so each tap is a first one and selects
        // without riding in.
        f.h.controller.tapPlace(c.key, c.key.substr(8));
        auto d = mapOf(f);
        const engine::Descriptor* sign = findKey(*d, "sign");
        EXPECT_EQ(field(sign, "state"), c.state) << c.key;
        EXPECT_EQ(field(sign, "price"), c.price) << c.key;
        EXPECT_EQ(testing::buttonState(*d, "RIDE IN"), c.ride) << c.key;
        EXPECT_EQ(field(findKey(*d, c.key), "risky"), c.price.empty() ? "false" : "true") << c.key;
    }
}

TEST(MapScreen, AFirstTapStandsBeforeAPlaceAndASecondRidesIn) {
    TrailFixture f;
    f.atFirstFork();
    const rules::Run& run = f.h.run();
    std::string first = placeKeyAt(run, 0, 0), second = placeKeyAt(run, 0, 1);
    // Draws the map afresh at each call, so the tags show the state after the latest tap.
    auto tags = [&] {
        auto d = mapOf(f);
        return std::make_pair(field(findKey(*d, first), "tag"), field(findKey(*d, second), "tag"));
    };
    EXPECT_EQ(tags(), std::make_pair(std::string("AVAILABLE"), std::string("AVAILABLE")));
    ASSERT_TRUE(testing::tap(*mapOf(f), first));
    EXPECT_EQ(tags(), std::make_pair(std::string("SELECTED"), std::string("AVAILABLE")));
    EXPECT_NE(field(findKey(*mapOf(f), second), "state").find("unselected"), std::string::npos);
    EXPECT_EQ(f.h.run().phase, rules::Phase::Map) << "the first tap only stands there";
    ASSERT_TRUE(testing::tap(*mapOf(f), second));
    EXPECT_EQ(tags(), std::make_pair(std::string("AVAILABLE"), std::string("SELECTED"))) << "a tap on the other picks it";
    // This drawing is kept on purpose: it is tapped once to ride in and then again below, when its
    // handlers belong to a run that has been replaced.
    auto d = mapOf(f);
    ASSERT_TRUE(testing::tap(*d, second));
    EXPECT_EQ(f.h.run().phase, rules::Phase::Place) << "the second tap rides in";
    // Comparing the run pointers catches a replacement by any action, even one that would leave
    // the phase at Place. The results of the two late taps are not checked, because only the
    // stored run matters.
    rules::RunPtr inside = f.h.store.get().run;
    testing::tap(*d, second);
    testing::tap(*d, "RIDE IN");
    EXPECT_EQ(f.h.store.get().run, inside) << "a double tap does not ride in twice";
}

TEST(MapScreen, ABeatenOutlawsSignTellsHowTheFightWent) {
    TrailFixture f;
    // Sets up a finished fight against the first outlaw with the given number of turns and overall
    // gain. The list of fights is replaced as a whole, so rows do not add up.
    auto fought = [&](int turns, int net) {
        f.edit([&](rules::Run& r) {
            rules::TurnLog log;
            for (int i = 0; i < turns; ++i) {
                rules::TurnRecord t;
                t.turn = i + 1;
                t.before.coins = 50;
                // The reward of 20 is paid on top of the turns, so it is taken off here to make
                // the total come to net. For net -5 the last turn ends at 50 - 5 - 20 = 25, a loss
                // of 25, and the reward brings that to -5.
                t.after.coins = i == turns - 1 ? 50 + net - 20 : 50;
                log.push_back(t);
            }
            rules::FinishedFight ff;
            ff.outlaw = 0;
            ff.turns = rules::share(std::move(log));
            ff.reward = 20;
            ff.bounty = 0;
            r.fights = rules::share(std::vector<rules::FinishedFight>{ff});
            r.beaten = 1;
            r.phase = rules::Phase::Map;
        });
        f.h.controller.select("outlaw:sloth");
        return mapOf(f);
    };
    struct Case {
        int turns, net;
        std::string text;
        std::vector<std::string> buttons;
    };
    // The rows cover the plural and a loss, written with a true minus sign, then the singular and
    // a gain. With no turns recorded there is no sum to tell and no TURNS button to offer.
    const Case cases[] = {
        {3, -5, "Here lies Sloth. Brought down in 3 turns, \u22125 coins all told.", {"TURNS"}},
        {1, 12, "Here lies Sloth. Brought down in 1 turn, +12 coins all told.", {"TURNS"}},
        {0, 0, "Here lies Sloth. Brought down, and their bounty paid.", {}},
    };
    for (const Case& c : cases) {
        auto d = fought(c.turns, c.net);
        const engine::Descriptor* sign = findKey(*d, "sign");
        EXPECT_EQ(field(sign, "title"), "SLOTH: TWO-BIT PETE");
        EXPECT_EQ(field(sign, "text"), c.text) << c.turns;
        EXPECT_EQ(labels(*sign), c.buttons) << c.turns;
        EXPECT_NE(field(sign, "state").find("beaten"), std::string::npos);
    }
}

TEST(MapScreen, TheNextOutlawIsCalledOutWithTwoTaps) {
    TrailFixture f;  // a fresh run: nothing to choose before the first outlaw
    auto d = mapOf(f);
    EXPECT_EQ(field(findKey(*d, "sign"), "title"), "SLOTH: TWO-BIT PETE");
    EXPECT_EQ(labels(*findKey(*d, "sign")), std::vector<std::string>{"FIGHT"});
    // The outlaw who can be fought now wears the "duel" mark, while one further up shows a mark of
    // its own.
    EXPECT_EQ(field(findKey(*d, "outlaw:sloth"), "state"), "next ready");
    EXPECT_EQ(field(findKey(*d, "outlaw:sloth"), "mark"), "duel");
    EXPECT_EQ(field(findKey(*d, "outlaw:greed"), "mark"), "outlaw-greed");
    ASSERT_TRUE(testing::tap(*d, "outlaw:sloth"));
    EXPECT_EQ(f.h.run().phase, rules::Phase::Map);
    // The second tap goes to a newly drawn map, which knows of the pick made by the first; only
    // then does the phase leave Map.
    ASSERT_TRUE(testing::tap(*mapOf(f), "outlaw:sloth"));
    EXPECT_EQ(f.h.run().phase, rules::Phase::Spin);
}

TEST(MapScreen, TheFlyoverRestsAtTheFarEndUntilATap) {
    TrailFixture f;
    f.atFirstFork();
    f.h.controller.setFlyover(state::Flyover::Linger);
    auto d = mapOf(f);
    EXPECT_EQ(field(&*d, "rest"), "scroll-home: 100000");
    EXPECT_EQ(field(&*d, "flyover"), "linger");
    // A missing binding would crash here, so "skip" has to be present while the flyover lasts.
    d->bindings.find("skip")->call();
    EXPECT_EQ(f.h.v().flyover, state::Flyover::None);
    d = mapOf(f);
    // The expected rest is worked out from the same content and fork counts as the run's, then cut
    // to a whole number, so the test holds when the scene's sizes change.
    StreetLayout s = streetLayout(f.content(), f.h.run().forks);
    EXPECT_EQ(field(&*d, "rest"), "scroll-home: " + std::to_string(static_cast<int>(s.blockOfFork(0)->home)));
    // The binding is still there without a flyover but holds no handler, which is why its kind is
    // tested and not its absence.
    EXPECT_FALSE(d->bindings.find("skip")->isHandler()) << "no flyover, nothing to skip";
}

TEST(MapScreen, AReviewNamesHowTheRunEnded) {
    struct Case {
        rules::Phase phase;
        bool abandoned;
        std::string title;
    };
    const Case cases[] = {
        {rules::Phase::Won, false, "WINNER"},
        {rules::Phase::Lost, false, "BUSTED BY GREED"},
        {rules::Phase::Lost, true, "GAVE UP AT GREED"},
    };
    for (const Case& c : cases) {
        TrailFixture f;
        f.edit([&](rules::Run& r) {
            r.phase = c.phase;
            // With 2 beaten, the outlaw being faced is number 2 counting from 0, Greed, whose name
            // the lost titles carry. The won row counts 8 as beaten.
            r.beaten = c.phase == rules::Phase::Won ? 8 : 2;
            r.abandoned = c.abandoned;
        });
        f.h.controller.startReview();
        auto d = mapOf(f);
        ASSERT_TRUE(d);
        const engine::Descriptor* sign = findKey(*d, "sign");
        EXPECT_EQ(field(sign, "title"), c.title);
        EXPECT_EQ(field(sign, "text"), "Tap an outlaw to see how the fight went, turn by turn.");
        EXPECT_EQ(testing::buttonState(*d, "RESULTS"), "primary");
        f.h.controller.select("outlaw:greed");
        // Only a lost run has words for the place where it ended, and they differ between giving
        // up and being beaten. A won run has no such place, so its row stops at the title, text
        // and button.
        if (c.phase == rules::Phase::Lost) {
            std::string want = c.abandoned ? "You gave up the run here, facing Greed." : "Greed cleaned you out here.";
            EXPECT_EQ(field(findKey(*mapOf(f), "sign"), "text"), want);
        }
    }
}

TEST(MapScreen, DrawsAndTapsOnItsStage) {
    TrailFixture f;
    f.atFirstFork();
    testing::DrawnScreen s(f.content(), "map");
    s.draw(*mapOf(f));
    std::vector<engine::Target> targets = s.screen->ui->targets();
    std::string key = placeKeyAt(f.h.run(), 0, 0);
    // A target's id contains the place key but need not equal it, hence the search inside the
    // string. The assertion after it must stay fatal, as the iterator is used next.
    auto it = std::find_if(targets.begin(), targets.end(), [&](const engine::Target& t) { return t.id.find(key) != std::string::npos; });
    ASSERT_NE(it, targets.end());
    it->tap();
    EXPECT_EQ(f.h.v().pick, key);
    // Drawn again with the place picked, so the check below covers the sign and tags of a
    // selection too.
    s.draw(*mapOf(f));
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(s.screen->ui->spills().empty()) << s.screen->ui->spills().front().text;
}

}  // namespace
}  // namespace screens
