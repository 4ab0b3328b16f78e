/*
 * Drives the archive through its public calls against three databases: one in memory, one that
 * cannot be opened and one whose requests fail. The tests build finished runs from a common fought
 * run, keep them and compare what the listing and loading give back. The databases used here
 * answer before the call returns, so callbacks can write to local variables that are checked on
 * the next line.
 */
#include <gtest/gtest.h>

#include "src/state/state.h"
#include "src/state/test_support.h"

namespace state {
namespace {

using platform::storage::Database;
using platform::storage::Entries;
using platform::storage::Put;
using platform::storage::Status;

// Start and origin make up the id, so with the default origin a run started at 1000 is kept as
// "1000-99". Runs that share a start need different origins to stay apart.
rules::RunPtr finished(std::int64_t startedAt, std::optional<std::int64_t> endedAt, rules::Phase phase, int origin = 99) {
    rules::Run run = *testing::foughtRun();
    run.startedAt = startedAt;
    run.endedAt = endedAt;
    run.phase = phase;
    run.origin = origin;
    return rules::share(std::move(run));
}

std::vector<RunSummary> listed(Archive& archive) {
    std::vector<RunSummary> out;
    // Shows that the callback ran, which an empty list alone could not tell from no answer.
    bool answered = false;
    archive.summaries([&](std::vector<RunSummary> list) {
        out = std::move(list);
        answered = true;
    });
    EXPECT_TRUE(answered);
    return out;
}

TEST(Archive, KeptRunsAreListedNewestFirstWithTheirSummaries) {
    Archive archive(platform::storage::memoryDatabase());
    archive.keep(finished(1000, 5000, rules::Phase::Won), false, 9000);
    archive.keep(finished(2000, 8000, rules::Phase::Lost, 7), false, 9000);
    // Still spinning and without an end: only the abandoned flag makes it a finished run, with
    // 9000 as its end.
    archive.keep(finished(3000, std::nullopt, rules::Phase::Spin, 8), true, 9000);
    rules::Run practice = *rules::newRun(5);
    practice.practice = true;
    archive.keep(rules::share(practice), false, 9000);

    std::vector<RunSummary> list = listed(archive);
    ASSERT_EQ(list.size(), 3u) << "the practice run is never kept";
    // The ends are 9000, 8000 and 5000, so the run kept last is listed first.
    EXPECT_EQ(list[0].id, "3000-8");
    EXPECT_EQ(list[0].outcome, "abandoned");
    EXPECT_EQ(list[0].endedAt, 9000) << "an abandoned run ends now";
    EXPECT_EQ(list[1].id, "2000-7");
    EXPECT_EQ(list[1].outcome, "lost");
    EXPECT_EQ(list[1].score, std::nullopt);
    EXPECT_EQ(list[1].badges, 0);
    EXPECT_EQ(list[2].outcome, "won");
    EXPECT_EQ(list[2].playedMs, 4000) << "no play clock: endedAt - startedAt";
    EXPECT_TRUE(list[2].score.has_value());
    EXPECT_EQ(list[2].outlaw, 1);

    rules::RunPtr back;
    archive.load("3000-8", [&](rules::RunPtr run) { back = run; });
    ASSERT_NE(back, nullptr);
    // The run went in with phase Spin; what is stored is the ended copy, not the run handed over.
    EXPECT_EQ(back->phase, rules::Phase::Lost);
    // `back` still holds the run loaded before, so the null below proves that the callback was
    // called for an unknown id.
    archive.load("no-such-run", [&](rules::RunPtr run) { back = run; });
    EXPECT_EQ(back, nullptr);
}

TEST(Archive, SummariesFromBeforeTheKitAreCompletedFromTheirRuns) {
    auto database = platform::storage::memoryDatabase();
    // Taken before the archive gets ownership, to look at the stores behind its back; valid as
    // long as the archive lives.
    Database* db = database.get();
    rules::Run run = *finished(1000, 5000, rules::Phase::Lost);
    run.charms = rules::share(std::vector<std::string>{"lantern"});
    run.trophy = "detonator";
    run.bestHit = 77;
    // The summary has no "kit", which sends the listing to the run for it, and no best hit, which
    // can then only come from the run.
    db->put({{"runs", "1000-99", runJson(run).dump()}, {"summaries", "1000-99", R"({"id":"1000-99","endedAt":5000,"outcome":"lost"})"}},
            {}, [](Status) {});
    // A run that no longer loads keeps its summary listed.
    db->put({{"runs", "1-1", "{broken"}, {"summaries", "1-1", R"({"id":"1-1","endedAt":10})"}}, {}, [](Status) {});
    Archive archive(std::move(database));
    std::vector<RunSummary> list = listed(archive);
    ASSERT_EQ(list.size(), 2u);
    // Its end of 5000 puts it before the broken run's 10. The trophy follows the charms.
    EXPECT_EQ(list[0].kit, (std::vector<std::string>{"lantern", "detonator"}));
    EXPECT_EQ(list[0].bestHit, 77);
    EXPECT_TRUE(list[1].kit.empty());
    // Read straight from the database: the completed summary must have been stored, not only
    // returned in the list.
    std::optional<std::string> rewritten;
    db->read("summaries", "1000-99", [&](Status, std::optional<std::string> text) { rewritten = text; });
    ASSERT_TRUE(rewritten);
    EXPECT_TRUE(Json::parse(*rewritten).contains("kit"));
}

// A database that cannot be opened.
class ClosedDatabase final : public Database {
public:
    // Unavailable is the status that makes the archive change to memory. It is given inside the
    // call, so the archive repeats the request before its first one has returned.
    void put(std::vector<Put>, std::vector<std::string>, std::function<void(Status)> done) override { done(Status::Unavailable); }
    void readAll(std::string, std::function<void(Status, Entries)> done) override { done(Status::Unavailable, {}); }
    void read(std::string, std::string, std::function<void(Status, std::optional<std::string>)> done) override {
        done(Status::Unavailable, std::nullopt);
    }
};

// A database whose requests fail.
class FailingDatabase final : public Database {
public:
    // Failed, unlike Unavailable, does not move the archive to memory; the caller gets the
    // failure.
    void put(std::vector<Put>, std::vector<std::string>, std::function<void(Status)> done) override { done(Status::Failed); }
    void readAll(std::string, std::function<void(Status, Entries)> done) override { done(Status::Failed, {}); }
    void read(std::string, std::string, std::function<void(Status, std::optional<std::string>)> done) override {
        done(Status::Failed, std::nullopt);
    }
};

TEST(Archive, WithoutTheDatabaseTheArchiveLivesInMemory) {
    Archive archive(std::make_unique<ClosedDatabase>());
    bool kept = false;
    archive.keep(finished(1000, 5000, rules::Phase::Lost), false, 9000, [&](bool ok) { kept = ok; });
    // The answer comes from the repeated request, as the first one stored nothing.
    EXPECT_TRUE(kept);
    EXPECT_TRUE(archive.inMemory());
    // The listing goes to the same memory that took the run; a fresh one for each request would be
    // empty.
    EXPECT_EQ(listed(archive).size(), 1u);
}

TEST(Archive, AFailedKeepIsLoggedAndOtherwiseIgnored) {
    Archive archive(std::make_unique<FailingDatabase>());
    std::vector<std::string> logged;
    archive.log = [&](std::string_view line) { logged.emplace_back(line); };
    // Starts as true, so the false below must come from the callback.
    bool kept = true;
    archive.keep(finished(1000, 5000, rules::Phase::Lost), false, 9000, [&](bool ok) { kept = ok; });
    EXPECT_FALSE(kept);
    EXPECT_EQ(logged, (std::vector<std::string>{"archive: could not keep the run"}));
    // A failed read gives an empty list, and `listed` checks that it still answers.
    EXPECT_TRUE(listed(archive).empty());
}

}  // namespace
}  // namespace state
