// Compiling screen documents: every top node a named prefab, every element a known type carrying
// only the attributes it may, children only where an element can hold them.
#include <algorithm>

#include <fmt/format.h>

#include "decl/engine/internal.h"

namespace engine {

// The order matters: compileElement stores a handler's binding at the position its name has here,
// so it must agree with the constants that index handlers, such as TAP and HOVER.
const std::array<const char*, HANDLER_COUNT> HANDLER_NAMES = {"tap", "hover", "hold", "slide", "swipe"};

namespace {

// Serves the spelling hints and the sheet check, while KINDS decides what an element is; a new
// built-in type has to go into both.
const std::vector<std::string> BUILT_IN = {"panel", "button", "text", "sprite"};
// The names that are not passed on as custom props. Each needs a branch in compileElement or an
// entry in HANDLER_NAMES, as a name that is merely listed here would be accepted and then dropped.
const std::vector<std::string> ENGINE_ATTRIBUTES = {"class", "bind", "bind-class", "tap",  "hover",   "hold",  "slide",
                                                    "swipe", "key",  "replay",     "slot", "if",      "texture", "style"};

struct KindRow {
    const char* type;
    ElementKind kind;
};
constexpr KindRow KINDS[] = {
    {"panel", ElementKind::Panel},
    {"button", ElementKind::Button},
    {"text", ElementKind::Text},
    {"sprite", ElementKind::Sprite},
};

// Empty for custom and unknown types alike; compileElement tells the two apart through the
// registry.
std::optional<ElementKind> builtIn(std::string_view type) {
    for (const auto& row : KINDS)
        if (type == row.type) return row.kind;
    return std::nullopt;
}

bool isEngineAttribute(std::string_view name) {
    return std::find(ENGINE_ATTRIBUTES.begin(), ENGINE_ATTRIBUTES.end(), name) != ENGINE_ATTRIBUTES.end();
}

// Splits at any run of white space, so `  a  b ` gives `a` and `b` and blank text gives an empty
// list. The cast matters because isspace is undefined for negative char values.
std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        std::size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i > start) out.emplace_back(text.substr(start, i - start));
    }
    return out;
}

}  // namespace

// Integers are written from `whole`, not from the double, so large ones keep all their digits.
// Null becomes empty text.
std::string kdlText(const kdl::Value& v) {
    switch (v.kind) {
        case kdl::Value::Kind::String: return v.string;
        case kdl::Value::Kind::Number: return v.integer ? std::to_string(v.whole) : Value(v.number).text();
        case kdl::Value::Kind::Boolean: return v.boolean ? "true" : "false";
        case kdl::Value::Kind::Null: return {};
    }
    return {};
}

// Unlike kdlText this keeps the type, so false stays a Boolean instead of becoming the text
// `false`. A type note such as (bind) is ignored here; attrOf handles it.
Value kdlValue(const kdl::Value& v) {
    switch (v.kind) {
        case kdl::Value::Kind::String: return Value(v.string);
        case kdl::Value::Kind::Number: return Value(v.number);
        case kdl::Value::Kind::Boolean: return Value(v.boolean);
        case kdl::Value::Kind::Null: return Value();
    }
    return {};
}

std::vector<std::string> splitClasses(std::string_view text) { return splitWords(text); }

namespace {

// `style=(bind)"look"` becomes a binding named `look`, to be looked up later; `style="look"` is
// kept as a literal, as is a value with any other type note.
Attr attrOf(const kdl::Value& v) {
    Attr a;
    if (v.type && *v.type == "bind") {
        a.bound = true;
        a.name = kdlText(v);
    } else {
        a.literal = v;
    }
    return a;
}

// Asks the registry on each call, so types added by defineElement since the last call are
// included.
std::vector<std::string> allTypes() {
    std::vector<std::string> out = BUILT_IN;
    for (auto& t : elementTypes()) out.push_back(t);
    return out;
}

// Compiles a node and, by recursion, its subtree, or throws at the first mistake. `index` is the
// position among the siblings, from 0, counting elements that an `if` may later leave out.
ElementDef compileElement(const kdl::Node& n, const std::string& prefab, int index) {
    ElementDef e;
    e.type = n.name;
    e.prefab = prefab;
    e.index = index;
    if (auto kind = builtIn(n.name)) e.kind = *kind;
    else e.kind = ElementKind::Custom;

    // Classes are read ahead of the other attributes because every message below starts with the
    // location, which includes them: `prefab "a" > pannel.x.y`.
    std::string classText;
    if (const auto* c = n.property("class")) classText = kdlText(*c);
    e.classes = splitWords(classText);
    e.location = fmt::format("prefab \"{}\" > {}", prefab, n.name);
    for (const auto& c : e.classes) e.location += "." + c;

    // Custom was assumed for any type that is not built in; here the registry must confirm it, so
    // types have to be registered before documents are compiled.
    if (e.kind == ElementKind::Custom && !isElementType(n.name)) {
        std::string hint = css::suggest(n.name, allTypes());
        throw Error(fmt::format("{}: unknown element `{}`; {}", e.location, n.name,
                                hint.empty() ? "register it with defineElement before createUi" : hint));
    }

    for (const auto& [name, value] : n.properties) {
        // On a custom element an unfamiliar name becomes a prop for its factory, and no spelling
        // check is possible. On a built-in element it is an error.
        if (!isEngineAttribute(name)) {
            if (e.kind != ElementKind::Custom) {
                std::string hint = css::suggest(name, ENGINE_ATTRIBUTES);
                throw Error(fmt::format("{}: unknown attribute `{}`; {}", e.location, name,
                                        hint.empty() ? "custom attributes need a defineElement type" : hint));
            }
            e.props.emplace_back(name, attrOf(value));
            continue;
        }
        // Attributes read as plain text lose a (bind) note; `key`, `replay` and `style` go through
        // attrOf and can be bound.
        std::string text = kdlText(value);
        if (name == "class") continue;
        else if (name == "bind") e.bind = text;
        else if (name == "bind-class") e.bindClass = text;
        else if (name == "texture") e.texture = text;
        else if (name == "slot") e.slot = text;
        else if (name == "key") e.key = attrOf(value);
        else if (name == "replay") e.replay = attrOf(value);
        else if (name == "style") e.style = attrOf(value);
        else if (name == "if") {
            // `!open` is stored as the name `open` plus a negated flag; one leading `!` is
            // removed, no more.
            e.ifNegated = !text.empty() && text[0] == '!';
            e.ifName = e.ifNegated ? text.substr(1) : text;
        } else {
            for (int h = 0; h < HANDLER_COUNT; ++h)
                if (name == HANDLER_NAMES[static_cast<std::size_t>(h)]) e.handlers[static_cast<std::size_t>(h)] = text;
        }
    }
    // The first value is the element's text, as in `text "Hello"`; further values are ignored.
    if (!n.values.empty()) e.literalText = kdlText(n.values.front());

    // A slot counts as having children, since instances are put into it later. Custom elements can
    // hold neither.
    bool holds = e.kind == ElementKind::Panel || e.kind == ElementKind::Button;
    if (!holds && (!n.children.empty() || e.slot))
        throw Error(fmt::format("{}: `{}` can't have children; wrap them in a panel", e.location, n.name));
    int i = 0;
    for (const auto& child : n.children) e.children.push_back(compileElement(child, prefab, i++));
    return e;
}

}  // namespace

Documents compileDocuments(const kdl::Document& document) {
    // Syntax errors are all joined into one message and reported first, before any node is looked
    // at.
    if (!document.errors.empty()) {
        std::string joined;
        for (const auto& err : document.errors) {
            if (!joined.empty()) joined += "; ";
            joined += err.message;
        }
        throw Error(fmt::format("KDL: {}; fix the syntax", joined));
    }
    Documents docs;
    for (const auto& top : document.output) {
        if (top.name != "prefab")
            throw Error(fmt::format("KDL: top-level `{}` isn't a prefab; wrap it in prefab \"name\" {{ ... }}", top.name));
        // The order of these tests matters: front() may be called only once the list is known to
        // have a value.
        if (top.values.empty() || !top.values.front().isString() || top.values.front().string.empty())
            throw Error("KDL: a prefab has no name; write prefab \"name\" { ... }");
        Prefab p;
        p.name = top.values.front().string;
        int i = 0;
        for (const auto& child : top.children) p.elements.push_back(compileElement(child, p.name, i++));
        // Must run before the insert below, which would make the name known. A replaced prefab
        // thus keeps its first place in names and is listed once.
        if (!docs.prefabs.count(p.name)) docs.names.push_back(p.name);
        // A later prefab of the same name (a screen's own over the shared one) replaces it.
        docs.prefabs.insert_or_assign(p.name, std::move(p));
    }
    return docs;
}

// Checks every part of a selector, not just the last, so `.a buton` fails too. Parts without a
// type, such as `.x`, have nothing to check.
void checkSheetTypes(const css::StyleSheet& sheet) {
    auto types = allTypes();
    for (const auto& rule : sheet.rules) {
        for (const auto& compound : rule.chain) {
            if (compound.type.empty() || std::find(types.begin(), types.end(), compound.type) != types.end()) continue;
            std::string hint = css::suggest(compound.type, types);
            throw Error(fmt::format("rule \"{}\": unknown element type `{}`; {}", rule.sel, compound.type,
                                    hint.empty() ? "register it with defineElement before createUi" : hint));
        }
    }
}

}  // namespace engine
