// The explanation steps of a fired line: each contribution told under its own name, in order, and the
// turn record's play joining a cell's second pass, repeat and shots to its first values.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "src/rules/rules.h"
#include "src/rules/testing/fixture.h"
#include "src/rules/work.h"

namespace rules {
namespace {

using testing::LineSetup;
using testing::lineRun;

// Words and context no shipped charm gives, set straight on the line's values.
using Tweak = std::function<void(Mods&, ScoreContext&)>;

// Scores the top row of the set-up grid with explain on. Cells are numbered reel by reel, so the
// path steps by the row count: 3 reels of 2 rows give 0, 2, 4, and the other row stays off the
// line.
LineResult explained(const LineSetup& s, const Tweak& tweak = {}) {
    RunPtr run = lineRun(s);
    // A copy, so a tweak never reaches the run's own mods. It must stay alive through scoreLine,
    // which gets its address in ctx.
    Mods m = mods(*run);
    ScoreContext ctx;
    ctx.coins = run->coins;
    ctx.explain = true;
    if (tweak) tweak(m, ctx);
    ctx.mods = &m;
    Path path;
    for (int reel = 0; reel < s.reels; ++reel) path.push_back(reel * s.rows);
    return scoreLine(*run->grid, path, s.rows, ctx);
}

// Turns steps into failure text, such as "base + 4.000000; round = 4.000000; ".
std::string told(const std::vector<WhyStep>& steps) {
    std::string out;
    for (const WhyStep& s : steps) out += s.id + " " + s.op + " " + std::to_string(s.n) + "; ";
    return out;
}

const std::vector<WhyStep>& statOf(const Why& why, char stat) {
    return stat == 's' ? why.shoot : stat == 'g' ? why.guard : why.pays;
}

// The sizes are asserted first, so the loop cannot index past got. A failed ASSERT leaves only
// this helper, and the calling loop goes on to its next case.
void expectSteps(const std::vector<WhyStep>& got, const std::vector<WhyStep>& want, const std::string& name) {
    ASSERT_EQ(got.size(), want.size()) << name << ": " << told(got);
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].id, want[i].id) << name << " step " << i << ": " << told(got);
        EXPECT_EQ(got[i].op, want[i].op) << name << " step " << i << ": " << told(got);
        EXPECT_DOUBLE_EQ(got[i].n, want[i].n) << name << " step " << i << ": " << told(got);
    }
}

int suitOf(const char* symbol) { return tables().find(symbol)->suit; }

// A case lists all the steps of one stat of one act, and can be replayed by hand: '+' adds, 'x'
// multiplies, '=' sets. For the chain case, 6 + 4 = 10, times 2 = 20, and round keeps 20.
TEST(Steps, EachContributionUnderItsOwnName) {
    struct Case {
        const char* name;
        LineSetup setup;
        Tweak tweak;
        // Dust makes no act: the Cavalry Fort case finds its third cell at index 1. A second pass
        // adds acts, so the mirror case finds its first cell again at index 1.
        int act;  // in act order
        char stat;
        std::vector<WhyStep> steps;
    };
    // Order matters as much as amounts. Glass Spurs expects a rounding before its factor and
    // another after; Adobe Walls cuts the guard only once it is rounded; Midas Touch still tells
    // the base 3 before setting 0.
    const Case cases[] = {
        {"Posse Up: +2 for the other Cowboy on the reels", {{"six-shooter", "six-shooter", "dust"}, 3, 1, {"posse-up"}}, {}, 0, 's',
         {{"base", '+', 4}, {"posse", '+', 2}, {"round", '=', 6}}},
        {"wagon: +1 per empty charm slot", {{"six-shooter", "dust", "dust"}},
         [](Mods& m, ScoreContext& c) {
             // One for each of the 3 empty slots set below gives the +3 of the wagon step: 4 + 3 =
             // 7.
             m.wagon = 1;
             c.emptySlots = 3;
         },
         0, 's', {{"base", '+', 4}, {"wagon", '+', 3}, {"round", '=', 7}}},
        {"kin and the complete chain are apart", {{"prickly-pear", "golden-buffalo", "prickly-pear"}}, {}, 0, 'g',
         {{"base", '+', 6}, {"kin", '+', 4}, {"chain", 'x', 2}, {"round", '=', 20}}},
        {"Golden Eagle: the Cowboy after Money x2", {{"gold-nugget", "six-shooter", "dust"}, 3, 1, {"golden-eagle"}}, {}, 1, 's',
         {{"base", '+', 4}, {"eagle", 'x', 2}, {"round", '=', 8}}},
        {"rally: a Cowboy makes every later symbol x1.5", {{"six-shooter", "six-shooter", "dust"}},
         [](Mods& m, ScoreContext&) { m.suitRally.set(suitOf("six-shooter"), 1.5); }, 1, 's',
         {{"base", '+', 4}, {"rally", 'x', 1.5}, {"round", '=', 6}}},
        {"Royal Flush: three suits x3", {{"six-shooter", "gold-nugget", "prickly-pear"}, 3, 1, {"royal-flush"}}, {}, 0, 's',
         {{"base", '+', 4}, {"flush", 'x', 3}, {"round", '=', 12}}},
        {"Short Fuse: a once-a-fight symbol x2", {{"dynamite", "dust", "dust"}, 3, 1, {"short-fuse"}}, {}, 0, 's',
         {{"base", '+', 25}, {"fuse", 'x', 2}, {"round", '=', 50}}},
        {"Gatling Crank is the charms' line multiplier", {{"six-shooter", "dust", "dust"}, 3, 1, {"gatling-crank"}}, {}, 0, 's',
         {{"base", '+', 4}, {"charms", 'x', 2}, {"round", '=', 8}}},
        {"Midas Touch forces the coins to 0", {{"gold-nugget", "dust", "dust"}, 3, 1, {"midas-touch"}}, {}, 0, 'p',
         {{"base", '+', 3}, {"round", '=', 3}, {"midas", '=', 0}}},
        {"Bullion Rounds: the coins' attack is one step", {{"gold-nugget", "dust", "dust"}, 3, 1, {"bullion-rounds"}}, {}, 0, 's',
         {{"bullion", '+', 15}}},
        {"Bullion Rounds: and the coins become 0", {{"gold-nugget", "dust", "dust"}, 3, 1, {"bullion-rounds"}}, {}, 0, 'p',
         {{"base", '+', 3}, {"round", '=', 3}, {"bullion", '=', 0}}},
        {"Cavalry Fort: the Desert guard of the line's attack", {{"six-shooter", "dust", "prickly-pear"}, 3, 1, {"cavalry-fort"}}, {}, 1,
         'g', {{"base", '+', 6}, {"round", '=', 6}, {"rearguard", '+', 4}}},
        {"sharpen is not an edge", {{"six-shooter", "dust", "dust"}, 3, 1, {"engine-sharpen"}}, {}, 0, 's',
         {{"base", '+', 4}, {"sharpen", '+', 2}, {"round", '=', 6}}},
        {"Glass Spurs: the glass factor, then the rounding", {{"six-shooter", "dust", "dust"}, 3, 1, {"glass-spurs"}}, {}, 0, 's',
         {{"base", '+', 4}, {"round", '=', 4}, {"fragile", 'x', 2}, {"round", '=', 8}}},
        {"a Pickaxe and a Multiplier multiply the others apart", {{"six-shooter", "pickaxe", "multiplier"}}, {}, 0, 's',
         {{"base", '+', 4}, {"pickaxe", 'x', 2}, {"multiplier", 'x', 2}, {"round", '=', 16}}},
        {"Adobe Walls: the guard after the cut", {{"prickly-pear", "golden-buffalo", "prickly-pear"}, 3, 1, {"adobe-walls"}}, {}, 0, 'g',
         {{"base", '+', 6}, {"kin", '+', 4}, {"chain", 'x', 2}, {"round", '=', 20}, {"guard-cut", '=', 15}}},
        {"the mirror pass at half", {{"six-shooter", "dust", "dust"}, 3, 1, {"hall-of-mirrors"}}, {}, 1, 's',
         {{"base", '+', 4}, {"mirror", 'x', 0.5}, {"round", '=', 2}}},
    };
    for (const Case& c : cases) {
        LineResult r = explained(c.setup, c.tweak);
        // A failed ASSERT here ends the whole test, later cases included, before a missing act is
        // read.
        ASSERT_LT(static_cast<std::size_t>(c.act), r.acts.size()) << c.name;
        const Act& act = r.acts[static_cast<std::size_t>(c.act)];
        ASSERT_TRUE(act.why.has_value()) << c.name;
        expectSteps(statOf(*act.why, c.stat), c.steps, c.name);
    }
}

TEST(Steps, NothingThatChangesNothingAndNoneUnasked) {
    // A plain Six-Shooter: no multiplier of 1, no addition of 0, and nothing on the stats it does not make.
    LineResult plain = explained({{"six-shooter", "dust", "dust"}});
    ASSERT_TRUE(plain.acts[0].why.has_value());
    // The rounding step is told even when it changes nothing, here 4 to 4, so leaving out idle
    // steps does not extend to it.
    expectSteps(plain.acts[0].why->shoot, {{"base", '+', 4}, {"round", '=', 4}}, "plain");
    EXPECT_TRUE(plain.acts[0].why->guard.empty());
    EXPECT_TRUE(plain.acts[0].why->pays.empty());
    // The previews do not ask.
    RunPtr run = lineRun({{"six-shooter", "dust", "dust"}});
    // explain is left at its default; the same line then scores with no why.
    ScoreContext ctx;
    ctx.mods = &mods(*run);
    EXPECT_FALSE(scoreLine(*run->grid, {0, 1, 2}, 1, ctx).acts[0].why.has_value());
}

TEST(Steps, AVeinsGrowthIsItsOwnStep) {
    content::Content c = *testing::shippedLikeContent();
    content::SymbolDef vein;
    vein.id = "test-vein";
    vein.name = "Test Vein";
    vein.suit = "gold";
    vein.rarity = "rare";
    const double pays[] = {2}, grow[] = {1};
    vein.words = {content::makeSymbolWord(content::SymbolWordId::Pays, pays),
                  content::makeSymbolWord(content::SymbolWordId::Vein, grow)};
    // Must equal the position the symbol gets in the list, because Tables::info uses it as the
    // array index. So it is read before add makes the list longer.
    vein.index = c.symbols.size();
    c.symbols.add(std::move(vein));
    // Must be in place before the find below and stay alive while scoring, because inst.def points
    // into this content.
    const TablesInUse withVein(makeTables(std::make_shared<const content::Content>(std::move(c))));
    SymbolInstance inst;
    // The key that ties this copy to its entry in veins: growth belongs to a uid, not to a kind of
    // symbol.
    inst.uid = 7;
    inst.def = tables().find("test-vein")->def;
    // The two empty cells make no act, hence the single act expected.
    Grid grid{inst, std::nullopt, std::nullopt};
    const Mods none;
    // Growth of 3 on a base of 2 makes 5, told as its own step and not folded into base.
    const std::map<int, int> veins{{7, 3}};
    ScoreContext ctx;
    ctx.mods = &none;
    ctx.veins = &veins;
    ctx.explain = true;
    LineResult r = scoreLine(grid, {0, 1, 2}, 1, ctx);
    testing::useFixture();
    ASSERT_EQ(r.acts.size(), 1u);
    ASSERT_TRUE(r.acts[0].why.has_value());
    expectSteps(r.acts[0].why->pays, {{"base", '+', 2}, {"vein", '+', 3}, {"round", '=', 5}}, "vein");
}

// Here one cell's steps can come from several acts. The first act keeps its own steps, while a
// later one is told as a single addition: the mirror case gives 4, rounded to 4, then 2 back, so
// 6.
TEST(Steps, ThePlayJoinsACellsLaterContributions) {
    struct Case {
        const char* name;
        LineSetup setup;
        // Index in the grid, not in the line. In the 3 by 2 case cell 3 is the second row of the
        // middle reel, off the scored row, so it has only the volley step and no base.
        int slot;
        Amounts values;
        std::vector<WhyStep> shoot;
    };
    const Case cases[] = {
        {"the mirror pass comes back", {{"six-shooter", "dust", "dust"}, 3, 1, {"hall-of-mirrors"}}, 0, {6, 0, 0},
         {{"base", '+', 4}, {"round", '=', 4}, {"back", '+', 2}}},
        {"a firing symbol's shot on the line", {{"six-shooter", "dust", "dust"}, 3, 1, {"quick-draw"}}, 0, {8, 0, 0},
         {{"base", '+', 4}, {"round", '=', 4}, {"volley", '+', 4}}},
        {"a firing symbol's shot off the line", {{"six-shooter", "dust", "dust", "six-shooter", "prickly-pear", "dust"}, 3, 2, {"quick-draw"}},
         3, {4, 0, 0}, {{"volley", '+', 4}}},
    };
    for (const Case& c : cases) {
        std::vector<SlotValue> slots = playSlots(explained(c.setup));
        const SlotValue* v = nullptr;
        for (const SlotValue& s : slots) {
            // Once the wanted cell is found, a second entry for it fails: joining must leave it a
            // single entry.
            EXPECT_TRUE(v == nullptr || s.slot != v->slot) << c.name << ": cell " << s.slot << " twice";
            if (s.slot == c.slot) v = &s;
        }
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ((Amounts{v->shoot, v->guard, v->pays}), c.values) << c.name;
        ASSERT_TRUE(v->why.has_value()) << c.name;
        expectSteps(v->why->shoot, c.shoot, c.name);
    }
    // A cell scored twice in one pass is told "again", on each stat it adds to.
    LineResult twice = explained({{"prickly-pear", "dust", "dust"}});
    Act again = twice.acts[0];
    // Guard goes 6 + 6 = 12. Pays had nothing, so its only step is the 2 added here, which shows
    // that the again steps come from the amounts and not from the copied why.
    again.amounts = {0, 6, 2};
    again.hex = 1;
    twice.acts.push_back(again);
    std::vector<SlotValue> slots = playSlots(twice);
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0].guard, 12);
    EXPECT_EQ(slots[0].pays, 2);
    EXPECT_EQ(slots[0].hex, 1);
    expectSteps(slots[0].why->guard, {{"base", '+', 6}, {"round", '=', 6}, {"again", '+', 6}}, "again guard");
    expectSteps(slots[0].why->pays, {{"again", '+', 2}}, "again pays");
}

}  // namespace
}  // namespace rules
