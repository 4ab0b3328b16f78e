/*
 * Checks how the game store turns stored text into state and back, and how it behaves when storage
 * refuses, a replay runs or writes are stopped. The store tests share one pattern: a storage
 * outlives the stores built on it, patches go in through set, and the storage's contents or write
 * counts show what was saved. Saving happens inside the constructor and on changes, so with a
 * working storage the counts start at one per key. The last test takes Observable alone, with a
 * small value type in place of the game state.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "src/state/state.h"
#include "src/state/test_support.h"

namespace state {
namespace {

using testing::CountingLocal;

// An empty storage yields the initial state, whose run is newRun(1), and the constructor writes it
// out straight away, hence one write per key before anything has been set.
TEST(GameStore, FirstStartWithEmptyStorageOffersNoRunAndStoresTheThreeKeys) {
    CountingLocal local;
    GameStore store(local);
    EXPECT_FALSE(store.get().active);
    EXPECT_FALSE(store.get().meta->tutored);
    EXPECT_EQ(*store.get().settings, Settings{});
    EXPECT_EQ(store.get().run->origin, 1);
    for (const char* key : SAVE_KEYS) EXPECT_EQ(local.writesOf(key), 1) << key;
}

// Calls loadGameState directly, without a store, so the results are the loader's own and nothing
// is noticed or written afterwards.
TEST(GameStore, EachStoredPartFallsBackOnItsOwn) {
    Meta progress;
    progress.runs = 4;
    // caughtUp marks the player as tutored for a loaded run that is not practice; starting from
    // true keeps that step from making a kept record look changed.
    progress.tutored = true;
    progress.downed = {"sloth"};
    Settings quiet;
    quiet.music = false;
    rules::RunPtr run = testing::foughtRun();
    struct Case {
        const char* what;
        std::optional<std::string> run, meta, settings;
        bool runKept, active, metaKept, settingsKept;
    };
    const std::string goodRun = storedRunText(*run, true);
    const std::string goodMeta = storedMetaText(progress);
    const std::string goodSettings = storedSettingsText(quiet);
    // Editing the parsed text keeps it valid JSON, so the refusal comes from loadRun and not from
    // the parser.
    Json badBet = Json::parse(goodRun);
    badBet["run"]["bet"] = 10;
    // With "active":1 the run is kept but active ends false, since the loader takes a JSON boolean
    // only. A refused run also leaves active false, even where its text says true.
    const Case cases[] = {
        {"all good", goodRun, goodMeta, goodSettings, true, true, true, true},
        {"active only when exactly true", storedRunText(*run, false), goodMeta, goodSettings, true, false, true, true},
        {"active of another type", R"({"active":1,"run":)" + runJson(*run).dump() + "}", goodMeta, goodSettings, true, false, true, true},
        {"a corrupted run", "{\"active\":true,\"run\":{\"seed\":", goodMeta, goodSettings, false, false, true, true},
        {"a run with bet 10", badBet.dump(), goodMeta, goodSettings, false, false, true, true},
        {"a run that is not an object", "[1,2]", goodMeta, goodSettings, false, false, true, true},
        {"broken meta", goodRun, R"({"runs":"four"})", goodSettings, true, true, false, true},
        {"unparsable settings", goodRun, goodMeta, "{{", true, true, true, false},
        {"nothing stored", std::nullopt, std::nullopt, std::nullopt, false, false, false, false},
    };
    for (const Case& c : cases) {
        GameState s = loadGameState(c.run, c.meta, c.settings);
        // The seed is compared first: a fallback run has another seed, so the check stops before
        // following its fight pointer, which may be null.
        EXPECT_EQ(s.run->seed == run->seed && s.run->fight->log->size() == run->fight->log->size(), c.runKept) << c.what;
        EXPECT_EQ(s.active, c.active) << c.what;
        EXPECT_EQ(*s.meta == progress, c.metaKept) << c.what;
        EXPECT_EQ(*s.settings == quiet, c.settingsKept) << c.what;
    }
}

// The first store is destroyed at the end of the inner block without a flush, so the second can
// find only what set wrote on the spot.
TEST(GameStore, ReloadingFindsTheSameRunMetaAndSettings) {
    CountingLocal local;
    rules::RunPtr run = testing::foughtRun();
    {
        GameStore store(local);
        Meta m = *store.get().meta;
        m.tutored = true;
        Settings s;
        s.speed = "fast";
        GamePatch patch;
        patch.run = run;
        patch.active = true;
        patch.meta = std::make_shared<const Meta>(m);
        patch.settings = std::make_shared<const Settings>(s);
        store.set(std::move(patch));
    }
    GameStore again(local);
    // The expected run goes through runJson and loadRun as well, so both sides have had the same
    // conversion. The canonical forms compare contents, since the reloaded run is a different
    // object.
    EXPECT_EQ(rules::canonical(*again.get().run), rules::canonical(*loadRun(runJson(*run)).run));
    EXPECT_TRUE(again.get().active);
    EXPECT_TRUE(again.get().meta->tutored);
    EXPECT_EQ(again.get().settings->speed, "fast");
}

TEST(GameStore, ListenersHearOfChangesOnlyAndEveryChangeWritesOnlyItsPart) {
    CountingLocal local;
    GameStore store(local);
    std::vector<std::pair<bool, bool>> heard;  // (active now, active before)
    store.subscribe([&](const GameState& next, const GameState& previous) { heard.emplace_back(next.active, previous.active); });

    GamePatch same;
    same.run = store.get().run;
    same.active = false;
    store.set(same);
    EXPECT_TRUE(heard.empty()) << "a set that yields the identical state notifies nobody";
    EXPECT_EQ(local.writesOf(RUN_KEY), 1);

    GamePatch on;
    on.active = true;
    // The active flag is stored inside the run's text, so flipping it alone takes the run key from
    // one write to two and leaves the other keys at one.
    store.set(on);
    EXPECT_EQ(heard, (std::vector<std::pair<bool, bool>>{{true, false}}));
    EXPECT_EQ(local.writesOf(RUN_KEY), 2);
    EXPECT_EQ(local.writesOf(META_KEY), 1);
    EXPECT_EQ(local.writesOf(SETTINGS_KEY), 1);

    GamePatch settings;
    settings.settings = std::make_shared<const Settings>(*store.get().settings);  // equal, but a new record
    // Records are compared by pointer, so a new pointer is enough to count as a change and to
    // write the same settings again.
    store.set(settings);
    EXPECT_EQ(local.writesOf(SETTINGS_KEY), 2);
    EXPECT_EQ(local.writesOf(RUN_KEY), 2);
    EXPECT_EQ(local.writesOf(META_KEY), 1);
}

TEST(GameStore, AReplayedRunNeverTouchesTheStoredCurrentRun) {
    CountingLocal local;
    GameStore store(local);
    GamePatch current;
    current.run = testing::foughtRun();
    current.active = true;
    store.set(current);
    const std::string stored = local.values[RUN_KEY];

    // Only the run part is held back: a set still changes the state in memory, and meta or
    // settings changes would still be written.
    store.suspendRunWrites(true);
    GamePatch replay;
    replay.run = rules::newRun(4242);
    store.set(replay);
    GamePatch played;
    played.run = rules::spin(rules::enterFightAt(*replay.run, 0));
    store.set(played);
    EXPECT_EQ(local.values[RUN_KEY], stored);

    // The current run put back is the one stored: nothing to write.
    int writes = local.writesOf(RUN_KEY);
    // Order matters: resuming writes the current run if it differs from the last one stored, so
    // lifting the suspension first would save the replay. The patch holds the very run pointer
    // written before, with active true again, so resuming finds nothing due.
    store.set(current);
    store.suspendRunWrites(false);
    EXPECT_EQ(local.writesOf(RUN_KEY), writes);
    EXPECT_EQ(local.values[RUN_KEY], stored);
}

TEST(GameStore, StorageFailuresNeverStopTheGame) {
    CountingLocal local;
    local.unreadable = true;
    local.full = true;
    // Reads fail too, so the store starts from the initial state, and each refused write leaves
    // its part still due.
    GameStore store(local);
    EXPECT_FALSE(store.get().active);
    GamePatch on;
    on.active = true;
    store.set(on);
    EXPECT_TRUE(store.get().active);
    // Once storage takes writes again, the next change stores the whole state.
    local.full = false;
    local.unreadable = false;
    GamePatch meta;
    meta.meta = std::make_shared<const Meta>();
    // The patch carries only a meta record, yet the run and settings go out too, because write
    // compares each part with what last succeeded. Refused attempts are not counted, so each key
    // ends at one.
    store.set(meta);
    for (const char* key : SAVE_KEYS) EXPECT_EQ(local.writesOf(key), 1) << key;
    EXPECT_TRUE(loadGameState(local.read(RUN_KEY), std::nullopt, std::nullopt).active);
}

// Stopping differs from suspending in that no part is written any more; the one run write counted
// is the constructor's.
TEST(GameStore, StoppedWritesLeaveStorageAlone) {
    CountingLocal local;
    GameStore store(local);
    store.stopWrites();
    GamePatch on;
    on.active = true;
    on.run = testing::foughtRun();
    store.set(on);
    EXPECT_EQ(local.writesOf(RUN_KEY), 1);
}

TEST(GameStore, TheDirectoryStorageKeepsTheSameKeysAndContents) {
    std::string dir = ::testing::TempDir() + "/sj-state-dir";
    // Leftovers from an earlier test run would load as a saved game, so the folder is cleared
    // first.
    std::filesystem::remove_all(dir);
    auto local = platform::storage::directoryLocal(dir);
    {
        GameStore store(*local);
        GamePatch on;
        on.run = testing::foughtRun();
        on.active = true;
        store.set(on);
    }
    for (const char* key : SAVE_KEYS) EXPECT_TRUE(std::filesystem::exists(dir + "/" + key)) << key;
    GameStore again(*local);
    EXPECT_TRUE(again.get().active);
    // Keys that could leave the folder are kept inside it.
    EXPECT_EQ(platform::storage::fileNameForKey("../up"), "%2E.%2Fup");
    // The first dot and the slash are percent-encoded, so the name no longer holds a step to the
    // parent folder.
    EXPECT_TRUE(local->write("../up", "x"));
    EXPECT_EQ(local->read("../up"), std::optional<std::string>("x"));
    // An unescaped "../up" would have landed here, beside the storage folder.
    EXPECT_FALSE(std::filesystem::exists(::testing::TempDir() + "/up"));
}

}  // namespace
}  // namespace state

namespace state {
namespace {

struct Counter {
    int value = 0;
};
// Compares by value, so setting an equal Counter is no change, unlike the game store's pointer
// comparison.
bool identical(const Counter& a, const Counter& b) { return a.value == b.value; }

// Setting 1 tells the first listener 0->1; it removes the second and sets 2, and that nested set
// tells it 1->2. The second listener hears neither change.
TEST(Observable, ListenersMayLeaveOrSetTheStoreWhileBeingTold) {
    Observable<Counter> store(Counter{0});
    std::vector<std::string> heard;
    std::size_t second = 0;
    store.subscribe([&](const Counter& next, const Counter& previous) {
        heard.push_back("first " + std::to_string(previous.value) + "->" + std::to_string(next.value));
        // Runs again in the nested call, when the listener is already gone, so removing it twice
        // has to be harmless.
        store.unsubscribe(second);  // the second listener leaves before its turn
        if (next.value == 1) store.set(Counter{2});
    });
    second = store.subscribe([&](const Counter&, const Counter&) { heard.push_back("second"); });
    EXPECT_FALSE(store.set(Counter{0}));
    EXPECT_TRUE(store.set(Counter{1}));
    EXPECT_EQ(store.get().value, 2);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 0->1", "first 1->2"}));
}

}  // namespace
}  // namespace state
