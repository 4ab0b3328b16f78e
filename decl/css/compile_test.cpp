/*
 * Exercises the sheet compiler purely through its public result: text goes into `compileSheet`,
 * and what comes back is either a sheet whose rules, variables and keyframes are inspected, or a
 * thrown error whose whole message is compared. Rejected sheets go through `compileError`, which
 * turns the throw into a string so that many bad inputs can sit in one table. Messages are matched
 * in full, so rewording one in the compiler means changing it here too. The tests pass nothing to
 * one another; each compiles its own text with its own caller variables.
 */
#include <gtest/gtest.h>

#include "decl/css/css.h"

namespace css {
namespace {

// Catches only `css::Error`; another exception type would escape and fail the calling test. Text
// that compiles yields "(compiled)", which equals no expected message, so a missing error shows up
// as a mismatch.
std::string compileError(const std::string& text, const Variables& vars = {}) {
    try {
        compileSheet(text, vars);
    } catch (const Error& e) {
        return e.what();
    }
    return "(compiled)";
}

// The common tail of every selector message, kept once so the table below differs only in the part
// that names the problem.
const std::string SUPPORTED = "supported: descendant chains, `.class`, `type`, `:pressed` and `:hover`";

// Worked example: `panel.row text.label:hover` has two types (2) and two classes plus a state
// class (30), giving 32 over two compounds. `*` adds nothing to the score but still counts as a
// compound, so `* .x` scores 10 with a chain of two.
TEST(Selectors, SpecificityAndChains) {
    struct Case {
        const char* sel;
        int spec;
        std::size_t compounds;
    } cases[] = {
        {".a .b", 20, 2}, {".b.a .c", 30, 2}, {"*", 0, 1}, {"button", 1, 1},
        {"button:pressed", 11, 1}, {"panel.row text.label:hover", 32, 2}, {"* .x", 10, 2},
    };
    for (const auto& c : cases) {
        auto sheet = compileSheet(std::string(c.sel) + " { opacity: 1 }");
        // Must be an ASSERT: the next lines index `rules[0]`, which is undefined on an empty
        // vector.
        ASSERT_EQ(sheet->rules.size(), 1u) << c.sel;
        EXPECT_EQ(sheet->rules[0].spec, c.spec) << c.sel;
        EXPECT_EQ(sheet->rules[0].chain.size(), c.compounds) << c.sel;
        EXPECT_EQ(sheet->rules[0].sel, c.sel);
    }
    auto sheet = compileSheet("button.go:pressed { opacity: 1 }");
    const auto& c = sheet->rules[0].chain[0];
    EXPECT_EQ(c.type, "button");
    // State classes share the list with ordinary classes and keep their colon, which is what tells
    // `:pressed` from a class named `pressed`.
    EXPECT_EQ(c.classes, (std::vector<std::string>{"go", ":pressed"}));
}

TEST(Selectors, RulesSortBySpecificityThenOrder) {
    // Each selector of a comma list becomes its own rule with its own order number, so `.a, .b`
    // takes 2 and 3. The comment holds braces to show that it neither opens a block nor uses up a
    // number: `.c` still gets 4.
    auto sheet = compileSheet(
        "button:pressed { opacity: 0.5 } button { opacity: 1 } .a, .b { gap: 1 } /* a comment { } */ .c { gap: 2 }");
    std::vector<std::string> order;
    for (const auto& r : sheet->rules) order.push_back(r.sel + "#" + std::to_string(r.order));
    // The scores are 1 for `button`, 10 for each class and 11 for `button:pressed`, so the rule
    // written first sorts last. The three equal scores stay in written order.
    EXPECT_EQ(order, (std::vector<std::string>{"button#1", ".a#2", ".b#3", ".c#4", "button:pressed#0"}));
}

TEST(Selectors, UnsupportedFormsAreRejectedWithTheirMessages) {
    struct Case {
        const char* sel;
        std::string want;
    } cases[] = {
        {".x > .y", "rule \".x > .y\": a child or sibling combinator (`>` `+` `~`) isn't supported; " + SUPPORTED},
        {".x + .y", "rule \".x + .y\": a child or sibling combinator (`>` `+` `~`) isn't supported; " + SUPPORTED},
        {"#id", "rule \"#id\": an `#id` selector isn't supported; " + SUPPORTED},
        {"[a]", "rule \"[a]\": an `[attr]` selector isn't supported; " + SUPPORTED},
        {":not(.x)", "rule \":not(.x)\": `:not(...)` isn't supported; style the default and override on the class; " + SUPPORTED},
        {":nth-child(2)", "rule \":nth-child(2)\": a functional pseudo-class isn't supported; " + SUPPORTED},
        {":focus", "rule \":focus\": unknown pseudo-class `:focus`; " + SUPPORTED},
        {"button:hovr", "rule \"button:hovr\": unknown pseudo-class `:hovr`; did you mean `:hover`? " + SUPPORTED},
        {"Panel", "rule \"Panel\": unsupported selector `Panel`; " + SUPPORTED},
        {".a..b", "rule \".a..b\": unsupported selector `.a..b`; " + SUPPORTED},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compileError(std::string(c.sel) + " { opacity: 1 }"), c.want) << c.sel;
    }
    // One selector of a comma list is named.
    EXPECT_EQ(compileError(".ok, .x > .y { opacity: 1 }"),
              "rule \".x > .y\": a child or sibling combinator (`>` `+` `~`) isn't supported; " + SUPPORTED);
}

// The last two messages name no rule, unlike the others.
TEST(Declarations, ValuesAreCheckedAgainstTheTable) {
    struct Case {
        const char* sheet;
        std::string want;
    } cases[] = {
        {".a { color: red }", "rule \".a\": `color` isn't a property; use `font-color` (text) or `background-color` (fills)"},
        {".a { font-sise: 12px }", "rule \".a\": `font-sise` isn't a property; did you mean `font-size`?"},
        {".a { zzzzorp: 1 }", "rule \".a\": `zzzzorp` isn't a property; register it with defineProp before createUi"},
        {".a { display: flx }", "rule \".a\": `flx` isn't a `display` value; did you mean `flex`?"},
        {".a { overflow: auto }", "rule \".a\": `auto` isn't a `overflow` value; use one of: visible, scroll, hidden"},
        {".a { height: var(--tuch-size) }", "rule \".a\": undefined `--tuch-size`; did you mean `--touch-size`?"},
        {".a { height: var(--nowhere-at-all) }", "rule \".a\": undefined `--nowhere-at-all`; define it in :root"},
        {".a { height: max(44px, 50%) }",
         "rule \".a\": `max()` argument `50%` isn't a px number; use px values or var()s that resolve to px"},
        {".a { transition: color .2s }", "rule \".a\" transition: `color` isn't a property; use `font-color` (text) or "
                                        "`background-color` (fills)"},
        {".a { transition: opacty .2s }", "rule \".a\" transition: `opacty` isn't a property; did you mean `opacity`?"},
        {"@keyframes pop { from { scal: 0 } }", "@keyframes pop: `scal` isn't a property; did you mean `scale`?"},
        {".a { background-color: red }", "bad colour: red"},
        {".a { animation: pop 1s bounce-out, x 1s cubic-bezier(1) }", "unknown easing: cubic-bezier(1)"},
    };
    for (const auto& c : cases) {
        // The variables matter to the `--tuch-size` case: no sheet in the table has a `:root`, so
        // the suggested `--touch-size` can only come from the caller's set.
        EXPECT_EQ(compileError(c.sheet, {{"--touch-size", "44px"}}), c.want) << c.sheet;
    }
}

TEST(Declarations, SubstitutionOfVarAndMax) {
    auto sheet = compileSheet(":root { --gold: #ffcf3a; --pad: 6px; --touch-size: 30px } "
                              ".a { height: max(44px, var(--touch-size)); padding: var(--pad) 0 0 0; font-color: var(--gold) }"
                              ".b { display: inherit }",
                              {{"--touch-size", "44px"}});
    ASSERT_EQ(sheet->rules.size(), 2u);
    auto decls = sheet->rules[0].decls;
    // Declarations keep their written order, and `var()` is replaced even when it is only part of
    // a value, as in the padding.
    EXPECT_EQ(decls, (Declarations{{"height", "44px"}, {"padding", "6px 0 0 0"}, {"font-color", "#ffcf3a"}}));
    // The height alone can't prove this, since `max(44px, 30px)` would also give 44px.
    EXPECT_EQ(sheet->variables.at("--touch-size"), "44px");  // the caller's over :root's
    // Here the variable is the larger argument, so `max()` has to pick it and keep its fraction.
    auto bigger = compileSheet(".a { height: max(44px, var(--touch-size)) }", {{"--touch-size", "52.5px"}});
    EXPECT_EQ(bigger->rules[0].decls[0].second, "52.5px");
}

// `from, 50%` yields one frame for each entry, and `to` is written first, so the order 0, 0.5, 1
// comes from sorting. The second `glow` replaces the first outright: merging them would leave two
// frames.
TEST(Keyframes, FramesSortedAndLaterBlocksReplace) {
    auto sheet = compileSheet("@keyframes pop { to { opacity: 1 } from, 50% { opacity: 0 } } "
                              "@keyframes glow { from { opacity: 0 } } @keyframes glow { 25% { opacity: 0.5 } }");
    const auto& pop = sheet->keyframes.at("pop");
    ASSERT_EQ(pop.size(), 3u);
    EXPECT_EQ(pop[0].at, 0);
    EXPECT_EQ(pop[1].at, 0.5);
    EXPECT_EQ(pop[2].at, 1);
    const auto& glow = sheet->keyframes.at("glow");
    ASSERT_EQ(glow.size(), 1u);
    EXPECT_EQ(glow[0].at, 0.25);
    EXPECT_EQ(compileError("@keyframes x { 50 { opacity: 0 } }"),
              "@keyframes x: `50` isn't a keyframe; use from, to or a percentage from 0% to 100%");
}

TEST(Sheets, RecompilingGivesANewSheetWithTheSameRules) {
    std::string text = ".a { gap: 4 } .b .c { font-size: 12 }";
    auto one = compileSheet(text, {{"--touch-size", "44px"}});
    auto two = compileSheet(text, {{"--touch-size", "44px"}});
    // Resolved-style caches key on the id, so even identical text must get a fresh one.
    EXPECT_NE(one->id, two->id);
    ASSERT_EQ(two->rules.size(), 2u);
    // `.b .c` scores 20 against 10 for `.a`, so it is at index 1.
    EXPECT_EQ(two->rules[1].decls, one->rules[1].decls);
    // Another variable set compiles the blocks again, with the new values.
    auto other = compileSheet(":root { --g: 1 } .a { gap: var(--g) }", {{"--g", "9"}});
    EXPECT_EQ(other->rules[0].decls[0].second, "9");
    // With the caller's value gone, `:root`'s 1 applies again; the 9 from the previous compile
    // must not linger.
    auto back = compileSheet(":root { --g: 1 } .a { gap: var(--g) }");
    EXPECT_EQ(back->rules[0].decls[0].second, "1");
    EXPECT_EQ(compileSheet("text.a { gap: 1 } .b panel { gap: 2 }")->types(), (std::vector<std::string>{"text", "panel"}));
}

}  // namespace
}  // namespace css
