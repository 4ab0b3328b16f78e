// Compiling documents and instantiating descriptors: what is rejected, with which message.
#include "decl/engine/testing.h"

namespace engine {
namespace {

// Returns the message of the error raised while building the screen or showing `d`, or an empty
// string when all went well. An exception of another type is not caught and fails the test.
std::string errorOf(std::string_view documents, std::string_view sheet, const Descriptor* d = nullptr) {
    try {
        testing::Screen s(documents, sheet);
        // Without a descriptor just the compiling of documents and sheet is exercised; bindings
        // and slots are looked up when something is shown.
        if (d) s.show(*d);
    } catch (const css::Error& e) {
        return e.what();
    }
    return "";
}

// Each row breaks one rule and names the expected message, which tells where the mistake is and
// how to mend it. Near misses such as `pannel`, one edit from `panel`, must get a spelling hint;
// names far from all others get general advice.
TEST(Documents, RejectsWhatTheEngineCannotShow) {
    struct Case {
        const char* what;
        const char* documents;
        const char* sheet;
        std::string message;
    };
    // The syntax row gives just `KDL: `, as the rest of that message is the parser's own wording.
    const Case cases[] = {
        {"a syntax error", R"~(prefab "a" { panel )~", "", "KDL: "},
        {"a top node that is no prefab", R"~(panel "a")~", "",
         "KDL: top-level `panel` isn't a prefab; wrap it in prefab \"name\" { ... }"},
        {"a prefab without a name", "prefab { panel }", "", "KDL: a prefab has no name; write prefab \"name\" { ... }"},
        {"an unknown element near a known one", R"~(prefab "a" { pannel class="x y" })~", "",
         "prefab \"a\" > pannel.x.y: unknown element `pannel`; did you mean `panel`?"},
        {"an unknown element far from all", R"~(prefab "a" { carousel })~", "",
         "prefab \"a\" > carousel: unknown element `carousel`; register it with defineElement before createUi"},
        {"an unknown attribute on a built-in element", R"~(prefab "a" { text tapp="go" })~", "",
         "prefab \"a\" > text: unknown attribute `tapp`; did you mean `tap`?"},
        {"a custom attribute on a built-in element", R"~(prefab "a" { panel colour="red" })~", "",
         "prefab \"a\" > panel: unknown attribute `colour`; custom attributes need a defineElement type"},
        {"children under a text", R"~(prefab "a" { panel { text { panel } } })~", "",
         "prefab \"a\" > text: `text` can't have children; wrap them in a panel"},
        {"a slot on a sprite", R"~(prefab "a" { sprite slot="x" })~", "",
         "prefab \"a\" > sprite: `sprite` can't have children; wrap them in a panel"},
        {"a sheet rule on an unknown type", R"~(prefab "a" { panel })~", "buton.x { gap: 1px; }",
         "rule \"buton.x\": unknown element type `buton`; did you mean `button`?"},
        {"the sheet's own errors come through", R"~(prefab "a" { panel })~", ".x { color: red; }",
         "rule \".x\": `color` isn't a property; use `font-color` (text) or `background-color` (fills)"},
    };
    for (const auto& c : cases) {
        std::string got = errorOf(c.documents, c.sheet);
        // Only the start of the message is compared, so rows may leave out the tail. An empty
        // expectation would match anything, which is why success is checked by whole comparison
        // below.
        EXPECT_EQ(got.substr(0, c.message.size()), c.message) << c.what << "\n got: " << got;
    }
    // No node here has class `a`, and none needs to: selector types are checked against the
    // registry, whether or not the rule matches an element.
    EXPECT_EQ(errorOf(R"~(prefab "a" { panel { mark name="x"; meter value=0.5 } })~", ".a mark { width: 4px; }"), "")
        << "the engine's own custom elements are known, to documents and sheets";
}

// The documents compile without error, so the failures come from the descriptor: a wrong prefab
// name, or data and slots that do not fit what the prefab asks for.
TEST(Documents, InstantiatingChecksBindingsSlotsAndPrefabs) {
    // One prefab per feature: text and handler bindings, a slot, an element that can drop out, and
    // a bound inline style.
    const char* docs = R"~(
        prefab "btn" { button class="b" tap="tap" { text bind="label" } }
        prefab "list" { panel slot="rows" }
        prefab "maybe" { text "x" if="shown" }
        prefab "styled" { panel class="p" { text "x" style=(bind)"look" } }
    )~";
    struct Case {
        const char* what;
        Descriptor descriptor;
        std::string message;
    };
    // Each `btn` row leaves out a single binding, so the message can be about that one alone. A
    // key given as Value() counts as passed, which is how a caller marks it as optional.
    const Case cases[] = {
        {"an unknown prefab near a known one", use("bnt"), "use('bnt'): no prefab \"bnt\"; did you mean `btn`?"},
        {"an unknown prefab far from all", use("settings-menu"),
         "use('settings-menu'): no prefab \"settings-menu\"; defined: btn, list, maybe, styled"},
        {"a binding with a near name", use("btn", record({{"lable", "GO"}, {"tap", Value()}})),
         "prefab \"btn\" > text: no binding `label`; got `lable` — rename it to `label`, or pass `label` in use('btn', …), or "
         "`label: undefined` if it's optional"},
        {"a missing binding", use("btn", record({{"tap", Value()}})),
         "prefab \"btn\" > text: no binding `label`; pass `label` in use('btn', …), or `label: undefined` if it's optional"},
        {"a missing handler binding", use("btn", record({{"label", "GO"}})),
         "prefab \"btn\" > button.b: no binding `tap`; pass `tap` in use('btn', …), or `tap: undefined` if it's optional"},
        {"a missing slot", use("list"),
         "prefab \"list\" > panel: no slot `rows`; pass slots.rows in use('list', …, { rows: [...] }), [] for none"},
        {"a prefab that yields nothing", use("maybe", record({{"shown", false}})),
         "use('maybe'): prefab \"maybe\" is empty; give it an element"},
        {"an inline style with an unknown property", use("styled", record({{"look", "colour: red"}})),
         "styled / panel.p / text.text0: unknown property `colour` in style="},
    };
    for (const auto& c : cases) {
        std::string got = errorOf(docs, "", &c.descriptor);
        EXPECT_EQ(got.substr(0, c.message.size()), c.message) << c.what << "\n got: " << got;
    }
    // The counterparts that must pass: undefined but present bindings, an empty list for a slot,
    // and the number 1 as a truthy condition.
    Descriptor fine[] = {
        use("btn", record({{"label", Value()}, {"tap", Value()}})),
        use("list", {}, {{"rows", {}}}),
        use("maybe", record({{"shown", 1}})),
    };
    for (const auto& d : fine) EXPECT_EQ(errorOf(docs, "", &d), "") << d.prefab;
}

// Shows one instance of a prefab that covers most attributes, then a list of instances, and looks
// up the drawn lines by node key.
TEST(Documents, InstancesResolveTextClassesKeysAndConditions) {
    // An element without a key is named by its type and its index among all siblings, dropped ones
    // included. The first sprite is therefore `sprite4`, although `text2` and `text3` are left
    // out.
    testing::Screen s(R"~(
        prefab "row" {
            panel class="row" bind-class="state" {
                text "→"
                text bind="name" if="name"
                text "hidden" if="!open"
                text bind="missing-is-fine" if="missing"
                sprite bind="pic"
                sprite texture="symbol-bell" bind="pic"
                text bind="count" key=(bind)"countKey"
            }
        }
        prefab "keyed" { panel class="k" { text bind="label" } }
        prefab "list" { panel class="list" slot="items" }
    )~", ".row { flex-direction: row; } .hot { background-color: #ff0000; }");
    // `pic` goes to both sprites, so they can differ only through the fixed texture of the second.
    auto row = use("row", record({{"state", "  hot  "}, {"name", "Bell"}, {"open", true}, {"pic", "symbol-horseshoe"},
                                  {"count", 3}, {"countKey", "n"}}));
    s.show(row);
    // The background comes from `.hot` alone, so this line exists only if the bound class was
    // added next to the fixed `row`.
    EXPECT_NE(s.lineOf("panel0.bg"), "") << "bind-class adds classes, white space dropped";
    EXPECT_NE(s.lineOf("text0").find("\"→\""), std::string::npos) << "a text shows its first value";
    EXPECT_NE(s.lineOf("text1").find("\"Bell\""), std::string::npos);
    EXPECT_EQ(s.lineOf("text2"), "") << "if=\"!open\" leaves it out when open is truthy";
    // A missing name in `if` reads as false, while a missing `bind` is an error. The element is
    // dropped before its own binding is looked up, or `missing-is-fine` would make show throw.
    EXPECT_EQ(s.lineOf("text3"), "") << "if on a missing binding drops the element";
    EXPECT_NE(s.lineOf("sprite4").find("symbol-horseshoe"), std::string::npos) << "a sprite's bound picture";
    EXPECT_NE(s.lineOf("sprite5").find("symbol-bell"), std::string::npos) << "a fixed texture wins over the binding";
    // The bound key `n` replaces the default `text6`, so the line is found under `n`.
    EXPECT_NE(s.lineOf("n").find("\"3\""), std::string::npos) << "a bound key, and numbers shown as text";

    // A `key` in an instance's data tells apart instances of the same prefab: the first is
    // `keyed:a`, the second has none. Both contain a `text0`, and the lookup is expected to give
    // the first.
    s.show(use("list", {}, {{"items", {use("keyed", record({{"key", "a"}, {"label", "A"}})), use("keyed", record({{"label", "B"}}))}}}));
    EXPECT_NE(s.lineOf("text0").find("\"A\""), std::string::npos);
    // The sizes are added so that one check covers both names; the sum is zero only if neither has
    // a line. No rule in the sheet matches the classes `k` or `list`.
    EXPECT_EQ(s.linesOf("keyed:a.bg").size() + s.linesOf("panel0.bg").size(), 0u) << "no backgrounds without colours";
    EXPECT_NE(s.nodeOf("text0"), nullptr);
}

}  // namespace
}  // namespace engine
