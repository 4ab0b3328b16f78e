#include <gtest/gtest.h>

#include <cmath>

#include "src/rules/rules.h"
#include "src/rules/testing/fixture.h"
#include "src/rules/work.h"

namespace rules {
namespace {

using testing::LineSetup;
using testing::lineRun;

// The path takes the top cell of each reel: cells are numbered reel by reel, so with 3 reels and 1
// row it is 0, 1, 2. ctx.mods points at what mods returns for the run, so run has to stay alive
// until scoreLine is done. Passing lucky makes every chance come in, which keeps the results free
// of randomness.
LineResult scoreOf(const LineSetup& s, bool lucky = false) {
    RunPtr run = lineRun(s);
    ScoreContext ctx;
    ctx.mods = &mods(*run);
    ctx.coins = run->coins;
    ctx.allLucky = lucky;
    Path path;
    for (int reel = 0; reel < s.reels; ++reel) path.push_back(reel * s.rows);
    return scoreLine(*run->grid, path, s.rows, ctx);
}

TEST(ScoreLine, TableOfLines) {
    // In setup, the 3 and 1 after the symbols are reels and rows, followed by the charms; a row
    // that stops early leaves the rest at their defaults. The totals read shoot, guard, pays.
    struct Case {
        const char* name;
        LineSetup setup;
        Amounts totals;
        int flat;
        bool chain;
    };
    // One Six-Shooter shoots 4, so two give 8, and Silver Bullet's single shot gives 4 x 8 = 32.
    // The pear, buffalo, pear line guards 20 before its chain: x2 makes 40, and x3 under Gang
    // Colors makes 60.
    const Case cases[] = {
        {"two guns and a pear, no luck", {{"six-shooter", "six-shooter", "prickly-pear"}}, {8, 6, 0}, 0, false},
        {"pear, buffalo, pear chains x2", {{"prickly-pear", "golden-buffalo", "prickly-pear"}}, {0, 40, 0}, 0, true},
        {"upgraded nugget pays 3 + 2", {{"gold-nugget", "dust", "prickly-pear"}, 3, 1, {}, {}, 0, 100, {1}}, {0, 6, 5}, 0, false},
        {"upgraded nugget with a multiplier", {{"gold-nugget", "multiplier", "dust"}, 3, 1, {}, {}, 0, 100, {1}}, {0, 0, 10}, 0, false},
        {"two Lucky 7s", {{"lucky-seven", "lucky-seven", "dust"}}, {0, 0, 0}, 77, false},
        {"three Lucky 7s", {{"lucky-seven", "lucky-seven", "lucky-seven"}}, {0, 0, 0}, 777, true},
        {"Silver Bullet: only the first counts, x8", {{"six-shooter", "six-shooter", "six-shooter"}, 3, 1, {"silver-bullet"}}, {32, 0, 0}, 0, false},
        {"Homestead joins desert and money", {{"prickly-pear", "gold-nugget", "prickly-pear"}, 3, 1, {"homestead"}}, {0, 40, 6}, 0, true},
        {"Gang Colors: chains x3", {{"prickly-pear", "golden-buffalo", "prickly-pear"}, 3, 1, {"gang-colors"}}, {0, 60, 0}, 0, true},
        {"Gatling Crank doubles the line", {{"six-shooter", "dust", "prickly-pear"}, 3, 1, {"gatling-crank"}}, {8, 12, 0}, 0, false},
        {"Adobe Walls cuts guard on the running total", {{"prickly-pear", "golden-buffalo", "prickly-pear"}, 3, 1, {"adobe-walls"}}, {0, 30, 0}, 0, true},
        {"a blank breaks the chain", {{"prickly-pear", "-", "prickly-pear"}}, {0, 16, 0}, 0, false},
        {"Pickaxe multiplies the others x2", {{"six-shooter", "pickaxe", "prickly-pear"}}, {8, 12, 0}, 0, false},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports every wrong row, told apart
    // by name.
    for (const Case& c : cases) {
        LineResult r = scoreOf(c.setup);
        EXPECT_EQ(r.totals, c.totals) << c.name << ": " << r.totals.shoot << "/" << r.totals.guard << "/" << r.totals.pays;
        EXPECT_EQ(r.flat, c.flat) << c.name;
        EXPECT_EQ(r.chain, c.chain) << c.name;
    }
}

TEST(ScoreLine, LuckAndBreaks) {
    // Every chance in: a Six-Shooter triples.
    LineResult lucky = scoreOf({{"six-shooter", "dust", "dust"}}, true);
    // The plain 4 times three is 12.
    EXPECT_EQ(lucky.totals.shoot, 12);
    EXPECT_TRUE(lucky.acts.front().lucky);
    // A Pickaxe's shatter breaks every non-Legendary symbol of the line, itself included.
    LineResult shatter = scoreOf({{"six-shooter", "pickaxe", "golden-buffalo"}});
    // ASSERT ends the test here on a wrong count, because the indexing below would read past the
    // end.
    ASSERT_EQ(shatter.acts.size(), 3u);
    EXPECT_TRUE(shatter.acts[0].broke);
    EXPECT_TRUE(shatter.acts[1].broke);
    EXPECT_FALSE(shatter.acts[2].broke);
    // A Rattler bites both neighbours.
    LineResult bite = scoreOf({{"six-shooter", "rattler", "prickly-pear"}});
    EXPECT_TRUE(bite.acts[0].broke);
    EXPECT_TRUE(bite.acts[2].broke);
    // A Black Cat jinxes every chance, even when every chance would come in.
    LineResult jinx = scoreOf({{"six-shooter", "black-cat", "dust"}}, true);
    // The flag is on, yet the gun stays at 4 where the first case got 12.
    EXPECT_EQ(jinx.totals.shoot, 4);
    // Two Bars lull for this turn, three for this and the next.
    EXPECT_EQ(scoreOf({{"bar", "bar", "dust"}}).lull, 1);
    EXPECT_EQ(scoreOf({{"bar", "bar", "bar"}}).lull, 2);
}

TEST(ScoreLine, FiringSymbolsAndVolleys) {
    // A Gatling Gun fires every Six-Shooter on the reels once more.
    LineResult r = scoreOf({{"gatling-gun", "dust", "six-shooter"}});
    ASSERT_EQ(r.volley.size(), 1u);
    EXPECT_EQ(r.volley[0].from, 0);
    // The shot carries the Six-Shooter's plain 4, and from is the Gatling Gun's place on the line.
    EXPECT_EQ(r.volley[0].shot, 4);
    // Quick Draw: the charm's volley fires from -1.
    LineResult q = scoreOf({{"six-shooter", "dust", "dust"}, 3, 1, {"quick-draw"}});
    ASSERT_EQ(q.volley.size(), 1u);
    EXPECT_EQ(q.volley[0].from, -1);
}

// The previews read every cell of a grid once and keep no acts unless a later step reads them: every
// line of a 3 x 3 machine previews to what the whole scorer makes of it, under the charms whose steps
// read the acts (gore, the mirror, the cut, the rearguard, the glass) and those that change how cells
// read (Midas, Ghost Town, Silver Bullet, a volley).
TEST(ScoreLine, PreviewsOfEveryLineMatchTheWholeScore) {
    const std::vector<std::string> cells = {"longhorn-skull", "six-shooter", "dust",        "pickaxe",    "prickly-pear",
                                            "gatling-gun",    "lucky-seven", "sheriff-star", "six-shooter"};
    const std::vector<std::vector<std::string>> charmSets = {
        {},           {"hall-of-mirrors"}, {"adobe-walls"}, {"cavalry-fort"}, {"glass-spurs"},
        {"midas-touch"}, {"ghost-town"},   {"quick-draw", "homestead"}, {"silver-bullet"}};
    for (const auto& charms : charmSets) {
        RunPtr run = lineRun({cells, 3, 3, charms});
        const LinePreviewer previews(*run);
        for (const Path& path : allPaths(3, 3)) {
            ScoreContext ctx = scoreContextOf(*run, *run->fight);
            ctx.legal = lineLegal(*run, path);
            const LineResult whole = scoreLine(*run->grid, path, 3, ctx);
            int shots = 0;
            for (const Shot& s : whole.volley) shots += s.shot;
            for (const std::optional<LinePreview>& seen : {previewLine(*run, path), previews.preview(path)}) {
                ASSERT_TRUE(seen);
                const std::string where = (charms.empty() ? std::string("no charm") : charms.front()) + " on " +
                                          std::to_string(path[0]) + "," + std::to_string(path[1]) + "," + std::to_string(path[2]);
                EXPECT_EQ(seen->totals, whole.totals) << where;
                EXPECT_EQ(seen->hex, whole.hex) << where;
                EXPECT_EQ(seen->flat, whole.flat) << where;
                EXPECT_EQ(seen->lull, whole.lull) << where;
                EXPECT_EQ(seen->shots, shots) << where;
                EXPECT_DOUBLE_EQ(seen->weakness, std::min(100.0, whole.weakness)) << where;
            }
        }
    }
}

// Half up is floor(x + 0.5) everywhere, the halves below zero, the edges of int and past them included.
TEST(ScoreLine, RoundingHalfUpIsTheFloorOfHalfMore) {
    const double xs[] = {0,     -0.0,  0.49999999999999994, 0.5,  1.5,         2.5,          -0.5,          -0.51,
                         -1.5,  -2.5,  -3,                  7.25, 2147483646.4, 2147483646.5, -2147483648.5, -2147483647.9};
    for (double x : xs) EXPECT_EQ(roundHalfUp(x), static_cast<int>(std::floor(x + 0.5))) << x;
}

}  // namespace
}  // namespace rules
