// Charm words on fixed lines: the line's shots, guard and coins, and the explanation step that names
// the word's contribution.
#include <gtest/gtest.h>

#include "src/rules/rules.h"
#include "src/rules/testing/fixture.h"

namespace rules {
namespace {

using testing::LineSetup;
using testing::lineRun;

// Checks what charm words do to a scored line and to the folded mods. A short setup becomes a run,
// a path along row 0 is scored with explanations on, and the first two tests read totals, hex,
// chain, steps and carried values from the result. The last test skips scoring and folds lists of
// charm ids directly. The burnt count here is the one part of the score context that a table row
// can set.
struct Context {
    int burnt = 0;
};

LineResult scoreOf(const LineSetup& s, const Context& extra = {}) {
    RunPtr run = lineRun(s);
    ScoreContext ctx;
    // The context takes a pointer, not a copy, so the mods must outlive the scoreLine call.
    ctx.mods = &mods(*run);
    ctx.coins = run->coins;
    ctx.burnt = extra.burnt;
    ctx.explain = true;
    Path path;
    // The first cell of each reel: a machine of 3 reels and 2 rows gives the path 0, 2, 4.
    for (int reel = 0; reel < s.reels; ++reel) path.push_back(reel * s.rows);
    return scoreLine(*run->grid, path, s.rows, ctx);
}

bool hasStep(const std::vector<WhyStep>& steps, std::string_view id) {
    for (const WhyStep& s : steps) {
        if (s.id == id) return true;
    }
    return false;
}

TEST(Charms, WordsOnFixedLines) {
    // Rows are filled by position, so the field order is part of the table; a field added in the
    // middle would shift the values after it. Trailing fields left out mean no hex, no chain,
    // burnt 0 and no step to look for.
    struct Case {
        const char* name;
        LineSetup setup;
        // In the order shoot, guard, pays.
        Amounts totals;
        int hex = 0;
        bool chain = false;
        Context context{};
        // The act (in act order) and stat whose explanation names the word's step.
        int act = -1;
        // 's' reads the shoot steps, 'g' the guard steps, and another letter the pays steps.
        char stat = 's';
        const char* step = nullptr;
    };
    // The totals build on 4 attack for a Six-Shooter, 6 guard for a Prickly Pear and 3 coins for a
    // Gold Nugget. High Roller's +4 thus gives 8 and 10, Royal Flush's x3 gives 12, 18 and 9, and
    // Gravedigger with burnt 2 gives 4 + 2 * 3 = 10.
    const Case cases[] = {
        {"High Roller adds 4 to each suit stat", {{"six-shooter", "dust", "prickly-pear"}, 3, 1, {"high-roller"}}, {8, 10, 0}, 0, false, {}, 0, 's', "buff"},
        {"Posse Up: +2 per other Cowboy on the reels", {{"six-shooter", "six-shooter", "dust"}, 3, 1, {"posse-up"}}, {12, 0, 0}},
        {"Partnership: +1 coin per other-suit symbol", {{"gold-nugget", "six-shooter", "prickly-pear"}, 3, 1, {"partnership"}}, {4, 6, 5}, 0, false, {}, 0, 'p', "partners"},
        {"Gilded Bullets: a nugget shoots 1 per 20 coins", {{"gold-nugget", "dust", "dust"}, 3, 1, {"gilded-bullets"}}, {5, 0, 3}},
        {"Gravedigger: +3 per once-a-fight symbol spent", {{"six-shooter", "dust", "dust"}, 3, 1, {"gravedigger"}}, {10, 0, 0}, 0, false, {2}, 0, 's', "edge"},
        {"Golden Eagle: the symbol after Money x2", {{"gold-nugget", "six-shooter", "dust"}, 3, 1, {"golden-eagle"}}, {8, 0, 3}},
        {"Bullion Rounds: coins become 5 attack each", {{"gold-nugget", "dust", "dust"}, 3, 1, {"bullion-rounds"}}, {15, 0, 0}, 0, false, {}, 0, 's', "bullion"},
        {"Midas Touch: all Money, a chain, no coins", {{"six-shooter", "gold-nugget", "prickly-pear"}, 3, 1, {"midas-touch"}}, {8, 20, 0}, 0, true},
        {"Hellfire Rounds: a curse shoots 13, no hex", {{"fools-gold", "dust", "dust"}, 3, 1, {"scorvane-rounds"}}, {13, 0, 0}, 0},
        {"a curse without them costs its hex", {{"fools-gold", "dust", "dust"}}, {0, 0, 0}, 1},
        {"Cavalry Fort: Desert guards the line's attack", {{"six-shooter", "dust", "prickly-pear"}, 3, 1, {"cavalry-fort"}}, {4, 10, 0}},
        {"Royal Flush: three suits x3, chains flat", {{"six-shooter", "gold-nugget", "prickly-pear"}, 3, 1, {"royal-flush"}}, {12, 18, 9}, 0, false, {}, 0, 's', "flush"},
        {"Glass Spurs double the values", {{"six-shooter", "dust", "prickly-pear"}, 3, 1, {"glass-spurs"}}, {8, 12, 0}, 0, false, {}, 0, 's', "fragile"},
        {"Short Fuse: once-a-fight symbols x2", {{"dynamite", "dust", "dust"}, 3, 1, {"short-fuse"}}, {50, 0, 0}, 0, false, {}, 0, 's', "fuse"},
        {"Devil's Bargain: every chance comes in", {{"six-shooter", "dust", "dust"}, 3, 1, {"devils-bargain"}}, {12, 0, 0}, 0, false, {}, 0, 's', "lucky"},
        {"Russian Roulette: a miss costs 3", {{"six-shooter", "dust", "dust"}, 3, 1, {"russian-roulette"}}, {4, 0, 0}, 3},
        {"Russian Roulette sure: x6 instead of x3", {{"six-shooter", "dust", "dust"}, 3, 1, {"russian-roulette", "devils-bargain"}}, {24, 0, 0}},
        {"Bounty Hunter joins Cowboy and Money", {{"six-shooter", "gold-nugget", "six-shooter"}, 3, 1, {"bounty-hunter"}}, {16, 0, 6}, 0, true},
        {"Gang Colors with Homestead", {{"prickly-pear", "gold-nugget", "prickly-pear"}, 3, 1, {"homestead", "gang-colors"}}, {0, 60, 9}, 0, true},
        // Words no shipped charm carries.
        {"sharpen: +2 to every attack", {{"six-shooter", "dust", "dust"}, 3, 1, {"engine-sharpen"}}, {6, 0, 0}, 0, false, {}, 0, 's', "sharpen"},
        {"bridge: a blank keeps the chain", {{"prickly-pear", "-", "prickly-pear"}, 3, 1, {"engine-bridge"}}, {0, 32, 0}, 0, true},
        {"blank-shot: each blank shoots 3", {{"six-shooter", "-", "dust"}, 3, 1, {"engine-blank-shot"}}, {10, 0, 0}},
        {"center: the middle Cowboy x2", {{"dust", "six-shooter", "dust"}, 3, 1, {"engine-center"}}, {8, 0, 0}, 0, false, {}, 0, 's', "center"},
        {"suit-boost: Desert +2 base", {{"prickly-pear", "dust", "dust"}, 3, 1, {"engine-suit-boost"}}, {0, 8, 0}, 0, false, {}, 0, 'g', "suit"},
        {"luck x2: a 50% chance is sure", {{"six-shooter", "dust", "dust"}, 3, 1, {"engine-luck"}}, {12, 0, 0}},
    };
    // The name is streamed into each message because a failed check would otherwise not tell which
    // row it came from.
    for (const Case& c : cases) {
        LineResult r = scoreOf(c.setup, c.context);
        EXPECT_EQ(r.totals, c.totals) << c.name << ": " << r.totals.shoot << "/" << r.totals.guard << "/" << r.totals.pays;
        EXPECT_EQ(r.hex, c.hex) << c.name;
        EXPECT_EQ(r.chain, c.chain) << c.name;
        if (!c.step) continue;
        // An ASSERT that fails leaves the whole test, so later rows go unchecked; it has to, since
        // the next line indexes acts. A row that names a step but leaves act at -1 fails here too,
        // as the cast turns -1 into a huge number.
        ASSERT_LT(static_cast<std::size_t>(c.act), r.acts.size()) << c.name;
        const auto& why = r.acts[static_cast<std::size_t>(c.act)].why;
        // why is optional and is dereferenced just below, so it must hold a value first.
        ASSERT_TRUE(why.has_value()) << c.name;
        const auto& steps = c.stat == 's' ? why->shoot : c.stat == 'g' ? why->guard : why->pays;
        EXPECT_TRUE(hasStep(steps, c.step)) << c.name << " wants step " << c.step;
    }
}

TEST(Charms, WordsThatCarryIntoTheNextLineOrTheBag) {
    // Two Prickly Pears fire, hence 2 * 2 = 4.
    LineResult horseshoe = scoreOf({{"prickly-pear", "prickly-pear", "dust"}, 3, 1, {"lucky-horseshoe"}});
    EXPECT_EQ(horseshoe.next, 4);  // +2 for each Desert fired
    LineResult strongbox = scoreOf({{"gold-nugget", "dust", "dust"}, 3, 1, {"strongbox"}});
    EXPECT_EQ(strongbox.acts[0].grows, 1);
    // Quick Draw: every Six-Shooter on the reels fires after the line.
    LineResult volley = scoreOf({{"six-shooter", "dust", "dust", "six-shooter", "prickly-pear", "dust"}, 3, 2, {"quick-draw"}});
    // The setup holds two Six-Shooters among its six cells, and both must be in the volley
    // although the path covers only three cells.
    EXPECT_EQ(volley.volley.size(), 2u);
}

TEST(Charms, FoldsIntoModsByTheirWords) {
    // No run is built in this test, so it puts the fixture in place itself before foldMods and
    // tables() are used.
    testing::useFixture();
    struct Case {
        std::vector<std::string> charms;
        std::optional<std::string> trophy;
        // A plain function pointer, so the lambdas in the table cannot capture anything and must
        // judge by the mods and global tables alone.
        bool (*holds)(const Mods&);
    };
    // Percents multiply when a charm is held twice: 75% of 75% is 56.25, a value a double holds
    // exactly, so == works. In the mirror row buff stays at 4, High Roller's single share; a
    // second fold of it would give 8, so only the first charm is repeated.
    const Case cases[] = {
        {{"stampede-bell", "stampede-bell"}, {}, [](const Mods& m) { return m.bellPct == 25; }},  // product of percents
        {{"adobe-walls", "adobe-walls"}, {}, [](const Mods& m) { return m.guardPct == 56.25 && m.armor; }},
        {{"compound-interest"}, {}, [](const Mods& m) { return m.interestPct == 10 && m.interestCap == 30; }},
        {{"deal-with-the-devil"}, {}, [](const Mods& m) { return m.houseSpins && m.fightDue == 1; }},
        {{"drifters-boots"}, {}, [](const Mods& m) { return m.walkingWilds && m.brittleWilds == 5; }},
        {{"confession-booth", "sinners-tithe"}, {}, [](const Mods& m) { return m.confess == 1 && m.titheCoins == 1; }},
        {{"assayers-scales", "deep-pockets", "tooled-leather", "spyglass"}, {},
         [](const Mods& m) { return m.worthX == 2 && m.deepPockets == 1 && m.upgradedBags && m.sureEpic; }},
        // A trophy's charm words fold after the charms.
        {{"prospectors-pan"}, std::string("saddle-horn"), [](const Mods& m) { return m.turnCoins == 6 && m.extraChoice == 1; }},
        // The mirror rig folds the first charm once more, after the others.
        {{"gatling-crank", "high-roller"}, std::string("engine-mirror"), [](const Mods& m) { return m.lineX == 4 && m.spinCostX == 4 && m.buff == 4; }},
        // A per-suit word on a charm without a suit does nothing.
        {{"engine-center"}, {}, [](const Mods& m) { return m.centerX.has(tables().cowboySuit) && !m.centerX.has(tables().desertSuit); }},
    };
    // The first charm serves as the label, so each row needs at least one.
    for (const Case& c : cases) EXPECT_TRUE(c.holds(foldMods(c.charms, c.trophy))) << c.charms.front();
}

}  // namespace
}  // namespace rules
