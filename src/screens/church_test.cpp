// The church: the preacher's speech card through the sermon, the decline and its question, the
// entrance that lets the preacher speak, and the gifts taken one pick at a time.
#include "src/screens/church_parts.h"
#include "src/screens/church_testing.h"

#include "decl/engine/testing.h"
#include "src/screens/elements.h"

namespace screens::testing {
namespace {


// A run at the church, the rider chosen.
struct AtChurch : Opening {
    // The base constructor has already started the run with these runs and heat, so the rider is
    // chosen on a run that exists.
    explicit AtChurch(int runs, int heat = 0) : Opening(runs, heat) { h.call("rideAs", {"cowboy"}); }
};

// Keeps the order of the descriptor, so comparing with an expected list checks the number and the
// order of the choices as well as their words. Without choices the list is empty.
std::vector<std::string> choiceTexts(const engine::Descriptor& d) {
    std::vector<std::string> out;
    for (const engine::Descriptor* c : all(d, "church-choice")) out.push_back(text(*c, "text"));
    return out;
}

// Each case builds its own game, puts the view into one moment of the sermon, draws the screen
// once and compares the whole card. Nothing carries over from one case to the next.
TEST(Church, TheSpeechCardFollowsTheSermon) {
    const std::string welcome = "So you're the new gun in town. Sit a spell, stranger. You'll want to hear this before you ride.";
    const std::string gifts =
        "The Lord provides, and so does the collection plate. Take these: a saddlebag, a strongbox and the old safe. Now go.";
    const std::string decline = "Are you sure, stranger? Ride out now and you'll head to Main Street without my gifts.";
    struct Case {
        const char* name;
        int runs;
        bool ready, declining, calm;
        int sermon;
        double typed;  // characters typed; -1 the whole text
        std::string shown;
        std::string guidance;
        std::vector<std::string> choices;
    };
    const Case cases[] = {
        {"entering: no card yet", 0, false, false, false, 0, -1, "", "", {}},
        {"typing the first page", 0, true, false, false, 0, 7, "So you'", "TAP TO SKIP", {}},
        {"the first page whole", 0, true, false, false, 0, -1, welcome, "", {"CONTINUE"}},
        {"the last page of the first run", 0, true, false, false, 3, -1, gifts, "", {"Accept the gifts", "Ride without the gifts"}},
        {"a later run hears only the gifts page", 1, true, false, false, 0, -1, gifts, "",
         {"Accept the gifts", "Ride without the gifts"}},
        {"calm shows the words whole at once", 1, true, false, true, 0, 0, gifts, "", {"Accept the gifts", "Ride without the gifts"}},
        {"the decline asks again", 1, true, true, false, 0, -1, decline, "",
         {"Let me reconsider", "I'm sure. I'll ride without the gifts"}},
    };
    for (const Case& c : cases) {
        // Names the case in a failure, since all the cases run through the same assertions.
        SCOPED_TRACE(c.name);
        AtChurch o(c.runs);
        if (c.calm) {
            // The store hands out settings that are shared and const, so they are copied, changed,
            // and put back as a new object through a patch.
            state::Settings settings = *o.h.store.get().settings;
            settings.calm = true;
            state::GamePatch patch;
            patch.settings = std::make_shared<const state::Settings>(settings);
            o.h.store.set(std::move(patch));
        }
        // Set before speechFor is asked, because the speech it returns depends on the view it is
        // given.
        o.view([&](state::ViewState& v) {
            v.churchReady = c.ready;
            v.churchDecline = c.declining;
            v.sermon = c.sermon;
        });
        if (auto speech = state::speechFor(o.context.content, o.h.store.get(), o.h.v())) {
            // The count is in characters, not bytes, so -1 becomes the code points of this very
            // speech. The calm case passes 0 and still expects every word.
            double chars = c.typed < 0 ? state::codePoints(speech->text) : c.typed;
            // The count is stored under the key of the speech it was made for.
            o.view([&](state::ViewState& v) { v.speech = state::SpeechView{speech->key, chars}; });
        }
        auto d = o.draw(churchScreen);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->bindings.find("entering")->truthy(), !c.ready);
        auto cards = all(*d, "church-speech");
        // Only the entering case expects no card. It stops here, because the checks below read the
        // first card.
        if (c.shown.empty()) {
            EXPECT_TRUE(cards.empty());
            continue;
        }
        // An ASSERT, because cards[0] is read next. A failure ends the whole test, not just this
        // case.
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(text(*cards[0], "speaker"), "THE PREACHER");
        EXPECT_EQ(text(*cards[0], "portrait"), "townsfolk-preacher");
        EXPECT_EQ(text(*cards[0], "shown"), c.shown);
        EXPECT_EQ(text(*cards[0], "guidance"), c.guidance);
        EXPECT_EQ(choiceTexts(*d), c.choices);
    }
}

// One game is carried through the whole test. The screen is drawn again after a change, because a
// descriptor shows the state it was built from.
TEST(Church, TapsGoThroughTheSermonAndTheDecline) {
    AtChurch o(0);
    auto d = o.draw(churchScreen);
    press(d, "tap");
    EXPECT_EQ(o.h.v().churchReady, true) << "a tap while entering lets the preacher speak at once";

    d = o.draw(churchScreen);
    press(instance(*d, "church-speech", "church:welcome"), "tap");
    EXPECT_EQ(o.h.v().speech->chars, state::codePoints(state::speechFor(o.context.content, o.h.store.get(), o.h.v())->text))
        << "a tap completes the typing first";
    // The page number has not moved: the first tap on a card still typing only finishes the words.
    EXPECT_EQ(o.h.v().sermon, 0);
    // A choice is found by its words, which are its key. The descriptor drawn here is a temporary
    // that lasts until the end of the statement, long enough for the press; a pointer into it must
    // not be kept.
    press(instance(*o.draw(churchScreen), "church-choice", "CONTINUE"), "tap");
    EXPECT_EQ(o.h.v().sermon, 1);
    // The next page types from nothing: its choices wait, so the second tap of a double tap only
    // shows the words whole.
    d = o.draw(churchScreen);
    EXPECT_TRUE(all(*d, "church-choice").empty());

    // Jumps straight to the gifts page, the last of a first run. Its words then have to be
    // completed, as the choices show only beside the whole text.
    o.view([](state::ViewState& v) { v.sermon = 3; });
    o.h.controller.advanceSpeech();
    press(instance(*o.draw(churchScreen), "church-choice", "Ride without the gifts"), "tap");
    EXPECT_TRUE(o.h.v().churchDecline);
    d = o.draw(churchScreen);
    EXPECT_TRUE(all(*d, "church-choice").empty()) << "the question types out before its answers show";
    // The question has fewer than 200 characters, so this count stands for the whole text and
    // brings out the answers.
    o.view([&](state::ViewState& v) { v.speech = state::SpeechView{"church:decline", 200}; });
    press(instance(*o.draw(churchScreen), "church-choice", "Let me reconsider"), "tap");
    EXPECT_FALSE(o.h.v().churchDecline);

    // Opens the question again straight through the controller, this time to answer it the other
    // way.
    o.h.controller.askDecline(true);
    o.view([&](state::ViewState& v) { v.speech = state::SpeechView{"church:decline", 200}; });
    press(instance(*o.draw(churchScreen), "church-choice", "I'm sure. I'll ride without the gifts"), "tap");
    EXPECT_EQ(o.h.run().phase, rules::Phase::Map);
    EXPECT_FALSE(o.h.run().trophy);
    EXPECT_FALSE(o.draw(churchScreen));
}

// Follows one run through saddlebag, strongbox and safe, with double taps on the way to show that
// a gift is not taken twice.
TEST(Church, TheGiftsArePickedThenTakenOnce) {
    AtChurch o(1);
    o.h.call("leaveChurch", {true});
    ASSERT_EQ(o.h.run().phase, rules::Phase::Booster);

    auto d = o.draw(churchScreen);
    const engine::Descriptor* gifts = all(*d, "church-gifts").at(0);
    const engine::Descriptor* take = instance(*d, "trail-btn", "take");
    EXPECT_EQ(text(*gifts, "title"), "THE SADDLEBAG");
    EXPECT_EQ(text(*take, "label"), "OPEN IT");
    EXPECT_EQ(all(*d, "church-card").size(), rules::offerKeys(o.h.run()).size());
    // Both sizes are read before the press, since opening the saddlebag changes the run they come
    // from.
    std::size_t bag = o.h.run().bag->size(), offered = rules::offerKeys(o.h.run()).size();
    press(take, "tap");
    // Goes to the same descriptor as the first tap, so it runs a handler built before the phase
    // changed, as a quick second tap would.
    press(take, "tap");  // the second tap of a double tap
    EXPECT_EQ(o.h.run().bag->size(), bag + offered) << "the saddlebag is opened once";
    ASSERT_EQ(o.h.run().phase, rules::Phase::Draft);

    // The strongbox: nothing to take until a card is picked.
    d = o.draw(churchScreen);
    // Both pointers look into d, so they are fetched again each time d is assigned a new drawing.
    gifts = all(*d, "church-gifts").at(0);
    take = instance(*d, "trail-btn", "take");
    EXPECT_EQ(text(*gifts, "title"), "THE STRONGBOX");
    EXPECT_EQ(text(*gifts, "sub"), "Pick a charm for your machine: 3 more.");
    EXPECT_EQ(text(*take, "state"), "off");
    // The binding is there but holds no handler, so the button cannot be pressed before a pick.
    EXPECT_FALSE(take->bindings.find("tap")->isHandler());
    // Copied, because the offers change once the charm is taken and the name is still needed
    // afterwards.
    std::string first = rules::offerKeys(o.h.run()).front();
    press(instance(*d, "church-card", first), "tap");
    d = o.draw(churchScreen);
    gifts = all(*d, "church-gifts").at(0);
    take = instance(*d, "trail-btn", "take");
    EXPECT_EQ(text(*take, "state"), "primary");
    EXPECT_EQ(text(*instance(*d, "church-card", first), "state"), "picked");
    EXPECT_EQ(text(*gifts, "helpName"), text(*instance(*d, "church-card", first), "name"));
    press(take, "tap");
    press(take, "tap");
    EXPECT_EQ(*o.h.run().charms, (std::vector<std::string>{first})) << "one charm for the double tap";
    d = o.draw(churchScreen);
    EXPECT_EQ(text(*instance(*d, "trail-btn", "take"), "state"), "off") << "the pick went with the take";
    EXPECT_EQ(text(*all(*d, "church-gifts").at(0), "sub"), "Pick a charm for your machine: 2 more.");

    // Two drawings a round: the take button has a handler only after the pick, so it must come
    // from a screen drawn later. The loop ends when the last charm moves the run out of the draft.
    while (o.h.run().phase == rules::Phase::Draft) {
        press(instance(*o.draw(churchScreen), "church-card", rules::offerKeys(o.h.run()).front()), "tap");
        press(instance(*o.draw(churchScreen), "trail-btn", "take"), "tap");
    }
    ASSERT_EQ(o.h.run().phase, rules::Phase::Vault);
    d = o.draw(churchScreen);
    EXPECT_EQ(text(*all(*d, "church-gifts").at(0), "title"), "THE OLD SAFE");
    // The trophy is the last of the safe's offers, as its tag confirms below.
    std::string trophy = rules::offerKeys(o.h.run()).back();
    EXPECT_EQ(text(*instance(*d, "church-card", trophy), "tag"), "TROPHY");
    press(instance(*d, "church-card", trophy), "tap");
    press(instance(*o.draw(churchScreen), "trail-btn", "take"), "tap");
    EXPECT_EQ(o.h.run().trophy, trophy);
    EXPECT_EQ(o.h.run().phase, rules::Phase::Map) << "no heat, no potion";
    EXPECT_EQ(o.h.v().flyover, state::Flyover::Linger);
    EXPECT_FALSE(o.draw(churchScreen));
}

TEST(Church, TheHeatsPotionShowsTheCursesAndRidesOn) {
    // Heat 1 is what adds the potion: the run above, without heat, went from the safe straight to
    // the map.
    AtChurch o(1, 1);
    o.h.call("leaveChurch", {true});
    o.h.call("unpackSaddlebag");
    while (o.h.run().phase == rules::Phase::Draft) o.h.call("pickDraftCharm", {rules::offerKeys(o.h.run()).front()});
    o.h.call("pickVaultTrophy", {rules::offerKeys(o.h.run()).front()});
    ASSERT_EQ(o.h.run().phase, rules::Phase::Potion);
    auto d = o.draw(churchScreen);
    const engine::Descriptor* gifts = all(*d, "church-gifts").at(0);
    EXPECT_EQ(text(*gifts, "title"), "THE POTION");
    EXPECT_EQ(text(*instance(*d, "trail-btn", "take"), "label"), "RIDE ON");
    ASSERT_FALSE(all(*d, "church-card").empty());
    // Position 0 means that the tag begins with the word; more may follow it.
    EXPECT_EQ(text(*all(*d, "church-card").front(), "tag").find("CURSED"), 0u);
    press(instance(*d, "trail-btn", "take"), "tap");
    EXPECT_EQ(o.h.run().phase, rules::Phase::Map);
}

TEST(Church, TheEntranceLetsThePreacherSpeakOnceItHasSettled) {
    const content::Content& content = *rules::tables().content;
    // The elements are defined before the screen that shows them is set up.
    defineGameElements(content);
    engine::testing::Screen s(screenDocuments("church", "trail"), screenSheet("church", "trail"));
    AtChurch o(0);
    ASSERT_NE(o.h.v().churchReady, true);
    s.show(*o.draw(churchScreen));
    s.frame(0.5);
    EXPECT_NE(o.h.v().churchReady, true) << "still settling";
    s.frame(0.3);
    s.ui->render(*o.draw(churchScreen));  // a redraw in the middle keeps the time already spent
    // By now 0.5 + 0.3 + 0.15 = 0.95 s have passed. Had the redraw restarted the clock, only 0.15
    // s would count, less than the 0.5 s found too short above.
    s.frame(0.15);
    EXPECT_EQ(o.h.v().churchReady, true);
}

TEST(Church, TypingCountsCharactersNotBytes) {
    struct Case {
        std::string text;
        int chars;
        std::string shown;
    };
    // The curly apostrophe takes three bytes in UTF-8, so four characters of that text are six
    // bytes; cutting at four bytes would split it. A count past the end, such as 9 for five
    // letters, gives the whole text.
    const Case cases[] = {
        {"Howdy", 0, ""}, {"Howdy", 3, "How"}, {"Howdy", 9, "Howdy"}, {"bag’s suits", 4, "bag’"}, {"×2 · ok", 3, "×2 "},
    };
    for (const Case& c : cases) EXPECT_EQ(typedPart(c.text, c.chars), c.shown) << c.text << " " << c.chars;
}

}  // namespace
}  // namespace screens::testing
