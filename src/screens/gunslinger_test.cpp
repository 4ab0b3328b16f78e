// The gunslinger picker: what it shows for the rider and heat chosen, the carousel's ring, and every
// tap reaching the controller once.
#include "src/screens/church_testing.h"
#include "src/screens/gunslinger_parts.h"

namespace screens::testing {
namespace {


// Draws the picker from an opened game, then reads the descriptor's fields or presses its handlers
// and checks the view, the sounds and the run. A descriptor shows the state at the moment it was
// built, so the tests draw again after a press before they read its effect. The double tap is the
// exception: there one descriptor is pressed twice on purpose. The window size is shared between
// tests, and the expected classes depend on it.
TEST(Gunslinger, ShowsTheChosenRiderAndTheHeat) {
    struct Case {
        const char* name;
        int unlocked;
        // Left empty, the player has not chosen a heat, which is not the same as choosing 0.
        std::optional<int> heatChoice;
        std::string choice;
        // An empty description means that the case does not check that text.
        std::string counter, bonus, description, ride;
        bool heat;
        int level;
        std::string rules;
    };
    const Case cases[] = {
        {"the first rider, no heat unlocked", 0, {}, "cowboy", "1 / 9", "STAMPEDE",
         "Lock targets and coins. Horseshoes add to the multiplier.", "RIDE AS COWBOY", false, 0, ""},
        {"the last rider", 0, {}, "vaquero", "9 / 9", "DROP",
         "Drop a ball a slot through the pegs. Each bucket is as wide as its share of your bag.", "RIDE AS VAQUERO", false, 0, ""},
        {"the random card", 0, {}, "random", "RANDOM", "?",
         "A random rider, saddlebag, strongbox and vault. Straight to the first sin.", "RIDE AT RANDOM", false, 0, ""},
        {"the heat unlocked stands chosen", 2, {}, "scout", "2 / 9", "JUMP", "", "RIDE AS SCOUT", true, 2,
         "Start with a random curse in your bag · The Devil is enraged from the start"},
        {"heat 0 chosen", 2, 0, "scout", "2 / 9", "JUMP", "", "RIDE AS SCOUT", true, 0, "No handicaps: the trail as it stands"},
        {"a choice above the unlocked heat counts as the unlocked", 1, 3, "cowboy", "1 / 9", "STAMPEDE", "",
         "RIDE AS COWBOY", true, 1, "Start with a random curse in your bag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the heat unlocked for this player, which caps what the view may
        // choose.
        Opening o(0, c.unlocked);
        o.view([&](state::ViewState& v) {
            v.gunslingerChoice = c.choice;
            v.heatChoice = c.heatChoice;
        });
        auto d = o.draw(gunslingerScreen);
        ASSERT_TRUE(d);
        EXPECT_EQ(text(*d, "counter"), c.counter);
        EXPECT_EQ(text(*d, "bonus"), c.bonus);
        if (!c.description.empty()) {
            EXPECT_EQ(text(*d, "description"), c.description);
        }
        EXPECT_EQ(text(*d, "ride"), c.ride);
        EXPECT_EQ(d->bindings.find("heat")->truthy(), c.heat);
        // With nothing unlocked the heat fields are not compared, so the rules in those rows can
        // stay empty.
        if (c.heat) {
            EXPECT_EQ(d->bindings.find("heatLevel")->number(), c.level);
            // The maximum is the number of heats in the content and does not follow the unlocked
            // level.
            EXPECT_EQ(d->bindings.find("heatMax")->number(), 3);
            EXPECT_EQ(text(*d, "heatRules"), c.rules);
            EXPECT_EQ(text(*d, "coolerState"), c.level > 0 ? "" : "off");
            EXPECT_EQ(text(*d, "hotterState"), c.level < c.unlocked ? "" : "off");
        }
        EXPECT_EQ(text(*d, "classes"), c.heat ? "heat-open" : "");
    }
}

// The widths 999 and 1000 stand on either side of the limit and show that 1000 itself already
// counts as wide. The height decides compact separately: 720 is short, 844 is not.
TEST(Gunslinger, TheWindowSetsWideAndCompact) {
    struct Window {
        float width, height;
        std::string classes;
    };
    gfx::Stage stage;
    for (const Window& w : {Window{390, 844, "heat-open"}, Window{999, 720, "compact heat-open"},
                            Window{1000, 720, "wide compact heat-open"}, Window{1280, 720, "wide compact heat-open"}}) {
        engine::resize(stage, w.width, w.height);
        // The game is opened with heat 1 unlocked, so heat-open appears in each row and shows that
        // the window's classes are put before it.
        Opening o(0, 1);
        auto d = o.draw(gunslingerScreen);
        ASSERT_TRUE(d);
        EXPECT_EQ(text(*d, "classes"), w.classes) << w.width << "x" << w.height;
    }
    // Puts back the tall, narrow window, in which neither wide nor compact applies.
    engine::resize(stage, 390, 844);
}

TEST(Gunslinger, TheCarouselFansTheRingRoundTheChosenCard) {
    struct Case {
        int count, chosen;
        std::vector<CarouselSlot> slots;  // furthest first
    };
    // Cards at equal distance come with the lower index first: in the ring of three, card 0 at -1
    // precedes card 2 at 1. In a ring of ten the card at distance 5 has no partner on the other
    // side, so it stands alone at the front.
    const Case cases[] = {
        // The first chosen: the last card (RANDOM) is its left neighbour, wrapping round.
        {10, 0, {{5, 5}, {4, 4}, {6, -4}, {3, 3}, {7, -3}, {2, 2}, {8, -2}, {1, 1}, {9, -1}, {0, 0}}},
        {10, 9, {{4, 5}, {3, 4}, {5, -4}, {2, 3}, {6, -3}, {1, 2}, {7, -2}, {0, 1}, {8, -1}, {9, 0}}},
        {3, 1, {{0, -1}, {2, 1}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(carousel(c.count, c.chosen), c.slots);
    }

    // The same ring once more, now through the screen, to check that offsets reach the cards as
    // states. No rider is set here, so the first one is chosen.
    Opening o;
    auto d = o.draw(gunslingerScreen);
    ASSERT_TRUE(d);
    const auto& cards = *d->slot("cards");
    // Nine riders and RANDOM.
    ASSERT_EQ(cards.size(), 10u);
    EXPECT_EQ(text(cards.back(), "key"), "cowboy") << "the chosen card is drawn last, over the others";
    struct Look {
        const char* key;
        const char* state;
        const char* title;
    };
    // The prospector is the card opposite the chosen one, five steps away either way, and must
    // read as right.
    const Look looks[] = {
        {"cowboy", "selected", "STAMPEDE"}, {"random", "left depth-1", "?"}, {"scout", "right depth-1", "JUMP"},
        {"vaquero", "left depth-2", "DROP"}, {"prospector", "right depth-5", "RUSH"},
    };
    for (const Look& l : looks) {
        // Looked up by key, because the cards lie in drawing order and not in the order of the
        // riders.
        const engine::Descriptor* card = instance(*d, "gs-card", l.key);
        ASSERT_NE(card, nullptr) << l.key;
        EXPECT_EQ(text(*card, "state"), l.state) << l.key;
        EXPECT_EQ(text(*card, "title"), l.title) << l.key;
    }
    EXPECT_EQ(text(*instance(*d, "gs-card", "random"), "portrait"), "townsfolk-gunslinger-random");
    EXPECT_EQ(text(*instance(*d, "gs-card", "random"), "name"), "RANDOM");
}

TEST(Gunslinger, TapsStepChooseExplainAndRide) {
    Opening o(0, 2);
    auto d = o.draw(gunslingerScreen);
    press(d, "back");
    EXPECT_EQ(o.h.v().gunslingerChoice, "random") << "stepping back from the first rider shows RANDOM";
    EXPECT_TRUE(o.h.takeSounds().empty()) << "the steppers play only their tap";

    d = o.draw(gunslingerScreen);
    // Left moves the ring on by one and right moves it back by one. A swipe also passes true where
    // the steppers pass false, and here the page-turn sounds for the swipe and not for the
    // stepper.
    press(d, "swipe", engine::Value("left"));
    EXPECT_EQ(o.h.v().gunslingerChoice, "cowboy") << "a swipe left steps on, wrapping";
    EXPECT_EQ(o.h.takeSounds(), (std::vector<state::RecordedSounds::Played>{{"page-turn", 1}}));
    press(o.draw(gunslingerScreen), "swipe", engine::Value("right"));
    EXPECT_EQ(o.h.v().gunslingerChoice, "random");

    d = o.draw(gunslingerScreen);
    press(instance(*d, "gs-card", "sheriff"), "tap");
    EXPECT_EQ(o.h.v().gunslingerChoice, "sheriff");

    d = o.draw(gunslingerScreen);
    EXPECT_EQ(text(*d, "metricHelp"), "Tap an attribute to learn what it means.");
    press(instance(*d, "gs-metric", "scalability"), "tap");
    d = o.draw(gunslingerScreen);
    EXPECT_EQ(text(*d, "metricHelp"),
              "Reward growth from a starting-bag 3×3 to an expanded-bag 5×5. Includes attack, defense and coins.");
    EXPECT_EQ(text(*instance(*d, "gs-metric", "scalability"), "state"), "picked");
    EXPECT_EQ(text(*instance(*d, "gs-metric", "defense"), "label"), "DEFENSE");

    // With 2 unlocked and no choice made, the level starts at 2; the three presses give 1, then 0,
    // then 0 again. Each press uses a new drawing, as a player's would.
    press(d, "cooler");
    press(o.draw(gunslingerScreen), "cooler");
    press(o.draw(gunslingerScreen), "cooler");
    EXPECT_EQ(o.h.v().heatChoice, 0) << "the heat stops at 0";
    press(o.draw(gunslingerScreen), "hotter");
    EXPECT_EQ(o.h.v().heatChoice, 1);

    // A double tap on the ride: the first rides, the second finds the church and does nothing.
    d = o.draw(gunslingerScreen);
    press(d, "go");
    // Keeps the run that the first press produced. If the second press rode again, the store would
    // hold another run and the comparison below would fail.
    rules::RunPtr rode = o.h.store.get().run;
    press(d, "go");
    EXPECT_EQ(o.h.store.get().run, rode);
    EXPECT_EQ(o.h.run().phase, rules::Phase::Church);
    EXPECT_EQ(o.h.run().gunslinger, "sheriff");
    // The heat stepped to on the picker must be carried into the run, not the unlocked 2.
    EXPECT_EQ(o.h.run().heat, 1);
    EXPECT_FALSE(o.draw(gunslingerScreen)) << "the picker is gone once the rider is chosen";
}

TEST(Gunslinger, RidingAtRandomGoesStraightToTheMap) {
    Opening o;
    o.view([](state::ViewState& v) { v.gunslingerChoice = "random"; });
    // On the RANDOM card the same handler name leads to a different ride, one that also picks the
    // outfit, so the run skips the church and stands at the map.
    press(o.draw(gunslingerScreen), "go");
    EXPECT_EQ(o.h.run().phase, rules::Phase::Map);
    EXPECT_FALSE(o.draw(gunslingerScreen));
}

TEST(Gunslinger, ShowsOnlyOnTheQuietPickerPhase) {
    Opening o;
    EXPECT_TRUE(o.draw(gunslingerScreen));
    o.view([](state::ViewState& v) { v.panel = state::Panel::Settings; });
    EXPECT_FALSE(o.draw(gunslingerScreen)) << "a panel over it hides it";
    // The panel is closed again in the same change, so that only the title screen can be what
    // hides the picker.
    o.view([](state::ViewState& v) {
        v.panel = state::Panel::None;
        v.screen = state::Screen::Title;
    });
    EXPECT_FALSE(o.draw(gunslingerScreen));
}

}  // namespace
}  // namespace screens::testing
