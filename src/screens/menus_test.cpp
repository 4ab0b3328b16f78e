// The menus' controllers as their descriptors show them: the texts they carry and the operations their
// taps call, state by state.
#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "decl/css/css.h"

#include "src/gfx/test_support.h"
#include "src/screens/menus_end.h"
#include "src/screens/menus_parts.h"
#include "src/screens/menus_runs.h"
#include "src/screens/menus_wall.h"
#include "src/screens/screens.h"
#include "src/state/controller_testing.h"

namespace screens {
namespace {

using engine::Descriptor;

// Every text a descriptor shows, in order.
void collectTexts(const Descriptor& d, std::vector<std::string>& out) {
    // A piece's own texts come before those of its children, and a binding that isn't text is
    // skipped.
    for (const char* name : {"text", "label"})
        if (const engine::Value* v = d.bindings.find(name); v && v->isText()) out.push_back(v->text());
    for (const auto& [slot, items] : d.slots)
        for (const Descriptor& i : items) collectTexts(i, out);
}
// A screen that isn't drawn gives an empty list rather than a failure, so a test that only expects
// texts to be missing would pass on it too.
std::vector<std::string> texts(const std::optional<Descriptor>& d) {
    std::vector<std::string> out;
    if (d) collectTexts(*d, out);
    return out;
}
// Matches a whole text, not a part: looking for "BACK" doesn't find "BACK UP SAVE". The hidden
// lists below rely on this.
bool shows(const std::optional<Descriptor>& d, std::string_view text) {
    auto all = texts(d);
    return std::find(all.begin(), all.end(), text) != all.end();
}

// The instance keyed `key` (its `key` binding), depth first.
const Descriptor* find(const Descriptor& d, std::string_view key) {
    // The first match wins when a key occurs more than once, so a piece's place in the tree
    // decides which one a test reaches.
    if (const engine::Value* k = d.bindings.find("key"); k && k->text() == key) return &d;
    for (const auto& [slot, items] : d.slots)
        for (const Descriptor& i : items)
            if (const Descriptor* hit = find(i, key)) return hit;
    return nullptr;
}
// Whether the piece keyed `key` has a tap; taps it when it does.
bool tap(const std::optional<Descriptor>& d, std::string_view key) {
    // False covers three cases alike: no screen, no such key, and a piece whose tap is inert. The
    // descriptor is a snapshot, so after a tap the tests build the screen again to see its effect.
    const Descriptor* hit = d ? find(*d, key) : nullptr;
    const engine::Value* t = hit ? hit->bindings.find("tap") : nullptr;
    if (!t || !t->isHandler()) return false;
    t->call();
    return true;
}
std::string classesOf(const std::optional<Descriptor>& d, std::string_view key) {
    const Descriptor* hit = d ? find(*d, key) : nullptr;
    const engine::Value* c = hit ? hit->bindings.find("cls") : nullptr;
    return c ? c->text() : "<none>";
}

// One harness with the screens drawn from it. Each screen method builds its descriptor afresh from
// the current store and view. `context` refers to `content` and to the harness's controller, so it
// must stay declared after both.
struct Menus {
    state::testing::Harness h;
    const content::Content& content = *rules::tables().content;
    Context context{content, h.controller};

    std::optional<Descriptor> title() { return titleScreen(context, h.store.get(), h.v()); }
    std::optional<Descriptor> settings() { return settingsScreen(context, h.store.get(), h.v()); }
    std::optional<Descriptor> wall() { return wallScreen(context, h.store.get(), h.v()); }
    std::optional<Descriptor> runs() { return runsScreen(context, h.store.get(), h.v()); }
    std::optional<Descriptor> end() { return endScreen(context, h.store.get(), h.v()); }
    // A real run under way (the practice is behind the player).
    void newRun() {
        h.tutor();
        h.call("newGame");
    }
};

// Runs the real host over the opened panels with a fixed measurer and fixed art, so that compiling
// and drawing the pieces is exercised, which the descriptor tests below don't do.
TEST(Menus, EveryScreenCompilesAndDraws) {
    state::testing::Harness h;
    gfx::testing::FixedMeasurer measurer;
    gfx::testing::FixedArt art;
    gfx::PictureBook book{art};
    gfx::Stage stage;
    book.pageLoaded(0, 7);
    engine::Options o;
    o.measurer = &measurer;
    o.texture = [&](std::string_view name) { return book.find(name); };
    ScreenHost host(stage, Context{*rules::tables().content, h.controller}, o);
    // The operations share one controller, so each starts from the panel the last one left; the
    // order matters. Every step gets its own draw and tick, since several operations before one
    // draw would leave the panels between them undrawn.
    for (const char* op : {"openSettings", "openTools", "openCredits", "back", "back", "openWall"}) {
        h.call(op);
        h.controller.drawIfDue();
        host.tick(0.016);
    }
    EXPECT_TRUE(host.view(state::ScreenId::Wall)->visible());
}


// A run put in the store as it stands (no rule applied), shown on the run screen.
void showRun(Menus& m, rules::Run run, bool active = true) {
    // Lets a test show a phase or figure that would take a whole game to reach. The screen belongs
    // to the view and not to the store, so it is set apart from the patch.
    state::GamePatch patch;
    patch.run = rules::share(std::move(run));
    patch.active = active;
    m.h.store.set(std::move(patch));
    m.h.view.update([](state::ViewState& v) { v.screen = state::Screen::Run; });
}

// CONTINUE is expected in every case; what changes is whether it is shut and whether its tap does
// anything. EXIT depends on the host alone.
TEST(Menus, TheTitleSignsFollowTheStoredRunAndTheHost) {
    struct Case {
        const char* what;
        bool active, host, refused;
        bool continues, exits;
    };
    const Case cases[] = {
        {"no run to continue: CONTINUE is shut", false, false, false, false, false},
        {"a run to continue", true, false, false, true, false},
        {"the desktop host has EXIT", false, true, false, false, true},
        {"outside the host a refused quit shows no EXIT", false, false, true, false, false},
    };
    for (const Case& c : cases) {
        // Fresh for each case, because the CONTINUE tap at the end changes the screen.
        Menus m;
        m.h.page.host = c.host;
        if (c.active) {
            // Starting a run and then quitting it brings the player back to the title with a run
            // still stored, which is what CONTINUE needs.
            m.newRun();
            m.h.call("saveAndQuit");
        }
        if (c.refused) m.h.view.update([](state::ViewState& v) { v.exitRefused = true; });
        auto title = m.title();
        ASSERT_TRUE(title) << c.what;
        EXPECT_TRUE(shows(title, "NEW GAME")) << c.what;
        EXPECT_TRUE(shows(title, "CONTINUE")) << c.what;
        EXPECT_EQ(shows(title, "EXIT"), c.exits) << c.what;
        EXPECT_EQ(classesOf(title, "sign-CONTINUE").find("shut") != std::string::npos, !c.continues) << c.what;
        // This check does the tapping, and the next one reads the screen it led to, so the two
        // must stay in this order.
        EXPECT_EQ(tap(title, "sign-CONTINUE"), c.continues) << c.what;
        EXPECT_EQ(m.h.v().screen == state::Screen::Run, c.continues) << c.what << ": the tap continued the run";
    }
}

// Goes through the title's extras in turn: the board's figures, the update strip in two states,
// the first tap and the board's own tap.
TEST(Menus, TheTitleBoardUpdateStripAndFirstTap) {
    Menus m;
    m.h.view.update([](state::ViewState& v) {
        v.pressStart = true;
        // The offered version differs from the running 1.0.2, so the strip names both.
        v.update = state::UpdateState{"ready", "1.1.0", "", 0, 0};
    });
    auto title = m.title();
    for (const char* text : {"WANTED", "WON", "LOST", "FOUND", "v1.0.2", "UPDATE READY", "Version 1.1.0 is ready to download (you have 1.0.2)",
                             "NOT NOW", "UPDATE", "TAP TO RIDE IN"})
        EXPECT_TRUE(shows(title, text)) << text;
    EXPECT_NE(classesOf(title, "title").find("pressing"), std::string::npos);
    EXPECT_TRUE(tap(title, "first-tap"));
    EXPECT_FALSE(m.h.v().pressStart);
    // Here the offered version equals the running one, so the strip must speak of a new build
    // instead of naming two versions.
    m.h.view.update([](state::ViewState& v) { v.update = state::UpdateState{"downloading", "1.0.2", "", 0, 0}; });
    title = m.title();
    EXPECT_TRUE(shows(title, "A new build of version 1.0.2 is ready to download"));
    EXPECT_FALSE(shows(title, "NOT NOW")) << "no buttons while it downloads";
    EXPECT_TRUE(tap(title, "board"));
    EXPECT_EQ(m.h.v().panel, state::Panel::Wall);
    EXPECT_FALSE(m.title() && m.h.v().screen != state::Screen::Title);
}

// One table for every menu the settings controller draws: the operations lead to a menu, then
// whole texts are looked for in it.
TEST(Menus, EveryMenuHasItsTextsAndButtons) {
    struct Case {
        const char* what;
        bool inRun, host;
        std::vector<const char*> ops;
        std::vector<const char*> shown, hidden;
    };
    // The cases for asking on the title and before the tutorial start with a run and quit it
    // first, because the question is about a run that would be lost.
    const Case cases[] = {
        {"the menu in a run", true, false, {"openSettings"}, {"MENU", "SETTINGS", "SAVE AND QUIT", "ABANDON RUN", "RESUME"}, {"CLOSE"}},
        {"the settings on the title", false, false, {"openSettings"},
         {"SETTINGS", "MUSIC", "SOUND EFFECTS", "20%", "50%", "GAME SPEED", "NORMAL", "REDUCED MOTION", "BATTERY SAVER", "OFF",
          "Less movement, no screen shake", "WANTED WALL", "APP TOOLS", "CLOSE"},
         {"BACK"}},
        {"the settings in a run go back to the menu", true, false, {"openSettings", "openPreferences"}, {"SETTINGS", "BACK"}, {"CLOSE"}},
        {"the tools on the title", false, false, {"openTools"},
         {"APP TOOLS", "TUTORIAL", "BACK UP SAVE", "RESTORE SAVE", "DIAGNOSTICS", "CREDITS", "BACK"}, {"OFFLINE PLAY", "DISCORD"}},
        {"the tools in the host", false, true, {"openTools"}, {"TUTORIAL", "DIAGNOSTICS"}, {"BACK UP SAVE", "RESTORE SAVE"}},
        {"the tools in a run", true, false, {"openTools"}, {"BACK UP SAVE"}, {"TUTORIAL", "RESTORE SAVE"}},
        {"the credits", false, false, {"openCredits"}, {"CREDITS", "FONTS", "Bungee", "David Jonathan Ross", "SIL Open Font License 1.1"}, {}},
        {"the ask in a run", true, false, {"askAbandon"},
         {"END THIS RUN?", "Your current coins, bag, charms, and trophy will be lost.", "Coins", "Symbols in your bag", "Charms",
          "Outlaws brought down", "0 / 8", "This run stays in your records. You return to the main menu.", "KEEP PLAYING", "END RUN"},
         {"START OVER?"}},
        {"the ask on the title", true, false, {"saveAndQuit", "pressNewGame"},
         {"START OVER?", "This run stays in your records. A new run starts immediately.", "KEEP CURRENT RUN", "NEW GAME"}, {"END RUN"}},
        {"the ask before the tutorial", true, false, {"saveAndQuit", "startTutorial"},
         {"This run stays in your records. Target practice starts now.", "TUTORIAL"}, {}},
    };
    for (const Case& c : cases) {
        Menus m;
        // The host is set before any operation runs, so the menu is opened and drawn under the
        // same host.
        m.h.page.host = c.host;
        if (c.inRun) m.newRun();
        for (const char* op : c.ops) m.h.call(op);
        auto menu = m.settings();
        for (const char* text : c.shown) EXPECT_TRUE(shows(menu, text)) << c.what << ": " << text;
        for (const char* text : c.hidden) EXPECT_FALSE(shows(menu, text)) << c.what << ": " << text;
    }
}

// The corner keeps clear of what lies under it: side by side on the picker and inside a wide map's band,
// under the narrow map's band; on a narrow title the wanted board hangs clear of the horse.
TEST(Menus, TheCornerAndTheBoardStandWhereTheyCoverNothing) {
    struct Case {
        const char* what;
        float width, height;
        std::vector<std::pair<const char*, nlohmann::json>> ops;
        std::string classes;
    };
    // Each case's operations go one step further than the last: picker, church, map. The two map
    // cases differ only in the stage's size, which is what moves the corner under the band.
    const Case cases[] = {
        {"the title", 390, 844, {}, "corner holy"},
        {"the gunslinger picker", 390, 844, {{"newGame", nlohmann::json::array()}}, "corner side"},
        {"the church", 390, 844, {{"newGame", nlohmann::json::array()}, {"rideAs", {"cowboy"}}}, "corner"},
        {"the narrow map", 390, 844, {{"newGame", nlohmann::json::array()}, {"rideAs", {"cowboy"}}, {"leaveChurch", {false}}}, "corner side under-band"},
        {"the wide map", 1280, 720, {{"newGame", nlohmann::json::array()}, {"rideAs", {"cowboy"}}, {"leaveChurch", {false}}}, "corner side"},
    };
    gfx::Stage stage;
    for (const Case& c : cases) {
        // The menus are never handed this stage, so its size reaches them through state the engine
        // shares. It must therefore be set before the screens are built.
        engine::resize(stage, c.width, c.height);
        Menus m;
        // Needed before "newGame", as in `newRun`, so that the case opens on the picker and not in
        // the practice.
        m.h.tutor();
        for (const auto& [op, args] : c.ops) m.h.call(op, args);
        EXPECT_EQ(classesOf(m.settings(), "corner"), c.classes) << c.what;
    }
    // The same title at two widths: only the narrow one gets the extra class.
    for (auto [width, classes] : {std::pair{390.0f, "title-root narrow"}, std::pair{1280.0f, "title-root"}}) {
        engine::resize(stage, width, 720);
        Menus m;
        EXPECT_EQ(classesOf(m.title(), "title"), classes) << width;
    }
    // The size outlives this test, so it is put back to the narrow one for whatever runs next.
    engine::resize(stage, 390, 844);
}

// Works the controls through their bindings and reads the stored settings after each, so a control
// that redraws without storing its value fails.
TEST(Menus, TheSettingsAct) {
    Menus m;
    m.h.call("openSettings");
    auto menu = m.settings();
    ASSERT_TRUE(tap(menu, "plus"));  // the music's, the first
    // One step is a tenth: the music goes from 20% to 30%.
    EXPECT_DOUBLE_EQ(m.h.store.get().settings->musicLevel, 0.3);
    const Descriptor* lamps = find(*menu, "lamps");
    ASSERT_TRUE(lamps);
    // The slide takes a fraction of the row's length; 0.74 is nearer to 0.7 than to 0.8.
    lamps->bindings.find("slide")->call(0.74);
    EXPECT_DOUBLE_EQ(m.h.store.get().settings->musicLevel, 0.7) << "a slide lands on the nearest tenth";
    // The earlier descriptor still carries the old level, so the menu is built again before its
    // texts are read.
    menu = m.settings();
    EXPECT_TRUE(shows(menu, "70%"));
    // The lamps count from 0, so 70% lights lamp-0 to lamp-6.
    EXPECT_NE(classesOf(menu, "lamp-6").find("top"), std::string::npos) << "the last lit lamp";
    struct Switch {
        const char* key;
        std::function<std::string(const state::Settings&)> read;
        std::vector<std::string> after;  // after each tap
    };
    // The values after each tap, in order. Each list ends where the setting began: speed goes from
    // normal to fast, slow and back to normal.
    const Switch switches[] = {
        {"switch-GAME SPEED", [](const state::Settings& s) { return s.speed; }, {"fast", "slow", "normal"}},
        {"switch-REDUCED MOTION", [](const state::Settings& s) { return std::string(s.calm ? "on" : "off"); }, {"on", "off"}},
        {"switch-BATTERY SAVER", [](const state::Settings& s) { return std::string(s.saver ? "on" : "off"); }, {"on", "off"}},
    };
    for (const Switch& sw : switches)
        for (const std::string& expected : sw.after) {
            // The menu is rebuilt for each tap, so every press is made on the switch as it then
            // stands.
            ASSERT_TRUE(tap(m.settings(), sw.key)) << sw.key;
            EXPECT_EQ(sw.read(*m.h.store.get().settings), expected) << sw.key;
        }
    // With the panel closed the same controller still draws the corner, whose sound toggle is
    // tapped next.
    m.h.call("closePanel");
    ASSERT_TRUE(tap(m.settings(), "sound"));
    EXPECT_FALSE(m.h.store.get().settings->music || m.h.store.get().settings->sounds) << "the corner's toggle turns both off";
}

// Follows the report from asked for, to arrived, to copied, with the page's answer under the
// test's control.
TEST(Menus, DiagnosticsWaitForTheReportAndCopyIt) {
    Menus m;
    // The page holds its answer back until the test calls `pendingDiagnostics`; without this the
    // waiting state could not be seen.
    m.h.page.holdDiagnostics = true;
    m.h.call("openDiagnostics");
    auto menu = m.settings();
    EXPECT_TRUE(shows(menu, "CHECKING…"));
    // False here means the button is either missing or inert; both keep an unfinished report from
    // being copied.
    EXPECT_FALSE(tap(menu, "COPY")) << "nothing to copy yet";
    m.h.page.pendingDiagnostics({{"Game", "1.0.2"}, {"Host", ""}, {"WebKit", "2.44"}});
    menu = m.settings();
    for (const char* text : {"GAME", "Game", "1.0.2", "HOST", "WebKit", "2.44", "COPY"}) EXPECT_TRUE(shows(menu, text)) << text;
    ASSERT_TRUE(tap(menu, "COPY"));
    // The copied text puts name and value on one line with a colon between them.
    EXPECT_NE(m.h.page.copiedText.find("WebKit: 2.44"), std::string::npos);
    EXPECT_TRUE(shows(m.settings(), "COPIED"));
}

// Sets the restoring state straight into the view, so no file has to be picked or read.
TEST(Menus, RestoreShowsTheFileOrItsProblem) {
    Menus m;
    m.h.view.update([](state::ViewState& v) {
        v.panel = state::Panel::Restore;
        v.restoring = state::Restoring{std::string(state::NOT_A_SAVE), 0, 0, 0};
    });
    auto menu = m.settings();
    EXPECT_TRUE(shows(menu, "NOT A SAVE"));
    EXPECT_TRUE(shows(menu, state::NOT_A_SAVE));
    // The match is on the whole text, so this looks for the button alone and not for a title that
    // contains the word.
    EXPECT_FALSE(shows(menu, "RESTORE")) << "a file that is no save offers nothing to restore";
    // The figures are the save's time in milliseconds, the outlaws brought down and the past runs:
    // 3 and 12 come out as "3 / 8" and "12".
    m.h.view.update([](state::ViewState& v) { v.restoring = state::Restoring{"", 1.7e12, 3, 12}; });
    menu = m.settings();
    for (const char* text : {"RESTORE THIS SAVE?", "Your progress on this device is replaced by the save's, past runs too.", "Saved",
                             "Outlaws ever brought down", "3 / 8", "Past runs", "12", "KEEP MINE", "RESTORE"})
        EXPECT_TRUE(shows(menu, text)) << text;
    ASSERT_TRUE(tap(menu, "KEEP MINE"));
    EXPECT_EQ(m.h.v().panel, state::Panel::Tools);
}

// One long walk over the wall. Later steps rely on what earlier ones read, picked or filtered, so
// a step can't be moved or dropped without looking at those after it.
TEST(Menus, TheWallCountsFiltersAndPicks) {
    Menus m;
    state::Meta meta = *m.h.store.get().meta;
    // One of each kind: an outlaw brought down, a symbol seen and a rider won with. These give the
    // 1/8 and 1/9 in the title line and the single starred tile.
    meta.downed = {"sloth"};
    meta.seen = {"six-shooter"};
    meta.won = {"cowboy"};
    state::GamePatch patch;
    patch.meta = std::make_shared<const state::Meta>(meta);
    m.h.store.set(std::move(patch));
    // Every symbol seen so far was noticed: what is new is the outlaw brought down and the rider won with.
    meta = *m.h.store.get().meta;
    // Taken from the meta read back out of the store, so it covers everything seen by then. NEW is
    // left with 2: sloth and cowboy.
    meta.noticed = meta.seen;
    patch.meta = std::make_shared<const state::Meta>(meta);
    m.h.store.set(std::move(patch));
    m.h.call("openWall");
    auto wall = m.wall();
    ASSERT_TRUE(wall);
    // What was found is worked out from the content and not written as a number, so adding a charm
    // or symbol doesn't break the test. The outlaws and riders are fixed at 8 and 9.
    state::Progress p = state::progress(*m.h.store.get().meta);
    int collectibles = static_cast<int>(state::collectibles().size());
    for (std::string text : {std::string("WANTED WALL"), fmt::format("Outlaws 1/8 · Found {}/{} · Riders won 1/9", p.found, p.foundOf),
                             std::string("ALL"), std::string("NEW 2"), fmt::format("MISSING {}", collectibles - p.found),
                             std::string("STARRED 1"), std::string("REELHANDS · 1 / 9 WON"), std::string("OUTLAWS · 1 / 8"),
                             std::string("BOUNTY PAID"), std::string("PAST RUNS"), std::string("CLOSE")})
        EXPECT_TRUE(shows(wall, text)) << text;

    // Picking a tile both opens its card and marks it read, so NEW drops from 2 to 1.
    ASSERT_TRUE(tap(wall, "tile-sloth"));
    wall = m.wall();
    EXPECT_TRUE(shows(wall, "Bounty paid. 100 health, 20 coins and a bounty of 20.")) << "the outlaw's card";
    EXPECT_TRUE(shows(wall, "NEW 1")) << "a read item is no longer new";
    EXPECT_FALSE(shows(wall, "PAST RUNS")) << "not with a card up";
    ASSERT_TRUE(tap(wall, "tile-sloth"));
    EXPECT_FALSE(m.h.v().pick) << "picking it again unpicks it";

    // An outlaw not yet brought down still has a card, with another text. The card is left up for
    // the next step.
    ASSERT_TRUE(tap(m.wall(), "tile-greed"));
    EXPECT_TRUE(shows(m.wall(), "Still riding the Strip."));
    ASSERT_TRUE(tap(m.wall(), "chip-STARRED"));
    EXPECT_FALSE(m.h.v().pick) << "a chip with a card up only puts the card away";
    EXPECT_FALSE(m.h.v().wallFilter);
    // The same chip again: with no card in the way, it now sets the filter.
    ASSERT_TRUE(tap(m.wall(), "chip-STARRED"));
    EXPECT_EQ(m.h.v().wallFilter, state::WallFilter::Starred);
    wall = m.wall();
    EXPECT_TRUE(find(*wall, "tile-cowboy"));
    EXPECT_FALSE(find(*wall, "tile-sloth")) << "only what won a run";
    // Going from one filter straight to another takes a single tap when no card is up. Cowboy is
    // still new, since only the outlaws' cards have been opened.
    ASSERT_TRUE(tap(wall, "chip-NEW"));
    EXPECT_TRUE(find(*m.wall(), "tile-cowboy")) << "won with and never noticed";
    ASSERT_TRUE(tap(m.wall(), "tile-cowboy"));
    // CLOSE works in two stages: the first tap puts the card away and leaves the wall open, the
    // second closes the panel.
    ASSERT_TRUE(tap(m.wall(), "CLOSE"));  // the card away
    // Sloth and cowboy have both been read, so the NEW filter, still on, has nothing to show.
    EXPECT_TRUE(shows(m.wall(), "Nothing new since you last looked. Ride the trail."));
    ASSERT_TRUE(tap(m.wall(), "CLOSE"));
    EXPECT_EQ(m.h.v().panel, state::Panel::None);
    const auto& noticed = m.h.store.get().meta->noticed;
    EXPECT_NE(std::find(noticed.begin(), noticed.end(), "cowboy"), noticed.end()) << "closing the wall notices what was read";
}

TEST(Menus, TheWallShowsEveryItemInItsOrder) {
    Menus m;
    std::vector<WallItem> items = wallItems(m.content, *m.h.store.get().meta);
    // Everything is listed whether found or not, so the count comes from the content and not from
    // the player's progress.
    std::size_t expected = m.content.gunslingers.size() + m.content.outlaws.size() + state::collectibles().size();
    EXPECT_EQ(items.size(), expected);
    std::vector<std::string> sections;
    // Only a change of section is recorded, so a section split in two would appear twice and fail
    // the comparison. This checks the grouping as well as the order.
    for (const WallItem& i : items)
        if (sections.empty() || sections.back() != i.section) sections.push_back(i.section);
    EXPECT_EQ(sections, (std::vector<std::string>{"reelhands", "outlaws", "trophies", "charms", "symbols"}));
    for (const WallItem& i : items) EXPECT_NE(i.rarity, "blank") << i.id << ": blank is drawn as common";
}

// Both the id and the end time rise with `i`, one minute a step, so the highest number is always
// the newest. Fields not set here keep their defaults, which is where the "0/8" of a lost run
// comes from.
state::RunSummary summary(int i, std::string outcome, std::optional<int> score = std::nullopt) {
    state::RunSummary s;
    s.id = fmt::format("run-{}", i);
    s.endedAt = 1'700'000'000'000 + i * 60'000;
    s.outcome = std::move(outcome);
    s.gunslinger = "cowboy";
    s.score = score;
    return s;
}

// Checks the filter and order on their own first, then the same rules through the panel with its
// chips, paging and empty states.
TEST(Menus, PastRunsFilterSortAndShowThirtyAtATime) {
    // Runs 1 and 5 share a score of 500 so that the tie is tried: by score the order is 3 (9,000),
    // 5, 1, and then the unscored 4 and 2, newest first.
    std::vector<state::RunSummary> runs{summary(1, "won", 500), summary(2, "lost"), summary(3, "won", 9000), summary(4, "abandoned"),
                                        summary(5, "won", 500)};
    struct Case {
        std::optional<std::string> filter, sort;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, {"run-5", "run-4", "run-3", "run-2", "run-1"}},
        {std::string("won"), std::nullopt, {"run-5", "run-3", "run-1"}},
        {std::nullopt, std::string("score"), {"run-3", "run-5", "run-1", "run-4", "run-2"}},
        {std::string("abandoned"), std::string("score"), {"run-4"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ids;
        for (const auto* r : pastRunsShown(runs, c.filter, c.sort)) ids.push_back(r->id);
        EXPECT_EQ(ids, c.ids) << c.filter.value_or("all") << " " << c.sort.value_or("newest");
    }

    Menus m;
    m.h.call("openWall");
    m.h.call("openPastRuns");
    std::vector<state::RunSummary> many;
    // Even numbers are won and odd ones lost, so 0 to 30 gives 16 won and 15 busted. The best
    // score is run 30's, 30 × 100, shown as "3,000".
    for (int i = 0; i < 31; ++i) many.push_back(summary(i, i % 2 ? "lost" : "won", i % 2 ? std::nullopt : std::optional<int>(i * 100)));
    // Put in after the panel opens, so it replaces whatever opening it loaded.
    m.h.view.update([&](state::ViewState& v) { v.pastRuns = std::make_shared<const std::vector<state::RunSummary>>(many); });
    auto list = m.runs();
    for (const char* text : {"PAST RUNS", "ALL 31", "WON 16", "BUSTED 15", "GAVE UP 0", "SORT", "NEWEST", "BEST SCORE", "MORE", "BACK",
                             "3,000", "SCORE", "0/8", "DOWN", "BEST"})
        EXPECT_TRUE(shows(list, text)) << text;
    // The row's key is "run-" before the id, and the id itself begins with "run-". Newest first,
    // the first thirty rows are runs 30 down to 1.
    EXPECT_TRUE(find(*list, "run-run-1"));
    EXPECT_FALSE(find(*list, "run-run-0")) << "the oldest is the 31st";
    ASSERT_TRUE(tap(list, "MORE"));
    list = m.runs();
    EXPECT_TRUE(find(*list, "run-run-0"));
    EXPECT_FALSE(shows(list, "MORE"));
    // This chip counts 0 and is faded, yet its tap must still set the filter.
    ASSERT_TRUE(tap(list, "chip-GAVE UP"));
    EXPECT_TRUE(shows(m.runs(), "None of these yet."));
    ASSERT_TRUE(tap(m.runs(), "BACK"));
    EXPECT_EQ(m.h.v().panel, state::Panel::Wall);

    m.h.call("openPastRuns");
    // A null list means still loading, and an empty one means loaded with nothing in it; the panel
    // must tell them apart.
    m.h.view.update([](state::ViewState& v) { v.pastRuns = nullptr; });
    EXPECT_TRUE(shows(m.runs(), "Loading…"));
    m.h.view.update([](state::ViewState& v) { v.pastRuns = std::make_shared<const std::vector<state::RunSummary>>(); });
    // This text is for an unfiltered list, so it also shows that the GAVE UP filter set above is
    // gone once the panel is opened again.
    EXPECT_TRUE(shows(m.runs(), "No finished runs yet. Ride out and come back."));
}

// Checks the figures from `endFigures` and then the card that writes them, over the four ways a
// run can end here.
TEST(Menus, TheEndCardsFiguresAndTexts) {
    struct Case {
        const char* what;
        rules::Phase phase;
        bool abandoned;
        int coins, spins;
        int spare, score, badges;
        std::vector<std::string> shown, hidden;
    };
    // A won run scores its coins times the spins it had to spare out of 100: 300 coins and 60
    // spins give 300 × 40 = 12,000. At 120 spins the spare stops at 0, and so does the score. A
    // lost run scores 0 even with 70 to spare.
    const Case cases[] = {
        {"a won run of 120 spins scores nothing", rules::Phase::Won, false, 300, 120, 0, 0, 1,
         {"WINNER", "All 8 outlaws down in 120 spins", "Coins left", "Spins to spare", "100 − 120", "× 0", "SCORE", "FIRST WIN",
          "5,000 more for the second badge", "WIN", "5,000", "10,000", "NEW GAME", "VIEW MAP", "MAIN MENU"},
         {"SPINS"}},
        {"a won run of 300 coins and 60 spins", rules::Phase::Won, false, 300, 60, 40, 12000, 3, {"12,000"}, {"more for the"}},
        {"a busted run", rules::Phase::Lost, false, 1, 30, 70, 0, 0,
         {"BUSTED", "OUTLAWS DOWN", "0 / 8", "HARDEST HIT", "SPINS", "TIME"}, {"SCORE"}},
        {"a run given up", rules::Phase::Lost, true, 20, 30, 70, 0, 0, {"GAVE UP", "Gave up against Sloth"}, {}},
    };
    for (const Case& c : cases) {
        Menus m;
        m.newRun();
        // A copy of a real run with its end written over it, so everything the case doesn't name
        // stays as a new game sets it.
        rules::Run run = m.h.run();
        run.phase = c.phase;
        run.abandoned = c.abandoned;
        run.coins = c.coins;
        run.spins = c.spins;
        // The win sets no count by itself here, so the outlaws beaten are filled in to match it.
        if (c.phase == rules::Phase::Won) run.beaten = static_cast<int>(m.content.outlaws.size());
        run.cardSeen = true;  // shown whole, as after its show
        EndFigures f = endFigures(run);
        EXPECT_EQ(f.spare, c.spare) << c.what;
        EXPECT_EQ(f.score, c.score) << c.what;
        EXPECT_EQ(f.badges, c.badges) << c.what;
        showRun(m, run);
        auto card = m.end();
        ASSERT_TRUE(card) << c.what;
        for (const std::string& text : c.shown) EXPECT_TRUE(shows(card, text)) << c.what << ": " << text;
        for (const std::string& text : c.hidden) {
            // Hidden texts are matched as parts here, unlike in `shows`, so "more for the" rules
            // out that line whatever badge it names. Capitals still count: "SPINS" doesn't match
            // "Spins to spare".
            auto all = texts(card);
            bool any = std::any_of(all.begin(), all.end(), [&](const std::string& t) { return t.find(text) != std::string::npos; });
            EXPECT_FALSE(any) << c.what << ": " << text;
        }
    }
}

// The cue ids of a show, in the order it plays them.
std::vector<std::string> cueIds(const std::vector<EndMoment>& moments) {
    // Flattens the moments into one list, so the cues can be compared without regard to which
    // moment carries them.
    std::vector<std::string> ids;
    for (const EndMoment& m : moments)
        for (const EndCue& cue : m.cues) ids.push_back(cue.id);
    return ids;
}

// Starts a real run and returns an altered copy; the store keeps the unaltered one until the
// caller passes the copy to `showRun`.
rules::Run endedRun(Menus& m, rules::Phase phase, int coins, int spins, int beaten) {
    m.newRun();
    rules::Run run = m.h.run();
    run.phase = phase;
    run.coins = coins;
    run.spins = spins;
    run.beaten = beaten;
    return run;
}

// Checks the show as plain data, without a clock: which cues it has, when it ends, and that it
// only ever adds to what is on the card.
TEST(Menus, TheEndShowsMomentsInOrder) {
    const css::LookNumbers& look = css::LOOK();
    struct Case {
        const char* what;
        rules::Phase phase;
        int coins, spins, beaten;
        std::vector<std::string> starred;
        std::vector<std::string> cues;
        double ends;  // when the show is done
    };
    // The ends are summed from the same look numbers the show uses, so retuning a delay doesn't
    // break the test, while dropping or adding a step does.
    double wonRest = look.END_SCORE_AT_S + 2 * look.END_LINE_GAP_S + look.END_BADGE_AT_S + look.END_BEST_AFTER_S;
    double starsRest = look.END_STAR_AT_S + look.END_STAR_GAP_S + look.END_STAR_FLY_S + look.END_SCORE_AFTER_S +
                       2 * look.END_LINE_GAP_S + look.END_BADGE_AT_S + look.END_BEST_AFTER_S;
    // Whichever of the two starts later decides when a bust can go on.
    double bust = std::max(look.END_SCORE_AT_S, look.END_MUG_AT_S);
    // Gaps lie between things, so there is one fewer than the things themselves: three badges add
    // two badge gaps, two struck mugs add one mug gap, and with nobody beaten there is none.
    const Case cases[] = {
        {"three badges and a first win", rules::Phase::Won, 300, 60, 8, {},
         {"big", "lucky", "bonus-count", "bonus-count", "rollup-end", "bonus-mult", "hit", "lucky", "end-badge", "lucky", "end-badge",
          "lucky", "end-badge", "lucky", "voice-yee-haw", "cheer-big"},
         wonRest + 2 * look.END_BADGE_GAP_S + look.END_CHEER_AFTER_S + look.END_BADGE_S},
        {"one badge misses the second, stars first", rules::Phase::Won, 300, 120, 8, {"a", "b"},
         {"big", "lucky", "end-star", "end-star", "bonus-count", "bonus-count", "rollup-end", "bonus-mult", "hit", "lucky", "end-badge",
          "lucky", "hit", "voice-nice"},
         starsRest + look.END_CHEER_AFTER_S + look.END_BADGE_S},
        {"a bust strikes the beaten then rings the ender", rules::Phase::Lost, 1, 30, 2, {}, {"poof", "end-badge", "end-badge", "curse"},
         bust + look.END_MUG_GAP_S + look.END_ENDER_AFTER_S + look.END_BADGE_S},
        {"a bust with nobody beaten", rules::Phase::Lost, 1, 30, 0, {}, {"poof", "curse"}, bust + look.END_ENDER_AFTER_S + look.END_BADGE_S},
    };
    for (const Case& c : cases) {
        Menus m;
        rules::Run run = endedRun(m, c.phase, c.coins, c.spins, c.beaten);
        if (!c.starred.empty()) run.starred = c.starred;
        state::Records rec = state::records(run, {}, false);
        auto moments = endShowMoments(run, rec);
        EXPECT_EQ(cueIds(moments), c.cues) << c.what;
        ASSERT_FALSE(moments.empty());
        EXPECT_TRUE(moments.back().show.done) << c.what;
        EXPECT_NEAR(moments.back().at, c.ends, 1e-9) << c.what;
        // Moments may share a time but never go back, and no count may shrink, or something
        // already on the card would vanish in the middle of the show.
        for (std::size_t i = 1; i < moments.size(); ++i) {
            EXPECT_LE(moments[i - 1].at, moments[i].at) << c.what << " at " << i;
            const state::EndShow &a = moments[i - 1].show, &b = moments[i].show;
            EXPECT_TRUE(a.stars <= b.stars && a.lines <= b.lines && a.badges <= b.badges && a.mugs <= b.mugs) << c.what << " at " << i;
        }
    }
    // The struck mugs climb two semitones each from 0.7 of the rate; badges four each.
    Menus m;
    // Moment 0 is the opening, 1 and 2 are the two struck mugs, and 3 is the ender, which brings
    // the mugs to 3.
    auto lost = endShowMoments(endedRun(m, rules::Phase::Lost, 1, 30, 2), {});
    EXPECT_NEAR(lost[1].cues[0].rate, 0.7, 1e-9);
    EXPECT_NEAR(lost[2].cues[0].rate, 0.7 * std::pow(look.RITES_PITCH_STEP, 2), 1e-9);
    EXPECT_EQ(lost[3].show.mugs, 3);
}

// Plays the show twice through the view: once to its end by frames, and once cut short by a tap.
TEST(Menus, TheEndShowPlaysOnTheFrameClockAndATapSkipsIt) {
    gfx::testing::FixedMeasurer measurer;
    gfx::testing::FixedArt art;
    gfx::PictureBook book{art};
    book.pageLoaded(0, 7);
    engine::Options o;
    o.measurer = &measurer;
    o.texture = [&](std::string_view name) { return book.find(name); };
    {
        Menus m;
        rules::Run run = endedRun(m, rules::Phase::Won, 300, 60, 8);
        showRun(m, run);
        // The expected list is computed apart from the host, from the same run, to be compared
        // with what was really played.
        auto moments = endShowMoments(run, state::records(run, {}, false));
        gfx::Stage stage;
        // Declared after the harness and the stage it refers to, so it is destroyed before them.
        ScreenHost host(stage, m.context, o);
        // Throws away the sounds made while setting up, so that the list taken after the loop
        // holds the show's alone.
        m.h.takeSounds();
        // The card comes up with nothing landed yet.
        EXPECT_TRUE(classesOf(m.end(), "coins").find("waiting") != std::string::npos);
        // Stops as soon as the show is done; 400 frames of 0.02 s allow it 8 s, so a show that
        // never ends fails the check below instead of hanging.
        for (int frame = 0; frame < 400 && !(m.h.v().endShow && m.h.v().endShow->done); ++frame) {
            m.h.controller.drawIfDue();
            host.tick(0.02);
        }
        ASSERT_TRUE(m.h.v().endShow && m.h.v().endShow->done);
        std::vector<std::string> played;
        for (const auto& p : m.h.takeSounds()) played.push_back(p.id);
        EXPECT_EQ(played, cueIds(moments));
        // The end of the show is recorded in the run itself and not only in the view.
        EXPECT_TRUE(m.h.run().cardSeen);
        EXPECT_TRUE(shows(m.end(), "NEW GAME"));
    }
    {
        Menus m;
        showRun(m, endedRun(m, rules::Phase::Won, 300, 120, 8));
        // The line is missing before the tap, which proves that the same check after it is the
        // skip's doing.
        EXPECT_FALSE(shows(m.end(), "5,000 more for the second badge"));
        ASSERT_TRUE(tap(m.end(), "end"));
        ASSERT_TRUE(m.h.v().endShow);
        EXPECT_TRUE(m.h.v().endShow->done);
        EXPECT_TRUE(shows(m.end(), "5,000 more for the second badge"));
        EXPECT_EQ(classesOf(m.end(), "coins").find("waiting"), std::string::npos);
        // A finished show needs no clock, so the piece that drove it must be gone.
        EXPECT_EQ(find(*m.end(), "show-clock"), nullptr);
    }
}

// Covers the plural at its edges: "0 coins", "1 coin" and "2 coins".
TEST(Menus, TheBustedLineCountsItsCoins) {
    Menus m;
    m.newRun();
    rules::Run run = m.h.run();
    run.phase = rules::Phase::Lost;
    for (int coins : {0, 1, 2}) {
        run.coins = coins;
        std::string line = endLine(m.content, run);
        EXPECT_NE(line.find(fmt::format(": {} coin{} left, a spin costs ", coins, coins == 1 ? "" : "s")), std::string::npos) << line;
        // Searching backwards from position 0 can match only at the start, so this tests how the
        // line begins.
        EXPECT_EQ(line.rfind("Out of coins against ", 0), 0u) << line;
    }
}

// The card is drawn once to show that it is due, then must give way to each of the two states in
// turn.
TEST(Menus, TheEndCardWaitsWhileTheRunRevealsOrIsReviewed) {
    Menus m;
    m.newRun();
    rules::Run run = m.h.run();
    run.phase = rules::Phase::Lost;
    showRun(m, run);
    EXPECT_TRUE(m.end());
    m.h.view.update([](state::ViewState& v) { v.revealing = true; });
    EXPECT_FALSE(m.end());
    // Cleared again first, since the card must be up for its VIEW MAP button to be tapped.
    m.h.view.update([](state::ViewState& v) { v.revealing = false; });
    ASSERT_TRUE(tap(m.end(), "VIEW MAP"));
    EXPECT_TRUE(m.h.v().review);
    EXPECT_FALSE(m.end());
}

TEST(Menus, TextsAsTheScreensWriteThem) {
    EXPECT_EQ(menus::grouped(0), "0");
    EXPECT_EQ(menus::grouped(999), "999");
    EXPECT_EQ(menus::grouped(12000), "12,000");
    EXPECT_EQ(menus::grouped(1234567), "1,234,567");
    // One millisecond short of a minute: the rest is dropped and not rounded up to "1:00".
    EXPECT_EQ(menus::playTime(59'999), "0:59");
    EXPECT_EQ(menus::playTime(61'000), "1:01");
    // 3,723 seconds are one hour, two minutes and three seconds; from an hour on the minutes get
    // two digits.
    EXPECT_EQ(menus::playTime(3'723'000), "1:02:03");
    EXPECT_EQ(menus::nameCase("GLUTTONY"), "Gluttony");
    const content::Content& content = *rules::tables().content;
    std::string painted = menus::painted(content, "RARE · Desert, not Deserted");
    // The text opens with a rarity in capitals, so the first tag must stand at the very start.
    EXPECT_EQ(painted.find("<#"), 0u) << painted;
    EXPECT_NE(painted.find(">Desert</#"), std::string::npos) << painted;
    EXPECT_NE(painted.find("Deserted"), std::string::npos) << painted;
    // No tag may open anywhere after "not", so the symbol's name inside "Deserted" is left
    // unpainted.
    EXPECT_EQ(painted.find("<#", painted.find("not")), std::string::npos) << "whole words only: " << painted;
}
}  // namespace
}  // namespace screens
