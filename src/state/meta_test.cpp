/*
 * Table-driven tests of the pure functions around the meta record: loadMeta turning JSON into a
 * record, score rating a finished run, and caughtUp bringing a loaded record in line with the run
 * stored beside it. Each table row holds an input and its expected result, and a shared loop
 * checks the rows, printing the row's own text on failure. No store or clock takes part, so the
 * tests need no order.
 */
#include <gtest/gtest.h>

#include "src/state/state.h"

namespace state {
namespace {

struct MetaCase {
    const char* stored;
    Meta expected;
};

// The closing nullopt matters: a record stored without "taught" loads with none, while a default
// Meta holds an empty string there, and the two compare as different.
Meta meta(int runs, int wins, int furthest, int bestHit, bool tutored, std::vector<std::string> downed = {},
          std::vector<std::string> seen = {}, std::vector<std::string> won = {}, int heat = 0, std::vector<std::string> noticed = {}) {
    // None of these records kept the last lesson learned.
    return Meta{runs, wins, furthest, bestHit, tutored, std::move(downed), std::move(seen), std::move(won), heat, std::move(noticed),
                std::nullopt};
}

TEST(Meta, StoredRecordsLoadByTheirRules) {
    // Passed in place of heatLevels() so the expected heat doesn't move with the game's content: a
    // stored 7 becomes min(7, 3) = 3.
    const int levels = 3;
    // Without a "noticed" key the list is built from seen, downed and won in that order, skipping
    // repeats: dust and sloth, then sloth again (skipped), then cowboy. A "noticed" that is
    // present, even empty, is kept as it stands.
    const MetaCase cases[] = {
        // A record from before the tutorial counts as tutored; nothing old shows as new.
        {R"({"runs":2,"wins":1,"furthest":3,"bestHit":40,"downed":["sloth"],"seen":["dust","sloth"],"won":["cowboy"]})",
         meta(2, 1, 3, 40, true, {"sloth"}, {"dust", "sloth"}, {"cowboy"}, 0, {"dust", "sloth", "cowboy"})},
        {R"({"runs":0,"wins":0,"furthest":0,"bestHit":0,"tutored":false,"noticed":[]})", meta(0, 0, 0, 0, false)},
        // The heat is lowered to the levels there are; unknown fields are dropped.
        {R"({"runs":5,"wins":5,"furthest":8,"bestHit":1,"heat":7,"noticed":["x"],"gold":12})", meta(5, 5, 8, 1, true, {}, {}, {}, 3, {"x"})},
        // Any broken type gives the empty record.
        {R"({"runs":1,"wins":0,"furthest":0})", Meta{}},
        {R"({"runs":-1,"wins":0,"furthest":0,"bestHit":0})", Meta{}},
        {R"({"runs":1.5,"wins":0,"furthest":0,"bestHit":0})", Meta{}},
        {R"({"runs":1,"wins":0,"furthest":0,"bestHit":0,"seen":"dust"})", Meta{}},
        {R"({"runs":1,"wins":0,"furthest":0,"bestHit":0,"downed":[1]})", Meta{}},
        {R"({"runs":1,"wins":0,"furthest":0,"bestHit":0,"tutored":"yes"})", Meta{}},
        {R"([])", Meta{}},
    };
    for (const MetaCase& c : cases) {
        EXPECT_EQ(loadMeta(Json::parse(c.stored), levels), c.expected) << c.stored;
    }
}

TEST(Meta, TheEmptyRecordIsNotTutored) {
    EXPECT_FALSE(Meta{}.tutored);
    // The round trip depends on false being written out, since a missing "tutored" would load as
    // true.
    EXPECT_EQ(loadMeta(Json::parse(storedMetaText(Meta{})), 3), Meta{});
}

TEST(Score, AWonRunScoresItsCoinsTimesTheSpinsToSpare) {
    struct Case {
        rules::Phase phase;
        int coins, spins;
        std::optional<int> total;
        int badges;
    };
    // The totals follow coins × (100 − spins), never below zero: 50 × 100 = 5000, 70 × 1 = 70, and
    // 140 spins give 0 instead of a negative number.
    const Case cases[] = {
        {rules::Phase::Won, 50, 0, 5000, 2},    // exactly 5000: two badges
        {rules::Phase::Won, 100, 0, 10000, 3},  // exactly 10000: three
        {rules::Phase::Won, 49, 0, 4900, 1},
        {rules::Phase::Won, 70, 99, 70, 1},     // 99 spins: coins × 1
        {rules::Phase::Won, 70, 100, 0, 1},     // 100 or more: nothing to spare, one badge
        {rules::Phase::Won, 70, 140, 0, 1},
        {rules::Phase::Lost, 999, 0, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        rules::Run run = *rules::newRun(1);
        run.phase = c.phase;
        run.coins = c.coins;
        run.spins = c.spins;
        auto s = score(run);
        // Stops the test on a mismatch, because the checks below dereference both optionals.
        ASSERT_EQ(s.has_value(), c.total.has_value()) << c.phase;
        if (s) {
            EXPECT_EQ(s->total, *c.total) << c.coins << " coins, " << c.spins << " spins";
            EXPECT_EQ(s->badges, c.badges) << c.coins << " coins, " << c.spins << " spins";
        }
    }
}

}  // namespace
}  // namespace state

namespace state {
namespace {

// A finished run, as the store writes it before the record that learns it.
rules::RunPtr finishedRun() {
    rules::Run run = *rules::enterFightAt(rules::newRun(31), 0);
    run.phase = rules::Phase::Lost;
    run.startedAt = 1000;
    run.endedAt = 2000;
    return rules::share(std::move(run));
}

// The run and the record are written under separate keys, so a page can die between the two writes
// and leave a finished run beside a record that hasn't counted it.
TEST(Meta, AStoredRunCatchesItsRecordUpOnLoad) {
    const rules::RunPtr ended = finishedRun();
    const std::string id = runId(*ended);
    Meta fresh;  // keeps the last lesson, none yet
    Meta before = fresh;
    before.taught.reset();  // a record from before the lesson was kept
    Meta learned = learnEnd(fresh, *ended);
    Meta untutored = fresh;
    untutored.tutored = false;
    // The same finished run with only the practice flag changed, so that flag alone explains the
    // different result.
    rules::Run practice = *ended;
    practice.practice = true;
    struct Case {
        const char* what;
        Meta meta;
        rules::RunPtr run;
        bool stored;
        int runs;
        std::optional<std::string> taught;
        bool tutored;
    };
    // What "taught" holds decides the count: an empty string differs from the run's id, so the run
    // is learned and runs goes from 0 to 1; a matching id leaves it at 1; no value at all takes
    // the id but leaves runs at 0.
    const Case cases[] = {
        {"the lesson of a run stored as finished is learned", fresh, ended, true, 1, id, true},
        {"a lesson learned already is not learned again", learned, ended, true, 1, id, true},
        {"an old record takes the stored run as learned", before, ended, true, 0, id, true},
        {"a practice run teaches nothing", untutored, rules::share(practice), true, 0, std::string(), false},
        {"no stored run changes nothing", untutored, ended, false, 0, std::string(), false},
    };
    for (const Case& c : cases) {
        Meta got = caughtUp(c.meta, *c.run, c.stored);
        EXPECT_EQ(got.runs, c.runs) << c.what;
        EXPECT_EQ(got.taught, c.taught) << c.what;
        EXPECT_EQ(got.tutored, c.tutored) << c.what;
    }
    // The second case relies on this: a run is recognised as already learned by the id that
    // learnEnd leaves behind.
    EXPECT_EQ(learned.taught, id) << "learning an end marks the run as taught";
}

}  // namespace
}  // namespace state
