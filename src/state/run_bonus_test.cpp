/*
 * Plays bonus rounds up to some step, stores the run as JSON, loads it back and checks what comes
 * out. The helpers at the top build a run in the bonus phase, start a round from it and take bot
 * steps, all from fixed seeds, and a table of rounds ties a phase to its rider and stored field.
 * The first test compares a loaded run with the one still in play, step by step. The second edits
 * stored boards and expects a given refusal or a load, and the last two cover boards stored
 * without a field that is now written.
 */
#include <functional>

#include <gtest/gtest.h>

#include "src/rules/bot.h"
#include "src/rules/event_json.h"
#include "src/state/state.h"
#include "src/state/test_support.h"

namespace state {
namespace {

using rules::RunPtr;
using GameRun = rules::Run;

// One bonus round: the gunslinger who rides into it, its phase as `rules::phaseName` spells it,
// and the key its board is stored under in the run's JSON.
struct Round {
    const char* gunslinger;
    const char* phase;
    const char* field;
};
// The phases must differ from one another: `roundOf` returns the first match, and the stored
// boards of the refusal test are keyed by phase.
const Round ROUNDS[] = {
    {"cowboy", "stampede", "stampedeRound"},          {"scout", "buffalo-jump", "buffaloRound"},
    {"trapper", "buffalo-hunt", "huntRound"},         {"powderman", "buffalo-blast", "blastRound"},
    {"croupier", "buffalo-spin", "spinRound"},        {"prospector", "gold-rush", "rushRound"},
    {"sheriff", "quick-draw", "duelRound"},           {"rancher", "big-sky", "skyRound"},
    {"vaquero", "drop", "dropRound"},
};

// A run in phase "bonus" after a real spin of its first fight, riding with `gunslinger` on a machine of
// reels × rows.
RunPtr bonusRun(const std::string& gunslinger, std::int32_t seed, int reels, int rows) {
    // Dereferencing copies the run, so the size and grid below are set on a copy of what `newRun`
    // handed out.
    GameRun r = *rules::newRun(seed);
    r.reels = reels;
    r.rows = rows;
    // The grid has to fit the new size before the fight is entered and spun: 5 reels of 5 rows
    // need 25 cells.
    r.grid = rules::share(rules::Grid(static_cast<std::size_t>(reels * rows)));
    GameRun spun = *rules::spin(rules::enterFightAt(rules::share(std::move(r)), 0));
    // The phase is set by hand instead of waiting for a spin that earns a bonus, so any seed will
    // do. The gunslinger is put on after the spin, which was therefore played with the one the new
    // run had.
    spun.phase = rules::Phase::Bonus;
    spun.gunslinger = gunslinger;
    return rules::share(std::move(spun));
}

// The round started and played `steps` bot steps on, as long as it lasts.
RunPtr midRound(const Round& round, int steps, int reels = 3, int rows = 3, std::int32_t seed = 3) {
    // `startBonus` gets the phase by name and a run already in phase "bonus". With `steps` at 0
    // the round is returned just as it started.
    RunPtr run = rules::startBonus(bonusRun(round.gunslinger, seed, reels, rows), round.phase);
    rules::Rng choices{seed};
    // The loop also stops when the phase is no longer the round's, so a short round can hand back
    // a run that has left it. A caller that needs the board must check the phase first.
    for (int i = 0; i < steps && rules::phaseName(run->phase) == round.phase; ++i) run = rules::bonusStep(run, rules::Policy::Greedy, choices)->run;
    return run;
}

// The canonical text of a run with its event list emptied, worked out on a copy so the run in play
// keeps its events. A loaded run is compared with this, which means it is expected to come back
// with no events.
std::string canonicalWithoutEvents(const GameRun& run) {
    GameRun r = run;
    r.events = rules::share(rules::Events{});
    return rules::canonical(r);
}

// The events of the last step in order, each as its type name and fields, so two runs can be
// compared event by event, apart from the rest of their state.
Json eventsJson(const GameRun& run) {
    Json out = Json::array();
    for (const rules::RunEvent& e : *run.events) out.push_back({{"type", std::string(rules::eventName(e.type))}, {"fields", rules::eventFieldsJson(e)}});
    return out;
}

TEST(StoredBoards, EveryRoundStoresMidwayAndPlaysOnAsItWouldHave) {
    struct Machine {
        int reels, rows;
        std::int32_t seed;
        rules::Policy policy;
    };
    // The big machine stands the big sky's reels their tallest.
    const Machine machines[] = {{3, 3, 3, rules::Policy::Greedy}, {5, 5, 41, rules::Policy::Random}, {4, 3, 907, rules::Policy::Random}};
    // Nine rounds on three machines make 27 playthroughs; the trace names the round and the size
    // when one fails.
    for (const Round& round : ROUNDS) {
        for (const Machine& m : machines) {
            SCOPED_TRACE(std::string(round.phase) + " on " + std::to_string(m.reels) + "x" + std::to_string(m.rows));
            RunPtr run = rules::startBonus(bonusRun(round.gunslinger, m.seed, m.reels, m.rows), round.phase);
            rules::Rng choices{m.seed};
            int stored = 0;
            // Stored and loaded at every step of the round: the board comes back whole, and the same next
            // step from both gives the same run and the same events.
            for (int i = 0; i < 100 && rules::phaseName(run->phase) == round.phase; ++i, ++stored) {
                Json json = runJson(*run);
                ASSERT_TRUE(json.contains(round.field));
                // Going through text, not the Json value itself, puts the parser into the round
                // trip as well.
                LoadedRun loaded = loadRunText(json.dump());
                ASSERT_TRUE(loaded) << loaded.problem << " at step " << i;
                // Storing the loaded run again must give the same JSON, so nothing is lost or
                // filled in differently on the way.
                EXPECT_TRUE(runJson(*loaded.run) == json) << "at step " << i;
                EXPECT_EQ(rules::canonical(*loaded.run), canonicalWithoutEvents(*run)) << "at step " << i;
                // Both steps get their own copy of the generator in the same state. With one
                // shared generator the second step would draw later numbers, and the runs could
                // differ though the board was stored well.
                rules::Rng a = choices, b = choices;
                auto next = rules::bonusStep(run, m.policy, a);
                auto again = rules::bonusStep(loaded.run, m.policy, b);
                ASSERT_TRUE(next && again);
                // A step that hands back the very same run has made no progress, and the loop
                // would only repeat it up to its limit of 100.
                ASSERT_NE(next->run, run) << "stuck after " << next->did;
                EXPECT_EQ(next->did, again->did);
                EXPECT_TRUE(runJson(*next->run) == runJson(*again->run)) << "after " << next->did;
                EXPECT_EQ(rules::canonical(*next->run), rules::canonical(*again->run)) << "after " << next->did;
                EXPECT_EQ(eventsJson(*next->run), eventsJson(*again->run)) << "after " << next->did;
                // Play goes on from the run that was never stored, with the generator as its step
                // left it. Each round trip is thus measured against unbroken play, not against an
                // earlier loaded run.
                choices = a;
                run = next->run;
            }
            EXPECT_GT(stored, 0) << "the round ended as it started";
            // This also catches a round that is still going when the loop reaches its 100 steps.
            EXPECT_EQ(run->phase, rules::Phase::Line);
        }
    }
}

// Finds the table's row for a phase, comparing the text and not the pointers. An unknown phase
// throws, so a misspelt one in a case stops the test instead of picking a wrong field.
const Round& roundOf(std::string_view phase) {
    for (const Round& r : ROUNDS) {
        if (r.phase == phase) return r;
    }
    throw std::invalid_argument(std::string(phase));
}

// A stored board changed by `edit` (the whole stored run in hand), and what it loads as: refused with
// `problem`, or a run that passes `check`.
struct BoardCase {
    const char* what;
    // Chooses both the stored run the case starts from and, through `roundOf`, the field handed to
    // `edit` as the board.
    const char* phase;
    // `board` refers into `run`, so a change to either shows in the run that is loaded. The whole
    // run is there for cases that replace the board or add another round's.
    std::function<void(Json& run, Json& board)> edit;
    const char* problem;  // null: it loads
    std::function<void(const GameRun&)> check;
};

TEST(StoredBoards, BrokenBoardsAreRefusedWithTheirReason) {
    // Each round a step in (the big sky on a 5-row machine, its reels stood), so the boards hold some play.
    std::map<std::string, Json> stored;
    for (const Round& r : ROUNDS) {
        // The phase is wrapped in a `std::string` because comparing two `const char*` would
        // compare addresses. The stampede is kept as it starts, and the other rounds go one step
        // in.
        RunPtr run = r.phase == std::string("big-sky") ? midRound(r, 1, 5, 5) : midRound(r, r.phase == std::string("stampede") ? 0 : 1);
        // `midRound` may return a run whose round is over, and its JSON would then lack the board
        // the cases edit.
        ASSERT_EQ(rules::phaseName(run->phase), r.phase);
        stored[r.phase] = runJson(*run);
    }
    auto symbol = [](const char* kind) { return Json{{"uid", 1}, {"kind", kind}, {"bonus", 0}, {"used", 0}}; };
    // A reel of `height` entries, symbols and nulls by turns from a symbol on: height 3 gives
    // dust, null, dust.
    auto tower = [&](int height) {
        Json t = Json::array();
        for (int i = 0; i < height; ++i) t.push_back(i % 2 ? Json(nullptr) : symbol("dust"));
        return t;
    };
    // A well-formed act for the blast cases to use whole or with one amount changed, so that a
    // refusal comes from the part under test.
    const Json act{{"slot", 0}, {"uid", 1}, {"kind", "dust"}, {"amounts", {{"shoot", 0}, {"guard", 0}, {"pays", 0}}}};
    // Many values sit just past a limit. On the 3 by 3 machine slots run from 0 to 8 and rows from
    // 0 to 2, so slot 9, row 3, 4 spins and 10 balls are refused. On the 5 by 5 machine a big-sky
    // reel of 11 loads while 12 and 2 do not. A problem that starts with a field's path names the
    // value at fault; others, such as "Invalid hunt board or rewards", speak of the board as a
    // whole.
    const BoardCase cases[] = {
        {"a board that is not a record", "buffalo-hunt", [](Json& r, Json&) { r["huntRound"] = "deck"; }, "huntRound: not an object", nullptr},
        {"a board of another round beside the round's own", "drop", [&](Json& r, Json&) { r["stampedeRound"] = stored["stampede"]["stampedeRound"]; },
         "Stampede phase requires its pending round", nullptr},
        {"a multiplier of the wrong type", "stampede", [](Json&, Json& b) { b["x"] = "many"; }, "stampedeRound.x: not a number", nullptr},
        {"more stampede spins than reels", "stampede", [](Json&, Json& b) { b["remaining"] = 4; }, "stampedeRound.remaining: out of range", nullptr},
        {"a coin locked off the machine", "stampede",
         [](Json&, Json& b) { b["locked"] = {{{"slot", 9}, {"coin", "nugget"}, {"damage", 3}, {"guard", 0}, {"pays", 0}}}; },
         "stampedeRound.locked[0].slot: out of range", nullptr},
        {"a coin the stampede never drops", "stampede",
         [](Json&, Json& b) { b["locked"] = {{{"slot", 0}, {"coin", "dime"}, {"damage", 0}, {"guard", 0}, {"pays", 1}}}; },
         "stampedeRound.locked[0].coin: not a coin", nullptr},
        {"a wave count as text", "buffalo-jump", [](Json&, Json& b) { b["step"] = "1"; }, "buffaloRound.step: not a number", nullptr},
        {"a jump's totals missing a stat", "buffalo-jump", [](Json&, Json& b) { b["totals"].erase("pays"); }, "buffaloRound.totals.pays: missing", nullptr},
        {"a card no hunt deals", "buffalo-hunt", [](Json&, Json& b) { b["deck"][0] = "bear"; }, "huntRound.deck[0]: not a card", nullptr},
        {"a hunt pick past the deck", "buffalo-hunt", [](Json&, Json& b) { b["picked"] = {9}; }, "Invalid hunt board or rewards", nullptr},
        {"a hunt deck a card short", "buffalo-hunt", [](Json&, Json& b) { b["deck"].erase(b["deck"].size() - 1); }, "Invalid hunt board or rewards", nullptr},
        {"an unknown symbol on the blast grid", "buffalo-blast", [&](Json&, Json& b) { b["grid"][0] = symbol("cactus"); }, "unknown symbol", nullptr},
        {"a blast cell off the machine", "buffalo-blast", [](Json&, Json& b) { b["chosen"] = 9; }, "blastRound.chosen: out of range", nullptr},
        {"a blast row off the machine", "buffalo-blast", [](Json&, Json& b) { b["row"] = 3; }, "blastRound.row: out of range", nullptr},
        {"a chain blast along neither a row nor a reel", "buffalo-blast",
         [](Json&, Json& b) { b["chain"] = {{{"kind", "diagonal"}, {"index", 0}, {"from", 0}, {"acts", Json::array()}, {"totals", {{"shoot", 0}, {"guard", 0}, {"pays", 0}}}}}; },
         "blastRound.chain[0].kind: not a row or a reel", nullptr},
        {"more chain blasts than the machine has lines", "buffalo-blast",
         [&](Json&, Json& b) {
             // One row blast repeated five times; the expected message is about the length of the
             // chain, not about an entry in it.
             Json line{{"kind", "row"}, {"index", 0}, {"from", 0}, {"acts", {act}}, {"totals", {{"shoot", 0}, {"guard", 0}, {"pays", 0}}}};
             b["chain"] = {line, line, line, line, line};
         },
         "blastRound.chain: more blasts than the machine has lines", nullptr},
        {"a blast without its first row's totals", "buffalo-blast", [](Json&, Json& b) { b.erase("rowTotals"); }, "blastRound.rowTotals: missing", nullptr},
        {"an act amount past reason", "buffalo-blast", [&](Json&, Json& b) { Json a = act; a["amounts"]["shoot"] = 2'000'000'000; b["rowActs"] = {a}; },
         "blastRound.rowActs[0].amounts.shoot: out of range", nullptr},
        {"blast winnings before the dynamite stopped", "buffalo-blast", [](Json&, Json& b) { b["totals"]["shoot"] = 5; }, "Invalid blast board or rewards",
         nullptr},
        {"a wedge no wheel holds", "buffalo-spin", [](Json&, Json& b) { b["wedges"][1] = "joker"; }, "spinRound.wedges[1]: not a wedge", nullptr},
        {"the wheel landed past its wedges", "buffalo-spin", [](Json&, Json& b) { b["landed"] = 99; }, "Invalid Buffalo Spin wheel", nullptr},
        {"a sticky cell below the machine", "gold-rush", [](Json&, Json& b) { b["sticky"] = {-1}; }, "rushRound.sticky[0]: out of range", nullptr},
        {"a free spin count as a fraction", "gold-rush", [](Json&, Json& b) { b["remaining"] = 1.5; }, "rushRound.remaining: not a whole number", nullptr},
        {"a duel zone wider than the bar", "quick-draw", [](Json&, Json& b) { b["zoneX"] = 1.5; }, "duelRound.zoneX: out of range", nullptr},
        {"a duel zone as a word", "quick-draw", [](Json&, Json& b) { b["zoneX"] = "wide"; }, "duelRound.zoneX: not a number", nullptr},
        {"more clean draws than draws", "quick-draw", [](Json&, Json& b) { b["clean"] = 1; b["draws"] = 0; },
         "Quick-Draw Duel phase requires its pending round", nullptr},
        {"a big-sky reel as tall as it stands on five rows", "big-sky", [&](Json&, Json& b) { b["reels"][0] = tower(11); }, nullptr,
         [](const GameRun& r) { EXPECT_EQ(r.skyRound->reels[0].size(), 11u); }},
        {"a big-sky reel taller than it stands", "big-sky", [&](Json&, Json& b) { b["reels"][2] = tower(12); },
         "skyRound.reels[2]: taller than a reel of the big sky stands", nullptr},
        {"a big-sky reel shorter than it stands", "big-sky", [&](Json&, Json& b) { b["reels"][2] = tower(2); },
         "skyRound.reels[2]: shorter than a reel of the big sky stands", nullptr},
        {"big-sky reels for part of the machine", "big-sky", [](Json&, Json& b) { b["reels"].erase(4); }, "skyRound.reels: not one for every reel", nullptr},
        {"an unknown symbol on a big-sky reel", "big-sky", [&](Json&, Json& b) { b["reels"][1][0] = symbol("cactus"); }, "unknown symbol", nullptr},
        {"a big-sky hit off its reels", "big-sky", [](Json&, Json& b) { b["hits"] = {{0, 40}}; }, "skyRound.hits[0]: not a symbol of the tall reels", nullptr},
        {"a big-sky hit that is no cell", "big-sky", [](Json&, Json& b) { b["hits"] = {{0}}; }, "skyRound.hits[0]: not a reel and an index", nullptr},
        {"a big-sky suit that is no suit", "big-sky", [](Json&, Json& b) { b["suit"] = "clubs"; }, "unknown suit", nullptr},
        {"a bucket no drop board has", "drop", [](Json&, Json& b) { b["buckets"][0]["kind"] = "jackpot"; }, "dropRound.buckets[0].kind: not a bucket", nullptr},
        {"a bucket wider than the board", "drop", [](Json&, Json& b) { b["buckets"][0]["width"] = 13; }, "dropRound.buckets[0].width: out of range", nullptr},
        {"a drop board without buckets", "drop", [](Json&, Json& b) { b["buckets"] = Json::array(); }, "dropRound.buckets: none", nullptr},
        {"more balls than cells", "drop", [](Json&, Json& b) { b["balls"] = 10; }, "dropRound.balls: out of range", nullptr},
        {"a ball landed past the buckets", "drop", [](Json&, Json& b) { b["landed"] = {40}; }, "Drop phase requires its pending round", nullptr},
    };
    for (const BoardCase& c : cases) {
        // A copy, so an edit does not leak into later cases of the same phase.
        Json run = stored.at(c.phase);
        c.edit(run, run[roundOf(c.phase).field]);
        testing::expectLoad(run, c.what, c.problem, c.check);
    }
}

TEST(StoredBoards, AStampedeNotYetBankedGivesBackItsCoins) {
    struct Case {
        const char* what;
        // Three states are told apart here: no field, false and true. Null stands for the missing
        // field, which the loop erases.
        Json banked;  // null: not stored
        // The run's coins as stored, the coins its stampede board holds, and the run's coins
        // expected after loading.
        int coins, boardCoins, want;
    };
    // Loading takes the board's coins back out of the purse when the stampede is not marked as
    // banked: 50 - 7 = 43. With 3 coins and 7 to give back the result stops at 0 rather than -4. A
    // banked stampede keeps its 50.
    const Case cases[] = {
        {"stored before stampedes banked", nullptr, 50, 7, 43},
        {"marked as not banked, with fewer coins left than it paid", false, 3, 7, 0},
        {"banked already", true, 50, 7, 50},
    };
    Json base = runJson(*midRound(roundOf("stampede"), 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json run = base;
        run["coins"] = c.coins;
        run["stampedeRound"]["coins"] = c.boardCoins;
        if (c.banked.is_null()) run["stampedeRound"].erase("banked");
        else run["stampedeRound"]["banked"] = c.banked;
        LoadedRun loaded = loadRun(run);
        ASSERT_TRUE(loaded) << loaded.problem;
        EXPECT_EQ(loaded.run->coins, c.want);
        // The loaded board is marked as banked, which keeps a second load from taking the coins
        // again and turning 43 into 36.
        EXPECT_TRUE(loaded.run->stampedeRound->banked);
        // The board's own count stays; just the run's purse changes.
        EXPECT_EQ(loaded.run->stampedeRound->coins, c.boardCoins);
        // Once upgraded it stays as it is.
        EXPECT_EQ(loadRun(runJson(*loaded.run)).run->coins, c.want);
    }
}

// A stored wheel with no `base` gets it worked out on loading from the loaded run's bag, and here
// that equals the base the wheel had before the field was removed.
TEST(StoredBoards, AWheelWithoutItsBaseTakesTheBagsWorth) {
    RunPtr run = midRound(roundOf("buffalo-spin"), 1);
    Json json = runJson(*run);
    json["spinRound"].erase("base");
    LoadedRun loaded = loadRun(json);
    ASSERT_TRUE(loaded) << loaded.problem;
    EXPECT_EQ(loaded.run->spinRound->base, rules::bagWorth(*loaded.run));
    EXPECT_EQ(loaded.run->spinRound->base, run->spinRound->base);
    // Without this the two equalities above could hold merely because both sides were default
    // amounts.
    EXPECT_FALSE(loaded.run->spinRound->base == rules::Amounts{});
}

}  // namespace
}  // namespace state
