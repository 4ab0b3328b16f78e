// The controller's operations by group: their guards, what they do to both stores and the sounds they
// ask for; closing panels and going back; the speech, the flyover and the sway on the frame clock; the
// drawing pass; operations by name.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "src/state/controller_testing.h"

namespace state {
namespace {

using rules::Phase;
using testing::Harness;
using Played = RecordedSounds::Played;
using Sounds = std::vector<Played>;

// Rides the stored run with the rules until it stands in `phase` (the opening played for the player).
void rideTo(Harness& h, Phase phase) {
    // The cap of 200 steps keeps a ride that never reaches the phase from looping forever; the
    // assertion after the loop then reports it. FAIL and ASSERT leave only this helper, so the
    // calling test runs on unless it checks for a fatal failure itself.
    for (int i = 0; i < 200 && h.run().phase != phase; ++i) {
        const rules::Run& r = h.run();
        switch (r.phase) {
            case Phase::Gunslinger: h.controller.rideAs("cowboy"); break;
            case Phase::Church: h.controller.leaveChurch(true); break;
            case Phase::Booster: h.controller.unpackSaddlebag(); break;
            case Phase::Draft: h.controller.pickDraftCharm(rules::offerKeys(r).front()); break;
            case Phase::Vault: h.controller.pickVaultTrophy(rules::offerKeys(r).front()); break;
            case Phase::Potion: h.controller.closePotion(); break;
            case Phase::Map: h.controller.rideOut(); break;
            // A spin starts a show, and the ride can only go on once settle has played it out.
            case Phase::Spin: h.controller.spinView(); h.settle(); break;
            default: FAIL() << "no way on from " << r.phase;
        }
    }
    ASSERT_EQ(h.run().phase, phase);
}

TEST(ControllerLifecycle, NewGameAsksFirstOnlyWhenARealRunIsInProgress) {
    {
        Harness h;  // never tutored: the practice
        h.controller.pressNewGame();
        EXPECT_TRUE(h.run().practice);
        EXPECT_EQ(h.v().screen, Screen::Run);
        EXPECT_EQ(h.takeSounds(), (Sounds{{"gallop", 1}}));
        // While only the practice is in progress, NEW GAME starts at once.
        h.controller.leaveToTitle();
        // From here on newGame reads the player as tutored and opens a real run instead of the
        // practice.
        h.tutor();
        h.controller.pressNewGame();
        EXPECT_FALSE(h.run().practice);
        EXPECT_EQ(h.run().phase, Phase::Gunslinger);
    }
    {
        Harness h;
        h.tutor();
        h.controller.newGame();
        h.controller.rideAs("cowboy");
        // Quitting this way keeps the game active, which is the condition for the question to be
        // asked on the title.
        h.controller.saveAndQuit();
        ASSERT_TRUE(h.controller.canContinue());
        // Taking the sounds empties the record, so the later check hears only what pressing NEW
        // GAME asks for.
        h.takeSounds();
        // Comparing pointers shows that the very same run is still stored, not merely an equal
        // one. Holding it also keeps its address from being reused by the next run.
        rules::RunPtr inProgress = h.store.get().run;
        h.controller.pressNewGame();
        EXPECT_EQ(h.v().panel, Panel::Abandon);
        EXPECT_EQ(h.v().startOver, "run");
        EXPECT_EQ(h.store.get().run, inProgress);
        EXPECT_TRUE(h.takeSounds().empty());
        // Confirmed: the run given up is counted and archived, a new game begins.
        h.controller.confirmStartOver();
        EXPECT_NE(h.store.get().run, inProgress);
        // Giving up counts as a run played but not as a win, so the two totals must part here.
        EXPECT_EQ(h.store.get().meta->runs, 1);
        EXPECT_EQ(h.store.get().meta->wins, 0);
        EXPECT_FALSE(h.v().startOver);
        // One gallop, not two: confirmStartOver sounds it, and the newGame it calls is silent.
        EXPECT_EQ(h.takeSounds(), (Sounds{{"gallop", 1}}));
        std::vector<RunSummary> archived;
        // The archive hands its list to a callback, and the assertion below relies on the harness
        // answering before this call returns.
        h.archive.summaries([&](std::vector<RunSummary> list) { archived = std::move(list); });
        ASSERT_EQ(archived.size(), 1u);
        EXPECT_EQ(archived[0].outcome, "abandoned");
    }
}

TEST(ControllerLifecycle, SkippingThePracticeRidesAsTheCowboyStraightToTheChurch) {
    Harness h;
    // The harness starts untutored, so this opens the practice that the test needs to skip.
    h.controller.newGame();
    ASSERT_TRUE(h.run().practice);
    h.controller.skipTutorial();
    // Skipping counts as having been taught, so the next new game will not open the practice
    // again.
    EXPECT_TRUE(h.store.get().meta->tutored);
    EXPECT_FALSE(h.run().practice);
    EXPECT_EQ(h.run().phase, Phase::Church);
    EXPECT_EQ(h.run().gunslinger, "cowboy");
    // The run never passed through the choice of a gunslinger, yet it must still carry a start
    // time.
    EXPECT_TRUE(h.run().startedAt);
}

TEST(ControllerLifecycle, SavingAndQuittingResetsTheViewAndContinuingPicksUpTheLine) {
    Harness h;
    h.tutor();
    h.controller.newGame();
    rideTo(h, Phase::Line);
    const rules::RunPtr atLine = h.store.get().run;
    // A panel is opened on purpose, so that quitting has something in the view to throw away.
    h.controller.openBag();
    h.controller.saveAndQuit();
    // The whole view equals a default one. The few fields that quitting carries over are at their
    // defaults too, since the page has reported nothing in this test.
    EXPECT_EQ(h.v(), ViewState{});
    EXPECT_EQ(h.store.get().run, atLine);
    EXPECT_TRUE(h.store.get().active);

    h.takeSounds();
    h.controller.continueRun();
    EXPECT_EQ(h.v().screen, Screen::Run);
    EXPECT_EQ(h.v().panel, Panel::None);
    // Only the first sound is checked, which leaves open what picking up the line may add after
    // it.
    EXPECT_EQ(h.takeSounds().front(), (Played{"gallop", 1}));
    // The suggested line is the best coin line, when the grid has coins to take.
    EXPECT_EQ(h.v().line, rules::bestCoinLine(h.run()).value_or(rules::Path{}));

    // The other way out: it clears the active flag, so the continueRun that follows is refused and
    // the title stays.
    h.controller.leaveToTitle();
    EXPECT_FALSE(h.store.get().active);
    EXPECT_FALSE(h.controller.canContinue());
    h.controller.continueRun();
    EXPECT_EQ(h.v().screen, Screen::Title) << "a run left to the title cannot be continued";
}

// The played time carries over every way out of a run and back: a quiet stretch since the last change
// counts when the page hides, leaves or the host exits, and continuing adds on to what was banked.
TEST(ControllerLifecycle, ThePlayedTimeCarriesOverEveryWayOutAndBackIntoARun) {
    struct Case {
        const char* what;
        std::function<void(Harness&)> leave;
        std::function<void(Harness&)> comeBack;
    };
    // Each case pairs a way out with its way back. The host case must set the host flag before
    // exiting, as exitGame treats a browser window differently.
    const std::vector<Case> cases{
        {"page hidden and shown", [](Harness& h) { h.controller.pageHidden(); }, [](Harness& h) { h.controller.pageShown(); }},
        {"page left and continued", [](Harness& h) { h.controller.pageLeft(); }, [](Harness& h) { h.controller.continueRun(); }},
        {"saved and quit", [](Harness& h) { h.controller.saveAndQuit(); }, [](Harness& h) { h.controller.continueRun(); }},
        {"the host's EXIT", [](Harness& h) { h.page.host = true; h.controller.exitGame(); }, [](Harness& h) { h.controller.continueRun(); }},
    };
    for (const Case& c : cases) {
        Harness h;
        h.tutor();
        h.controller.newGame();
        rideTo(h, Phase::Line);
        // The ride to the line may already have taken played time, so the checks count from this
        // value and not from zero.
        std::int64_t before = h.run().playedMs.value_or(0);
        h.page.advance(30'000);  // reading the reels, nothing changes
        c.leave(h);
        // Nothing changed during the 30 seconds, so this passes only if leaving ticks the clock
        // before it banks the time.
        EXPECT_EQ(h.run().playedMs.value_or(0), before + 30'000) << c.what;
        h.page.advance(600'000);  // away
        c.comeBack(h);
        ASSERT_EQ(h.v().screen, Screen::Run) << c.what;
        h.page.advance(20'000);
        h.controller.pageLeft();
        // 30 seconds before leaving and 20 after coming back make 50,000 ms. The 600,000 ms in
        // between would show up here if the clock were not restarted on return.
        EXPECT_EQ(h.run().playedMs.value_or(0), before + 50'000) << c.what << ": the time away never counts";
    }
}

TEST(ControllerLifecycle, ExitHidesTheSignOnlyWhenABrowserWindowStaysOpen) {
    for (bool host : {false, true}) {
        Harness h;
        h.page.host = host;
        h.controller.exitGame();
        EXPECT_EQ(h.page.quits, 1);
        // The sign is due after 0.6 seconds: at 599 ms it must still be absent, and one more
        // millisecond reaches the 600.
        h.page.advance(599);
        EXPECT_FALSE(h.v().exitRefused);
        h.page.advance(1);
        // In a host the controller returns before setting the timer, so the sign never appears
        // there. In a browser the window is still open and it does.
        EXPECT_EQ(h.v().exitRefused, !host) << (host ? "host" : "browser");
    }
}

TEST(ControllerOpening, GunslingersAndHeatsAreBrowsedWithinWhatIsUnlocked) {
    Harness h;
    h.tutor();
    h.controller.newGame();
    const auto& ids = rules::tables().content->gunslingers.ids();
    // The starting choice counts as index 0, so a step of -1 lands on the last entry. A swipe is
    // what makes the page-turn sound.
    h.controller.browseGunslinger(-1, true);
    EXPECT_EQ(h.v().gunslingerChoice, "random") << "stepping back from the first wraps to random";
    EXPECT_EQ(h.takeSounds(), (Sounds{{"page-turn", 1}}));
    // With n gunslingers, "random" is at index n of n + 1 choices. Two steps on give n + 2, which
    // wraps to index 1. Without a swipe no sound is made.
    h.controller.browseGunslinger(2, false);
    EXPECT_EQ(h.v().gunslingerChoice, ids[1]);
    EXPECT_TRUE(h.takeSounds().empty());
    // Heat 0 is all a new player has.
    h.controller.stepHeat(1);
    EXPECT_EQ(h.controller.chosenHeat(), 0);
    h.controller.rideAs(ids[1]);
    EXPECT_EQ(h.run().gunslinger, ids[1]);
    // The field is optional, and an unset one would not equal false, so this also tells rideAs
    // apart from rideAtRandom, which leaves it unset.
    EXPECT_EQ(h.v().churchReady, false);
    h.controller.stepHeat(1);  // no longer on the gunslinger screen
    EXPECT_EQ(h.v().heatChoice, 0);
}

TEST(ControllerOpening, TheChurchSpeaksItsPagesAndAsksBeforeTheGiftsAreDeclined) {
    Harness h;
    h.tutor();
    h.controller.newGame();
    h.controller.rideAs("cowboy");
    // Works the speech out afresh from both stores on each call, so it follows every operation
    // below.
    auto speech = [&] { return speechFor(*rules::tables().content, h.store.get(), h.v()); };
    EXPECT_FALSE(speech()) << "the preacher waits until the church is entered";
    h.controller.churchEntered();
    auto pages = sermon(*h.store.get().meta);
    // The test turns one page, which takes at least two. Without this guard the later check on
    // page 1 would fail for an unrelated reason.
    ASSERT_GE(pages.size(), 2u);
    ASSERT_TRUE(speech());
    EXPECT_EQ(speech()->key, "church:" + pages[0]->id);
    EXPECT_TRUE(speech()->waits);
    // Typing: 38 characters a second; a tap while typing shows the page whole, the next tap turns it.
    h.controller.frame(0.05);
    ASSERT_TRUE(h.v().speech);
    // One frame of 0.05 seconds at 38 characters a second gives 1.9. The count is kept as a
    // fraction so that short frames add up.
    EXPECT_DOUBLE_EQ(h.v().speech->chars, 1.9);
    h.controller.advanceSpeech();
    EXPECT_EQ(h.v().speech->chars, codePoints(pages[0]->text));
    // The first tap only completed the typing; the page itself must not have turned yet.
    EXPECT_EQ(h.v().sermon, 0);
    h.controller.advanceSpeech();
    EXPECT_EQ(h.v().sermon, 1);
    h.controller.askDecline(true);
    // The question replaces the sermon's text although the sermon has moved on to page 1, so
    // declining takes precedence over the page.
    EXPECT_EQ(speech()->key, "church:decline");
    EXPECT_EQ(speech()->text, CHURCH_DECLINE_TEXT);
    // Passing false declines the gifts and leads directly to the map, with no saddlebag, draft or
    // vault on the way.
    h.controller.leaveChurch(false);
    EXPECT_EQ(h.run().phase, Phase::Map);
    EXPECT_EQ(h.v().sermon, 0);
    EXPECT_FALSE(h.v().churchDecline);
}

TEST(ControllerOpening, CalmModeShowsASpeechWhole) {
    Harness h;
    h.tutor();
    h.controller.toggleSetting("calm");
    h.controller.newGame();
    h.controller.rideAs("cowboy");
    h.controller.churchEntered();
    // At the usual speed a frame of 0.01 seconds would show 0.38 of a character, so finding the
    // full text proves that calm mode skips the typing.
    h.controller.frame(0.01);
    ASSERT_TRUE(h.v().speech);
    EXPECT_EQ(h.v().speech->chars, codePoints(sermon(*h.store.get().meta)[0]->text));
}

TEST(ControllerTrail, TheVaultLingersOverTheMapAndTheOutlawIsRiddenToOnTheSecondTap) {
    Harness h;
    h.tutor();
    h.controller.newGame();
    rideTo(h, Phase::Vault);
    h.controller.pickVaultTrophy(rules::offerKeys(h.run()).front());
    // The trophy may lead to a potion or straight to the map. Both ways have to end with the
    // camera lingering, which is checked next.
    if (h.run().phase == Phase::Potion) h.controller.closePotion();
    ASSERT_EQ(h.run().phase, Phase::Map);
    EXPECT_EQ(h.v().flyover, Flyover::Linger);
    // The camera lingers 1 s, pans 4.5 s, then rests; its clock holds while a panel is up.
    h.controller.frame(0.05);
    h.controller.openBag();
    // 40 frames of 0.05 seconds make 2 seconds, twice the linger. The flyover can only still be
    // lingering because the open bag stops its clock.
    for (int i = 0; i < 40; ++i) h.controller.frame(0.05);
    EXPECT_EQ(h.v().flyover, Flyover::Linger);
    h.controller.closePanel();
    // 20 frames add 1 second to the 0.05 that passed before the bag was opened, which takes the
    // clock past the linger and into the pan.
    for (int i = 0; i < 20; ++i) h.controller.frame(0.05);
    EXPECT_EQ(h.v().flyover, Flyover::Pan);
    // 90 frames of 0.05 seconds cover the 4.5 seconds of the pan, after which the camera rests.
    for (int i = 0; i < 90; ++i) h.controller.frame(0.05);
    EXPECT_EQ(h.v().flyover, Flyover::None);

    // The first outlaw stands at the end of the first gap: one tap stands before him, the second rides out.
    h.takeSounds();
    h.controller.tapOutlaw("outlaw:0");
    EXPECT_EQ(h.v().standing, "outlaw:0");
    EXPECT_EQ(h.run().phase, Phase::Map);
    EXPECT_EQ(h.takeSounds(), (Sounds{{"ui-hit", 1}}));
    h.controller.tapOutlaw("outlaw:0");
    EXPECT_EQ(h.run().phase, Phase::Spin);
    EXPECT_EQ(h.takeSounds(), (Sounds{{"walk-gravel", 1}, {"gallop", 1}}));
    // Riding out clears the selection, so the tapped outlaw is not still picked once the fight has
    // begun.
    EXPECT_FALSE(h.v().pick);
}

TEST(ControllerFight, DrawingTheLineSoundsEachLinkAndKeysShortenIt) {
    Harness h;
    h.tutor();
    h.controller.newGame();
    rideTo(h, Phase::Line);
    // Reaching this phase may already have suggested a line. Clearing it makes the first cell
    // drawn below a real change that sounds.
    h.controller.setLine({});
    h.takeSounds();
    const rules::Run& r = h.run();
    rules::Path line = rules::legalLines(r).front();
    // The line grows by one cell each time, from a single cell to the whole, as a player would
    // draw it. Starting at 1 also keeps i - 1 from wrapping below zero.
    for (std::size_t i = 1; i <= line.size(); ++i) {
        rules::Path part(line.begin(), line.begin() + static_cast<long>(i));
        h.controller.setLine(part);
        auto links = rules::lineLinks(r, part);
        Sounds heard = h.takeSounds();
        ASSERT_EQ(heard.size(), 1u);
        // A last link that breaks gets a low tap instead of the rising select sound.
        if (!links.empty() && links.back().state == "breaks") {
            EXPECT_EQ(heard[0], (Played{"tap", 0.55}));
        } else {
            long carries = std::count_if(links.begin(), links.end(), [](const auto& l) { return l.state == "carries"; });
            EXPECT_EQ(heard[0].id, "select");
            // The pitch rises by 0.08 for each cell after the first and by 0.16 for each link that
            // carries. Three cells with one carrying link give 1 + 0.16 + 0.16 = 1.32.
            EXPECT_DOUBLE_EQ(heard[0].rate, 1 + (i - 1) * 0.08 + carries * 0.16);
        }
    }
    h.controller.setLine(line);
    EXPECT_TRUE(h.takeSounds().empty()) << "the same line again is no change";
    h.controller.stepLine("back");
    EXPECT_EQ(h.v().line.size(), line.size() - 1);
    EXPECT_EQ(h.takeSounds(), (Sounds{{"tap", 0.8}}));
    // Cells off the machine are refused whole.
    h.controller.setLine({0, 99});
    EXPECT_EQ(h.v().line.size(), line.size() - 1);
}

TEST(ControllerFight, FiringRevealsWithBothGuardsAndRevealDoneSuggestsTheNextLine) {
    Harness h;
    h.tutor();
    h.controller.newGame();
    rideTo(h, Phase::Line);
    h.controller.setLine(rules::legalLines(h.run()).front());
    // Read before firing, since the shot may change the fight. The tally has to open with the
    // guard as it stood at that moment.
    int guard = h.run().fight->combo.guard + h.run().fight->armor;
    // With a line drawn, the space action fires it, so this also covers the key's way to the shot.
    h.controller.spaceAction();
    EXPECT_TRUE(h.v().revealing);
    EXPECT_EQ(h.v().tally.guard, guard);
    EXPECT_TRUE(h.v().tally.enemyGuard);
    EXPECT_TRUE(h.v().line.empty());
    // The machine waits for the show: no spin, no new line.
    rules::RunPtr shown = h.store.get().run;
    h.controller.spinView();
    h.controller.fireView();
    EXPECT_EQ(h.store.get().run, shown);
    // Plays the show to its end, which has to clear the revealing flag and leave no bonus mode
    // behind.
    h.settle();
    EXPECT_FALSE(h.v().revealing);
    EXPECT_FALSE(h.v().bonusMode);
}

TEST(ControllerFight, NothingHappensWhereAnOperationDoesNotApply) {
    Harness h;
    h.tutor();
    // Both baselines are copies, so they keep the state from before the loop whatever the
    // operations do to the stores.
    const GameState game = h.store.get();
    const ViewState view = h.v();
    // On the title with no run: fight, trail and bonus operations change nothing and say nothing.
    for (const char* op : {"spinView", "fireView", "cycleBet", "respinView", "rideOut", "openPack", "skyGo", "confirmBlast",
                           "huntBankView", "dropEndView", "closeBonusResult", "revealDone", "askAbandon", "abandonRun",
                           "continueRun", "confirmStartOver", "tapEnd", "endReplay", "copyDiagnostics", "confirmImport"}) {
        // The stores and sounds are checked after each operation, so the name printed with a
        // failure is the first one that had an effect.
        h.call(op);
        EXPECT_TRUE(identical(h.store.get(), game)) << op;
        EXPECT_EQ(h.v(), view) << op;
        EXPECT_TRUE(h.takeSounds().empty()) << op;
    }
}

// One situation for the back operation: arrange builds it, expect checks the view afterwards, and
// sounds lists exactly what back itself may ask for.
struct BackCase {
    const char* what;
    std::function<void(Harness&)> arrange;
    std::function<void(const Harness&)> expect;
    Sounds sounds;
};

TEST(ControllerBack, TheFirstThatAppliesIsDone) {
    // Stops at the line phase, where a suggested line may already be drawn. That is why the case
    // that expects the settings clears the line first: back would otherwise take the line away.
    auto inFight = [](Harness& h) {
        h.tutor();
        h.controller.newGame();
        rideTo(h, Phase::Line);
        h.takeSounds();
    };
    std::vector<BackCase> cases = {
        {"unboxing with a card picked clears it",
         [&](Harness& h) { inFight(h); h.controller.setUnboxing("saddlebag"); h.controller.sceneReport([](ViewState& v) { v.pick = "card:1"; }); },
         [](const Harness& h) { EXPECT_FALSE(h.v().pick); EXPECT_TRUE(h.v().unboxing); }, {}},
        {"the abandon panel on the run screen goes back to the settings menu",
         [&](Harness& h) { inFight(h); h.controller.askAbandon(); },
         [](const Harness& h) { EXPECT_EQ(h.v().panel, Panel::Settings); }, {}},
        {"another panel closes",
         [&](Harness& h) { inFight(h); h.controller.openBag(); h.takeSounds(); },
         [](const Harness& h) { EXPECT_EQ(h.v().panel, Panel::None); }, {{"tap", 1}}},
        {"arming is disarmed",
         [&](Harness& h) { inFight(h); h.controller.sceneReport([](ViewState& v) { v.arming = true; }); },
         [](const Harness& h) { EXPECT_FALSE(h.v().arming); }, {}},
        {"a drawn line is cleared",
         [&](Harness& h) { inFight(h); h.controller.setLine({0}); h.takeSounds(); },
         [](const Harness& h) { EXPECT_TRUE(h.v().line.empty()); }, {{"tap", 0.8}}},
        {"on the title with no panel the preferences open",
         [](Harness& h) { h.tutor(); },
         [](const Harness& h) { EXPECT_EQ(h.v().panel, Panel::Preferences); }, {{"bag", 1}}},
        {"in a fight with nothing up the settings open",
         [&](Harness& h) { inFight(h); h.controller.setLine({}); },
         [](const Harness& h) { EXPECT_EQ(h.v().panel, Panel::Settings); }, {{"bag", 1}}},
    };
    for (const BackCase& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        c.arrange(h);
        // A failed ride inside arrange leaves only its helper. Stopping here keeps back from being
        // judged in a situation that was never reached.
        if (::testing::Test::HasFatalFailure()) return;
        // Removes the sounds made while arranging, so the comparison below hears back alone.
        h.takeSounds();
        h.controller.back();
        c.expect(h);
        EXPECT_EQ(h.takeSounds(), c.sounds);
    }
}

TEST(ControllerPanels, ClosingAPanelReturnsToWhereItWasOpenedFrom) {
    // The optional also sets what the outcome depends on beyond screen and panel, or a leftover
    // that closing has to clear.
    struct Case {
        Screen screen;
        Panel from, to;
        std::function<void(ViewState&)> also;
    };
    // Followed in a row, the cases show the way out: credits to tools, tools to preferences, then
    // none. The preferences lead to the settings during a run, the wall needs wallBack to return
    // to them, and an update being downloaded or restarting keeps its panel up.
    std::vector<Case> cases = {
        {Screen::Run, Panel::Preferences, Panel::Settings, {}},
        {Screen::Title, Panel::Preferences, Panel::None, {}},
        {Screen::Title, Panel::Tools, Panel::Preferences, {}},
        {Screen::Title, Panel::Credits, Panel::Tools, {}},
        {Screen::Title, Panel::Install, Panel::Tools, {}},
        {Screen::Title, Panel::Diagnostics, Panel::Tools, [](ViewState& v) { v.copied = true; }},
        {Screen::Title, Panel::Restore, Panel::Tools, [](ViewState& v) { v.restoring = Restoring{}; }},
        {Screen::Title, Panel::Runs, Panel::Wall, {}},
        {Screen::Title, Panel::Wall, Panel::Preferences, [](ViewState& v) { v.wallBack = true; }},
        {Screen::Title, Panel::Wall, Panel::None, {}},
        {Screen::Title, Panel::Update, Panel::None, [](ViewState& v) { v.update = UpdateState{"ready"}; }},
        {Screen::Title, Panel::Update, Panel::Update, [](ViewState& v) { v.update = UpdateState{"downloading"}; }},
        {Screen::Title, Panel::Update, Panel::Update, [](ViewState& v) { v.update = UpdateState{"restarting"}; }},
        {Screen::Run, Panel::Bag, Panel::None, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(panelName(c.from)) + " on the " + (c.screen == Screen::Run ? "run" : "title"));
        Harness h;
        // The view is set directly rather than through the opening operations, so each case tests
        // closing alone.
        h.controller.sceneReport([&](ViewState& v) {
            v.screen = c.screen;
            v.panel = c.from;
            if (c.also) c.also(v);
        });
        h.controller.closePanel();
        EXPECT_EQ(h.v().panel, c.to);
        // Closing must also reset what belonged to the panel, or the next opening would show an
        // old copy mark or a restore half done.
        if (c.from == Panel::Diagnostics) EXPECT_FALSE(h.v().copied);
        if (c.from == Panel::Restore) EXPECT_FALSE(h.v().restoring);
    }
}

TEST(ControllerPanels, WallEntriesOpenedOnAVisitAreNoticedWhenTheWallCloses) {
    Harness h;
    h.controller.openWall();
    // The flag decides whether the entry joins the list of those read. The second pick passes
    // false, so it becomes the current pick but is not listed.
    h.controller.pickWallEntry("six-shooter", true);
    h.controller.pickWallEntry("gold-nugget", false);
    EXPECT_EQ(h.v().pick, "wall:gold-nugget");
    EXPECT_EQ(h.v().wallRead, std::vector<std::string>{"six-shooter"});
    // Reading is kept in the view during the visit. Only closing the wall moves it into the
    // player's stored record and empties the list.
    EXPECT_TRUE(h.store.get().meta->noticed.empty());
    h.controller.closePanel();
    EXPECT_EQ(h.store.get().meta->noticed, std::vector<std::string>{"six-shooter"});
    EXPECT_TRUE(h.v().wallRead.empty());
    EXPECT_FALSE(h.v().pick);
}

TEST(ControllerPanels, DiagnosticsArriveOnlyWhileTheirPanelIsUp) {
    Harness h;
    // The page keeps the request open instead of answering, so the test can choose the moment the
    // answer arrives.
    h.page.holdDiagnostics = true;
    h.controller.openDiagnostics();
    h.controller.closePanel();
    // The answer comes after the panel was closed and must be dropped, not kept for a later
    // opening.
    h.page.pendingDiagnostics({{"Game", "1.0.2"}});
    EXPECT_FALSE(h.v().diagnostics);
    h.controller.openDiagnostics();
    h.page.pendingDiagnostics({{"Game", "1.0.2"}});
    ASSERT_TRUE(h.v().diagnostics);
    h.controller.copyDiagnostics();
    EXPECT_TRUE(h.v().copied);
    // With no section heading the row is copied without indentation; compare the copy with
    // sections further down.
    EXPECT_EQ(h.page.copiedText, "Game: 1.0.2\n");

    // A row with no value heads a section.
    h.controller.closePanel();
    h.controller.openDiagnostics();
    h.page.pendingDiagnostics({{"BUILD", ""}, {"Game", "1.0.2"}, {"Commit", "abc"}, {"AUDIO", ""}, {"State", "running"}});
    h.controller.copyDiagnostics();
    // Rows under a heading are indented by two spaces, and a blank line separates one section from
    // the next, but none comes before the first.
    EXPECT_EQ(h.page.copiedText, "BUILD\n  Game: 1.0.2\n  Commit: abc\n\nAUDIO\n  State: running\n");
}

TEST(ControllerSettings, SoundAndLevelsAndSpeed) {
    Harness h;
    // Music and sounds both start on, so the first toggle silences the two together.
    h.controller.toggleSound();
    EXPECT_FALSE(h.store.get().settings->music);
    EXPECT_FALSE(h.store.get().settings->sounds);
    // Turns only the music back on, which sets up the mixed state that the next toggle has to
    // resolve to silence.
    h.controller.toggleSetting("music");
    h.controller.toggleSound();  // one of them on: both off
    EXPECT_FALSE(h.store.get().settings->music);
    // Only from both off does the toggle turn both on.
    h.controller.toggleSound();
    EXPECT_TRUE(h.store.get().settings->music && h.store.get().settings->sounds);
    h.takeSounds();
    h.controller.setLevel("soundLevel", 0.8);
    EXPECT_EQ(h.store.get().settings->soundLevel, 0.8);
    EXPECT_EQ(h.takeSounds(), (Sounds{{"tap", 1}}));
    // A value out of range is refused, not clamped: the level stays at 0.2 and does not become 1.
    h.controller.setLevel("musicLevel", 2);  // out of range: nothing
    EXPECT_EQ(h.store.get().settings->musicLevel, 0.2);
    // Starting from normal, three steps pass through fast and slow and come back to normal, which
    // closes the cycle.
    for (const char* speed : {"fast", "slow", "normal"}) {
        h.controller.cycleSpeed();
        EXPECT_EQ(h.store.get().settings->speed, speed);
    }
    // Looks into the local storage itself, since a level held only in memory would pass the checks
    // above.
    EXPECT_NE(h.local.values.at(SETTINGS_KEY).find("\"soundLevel\":0.8"), std::string::npos) << "stored at once";
}

TEST(ControllerFrame, ACharmJingleSwaysAndComesToRest) {
    Harness h;
    h.controller.jingle("lucky-horseshoe", 1.02);
    EXPECT_EQ(h.takeSounds(), (Sounds{{"charm-jingle", 1.02}}));
    ASSERT_EQ(h.v().sway.count("lucky-horseshoe"), 1u);
    double widest = 0;
    // At most 400 frames of 0.016 seconds, or 6.4 seconds, are allowed for the charm to come to
    // rest. A sway that never ended would then fail the check below instead of hanging the test.
    for (int i = 0; i < 400 && !h.v().sway.empty(); ++i) {
        h.controller.frame(0.016);
        // The frame may just have removed the charm, and reading its angle by key would then
        // throw, hence the second look.
        if (!h.v().sway.empty()) widest = std::max(widest, std::abs(h.v().sway.at("lucky-horseshoe").angle));
    }
    EXPECT_TRUE(h.v().sway.empty()) << "the charm came to rest and dropped out";
    // The lower bound shows that the charm really moved, and the upper one that its swing stays
    // within 0.25.
    EXPECT_GT(widest, 0.05);
    EXPECT_LE(widest, 0.25);
}

TEST(ControllerDrawing, ThePassDrawsInOrderWaitsForSceneChangesAndRefusesWrites) {
    Harness h;
    std::vector<ScreenId> drawn;
    // Added in a mixed order on purpose, so the order drawn below can only come from the
    // controller and not from the order of adding.
    for (ScreenId id : {ScreenId::Coach, ScreenId::Hud, ScreenId::Title, ScreenId::Map}) {
        // The id is captured by value because the loop variable is gone by the time the screen is
        // drawn, while the list outlives the pass and is taken by reference.
        h.controller.addScreen(id, [&drawn, id](const GameState&, const ViewState&) { drawn.push_back(id); });
    }
    // The first pass is due although no operation has run yet.
    EXPECT_TRUE(h.controller.drawIfDue());
    EXPECT_EQ(drawn, (std::vector<ScreenId>{ScreenId::Hud, ScreenId::Map, ScreenId::Title, ScreenId::Coach}));
    EXPECT_FALSE(h.controller.drawIfDue()) << "nothing changed since";
    drawn.clear();
    h.controller.sceneChanging(true);
    // Opening the wall makes a pass due, so the refusal that follows can only come from the scene
    // change.
    h.controller.openWall();
    EXPECT_FALSE(h.controller.drawIfDue()) << "the pass waits for the scene change";
    h.controller.sceneChanging(false);
    // No call to drawIfDue comes in between: ending the scene change runs the waiting pass itself,
    // once for each of the four screens.
    EXPECT_EQ(drawn.size(), 4u) << "and runs once it is over";

    // This screen writes to the view while it is being drawn, which the controller has to refuse
    // with an error.
    h.controller.addScreen(ScreenId::End, [&](const GameState&, const ViewState&) { h.controller.openTools(); });
    // Gives the pass a reason to run, and sets the panel that must still be up after the refused
    // write.
    h.controller.openCredits();
    try {
        h.controller.drawIfDue();
        // Reached only if no error was thrown, so a write that goes through cannot pass unnoticed.
        ADD_FAILURE() << "a write while drawing went through";
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()), DRAW_WRITE_ERROR);
    }
    EXPECT_EQ(h.v().panel, Panel::Credits) << "the write was refused";
    // The pass ended by an exception, so this also shows that the block on writes is lifted on
    // that way out.
    h.controller.openWall();  // writes after the pass go through again
    EXPECT_EQ(h.v().panel, Panel::Wall);
}

TEST(ControllerCalls, UnknownOperationsAndBadArgumentsAreClearErrors) {
    Harness h;
    // An error comes back as text. The count is taken from the list of operations, so adding one
    // does not break the expected message.
    EXPECT_EQ(invoke(h.controller, "spinn", nlohmann::json::array()),
              "invoke: unknown operation \"spinn\"; operationNames() lists the " + std::to_string(operationNames().size()) + " there are");
    // One argument of two is given, and the message names the missing one by both its position and
    // its name.
    EXPECT_EQ(invoke(h.controller, "tapPlace", nlohmann::json::array({"a"})),
              "invoke: tapPlace: argument 2 (place) must be a string; pass the arguments as a list or by name");
    // Here the arguments are passed by name. The list has the right shape, but a negative cell
    // makes the whole argument invalid.
    EXPECT_EQ(invoke(h.controller, "setLine", nlohmann::json::object({{"cells", {0, -1}}})),
              "invoke: setLine: argument 1 (cells) must be a list of cells; pass the arguments as a list or by name");
    // No error text means success. The view is then checked directly and in its JSON form, which
    // must agree.
    EXPECT_FALSE(invoke(h.controller, "selectGunslinger", nlohmann::json::object({{"id", "scout"}})));
    EXPECT_EQ(h.v().gunslingerChoice, "scout");
    EXPECT_EQ(viewJson(h.v())["gunslingerChoice"], "scout");
}

}  // namespace
}  // namespace state
