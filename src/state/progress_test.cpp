// What runs teach the meta record, through the game store as the player's run operations drive it.
#include <gtest/gtest.h>

#include "src/state/state.h"
#include "src/state/test_support.h"

namespace state {
namespace {

using testing::CountingLocal;

// Works on a copy and shares it as a new record, so the run given stays as it was and the store
// can tell the two apart by identity.
rules::RunPtr edited(const rules::RunPtr& run, const std::function<void(rules::Run&)>& edit) {
    rules::Run r = *run;
    edit(r);
    return rules::share(std::move(r));
}

// A store, a clock and an archive in memory, with a run in play.
struct Table {
    // The order of these members matters: the store is built on `local`, and the keeper on the
    // store, the clock and the archive, so each must be declared before what uses it.
    CountingLocal local;
    GameStore store{local};
    PlayClock clock;
    Archive archive{platform::storage::memoryDatabase()};
    RunKeeper keeper{store, clock, &archive};
    int archived = 0;

    explicit Table(Meta meta = {}) {
        // Marked tutored unless a test builds its own store, as the one on the tutorial does.
        meta.tutored = true;
        GamePatch p;
        p.meta = std::make_shared<const Meta>(std::move(meta));
        store.set(p);
        // Counts only the runs reported as kept. The callback holds `this`, so a Table must stay
        // where it was built.
        keeper.archived = [this](bool kept) { archived += kept ? 1 : 0; };
    }
    const Meta& meta() const { return *store.get().meta; }
    // Only for use once a run was started, since it follows the store's run pointer unchecked.
    const rules::Run& run() const { return *store.get().run; }
    std::vector<RunSummary> summaries() {
        std::vector<RunSummary> out;
        // The callback fills a local by reference, so this relies on the memory archive answering
        // before the call returns.
        archive.summaries([&](std::vector<RunSummary> list) { out = std::move(list); });
        return out;
    }
};

TEST(Progress, AWinUnlocksTheNextHeatOnlyFromTheTop) {
    // The cases below take 3 as the top level and would mean something else with more or fewer.
    ASSERT_EQ(heatLevels(), 3);
    struct Case {
        int unlocked, played;
        rules::Phase phase;
        int after;
    };
    const Case cases[] = {
        {2, 0, rules::Phase::Won, 2},   // a win below the highest unlocked heat unlocks nothing
        {2, 2, rules::Phase::Won, 3},
        {3, 3, rules::Phase::Won, 3},   // there is no fourth level
        {1, 1, rules::Phase::Lost, 1},
    };
    for (const Case& c : cases) {
        Meta m;
        m.heat = c.unlocked;
        // Copied out of the shared run, so each case sets heat and phase on its own.
        rules::Run run = *testing::foughtRun();
        run.heat = c.played;
        run.phase = c.phase;
        EXPECT_EQ(learnEnd(m, run).heat, c.after) << c.unlocked << " unlocked, played at " << c.played << ", " << c.phase;
    }
}

TEST(Progress, AWonRunIsStampedStarredTaughtAndArchivedOnce) {
    Table t;
    t.keeper.start(testing::foughtRun(), 1'000);
    EXPECT_EQ(t.run().startedAt, 1'000);
    EXPECT_TRUE(t.store.get().active);
    // Five minutes on the run screen, but idle for most of it: only two minutes of the gap count.
    t.keeper.tick(1'000, true);
    // Thirty seconds since the last tick, counted whole: 30'000.
    t.keeper.tick(31'000, true);
    // A gap of 300'000, of which 120'000 count, which makes 150'000 in all.
    t.keeper.tick(331'000, true);
    // The 69'000 since the last tick are not added, nor is the time up to the commit at 500'000.
    t.keeper.tick(400'000, false);  // away from the run screen
    rules::RunPtr won = edited(t.store.get().run, [](rules::Run& r) {
        r.phase = rules::Phase::Won;
        r.charms = rules::share(std::vector<std::string>{"lantern"});
        r.bestHit = 77;
    });
    ASSERT_TRUE(t.keeper.commit(won, 500'000));
    EXPECT_EQ(t.run().endedAt, 500'000);
    EXPECT_EQ(t.run().playedMs, 150'000);
    // The cowboy enters the record's `won` too, as checked below, but is not listed among the
    // run's stars.
    EXPECT_EQ(t.run().starred, (std::vector<std::string>{"lantern"}));
    EXPECT_EQ(t.meta().runs, 1);
    EXPECT_EQ(t.meta().wins, 1);
    EXPECT_EQ(t.meta().bestHit, 77);
    EXPECT_EQ(t.meta().heat, 2) << "won at heat 1";
    for (const char* id : {"cowboy", "lantern"}) EXPECT_NE(std::find(t.meta().won.begin(), t.meta().won.end(), id), t.meta().won.end()) << id;
    EXPECT_EQ(t.archived, 1);
    ASSERT_EQ(t.summaries().size(), 1u);
    EXPECT_EQ(t.summaries()[0].outcome, "won");
    EXPECT_EQ(t.summaries()[0].playedMs, 150'000);

    // A later change to the finished run (its end card seen) counts it no second time.
    ASSERT_TRUE(t.keeper.commit(edited(t.store.get().run, [](rules::Run& r) { r.cardSeen = true; }), 600'000));
    // `runs`, the archive count and the end time all keep their values from the first commit;
    // 600'000 leaves no trace.
    EXPECT_EQ(t.meta().runs, 1);
    EXPECT_EQ(t.archived, 1);
    EXPECT_EQ(t.run().endedAt, 500'000);
    // The very same run is no change at all.
    EXPECT_FALSE(t.keeper.commit(t.store.get().run, 700'000));

    // The next win with the same lantern earns it no second star.
    t.keeper.start(testing::foughtRun(), 800'000);
    // The same charm and phase as in the first win, but now the record already holds the lantern
    // in `won`.
    ASSERT_TRUE(t.keeper.commit(edited(t.store.get().run, [](rules::Run& r) {
        r.phase = rules::Phase::Won;
        r.charms = rules::share(std::vector<std::string>{"lantern"});
    }), 900'000));
    EXPECT_EQ(t.run().starred, std::vector<std::string>{});
    EXPECT_EQ(t.meta().wins, 2);
}

TEST(Progress, AbandoningCountsARunButNoWin) {
    // Starts with a win on record, so the checks can tell an unchanged `won` from one that was
    // empty anyway.
    Meta before;
    before.heat = 1;
    before.won = {"cowboy"};
    Table t(before);
    t.keeper.start(testing::foughtRun(), 1'000);
    t.keeper.abandon(5'000);
    EXPECT_EQ(t.meta().runs, 1);
    EXPECT_EQ(t.meta().wins, 0);
    EXPECT_EQ(t.meta().won, before.won);
    EXPECT_EQ(t.meta().heat, 1);
    EXPECT_FALSE(t.store.get().active);
    EXPECT_TRUE(t.run().abandoned);
    // Giving up ends the run as a loss; the `abandoned` flag is what sets it apart, and the
    // archive's outcome says "abandoned" and not "lost".
    EXPECT_EQ(t.run().phase, rules::Phase::Lost);
    EXPECT_EQ(t.run().endedAt, 5'000);
    ASSERT_EQ(t.summaries().size(), 1u);
    EXPECT_EQ(t.summaries()[0].outcome, "abandoned");
    // A finished run cannot be given up again.
    t.keeper.abandon(9'000);
    // Were the second call taken, this would be 2.
    EXPECT_EQ(t.meta().runs, 1);
}

TEST(Progress, APracticeRunTeachesOnlyWhatItShowed) {
    Table t;
    t.keeper.start(rules::newPracticeRun(3), 1'000);
    // A practice run gets no start time, although start was given one.
    EXPECT_FALSE(t.run().startedAt.has_value());
    // In a real run this would put the first outlaw in `downed`.
    rules::RunPtr beaten = edited(t.store.get().run, [](rules::Run& r) { r.beaten = 1; });
    t.keeper.commit(beaten, 2'000);
    EXPECT_TRUE(t.meta().downed.empty());
    EXPECT_EQ(t.meta().runs, 0);
    // What the practice bag holds does enter `seen`: practice shows symbols, and only its results
    // are not counted.
    for (const rules::SymbolInstance& s : *t.run().bag) {
        EXPECT_NE(std::find(t.meta().seen.begin(), t.meta().seen.end(), s.kind()), t.meta().seen.end()) << s.kind();
    }
    t.keeper.abandon(3'000);
    EXPECT_EQ(t.meta().runs, 0);
    EXPECT_EQ(t.archived, 0) << "the practice run is never kept";
}

TEST(Progress, APracticeTurnedRealIsStampedAndTheTutorialCountsDone) {
    // Built by hand because Table marks its record as tutored, and this test must begin without
    // that.
    CountingLocal local;
    GameStore store(local);
    PlayClock clock;
    // The keeper also works with no archive at all.
    RunKeeper keeper(store, clock, nullptr);
    ASSERT_FALSE(store.get().meta->tutored);
    keeper.start(rules::newPracticeRun(3), 1'000);
    // Clearing `practice` on the run in play is what makes it real.
    keeper.commit(edited(store.get().run, [](rules::Run& r) { r.practice = false; }), 4'000);
    // The time of the commit that turned it real, not the 1'000 at which the practice began.
    EXPECT_EQ(store.get().run->startedAt, 4'000);
    EXPECT_TRUE(store.get().meta->tutored);
    EXPECT_TRUE(clock.running());
}

TEST(Progress, TheStoreNoticesWhatEveryRunShows) {
    CountingLocal local;
    GameStore store(local);
    // Holds on to the record itself, so the comparison below is one of identity and not of equal
    // contents.
    const Ref<Meta> before = store.get().meta;
    // The same run again leaves the record as it was, by identity.
    GamePatch same;
    same.active = true;
    store.set(same);
    EXPECT_EQ(store.get().meta, before);
    // An offer of a charm, a trophy and a symbol key.
    GamePatch p;
    // One key for each way noticeRun reads an offer: two bare ids, and a symbol key of which only
    // the part before the colon is recorded.
    p.run = edited(testing::foughtRun(), [](rules::Run& r) { r.offer = rules::Offer{{"spyglass", "detonator", "gold-nugget:1"}}; });
    store.set(p);
    const Meta& m = *store.get().meta;
    for (const char* id : {"spyglass", "detonator", "gold-nugget"}) EXPECT_NE(std::find(m.seen.begin(), m.seen.end(), id), m.seen.end()) << id;
    // Nothing but the run was set, so it is the store that brought the record up to date.
    EXPECT_EQ(m.downed, (std::vector<std::string>{rules::tables().content->outlaws[0].id})) << "the first outlaw is beaten";
    // Stored at once, and the record loads back the same.
    EXPECT_EQ(loadMeta(Json::parse(local.values[META_KEY]), heatLevels()), m);
}

TEST(Progress, LockedTrophiesWaitForTheirOutlaw) {
    content::Content c = *rules::currentTables()->content;
    // Filled anew with the shipped trophies, and then with one more that waits for the second
    // outlaw.
    content::Table<content::TrophyDef> trophies;
    for (const auto& t : c.trophies) trophies.add(t);
    content::TrophyDef gated = c.trophies.front();
    gated.id = "gated";
    gated.unlock = c.outlaws[1].id;
    trophies.add(gated);
    c.trophies = trophies;
    // The content is moved away here, so the checks below read the outlaws from the tables in use
    // and no longer from `c`.
    const rules::TablesInUse gatedTables(rules::makeTables(std::make_shared<const content::Content>(std::move(c))));

    Meta m;
    // With nobody brought down only the added trophy is locked, which also shows that no shipped
    // one waits for an outlaw.
    EXPECT_EQ(lockedTrophies(m), std::vector<std::string>{"gated"});
    EXPECT_EQ(lockedTrophyText(gated), "Bring down " + rules::tables().content->outlaws[1].name + " in any run and the vault will offer it.");
    // An unlock that no outlaw answers to: the text falls back to the id.
    content::TrophyDef nobody = gated;
    nobody.unlock = "nobody";
    EXPECT_EQ(lockedTrophyText(nobody), "Bring down nobody in any run and the vault will offer it.");
    // Made after the gated tables came into use, so that the run starts under them.
    Table t;
    t.keeper.start(rules::newGunslingerRun(5), 10);
    // The run carries its own list of locked trophies, taken from the record when it starts.
    EXPECT_EQ(t.run().locked, std::vector<std::string>{"gated"});
    m.downed = {rules::tables().content->outlaws[1].id};
    EXPECT_TRUE(lockedTrophies(m).empty());
}

TEST(Progress, TheTitleAndTheWallCountWhatWasFound) {
    const content::Content& c = *rules::tables().content;
    Meta m;
    // By position: outlaws, found and riders, each followed by how many there are. An empty record
    // has 0 of each.
    EXPECT_EQ(progress(m), (Progress{0, static_cast<int>(c.outlaws.size()), 0, static_cast<int>(collectibles().size()), 0,
                                     static_cast<int>(c.gunslingers.size())}));
    EXPECT_EQ(collectibles().front(), c.trophies.front().id) << "trophies, then charms, then symbols";
    for (const auto& s : c.symbols) {
        bool listed = std::find(collectibles().begin(), collectibles().end(), s.id) != collectibles().end();
        EXPECT_EQ(listed, s.rarity != "token") << s.id;
    }
    // Everything met and beaten: the halo; everything but Sin won with as well: holy.
    for (const auto& o : c.outlaws) m.downed.push_back(o.id);
    // Exactly the collectibles and nothing more, so that dropping one below is enough to lose the
    // halo.
    m.seen = collectibles();
    EXPECT_TRUE(halo(m));
    // Nothing is won yet, and holy asks for wins on top of the halo.
    EXPECT_FALSE(holy(m));
    for (const auto& g : c.gunslingers) m.won.push_back(g.id);
    for (const std::string& id : collectibles()) {
        const content::SymbolDef* s = c.symbols.find(id);
        // Trophies and charms are not in the symbol table, so for them `s` is null and they are
        // added.
        if (!s || s->suit != "sin") m.won.push_back(id);
    }
    EXPECT_TRUE(holy(m));
    m.seen.pop_back();
    EXPECT_FALSE(halo(m)) << "one collectible never seen";

    // The wall's filters.
    Meta w;
    // Each id stands for one state: the lantern is seen only; the spyglass is seen, won with and
    // noticed; the detonator, used below, is in no list.
    w.seen = {"lantern", "spyglass"};
    w.won = {"cowboy", "spyglass"};
    w.downed = {c.outlaws[0].id};
    w.noticed = {"spyglass"};
    const std::vector<std::string> opened{"lantern"};
    EXPECT_FALSE(wallShows(w, WallEntry::Collectible, "lantern", WallFilter::New, opened)) << "opened during this visit";
    // The same entry as above; only the list of what this visit opened differs.
    EXPECT_TRUE(wallShows(w, WallEntry::Collectible, "lantern", WallFilter::New, {}));
    EXPECT_FALSE(wallShows(w, WallEntry::Collectible, "spyglass", WallFilter::New, {})) << "noticed before";
    EXPECT_TRUE(wallShows(w, WallEntry::Gunslinger, "cowboy", WallFilter::New, {}));
    EXPECT_FALSE(wallShows(w, WallEntry::Gunslinger, "scout", WallFilter::Missing, {})) << "riders are never missing";
    EXPECT_TRUE(wallShows(w, WallEntry::Collectible, "detonator", WallFilter::Missing, {}));
    EXPECT_TRUE(wallShows(w, WallEntry::Collectible, "spyglass", WallFilter::Starred, {}));
    EXPECT_FALSE(wallShows(w, WallEntry::Collectible, "lantern", WallFilter::Starred, {}));
    // The spyglass is there already and the second lantern repeats the first, so one id is added,
    // at the end.
    EXPECT_EQ(noticeEntries(w, {"lantern", "spyglass", "lantern"}).noticed, (std::vector<std::string>{"spyglass", "lantern"}));
}

TEST(Progress, TheFirstRunHearsTheWholeSermon) {
    const auto& pages = rules::tables().content->pages;
    Meta first, later;
    later.runs = 1;
    EXPECT_EQ(sermon(first).size(), pages.size());
    std::size_t always = 0;
    for (const auto& page : pages) always += page.always ? 1 : 0;
    // If every page were always said, both sermons would be equally long and the next check would
    // prove nothing.
    ASSERT_LT(always, pages.size()) << "the shipped sermon has pages said only once";
    EXPECT_EQ(sermon(later).size(), always);
    for (const content::PageDef* page : sermon(later)) EXPECT_TRUE(page->always) << page->id;
}

TEST(Progress, RecordsCompareAFinishedRunWithEarlierOnes) {
    // Only the fields that records() compares; the rest keep their defaults.
    auto summary = [](const char* id, std::int64_t ended, std::optional<int> score, int beaten, int bestHit) {
        RunSummary s;
        s.id = id;
        s.endedAt = ended;
        s.score = score;
        s.beaten = beaten;
        s.bestHit = bestHit;
        return s;
    };
    rules::Run run = *testing::foughtRun();
    run.phase = rules::Phase::Won;
    run.coins = 50;
    run.spins = 50;  // scores 2500
    run.beaten = 8;
    run.bestHit = 40;
    run.startedAt = 100;
    run.endedAt = 1'000;
    // Taken once the run has its times, so that the first case's summary bears the id records()
    // skips as the run's own.
    const std::string own = runId(run);
    struct Case {
        const char* what;
        std::vector<RunSummary> others;
        bool includeLater;
        Records expected;
    };
    // Expected, by position: the best other score, first win, new best, and last furthest and
    // hardest, which agree in every case here. In the third case 8 beaten only ties and a hit of
    // 40 is under 50, so both are false although 2500 beats 900.
    const Case cases[] = {
        {"the first run ever won", {summary(own.c_str(), 1'000, 2500, 8, 40)}, false, {0, true, false, false, false}},
        {"the first win after losses", {summary("a", 10, std::nullopt, 3, 12)}, false, {0, true, false, true, true}},
        {"a higher score than before", {summary("a", 10, 900, 8, 50)}, false, {900, false, true, false, false}},
        {"a lower score than before", {summary("a", 10, 9000, 2, 10)}, false, {9000, false, false, true, true}},
        {"later runs are left out", {summary("a", 10, 900, 2, 1), summary("later", 2'000, 9000, 8, 99)}, false, {900, false, true, true, true}},
        {"unless replaying", {summary("a", 10, 900, 2, 1), summary("later", 2'000, 9000, 8, 99)}, true, {9000, false, false, false, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(records(run, c.others, c.includeLater), c.expected) << c.what;
    rules::Run lost = run;
    lost.phase = rules::Phase::Lost;
    // No other run has scored either, so only the missing score keeps this from being a first win.
    EXPECT_FALSE(records(lost, {}, false).firstWin) << "a run not won has no score";
}

TEST(Progress, ThePlayClockCountsOnlyActivePlay) {
    Table t;
    t.keeper.start(testing::foughtRun(), 0);
    // The fraction of a millisecond does not reach the run: 1'000.4 is banked as 1'000.
    t.keeper.tick(1'000.4, true);
    t.keeper.pageHidden();  // banked first, then stopped
    EXPECT_EQ(t.run().playedMs, 1'000);
    t.keeper.tick(50'000, true);
    // The tick says the run is in play, yet the hidden page outweighs it.
    EXPECT_EQ(t.clock.pending(), 0) << "a hidden page counts nothing";
    t.keeper.pageShown(60'000);
    t.keeper.tick(62'000, true);
    t.keeper.bank();
    // The 1'000 banked before plus the 2'000 from the page's return at 60'000 to the tick at
    // 62'000.
    EXPECT_EQ(t.run().playedMs, 3'000);
    // Banking nothing leaves the run as it was.
    const rules::RunPtr before = t.store.get().run;
    // Compared by pointer below: with nothing pending, the run must not even be replaced by an
    // equal copy.
    t.keeper.bank();
    EXPECT_EQ(t.store.get().run, before);
    // Continuing a stored run that lacks its start stamps it now.
    t.store.set(GamePatch{edited(t.store.get().run, [](rules::Run& r) { r.startedAt.reset(); }), {}, {}, {}});
    t.keeper.resume(70'000);
    EXPECT_EQ(t.run().startedAt, 70'000);
}

}  // namespace
}  // namespace state
