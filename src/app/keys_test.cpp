// The keyboard map and the input modes, and what a key press does through the router over the whole
// game's stores: the line drawn and fired by keys, repeats and scene changes, the history viewer's
// own keys, the wheel's keys and the focus kept or dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/app/keys.h"
#include "src/state/controller_testing.h"

namespace app {
namespace {

using engine::Direction;
using rules::Phase;
using state::testing::Harness;

// Plays the run forward by making the simplest choice each phase offers until it stands in
// `phase`. The cap of 200 steps ends a ride that never arrives, and the closing assert then
// reports it. FAIL and ASSERT_EQ return from this helper alone, so a calling test still runs on
// after a bad ride.
void rideTo(Harness& h, Phase phase) {
    for (int i = 0; i < 200 && h.run().phase != phase; ++i) {
        const rules::Run& r = h.run();
        switch (r.phase) {
            case Phase::Gunslinger: h.controller.rideAs("cowboy"); break;
            case Phase::Church: h.controller.leaveChurch(true); break;
            case Phase::Booster: h.controller.unpackSaddlebag(); break;
            case Phase::Draft: h.controller.pickDraftCharm(rules::offerKeys(r).front()); break;
            case Phase::Vault: h.controller.pickVaultTrophy(rules::offerKeys(r).front()); break;
            case Phase::Potion: h.controller.closePotion(); break;
            case Phase::Map: h.controller.skipFlyover(); h.controller.rideOut(); break;
            // The spin has to be played out before the loop looks at the phase again, so settle()
            // follows it at once.
            case Phase::Spin: h.controller.spinView(); h.settle(); break;
            default: FAIL() << "no way on from " << rules::phaseName(r.phase);
        }
    }
    ASSERT_EQ(h.run().phase, phase);
}

// The game as it is, its run standing in another phase.
state::GameState inPhase(const state::GameState& game, Phase phase) {
    // Copying a GameState copies only its pointer to the run, so the run itself is cloned before
    // its phase changes. Otherwise the game passed in would change too.
    auto r = std::make_shared<rules::Run>(*game.run);
    r->phase = phase;
    state::GameState g = game;
    g.run = r;
    return g;
}

// Records what the keys asked of the focus and the views.
struct Around final : KeySurroundings {
    struct Wheel final : KeyboardView {
        int presses = 0;
        void press() override { ++presses; }
    };
    // A box of two cards side by side.
    struct Box final : KeyboardView {
        std::vector<std::string> asked;
        void press() override { asked.push_back("press"); }
        // Up stands for a step that leads nowhere. Left gives the first card, and both Right and
        // Down give the second, whatever is picked at the time.
        std::optional<std::string> step(Direction d) override {
            if (d == Direction::Up) return std::nullopt;
            return d == Direction::Left ? "card:a" : "card:b";
        }
        std::optional<std::string> tab(int step) override { return step > 0 ? "card:b" : "card:a"; }
        void blur() override { asked.push_back("blur"); }
    };
    bool artLoading() const override { return loading; }
    bool sceneChanging() const override { return changing; }
    bool retryShown() const override { return retry; }
    void retryArt() override { asked.push_back("retry"); }
    // The answer tells the router whether the key was used up here. False lets it go on to the
    // focus.
    bool bonusPress() override {
        if (bonus) asked.push_back("bonus press");
        return bonus;
    }
    bool bonusAim(int way) override {
        if (bonus) asked.push_back("aim " + std::to_string(way));
        return bonus;
    }
    // A null pointer means the view is not up. A test brings it up by setting the flag, and can
    // then count what the router asked of it.
    KeyboardView* wheel() override { return wheelShown ? &wheelView : nullptr; }
    KeyboardView* box() override { return boxShown ? &boxView : nullptr; }
    bool focused() const override { return focus; }
    // Moving or cycling turns `focus` on and clearing turns it off, so the router's later
    // questions get an answer that fits its earlier calls. The direction is logged by its lineStep
    // name, which makes Right "move on" and Down "move down".
    void moveFocus(Direction d) override { asked.push_back("move " + std::string(lineStep(d))); focus = true; }
    void cycleFocus(int step) override { asked.push_back("cycle " + std::to_string(step)); focus = true; }
    void activateFocus() override { asked.push_back("activate"); }
    void clearFocus() override { asked.push_back("clear"); focus = false; }

    bool loading = false, changing = false, retry = false, bonus = false, focus = false, wheelShown = false, boxShown = false;
    Wheel wheelView;
    Box boxView;
    std::vector<std::string> asked;
};

// A run ridden to `phase` for a player past the practice, with the router over it.
struct Keys {
    explicit Keys(Phase phase) {
        h.tutor();
        h.controller.newGame();
        rideTo(h, phase);
    }
    // Members are built in the order they are declared. The router is handed the controller and
    // `around`, so both must stay above it, and the constructor's ride begins only when all three
    // exist.
    Harness h;
    Around around;
    KeyRouter router{h.controller, *rules::tables().content, around};

    // Returns the router's own answer: true when the game keeps the key, false when it is left to
    // the page. Ctrl, Alt and Meta stay at their defaults.
    bool press(std::string code, bool repeat = false, bool shift = false) {
        platform::KeyPress key;
        key.code = std::move(code);
        key.repeat = repeat;
        key.shift = shift;
        return router.press(key);
    }
};

TEST(KeyMap, DirectionsAndActivationKeysByPhysicalCode) {
    struct Case {
        const char* code;
        // No direction is a value to check as well: Space, Enter, KeyI and Tab must give none.
        std::optional<Direction> direction;
        bool activates;
    };
    for (const Case& c : std::vector<Case>{{"ArrowRight", Direction::Right, false}, {"KeyD", Direction::Right, false},
                                           {"ArrowLeft", Direction::Left, false},   {"KeyA", Direction::Left, false},
                                           {"Backspace", Direction::Left, false},   {"ArrowUp", Direction::Up, false},
                                           {"KeyW", Direction::Up, false},          {"ArrowDown", Direction::Down, false},
                                           {"KeyS", Direction::Down, false},        {"Space", std::nullopt, true},
                                           {"Enter", std::nullopt, true},           {"NumpadEnter", std::nullopt, true},
                                           {"KeyI", std::nullopt, false},           {"Tab", std::nullopt, false}}) {
        EXPECT_EQ(keyDirection(c.code), c.direction) << c.code;
        EXPECT_EQ(activationKey(c.code), c.activates) << c.code;
    }
    EXPECT_EQ(lineStep(Direction::Right), "on");
    EXPECT_EQ(lineStep(Direction::Left), "back");
}

// Each row puts the run in a phase, picks a view and says which views are up, in the order wheel,
// box, trade. The rows come in pairs where it matters: the same phase with and without its view,
// or with and without a panel, so that each condition is seen to count by itself.
TEST(KeyMap, TheInputModeIsTheFirstThatHolds) {
    Harness h;
    h.tutor();
    h.controller.newGame();
    rideTo(h, Phase::Spin);
    state::ViewState onRun = h.v();
    state::ViewState panel = onRun;
    panel.panel = state::Panel::Bag;
    state::ViewState unboxing = onRun;
    unboxing.unboxing = "saddlebag";
    state::ViewState title = onRun;
    title.screen = state::Screen::Title;
    struct Case {
        const char* name;
        Phase phase;
        // Held by reference, so the views named in the rows must be locals that outlive the table.
        const state::ViewState& view;
        ShownViews shown;
        InputMode mode;
    };
    for (const Case& c : std::vector<Case>{
             {"the wheel on show", Phase::Wheel, onRun, {true, false, false}, InputMode::Wheel},
             {"the buffalo wheel", Phase::BuffaloSpin, onRun, {true, false, false}, InputMode::Wheel},
             {"the wheel's phase without its view", Phase::Wheel, onRun, {}, InputMode::Screens},
             {"a box being opened", Phase::Map, unboxing, {false, true, false}, InputMode::Box},
             {"unboxing before the view is up", Phase::Map, unboxing, {}, InputMode::Screens},
             {"the trade view", Phase::Place, onRun, {false, false, true}, InputMode::Trade},
             {"the trade view under a panel", Phase::Place, panel, {false, false, true}, InputMode::Screens},
             {"a spin", Phase::Spin, onRun, {}, InputMode::Fight},
             {"a line", Phase::Line, onRun, {}, InputMode::Fight},
             {"the bag over a fight", Phase::Line, panel, {}, InputMode::Screens},
             {"the title", Phase::Spin, title, {}, InputMode::Screens},
             {"the map", Phase::Map, onRun, {}, InputMode::Screens},
         }) {
        // The modes are compared by name so that a failure prints words, and the row's own name
        // says which case it was.
        EXPECT_EQ(modeName(inputMode(inPhase(h.store.get(), c.phase), c.view, c.shown)), modeName(c.mode)) << c.name;
    }
}

TEST(KeyRouter, TheLineIsDrawnByArrowsAndFiredOnlyWhole) {
    Keys k(Phase::Spin);
    // Space spins a waiting machine; a held Space does not spin again.
    int spins = k.h.run().spins;
    EXPECT_TRUE(k.press("Space"));
    EXPECT_TRUE(k.press("Space", true));
    // Both presses were kept by the game, yet the count went up by one: the repeat is swallowed,
    // not passed on.
    EXPECT_EQ(k.h.run().spins, spins + 1);
    k.h.settle();
    ASSERT_EQ(k.h.run().phase, Phase::Line);
    // Starts from an empty line, so the sizes checked below count only the cells the keys draw.
    k.h.controller.setLine({});

    // An arrow drops the keyboard focus first and then draws.
    k.around.focus = true;
    EXPECT_TRUE(k.press("ArrowRight"));
    // "clear" stands alone here. With a line to draw the arrow goes to the line, and no "move"
    // reaches the focus.
    EXPECT_EQ(k.around.asked, std::vector<std::string>{"clear"});
    EXPECT_EQ(k.h.v().line.size(), 1u);
    k.press("KeyD");
    EXPECT_EQ(k.h.v().line.size(), 2u);
    EXPECT_TRUE(k.press("Backspace"));
    EXPECT_EQ(k.h.v().line.size(), 1u) << "Backspace takes the last cell off";

    // Enter fires only a whole line.
    auto turns = [&] { return k.h.run().fight->log->size(); };
    // The log's length shows whether a line was fired. The lambda asks the harness for the run
    // each time, so it reads the state after the key and not the one before it.
    std::size_t before = turns();
    k.press("Enter");
    // One cell is not a whole line, so Enter leaves both the log and the phase as they were.
    EXPECT_EQ(turns(), before);
    EXPECT_EQ(k.h.run().phase, Phase::Line);
    while (static_cast<int>(k.h.v().line.size()) < k.h.run().reels) k.press("ArrowRight", true);
    // The line is whole by now, so the repeat flag is the only thing that can hold this Enter
    // back.
    k.press("Enter", true);
    EXPECT_EQ(turns(), before) << "a held Enter fires nothing";
    k.press("NumpadEnter");
    EXPECT_EQ(turns(), before + 1);
    // With Ctrl, Alt or Meta held no key is the game's.
    platform::KeyPress withCtrl{"Space", false, true};
    EXPECT_FALSE(k.router.press(withCtrl));
}

TEST(KeyRouter, EscapeTabAndTheBagKey) {
    Keys k(Phase::Line);
    k.h.controller.setLine({});
    // Gives Escape a cell to drop. Without it the check for an empty line would pass whatever
    // Escape did.
    k.press("ArrowRight");
    // Forgets what the arrow may have asked, so the next list holds Escape's calls alone.
    k.around.asked.clear();
    EXPECT_TRUE(k.press("Escape"));
    EXPECT_TRUE(k.h.v().line.empty()) << "Escape drops the line first";
    // Escape asks for the focus to be cleared even though none is held at this point.
    EXPECT_EQ(k.around.asked, std::vector<std::string>{"clear"});
    // KeyI opens and closes the bag, leaving the key's default action to the page.
    EXPECT_FALSE(k.press("KeyI"));
    EXPECT_EQ(k.h.v().panel, state::Panel::Bag);
    // In the bag the screens take the keys: the focus moves and cycles, Enter activates it.
    k.around.asked.clear();
    k.press("ArrowDown");
    k.press("Tab", false, true);
    k.press("Tab", true);
    k.press("Enter");
    // Four keys leave three entries. Shift with Tab cycles by -1, and the held Tab between it and
    // Enter does nothing.
    EXPECT_EQ(k.around.asked, (std::vector<std::string>{"move down", "cycle -1", "activate"}));
    k.press("Escape");
    EXPECT_EQ(k.h.v().panel, state::Panel::None);
    // A key the game has no use for is left to the page.
    EXPECT_FALSE(k.press("KeyQ"));
}

TEST(KeyRouter, NothingReachesTheScreensWhileTheSceneChangesOrItsArtLoads) {
    Keys k(Phase::Spin);
    int spins = k.h.run().spins;
    for (bool loading : {true, false}) {
        k.around.loading = loading;
        // Exactly one of the two flags is up on each pass, so loading and changing must each hold
        // the keys back without the other's help.
        k.around.changing = !loading;
        // True means the key is swallowed: neither the screens nor the page get it. The checks
        // after the loop show that nothing came of it.
        for (const char* code : {"Space", "Enter", "ArrowDown", "Tab", "Escape", "KeyI"}) EXPECT_TRUE(k.press(code)) << code;
    }
    EXPECT_EQ(k.h.run().spins, spins);
    EXPECT_EQ(k.h.v().panel, state::Panel::None);
    EXPECT_TRUE(k.around.asked.empty());

    // Art that failed to load shows the retry button: an activation key presses it (once when held),
    // every other key is still swallowed.
    k.around.changing = false;
    // Loading and changing are both down by now, so the retry button alone decides what the keys
    // do.
    k.around.retry = true;
    for (const char* code : {"ArrowDown", "Tab", "Escape", "KeyI"}) EXPECT_TRUE(k.press(code)) << code;
    EXPECT_TRUE(k.around.asked.empty());
    EXPECT_TRUE(k.press("Enter"));
    EXPECT_TRUE(k.press("Enter", true));
    EXPECT_TRUE(k.press("Space"));
    // Three activation presses give two retries, because the held Enter is kept but not acted on.
    EXPECT_EQ(k.around.asked, (std::vector<std::string>{"retry", "retry"}));
    EXPECT_EQ(k.h.run().spins, spins);
}

TEST(KeyRouter, TheHistoryViewerTakesEveryKey) {
    Keys k(Phase::Line);
    // Any legal line will do. One is fired so that the fight has a turn behind it for the viewer
    // to show.
    k.h.controller.setLine(rules::legalLines(k.h.run()).front());
    k.h.controller.fireView();
    k.h.settle();
    // The fight must have outlived the line and be waiting for the next spin, or the rest would
    // test another situation.
    ASSERT_EQ(rules::phaseName(k.h.run().phase), "spin");
    k.h.controller.openHistory(std::nullopt, true);
    ASSERT_TRUE(k.h.v().history);
    // A copy taken before the arrows move the viewer. Left must lead away from it and Right
    // exactly back to it.
    state::HistoryView opened = *k.h.v().history;
    EXPECT_TRUE(k.press("KeyI"));
    EXPECT_EQ(k.h.v().panel, state::Panel::None) << "no bag over the history";
    k.press("ArrowLeft");
    EXPECT_NE(*k.h.v().history, opened);
    k.press("ArrowRight");
    EXPECT_EQ(*k.h.v().history, opened);
    // Escape lets go of a picked card before it closes the viewer.
    k.h.controller.togglePick("turn-card");
    ASSERT_TRUE(k.h.v().pick);
    k.press("Escape");
    EXPECT_FALSE(k.h.v().pick);
    // The first Escape was spent on the pick, so the viewer is not yet on its way out.
    EXPECT_FALSE(k.h.v().history->leaving);
    k.press("Escape");
    // A closing viewer is still in the view, marked as leaving, which is why `history` can be read
    // here and again below.
    EXPECT_TRUE(k.h.v().history->leaving);
    // Keys while it closes do nothing.
    state::HistoryView closing = *k.h.v().history;
    k.press("ArrowLeft");
    EXPECT_EQ(*k.h.v().history, closing);
    // The viewer dealt with every key above by itself; none was passed to the focus.
    EXPECT_TRUE(k.around.asked.empty());
}

TEST(KeyRouter, OnTheWheelOnlyTheActivationKeysAct) {
    Keys k(Phase::Spin);
    state::GamePatch patch;
    // rideTo has no road to this phase, so the store is given a copy of the run that stands in it.
    patch.run = inPhase(k.h.store.get(), Phase::Wheel).run;
    k.h.store.set(std::move(patch));
    // The phase is not enough for the wheel's mode; the view has to be up as well.
    k.around.wheelShown = true;
    for (const char* code : {"ArrowDown", "Tab", "Escape", "KeyI", "PageDown"}) EXPECT_TRUE(k.press(code)) << code;
    EXPECT_EQ(k.around.wheelView.presses, 0);
    EXPECT_EQ(k.h.v().panel, state::Panel::None);
    k.press("Space");
    k.press("Space", true);
    k.press("Enter");
    // Space and Enter count, the held Space does not: three presses, two calls.
    EXPECT_EQ(k.around.wheelView.presses, 2);
    EXPECT_TRUE(k.around.asked.empty());
}

TEST(KeyRouter, TheBoxSelectsByItsOwnStepsAndEscapeLetsGo) {
    Keys k(Phase::Map);
    k.h.controller.skipFlyover();
    k.h.controller.setUnboxing("saddlebag");
    // As with the wheel, two things must agree: the view state names a box being opened, and the
    // box's view is up.
    k.around.boxShown = true;
    k.press("ArrowRight");
    // The box only names the card. The router turns that name into the pick.
    EXPECT_EQ(k.h.v().pick, "card:b");
    k.press("Tab", false, true);
    EXPECT_EQ(k.h.v().pick, "card:a");
    k.press("ArrowUp");
    EXPECT_EQ(k.h.v().pick, "card:a") << "a step to nowhere keeps the selection";
    k.press("Enter");
    k.press("Escape");
    EXPECT_FALSE(k.h.v().pick);
    EXPECT_TRUE(k.h.v().unboxing) << "Escape only lets go of the card";
    // Steps and tabs leave no entry in the box, so the list holds Enter's press and Escape's blur.
    EXPECT_EQ(k.around.boxView.asked, (std::vector<std::string>{"press", "blur"}));
}

TEST(KeyRouter, FocusGoesWithTheScreenPanelUnboxingPhaseOrPlace) {
    Harness h;
    h.tutor();
    h.controller.newGame();
    rideTo(h, Phase::Spin);
    state::GameState game = h.store.get();
    state::ViewState view = h.v();
    // Changes one thing in a copy of the view and compares it with the untouched one. The game is
    // the same on both sides, so only that change can cause a reset.
    auto other = [&](auto change) {
        state::ViewState v = view;
        change(v);
        return focusResets(game, game, v, view);
    };
    EXPECT_FALSE(other([](state::ViewState&) {}));
    // Picking something is no change of scene, so the focus stays.
    EXPECT_FALSE(other([](state::ViewState& v) { v.pick = "cell:3"; }));
    EXPECT_TRUE(other([](state::ViewState& v) { v.screen = state::Screen::Title; }));
    EXPECT_TRUE(other([](state::ViewState& v) { v.panel = state::Panel::Bag; }));
    EXPECT_TRUE(other([](state::ViewState& v) { v.unboxing = "saddlebag"; }));
    EXPECT_TRUE(focusResets(inPhase(game, Phase::Line), game, view, view));
    // Cloned for the same reason as in inPhase: `game` must keep its old place to be compared
    // with.
    auto moved = std::make_shared<rules::Run>(*game.run);
    moved->place = "bank";
    state::GameState elsewhere = game;
    elsewhere.run = moved;
    EXPECT_TRUE(focusResets(elsewhere, game, view, view));
}

TEST(PointerRules, TapAwayBackEntryAndWakeLock) {
    Harness h;
    h.tutor();
    h.controller.newGame();
    rideTo(h, Phase::Spin);
    state::GameState fight = h.store.get();
    state::ViewState picked = h.v();
    picked.pick = "cell:4";
    state::ViewState inBag = picked;
    inBag.panel = state::Panel::Bag;
    state::ViewState unboxing = picked;
    unboxing.unboxing = "saddlebag";
    struct Case {
        const char* name;
        Phase phase;
        const state::ViewState& view;
        // What was picked when the pointer went down. A tap clears the pick only if it is still
        // the same at the end: "cell:4" then and now clears, while "cell:2" or nothing means this
        // very tap made the new pick, which must stay.
        std::optional<std::string> atDown;
        bool clears;
    };
    for (const Case& c : std::vector<Case>{
             {"a tap on nothing in a fight", Phase::Spin, picked, "cell:4", true},
             {"a tap on nothing with a line", Phase::Line, picked, "cell:4", true},
             {"a tap that picked something else", Phase::Line, picked, "cell:2", false},
             {"a tap that picked it", Phase::Line, picked, std::nullopt, false},
             {"a tap in the bag", Phase::Line, inBag, "cell:4", false},
             {"a tap while unboxing", Phase::Spin, unboxing, "cell:4", false},
             {"a tap on the map", Phase::Map, picked, "cell:4", false},
         }) {
        EXPECT_EQ(tapAwayClears(inPhase(fight, c.phase), c.view, c.atDown), c.clears) << c.name;
    }

    // A fresh ViewState serves as the title screen with no panel open.
    state::ViewState title;
    state::ViewState titleSettings;
    titleSettings.panel = state::Panel::Settings;
    EXPECT_FALSE(backEntryWanted(h.v(), false)) << "not before the first pointer down";
    EXPECT_TRUE(backEntryWanted(h.v(), true));
    EXPECT_FALSE(backEntryWanted(title, true));
    // The title alone wants no entry, but a panel opened over it does.
    EXPECT_TRUE(backEntryWanted(titleSettings, true));
    EXPECT_TRUE(wakeLockWanted(h.v(), false));
    EXPECT_FALSE(wakeLockWanted(h.v(), true));
    EXPECT_FALSE(wakeLockWanted(title, false));
}

TEST(KeyRouter, AnActivationKeyHurriesThePlaceArrivalShow) {
    Keys k(Phase::Map);
    k.h.controller.skipFlyover();
    // Puts the show up directly in the view store, with no ride to a place needed.
    k.h.view.update([](state::ViewState& v) { v.arrivalShow = state::ArrivalShow{}; });
    EXPECT_TRUE(k.press("ArrowDown"));
    EXPECT_TRUE(k.h.v().arrivalShow) << "a direction moves the focus only";
    EXPECT_TRUE(k.press("Enter", true));
    EXPECT_TRUE(k.h.v().arrivalShow) << "a held key hurries nothing";
    EXPECT_TRUE(k.press("Space"));
    EXPECT_FALSE(k.h.v().arrivalShow);
    // The held Enter and the Space were both kept by the router, yet neither activated the focus.
    EXPECT_EQ(k.around.asked, std::vector<std::string>{"move down"}) << "the hurrying key taps nothing else";
    // The show is gone, so the same kind of key now reaches the focus.
    k.press("Enter");
    EXPECT_EQ(k.around.asked.back(), "activate");
}

TEST(KeyRouter, TheDuelDrawsAndTheDropAimsAndDropsByKeys) {
    Keys k(Phase::Map);
    k.h.controller.skipFlyover();
    k.around.bonus = true;  // a duel or a drop on show
    EXPECT_TRUE(k.press("Space"));
    EXPECT_TRUE(k.press("NumpadEnter"));
    EXPECT_TRUE(k.press("Enter", true));
    EXPECT_TRUE(k.press("ArrowLeft"));
    EXPECT_TRUE(k.press("KeyD", true)) << "a held arrow keeps aiming";
    EXPECT_TRUE(k.press("ArrowUp"));
    // Five entries for six keys, as the held Enter is dropped while the held KeyD still aims. Left
    // aims by -1 and right by 1; Up has no aim and moves the focus.
    EXPECT_EQ(k.around.asked, (std::vector<std::string>{"bonus press", "bonus press", "aim -1", "aim 1", "move up"}));

    // With no such round the keys go to the focus as before.
    k.around.bonus = false;
    k.around.asked.clear();
    // The same keys as before now find no taker in the bonus round and fall through to the focus.
    k.press("ArrowRight");
    k.press("Enter");
    EXPECT_EQ(k.around.asked, (std::vector<std::string>{"move on", "activate"}));
}

}  // namespace
}  // namespace app
