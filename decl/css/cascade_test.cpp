/*
 * Checks how rules reach a node, from matching single selectors, through resolving whole branches,
 * to the caches that spare repeated work. Most tests build a small tree of nodes, restyle it from
 * the root so that parents are resolved before their children, and read the computed values. Cache
 * tests compare object identity as well as values, since a kept object is how an unchanged style
 * is recognised. The property table and the text caches are shared by the whole process, so a test
 * that redefines a property affects those that run after it.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "decl/css/internal.h"
#include "decl/css/testing.h"

namespace css {
namespace {

using testing::Node;

TEST(Matching, CompoundsAgainstTheNodeAndItsAncestors) {
    // The declarations are filler; only the selectors matter here.
    auto sheet = compileSheet(
        ".a .b {gap:1} .b.a .c {gap:1} * {gap:1} button {gap:1} button:pressed {gap:1} .x .y .z {gap:1} panel text {gap:1}");
    // Rules are looked up by their text because compiling sorts them by specificity, so their
    // positions differ from the source.
    auto rule = [&](const std::string& sel) -> const Rule& {
        for (const auto& r : sheet->rules)
            if (r.sel == sel) return r;
        throw std::runtime_error("no rule " + sel);
    };
    std::vector<std::string> none, a = {"a"}, b = {"b"}, ab = {"b", "a"}, c = {"c"}, pressed = {"go", ":pressed"}, x = {"x"},
                                   y = {"y"}, z = {"z"};
    // Each chain lists the node first, then its ancestors outwards. The failing cases cover the
    // rules of the walk: both classes of `.b.a` must sit on one ancestor, and `.x` must be found
    // above `.y`, not below it.
    struct Case {
        const char* sel;
        std::vector<NodeView> chain;
        bool want;
    } cases[] = {
        {".a .b", {{"text", b}, {"panel", a}}, true},
        {".a .b", {{"text", b}, {"panel", none}, {"panel", a}}, true},
        {".a .b", {{"text", b}}, false},
        {".a .b", {{"text", a}, {"panel", b}}, false},
        {".b.a .c", {{"text", c}, {"panel", ab}}, true},
        {".b.a .c", {{"text", c}, {"panel", b}, {"panel", a}}, false},
        {"*", {{"sprite", none}}, true},
        {"button", {{"button", none}}, true},
        {"button", {{"panel", none}}, false},
        {"button:pressed", {{"button", pressed}}, true},
        {"button:pressed", {{"button", x}}, false},
        {".x .y .z", {{"text", z}, {"panel", y}, {"panel", none}, {"panel", x}}, true},
        {".x .y .z", {{"text", z}, {"panel", x}, {"panel", y}}, false},
        {"panel text", {{"text", none}, {"button", none}, {"panel", none}}, true},
    };
    for (const auto& cs : cases) {
        EXPECT_EQ(matches(rule(cs.sel), cs.chain), cs.want) << cs.sel << " on a chain of " << cs.chain.size();
    }
}

TEST(Resolving, LaterAndMoreSpecificRulesWin) {
    // The shared sheet and a screen's sheet compiled as one text: the screen's rule of equal
    // specificity comes later and wins; a state class beats a bare type whatever the order.
    auto sheet = compileSheet("button:pressed { opacity: 0.5 } button { opacity: 1; gap: 3 } "
                              ".btn { font-size: 12 } .btn { font-size: 14 }");
    Node root;
    root.type = "button";
    root.classes = {"btn", ":pressed"};
    root.restyleBranch(*sheet);
    // `button:pressed` weighs 11 (10 for the state, 1 for the type) against 1 for `button`, so it
    // wins although it comes first.
    EXPECT_EQ(root.computed(prop::OPACITY).number(), 0.5);
    EXPECT_EQ(root.computed(prop::FONT_SIZE).number(), 14);
    // Rules merge property by property: the rule that lost on opacity still supplies the gap.
    EXPECT_EQ(root.computed(prop::GAP).number(), 3);
    EXPECT_TRUE(std::isnan(root.computed(prop::WIDTH).number()));  // initial: auto
    EXPECT_EQ(root.computed(prop::FLEX_DIRECTION).word, "column");
    EXPECT_EQ(root.computed(prop::BACKGROUND_COLOR).color, NO_COLOR);
}

TEST(Resolving, InheritanceAndTheInheritWord) {
    auto sheet = compileSheet(".top { font-size: 24; gap: 7; font-color: #ff0000 } .kid { gap: inherit } "
                              ".own { font-size: 10 } .reset { font-color: inherit }");
    Node root;
    root.type = "panel";
    root.classes = {"top"};
    auto& kid = root.add("panel", {"kid"});
    auto& text = kid.add("text");
    auto& own = kid.add("text", {"own"});
    auto& reset = kid.add("text", {"reset"});
    // One call covers the whole branch, so `kid` already has its 24 when its own children inherit
    // from it.
    root.restyleBranch(*sheet);
    EXPECT_EQ(kid.computed(prop::GAP).number(), 7);            // `inherit` on a property that doesn't inherit
    EXPECT_EQ(kid.computed(prop::FONT_SIZE).number(), 24);     // inherited, undeclared
    EXPECT_EQ(text.computed(prop::FONT_SIZE).number(), 24);    // through two levels
    EXPECT_EQ(text.computed(prop::GAP).number(), 0);           // not inherited: the initial value
    EXPECT_EQ(own.computed(prop::FONT_SIZE).number(), 10);
    EXPECT_EQ(reset.computed(prop::FONT_COLOR).color, 0xff0000);
    // At the root, an inherited property keeps its initial value.
    Node lone;
    lone.type = "text";
    lone.restyleBranch(*sheet);
    EXPECT_EQ(lone.computed(prop::FONT_SIZE).number(), 18);
    EXPECT_EQ(lone.computed(prop::FONT_COLOR).color, 0xffffff);
}

TEST(Resolving, InlineStyleLaysOverAndChildrenInheritIt) {
    auto sheet = compileSheet(".a { font-size: 12; opacity: 0.5 }");
    Node root;
    root.type = "panel";
    root.classes = {"a"};
    root.style = "font-size: 30px; left: 10%";
    auto& text = root.add("text");
    root.restyleBranch(*sheet);
    // The inline 30 replaces the rule's 12, while opacity, which the inline text doesn't name,
    // keeps the rule's value.
    EXPECT_EQ(root.computed(prop::FONT_SIZE).number(), 30);
    EXPECT_EQ(root.computed(prop::OPACITY).number(), 0.5);
    // The second argument marks the length as a percentage.
    EXPECT_TRUE(root.computed(prop::LEFT) == Value::ofLength(10, true));
    // The child inherits the parent's final style, with the inline value already in it.
    EXPECT_EQ(text.computed(prop::FONT_SIZE).number(), 30);
    // Inline values skip the keyword check and go straight to the parser.
    EXPECT_EQ(parseInlineStyle("display: sideways", "x")->front().second.word, "sideways");
    try {
        // The first argument of the message is the caller's path to the node, put in front as
        // given.
        parseInlineStyle("font-sise: 3", "hud / panel.top / text.coins");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "hud / panel.top / text.coins: unknown property `font-sise` in style=; did you mean `font-size`?");
    }
    try {
        // Nothing in the table is close enough to this name to suggest, so the message ends with
        // the general hint.
        parseInlineStyle("zzzzorp: 3", "hud");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "hud: unknown property `zzzzorp` in style=; see PROPS in decl/css");
    }
}

TEST(Caching, AnUnchangedBranchKeepsItsStylesAndAChangeIsNeverServedStale) {
    auto sheet = compileSheet(".on .label { font-size: 30 } .label { font-size: 12 }");
    Node root;
    root.type = "panel";
    auto& label = root.add("text", {"label"});
    root.restyleBranch(*sheet);
    // Holding the old style keeps it alive, so a new object can't take its address and make the
    // comparison below pass by chance.
    auto before = label.state.computed;
    root.restyleBranch(*sheet);
    EXPECT_EQ(label.state.computed, before);  // same object: nothing changed
    EXPECT_EQ(label.computed(prop::FONT_SIZE).number(), 12);

    root.classes = {"on"};  // an ancestor's class changes the signature
    // The label itself is untouched; its signature changes because it includes the ancestors'
    // classes.
    root.restyleBranch(*sheet);
    EXPECT_EQ(label.computed(prop::FONT_SIZE).number(), 30);

    // A sheet compiled again (other variables, a reload) is another sheet.
    auto other = compileSheet(".label { font-size: 40 }");
    root.restyleBranch(*other);
    EXPECT_EQ(label.computed(prop::FONT_SIZE).number(), 40);

    // The inline style text is part of the key.
    label.style = "font-size: 8";
    root.restyleBranch(*other);
    EXPECT_EQ(label.computed(prop::FONT_SIZE).number(), 8);
    // Taking the inline text away must bring the rule's value back, not leave the last inline one.
    label.style = "";
    root.restyleBranch(*other);
    EXPECT_EQ(label.computed(prop::FONT_SIZE).number(), 40);
}

TEST(Caching, DefinePropInvalidatesResolvedStyles) {
    auto sheet = compileSheet(".n { image-scale: 3 }");
    Node node;
    node.type = "sprite";
    node.classes = {"n"};
    node.restyleBranch(*sheet);
    EXPECT_EQ(node.computed(prop::IMAGE_SCALE).number(), 3);
    auto before = PROPS.version();
    auto d = describe(ValueKind::Number, "2");
    // Multiplying by ten makes the new parser visible: the unchanged text `3` now gives 30.
    d.parse = [](std::string_view t) { return Value::ofNumber(parseValue(ValueKind::Number, t).number() * 10); };
    d.layout = true;
    defineProp("image-scale", d);
    EXPECT_GT(PROPS.version(), before);
    // The sheet isn't compiled again. Its rules keep their text, and the new table version makes
    // the node parse that text afresh.
    node.restyleBranch(*sheet);
    EXPECT_EQ(node.computed(prop::IMAGE_SCALE).number(), 30);
    // Puts an ordinary row back, because the table outlives this test. It also shows that a second
    // redefinition is noticed like the first.
    PROPS.define("image-scale", [] {
        auto row = describe(ValueKind::Number, "2");
        row.layout = true;
        return row;
    }());
    node.restyleBranch(*sheet);
    EXPECT_EQ(node.computed(prop::IMAGE_SCALE).number(), 3);
}

// A bound style whose value never repeats (a bar's width, a counter) must not grow the caches without
// end: past their bound they start over, and what they then answer is still right.
TEST(Caching, TextCachesStartOverInsteadOfGrowing) {
    auto first = parseInlineStyle("opacity: 0.5", "n");
    EXPECT_EQ(parseInlineStyle("opacity: 0.5", "n"), first) << "a repeated text is served from the cache";
    // The loop runs one past the bound with texts that all differ, so the cache must overflow
    // whatever it held before. `first` is still held here, which makes the pointer comparison
    // below reliable.
    for (std::size_t i = 0; i <= MAX_CACHED_TEXTS; ++i) parseInlineStyle("width: " + std::to_string(i) + "px", "n");
    auto again = parseInlineStyle("opacity: 0.5", "n");
    EXPECT_NE(again, first) << "the cache started over";
    EXPECT_EQ(*again, *first);
    auto sheet = compileSheet(".n { transition: opacity 0.2s ease-in; }");
    // Each value of `--w` is a separate set of variables, and 40 of them exceed the 16 sets the
    // compiler keeps, so the first sheet's block has to be compiled anew.
    for (int i = 0; i < 40; ++i) compileSheet(":root { --w: " + std::to_string(i) + "px; } .n { width: var(--w); }");
    auto recompiled = compileSheet(".n { transition: opacity 0.2s ease-in; }");
    EXPECT_EQ(recompiled->rules.size(), sheet->rules.size());
    EXPECT_EQ(recompiled->rules[0].decls, sheet->rules[0].decls);
}

TEST(EngineProps, RegisteredAfterAnimationInTheirOrder) {
    defineEngineProps();
    // The `prop::` constants are used as indexes into the table, so registration must follow their
    // order exactly.
    EXPECT_EQ(PROPS.index("tint"), prop::TINT);
    EXPECT_EQ(PROPS.index("grayscale"), prop::GRAYSCALE);
    // The count holds as long as tests only redefine existing properties, as with `image-scale`
    // above; adding one would shift it.
    EXPECT_EQ(PROPS.size(), prop::ENGINE_COUNT);
    EXPECT_TRUE(PROPS[prop::CORNER_RADIUS].paint);
    EXPECT_TRUE(PROPS[prop::TEXT_GLOW_COLOR].inherit);
    int painted = 0;
    defineEngineProps({{"tint", [&](void*, const Value&) { ++painted; }}});
    EXPECT_EQ(PROPS.size(), prop::ENGINE_COUNT);  // replaced in place
    // The painter ignores its target, so null will do.
    PROPS[prop::TINT].apply(nullptr, Value::ofColour(0xffffff));
    EXPECT_EQ(painted, 1);
    auto sheet = compileSheet(".g { tint: #808080; corner-radius: 14px }");
    Node node;
    node.type = "panel";
    node.classes = {"g"};
    node.restyleBranch(*sheet);
    EXPECT_EQ(node.computed(prop::TINT).color, 0x808080);
    EXPECT_EQ(node.computed(prop::CORNER_RADIUS).number(), 14);
}

}  // namespace
}  // namespace css
