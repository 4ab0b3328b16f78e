// The machine's beats and reels from real turns: lines fired on fixed grids, spins played by the rules.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/rules/events.h"
#include "src/rules/rules.h"
#include "src/rules/testing/fixture.h"
#include "src/view/machine_reels.h"
#include "src/view/machine_timeline.h"

namespace view {
namespace {

using rules::RunPtr;
using rules::testing::edited;
using rules::testing::lineRun;

// The beats as text, one per line: "kind cell text".
std::vector<std::string> told(const Timeline& t) {
    std::vector<std::string> out;
    for (const Beat& b : t.beats) {
        std::string line(beatName(b.kind));
        // A negative cell marks a beat that belongs to no cell, so its line goes without the "@"
        // part. An act on cell 0 with the text 20 reads "act @0 20", while the kill shot reads
        // "kill-shot DEAD".
        if (b.cell >= 0) line += " @" + std::to_string(b.cell);
        if (!b.text.empty()) line += " " + b.text;
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> kinds(const Timeline& t) {
    std::vector<std::string> out;
    for (const Beat& b : t.beats) {
        std::string k(beatName(b.kind));
        // Neighbouring beats of one kind collapse into a single entry, so three shots in a row
        // read as one "shot". An order check on this list does not depend on how many beats of a
        // kind follow each other.
        if (out.empty() || out.back() != k) out.push_back(k);
    }
    return out;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
    // Compares whole lines, not parts of them: "act @0" is not found where the timeline tells "act
    // @0 20".
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

Timeline timelineOf(const RunPtr& run, TimelineFacts facts = {}) {
    // The reel count comes from the run itself, so whatever a caller put into this field is
    // replaced.
    facts.reels = run->reels;
    return buildTimeline(*run, facts, TimelineLook{});
}

// Each case fires the top row of a fixed grid and checks the timeline twice: by exact lines,
// wherever they stand, and by the order of the kinds, with other kinds allowed in between.
TEST(MachineTimeline, FiredLinesPlayAsBeatsInOrder) {
    rules::TablesInUse fixture(rules::testing::fixtureTables());
    struct Case {
        const char* name;
        rules::testing::LineSetup setup;
        std::vector<std::string> lines;  // beats that must be told
        std::vector<std::string> order;  // beat kinds that follow one another in this order
    };
    // Cells are listed reel by reel, top to bottom, so a cell's index is reel × rows + row. In the
    // last case, with 3 rows, the pears at 0, 3 and 6 make up the top row.
    const std::vector<Case> cases = {
        {"a line that kills: the shots, the hit, the kill shot and the payout",
         {{"six-shooter", "six-shooter", "six-shooter"}, 3, 1},
         {"shot @0", "kill-shot DEAD", "payout PAID! +20", "payout BOUNTY! +20"},
         {"act", "shot", "act", "shot", "act", "shot", "hit", "hush", "kill-shot", "payout", "end"}},
        {"a guarding line: three acts, the hit, then the outlaw answers",
         {{"prickly-pear", "prickly-pear", "prickly-pear"}, 3, 1},
         {"act @0 20"},
         {"act", "act", "act", "hit", "outlaw", "end"}},
        {"a chain over a blank grows the line over the empty cell",
         {{"six-shooter", "-", "six-shooter"}, 3, 1},
         {"blank @1"},
         {"act", "shot", "blank", "act", "shot", "hit", "outlaw", "end"}},
        {"a detonator chain breaks the line's cells and cascades before the outlaw",
         {{"prickly-pear", "golden-buffalo", "prickly-pear"}, 3, 1, {}, std::string("detonator"), 2},
         {"shatter @0", "shatter @2", "cascade CASCADE ×1.5"},
         {"act", "hit", "shatter", "fall", "cascade", "end"}},
        {"silver belle answers a line with kisses",
         {{"prickly-pear", "dust", "dust", "prickly-pear", "dust", "dust", "prickly-pear", "dust", "dust"}, 3, 3, {}, {}, 4},
         {},
         {"act", "hit", "outlaw", "end"}},
    };
    for (const Case& c : cases) {
        RunPtr run = lineRun(c.setup);
        rules::Path path;
        // The first cell of every reel: 0, 1, 2 on a grid of one row and 0, 3, 6 on a grid of
        // three.
        for (int r = 0; r < c.setup.reels; ++r) path.push_back(r * c.setup.rows);
        RunPtr fired = rules::fireLine(run, path);
        // Stops the test on the same pointer, since everything below reads the beats of the run
        // that firing returned.
        ASSERT_NE(fired, run) << c.name;
        Timeline t = timelineOf(fired);
        std::vector<std::string> lines = told(t);
        std::string all;
        for (const std::string& l : lines) all += l + "\n";
        EXPECT_TRUE(t.firedLine) << c.name;
        for (const std::string& l : c.lines) EXPECT_TRUE(has(lines, l)) << c.name << ": no \"" << l << "\" in\n" << all;
        std::vector<std::string> k = kinds(t);
        auto at = k.begin();
        for (const std::string& want : c.order) {
            // The search goes on from the last match, so a kind that only stands earlier in the
            // list does not count. Once a kind is missing, the iterator stays at the end and the
            // kinds after it fail too; the first message is the one to read.
            at = std::find(at, k.end(), want);
            EXPECT_NE(at, k.end()) << c.name << ": \"" << want << "\" out of order in\n" << all;
        }
        // Beats may share a time: with a strict comparison, is_sorted only fails when a beat is
        // earlier than the one before it.
        EXPECT_TRUE(std::is_sorted(t.beats.begin(), t.beats.end(), [](const Beat& a, const Beat& b) { return a.time < b.time; })) << c.name;
        EXPECT_EQ(t.beats.back().kind, BeatKind::End) << c.name;
        EXPECT_EQ(std::count_if(t.beats.begin(), t.beats.end(), [](const Beat& b) { return b.kind == BeatKind::End; }), 1) << c.name;
    }
}

TEST(MachineTimeline, StepsFollowTheGameSpeed) {
    rules::TablesInUse fixture(rules::testing::fixtureTables());
    RunPtr fired = rules::fireLine(lineRun({{"six-shooter", "six-shooter", "six-shooter"}, 3, 1}), {0, 1, 2});
    for (double pace : {0.8, 1.0, 1.25}) {
        Timeline t = timelineOf(fired, {pace});
        std::vector<double> acts;
        for (const Beat& b : t.beats) {
            if (b.kind == BeatKind::Act) acts.push_back(b.time);
        }
        // Must stop the test when it fails, because the lines below index into the acts.
        ASSERT_EQ(acts.size(), 3u);
        // The lead before the first act is the same 0.15 at each of the three paces; only the
        // steps between acts are divided by the pace.
        EXPECT_NEAR(acts[0], 0.15, 1e-9);
        // At fast speed an act takes 0.32 / 1.25 of timeline time, played 1.3 × 1.25 as fast.
        EXPECT_NEAR(acts[1] - acts[0], 0.32 / pace, 1e-9) << pace;
        EXPECT_NEAR(t.speed, 1.3 * pace, 1e-9);
    }
}

TEST(MachineTimeline, SpinsRitesAndBonusesHaveTheirBeats) {
    rules::TablesInUse fixture(rules::testing::fixtureTables());
    // A bag of nothing but dust with the last rites: the buffalo either saves the spin or is snuffed.
    bool sawRites = false, sawSnuffed = false;
    // The outcome depends on the seed, so seeds are tried until both outcomes have been seen, 40
    // at most. The check after the loop fails if one of them never came up.
    for (int seed = 1; seed <= 40 && !(sawRites && sawSnuffed); ++seed) {
        RunPtr run = edited(rules::enterFightAt(rules::newRun(seed), 0), [](rules::Run& r, rules::Fight&) {
            r.trophy = "last-rites";
            rules::Bag dust;
            for (const rules::SymbolInstance& s : *r.bag) {
                if (s.kind() == "dust") dust.push_back(s);
            }
            // The loop above still reads the old bag through r.bag, so the new one is built apart
            // and put in only once the loop is done.
            r.bag = rules::share(std::move(dust));
        });
        RunPtr spun = rules::spin(run);
        // The one test that splits the outcomes: a spin without this event is taken as saved and
        // has to tell the miracle below.
        bool snuffed = std::any_of(spun->events->begin(), spun->events->end(), [](const rules::RunEvent& e) { return e.type == rules::EventType::LastRitesSnuffed; });
        // The two timelines differ only in the last fact, which picks the long telling or the
        // short one for the same spin.
        Timeline first = timelineOf(spun, {1, 1.0, true});
        Timeline later = timelineOf(spun, {1, 1.0, false});
        std::vector<std::string> lines = told(first);
        EXPECT_FALSE(first.firedLine);
        EXPECT_GE(first.beats.front().time, 1.2);  // after the reels stop
        EXPECT_LT(later.length(), first.length());  // the short version on a repeat
        if (snuffed) {
            sawSnuffed = true;
            EXPECT_EQ(std::count_if(first.beats.begin(), first.beats.end(), [](const Beat& b) { return b.kind == BeatKind::Rites; }), 3);
        } else {
            sawRites = true;
            EXPECT_TRUE(has(lines, "rites MIRACLE: GOLD"));
        }
    }
    EXPECT_TRUE(sawRites && sawSnuffed);

    // A full charge calls the herd: the lamps flare and the bonus is triggered; the round's start
    // opens with the intro.
    RunPtr called = rules::spin(edited(rules::enterFightAt(rules::newRun(8), 0), [](rules::Run& r, rules::Fight&) { r.charge = 5; }));
    // The whole line has to be "called", so this beat must carry neither a cell nor a text.
    EXPECT_TRUE(has(told(timelineOf(called)), "called"));
    // The bonus starts from the run that the herd was called on, not from a fresh one, as it would
    // in play.
    RunPtr bonus = rules::startBonus(called, "stampede");
    std::vector<std::string> intro = kinds(timelineOf(bonus));
    // Guards the indexing below and also asks for at least one more kind of beat after the three
    // of the intro.
    ASSERT_GE(intro.size(), 4u);
    EXPECT_EQ(intro[0], "bonus-dark");
    EXPECT_EQ(intro[1], "bonus-title");
    EXPECT_EQ(intro[2], "bonus-lift");
}

// The rites' stages of a timeline, in order, with the cell each works on.
std::vector<std::string> ritesStages(const Timeline& t) {
    std::vector<std::string> out;
    for (const Beat& b : t.beats) {
        if (b.kind != BeatKind::Rites) continue;
        std::string line(ritesStageName(static_cast<RitesStage>(b.step)));
        // For a Rites beat the step holds its stage. Only shots and pecks are told with their
        // cell; the other stages stay bare words, so "aim" has no "@" even when its beat has a
        // cell.
        if (b.cell >= 0 && (b.step == static_cast<int>(RitesStage::Shot) || b.step == static_cast<int>(RitesStage::Peck))) line += " @" + std::to_string(b.cell);
        out.push_back(line);
    }
    return out;
}

TEST(MachineTimeline, TheLastRitesPlayEachOutcomeStageByStage) {
    rules::TablesInUse fixture(rules::testing::fixtureTables());
    // Bags of Dust with a few live symbols: dead spins that the rites answer each way.
    std::map<std::string, int> seen;
    // The map gains an entry the first time an outcome turns up, so its size is the number of
    // different outcomes met. The loop ends at three, or after 400 seeds.
    for (int seed = 1; seed <= 400 && seen.size() < 3; ++seed) {
        // Between 0 and 3 live symbols join the Dust, in turn with the seed, to vary the boards
        // the rites have to answer.
        int live = seed % 4;
        RunPtr run = edited(rules::enterFightAt(rules::newRun(seed), 0), [live](rules::Run& r, rules::Fight&) {
            r.trophy = "last-rites";
            rules::Bag bag;
            int kept = 0;
            for (const rules::SymbolInstance& s : *r.bag) {
                // Dust is kept without being counted. The increment stands last in the condition,
                // so it runs only for a symbol that passed the other tests, and its result is
                // never zero. With live at 2, the first two fitting symbols raise kept to 1 and 2,
                // and later ones fail the comparison.
                if (s.def->dust || (kept < live && !s.def->bonus && s.def->suit != "sin" && ++kept)) bag.push_back(s);
            }
            r.bag = rules::share(std::move(bag));
        });
        RunPtr spun = rules::spin(run);
        auto rites = std::find_if(spun->events->begin(), spun->events->end(), [](const rules::RunEvent& e) { return e.type == rules::EventType::LastRites; });
        // A spin without the event has no outcome to check, so the next seed is tried.
        if (rites == spun->events->end()) continue;
        std::string outcome = rites->as<rules::LastRitesFields>().outcome;
        std::vector<int> targets = rites->as<rules::LastRitesFields>().targets;
        // Reading the entry also creates it at 0, so the first spin of an outcome goes on to the
        // checks and later ones are only counted.
        if (seen[outcome]++ > 0) continue;
        SCOPED_TRACE(outcome);
        Timeline longer = timelineOf(spun, {1, 1.0, true}), shorter = timelineOf(spun, {1, 1.0, false});
        EXPECT_LT(shorter.length(), longer.length());
        std::vector<std::string> stages = ritesStages(longer);
        std::string all;
        for (const std::string& l : stages) all += l + "\n";
        // Five stages are needed before the code below may take the first four as a range and look
        // at index 4.
        ASSERT_GE(stages.size(), 5u) << all;
        EXPECT_EQ(std::vector<std::string>(stages.begin(), stages.begin() + 4), (std::vector<std::string>{"dead", "flicker", "ignite", "card"})) << all;
        EXPECT_EQ(stages.back(), "finish") << all;
        auto count = [&](const std::string& prefix) {
            // Matches only at the start of a line, so "shot" finds "shot @3" whatever its cell is.
            return std::count_if(stages.begin(), stages.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
        };
        if (outcome == "shots") {
            // The cylinder, then each target aimed at and shot in turn, then the smoke.
            EXPECT_EQ(stages[4], "cylinder") << all;
            EXPECT_EQ(count("aim"), static_cast<long>(targets.size()));
            std::vector<std::string> shots;
            for (int c : targets) shots.push_back("shot @" + std::to_string(c));
            std::vector<std::string> got;
            for (const std::string& l : stages) {
                if (l.rfind("shot", 0) == 0) got.push_back(l);
            }
            // Compares the cells in order, not just their number: the shots have to fall in the
            // order in which the event lists its targets.
            EXPECT_EQ(got, shots) << all;
            EXPECT_EQ(stages[stages.size() - 2], "smoke") << all;
        } else if (outcome == "vultures") {
            // The shadow, then the birds peck every copied cell once.
            EXPECT_EQ(stages[4], "shadow") << all;
            EXPECT_EQ(count("peck"), static_cast<long>(targets.size())) << all;
            EXPECT_GE(count("take-off"), 1) << all;
        } else {
            // The rumble, then the nuggets' values reel by reel.
            EXPECT_EQ(stages[4], "build") << all;
            // One value beat per reel, so the count is checked against the run's reels and not
            // against the targets.
            EXPECT_EQ(count("value"), run->reels) << all;
        }
    }
    EXPECT_EQ(seen.size(), 3u) << "outcomes seen: " << seen.size();
}

// A grid whose reels show these symbols top to bottom.
RunPtr landed(std::vector<std::string> cells, int reels, int rows) {
    // With 3 reels of 2 rows, the cells 0 and 1 are the first reel, 2 and 3 the second, 4 and 5
    // the third.
    rules::testing::LineSetup setup{std::move(cells), reels, rows};
    return edited(lineRun(setup), [](rules::Run& r, rules::Fight&) { r.spins = 3; });
}

TEST(MachineReels, TwoBuffaloTeaseTheNextReel) {
    rules::TablesInUse fixture(rules::testing::fixtureTables());
    SpinTimings t;
    struct Case {
        const char* name;
        std::vector<std::string> cells;
        std::vector<bool> teasing;
        bool bait;  // a buffalo slides past just above the third reel's window
    };
    const std::vector<Case> cases = {
        {"two buffalo on the first reels, none on the third", {"golden-buffalo", "six-shooter", "golden-buffalo", "dust", "dust", "dust"}, {false, false, true}, true},
        {"the third lands one", {"golden-buffalo", "dust", "golden-buffalo", "dust", "golden-buffalo", "dust"}, {false, false, true}, false},
        {"one buffalo teases nothing", {"golden-buffalo", "dust", "dust", "dust", "dust", "dust"}, {false, false, false}, false},
    };
    for (const Case& c : cases) {
        RunPtr run = landed(c.cells, 3, 2);
        // The second argument is what the reels showed before the spin; the run's own grid is what
        // they land on.
        std::vector<ReelMotion> reels = planSpin(*run, restingArrangement(*run), t);
        ASSERT_EQ(reels.size(), 3u);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(reels[r].teasing, c.teasing[r]) << c.name << " reel " << r;
            // Without a tease, each reel turns one stagger longer than the reel to its left, so
            // they stop from left to right. A tease adds its time on top for that reel alone.
            double plain = t.kickS + t.spinS + r * t.staggerS;
            EXPECT_NEAR(reels[r].duration, plain + (c.teasing[r] ? t.teaseS : 0), 1e-9) << c.name;
            // The strip ends with what showed before and lands the grid in the window.
            EXPECT_EQ(reels[r].strip[1], shownAt((*run->grid)[r * 2])) << c.name;
            // Index 1 of the strip is the top row of the window, and the 2 is the number of rows.
            // Ten passing symbols start the reel at 11; a single one would still start it at 3,
            // just below the landed rows at 1 and 2, so old and new symbols do not overlap.
            EXPECT_NEAR(reels[r].from, std::max(reels[r].passing, 2) + 1, 1e-9);
        }
        // Index 0 lies just above the window. The bait belongs there only when the reel teases and
        // lands no buffalo itself.
        EXPECT_EQ(reels[2].strip[0] == "golden-buffalo", c.bait) << c.name;
        // The teasing reel flies faster: more symbols a second than a plain one.
        if (c.teasing[2]) EXPECT_GT(reels[2].passing / (reels[2].duration - t.kickS), reels[1].passing / (reels[1].duration - t.kickS)) << c.name;
    }
}

TEST(MachineReels, HurryingFinishesEveryReelSoonInOrder) {
    rules::TablesInUse fixture(rules::testing::fixtureTables());
    SpinTimings t;
    // Buffalo on the first two reels make a tease part of the spin that is hurried.
    RunPtr run = landed({"golden-buffalo", "dust", "golden-buffalo", "dust", "six-shooter", "dust", "dust", "dust", "dust", "dust"}, 5, 2);
    for (double tapAt : {0.05, 0.5, 1.0}) {
        std::vector<ReelMotion> reels = planSpin(*run, restingArrangement(*run), t);
        TimelinePlayer player;
        Timeline line;
        for (double at : {2.0, 2.5, 3.0}) line.beats.push_back({at, BeatKind::Act});
        line.beats.push_back({3.5, BeatKind::End});
        player.start(line);
        for (ReelMotion& m : reels) {
            m.elapsed = tapAt;
            // No clock runs here, so the reels that would have stopped by the time of the tap are
            // marked as stopped by hand.
            if (m.elapsed >= m.duration) m.moving = false;
        }
        // Counted before the hurry, because the limit below depends on how many reels were still
        // turning at the tap.
        int moving = static_cast<int>(std::count_if(reels.begin(), reels.end(), [](const ReelMotion& m) { return m.moving; }));
        double before = spinLeft(reels);
        double saved = hurrySpin(reels, t);
        // The beats were timed to the old stop of the reels. They have to move by exactly the
        // seconds saved, or the reveal would wait on reels that already stand still.
        player.pullForward(saved);
        // The first reel still turning gets 0.12 s and each one after it 0.07 s more: five turning
        // reels are done within 0.40 s, three within 0.26 s.
        EXPECT_LE(spinLeft(reels), 0.12 + 0.07 * (moving - 1) + 1e-9) << tapAt;
        EXPECT_NEAR(saved, before - spinLeft(reels), 1e-9);
        for (const ReelMotion& m : reels) {
            if (!m.moving) continue;
            EXPECT_NEAR(reelTop(m, t), m.from, 1e-6);  // restarts from where it is, no jump
        }
        const auto& beats = player.timeline().beats;
        EXPECT_TRUE(std::is_sorted(beats.begin(), beats.end(), [](const Beat& a, const Beat& b) { return a.time < b.time; }));
        EXPECT_NEAR(beats.front().time, 2.0 - saved, 1e-9);
    }
}

TEST(MachineReels, GeometryFitAndCellsUnderThePointer) {
    CabinetLook l;
    MachineShape five{5, 5, false};
    gfx::Size size = cabinetSize(five, l);
    // Five cells of 106, the four gaps of 4 between them and 30 for the frame: 576.
    EXPECT_FLOAT_EQ(size.width, 5 * 106 + 4 * 4 + 30);
    // The third field of the shape adds another 30 to the height: 318 + 8 + 30 + 30 = 386.
    EXPECT_FLOAT_EQ(cabinetSize({3, 3, true}, l).height, 3 * 106 + 2 * 4 + 30 + 30);
    CabinetFit fit = fitCabinet(size, {0, 100, 390, 500}, 390, l.tuck);
    // Room of 10 beyond the cabinet is scaled along with it, so k can be at most 390 / 586, about
    // 0.666.
    EXPECT_LE(size.width * fit.k + 10 * fit.k, 390);
    EXPECT_LE((size.height + 56 + 10) * fit.k, 500 + 1e-3);
    // The scaled cabinet is centred across the width: its middle lies at 195, half of 390.
    EXPECT_NEAR(fit.at.x + size.width * fit.k / 2, 195, 1e-3);
    struct Case {
        gfx::Point at;
        std::optional<int> cell;
    };
    // With five rows, cell 7 is the third row of the second reel, and 12 is the same row one reel
    // on. A cell reaches 53 from its centre and the gap's middle is at 55, so a point at 56 is
    // still in the gap but already counts for the next reel. Points on the frame give no cell.
    const std::vector<Case> cases = {
        {cellCentre(0, five, l), 0},
        {cellCentre(7, five, l), 7},
        {{cellCentre(7, five, l).x + 56, cellCentre(7, five, l).y}, 12},  // past the gap's middle
        {{2, 2}, std::nullopt},
        {{size.width - 2, 40}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(cellAt(c.at, five, l), c.cell) << c.at.x << "," << c.at.y;
}

TEST(MachineReels, TheRestingArrangementWalksTheBag) {
    rules::TablesInUse fixture(rules::testing::fixtureTables());
    RunPtr run = rules::enterFightAt(rules::newRun(3), 0);
    auto cols = restingArrangement(*run);
    ASSERT_EQ(cols.size(), static_cast<std::size_t>(run->reels));
    int n = static_cast<int>(run->bag->size());
    // The modulo wraps the walk around the end of the bag: with ten symbols in it, place 13 is
    // place 3 again.
    EXPECT_EQ(cols[1][2], shownAt((*run->bag)[(5 + 6 + 2) % n]));
    // The view's generator is Park–Miller, reseeded per reveal.
    ViewRandom a = ViewRandom::forReveal(2, true), b(1 + 2 * 7919 + 4241);
    EXPECT_DOUBLE_EQ(a.next(), b.next());
    ViewRandom one(1);
    // The generator multiplies its state by 16807 modulo 2147483647 and divides by that modulus,
    // so seed 1 shows the bare multiplier in its first number.
    EXPECT_DOUBLE_EQ(one.next(), 16807.0 / 2147483647.0);
}

}  // namespace
}  // namespace view
