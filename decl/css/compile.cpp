// Compiling a sheet: comments out, blocks cut, :root's variables gathered, every other block's
// declarations substituted (var(), max()) and checked, selectors validated, rules sorted.
#include <algorithm>
#include <cctype>
#include <unordered_map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "decl/css/internal.h"
#include "decl/css/text.h"

namespace css {

namespace {

// The pseudo-classes a selector may use. The colon is kept because a node carries its states as
// ordinary classes, such as ":pressed", and they are matched as plain text.
const std::vector<std::string> STATE_CLASSES = {":pressed", ":hover"};

// One block compiled, independent of where it stands in the sheet.
struct CompiledBlock {
    std::vector<Rule> rules;  // `order` filled in when the sheet is assembled
    std::string keyframesName;
    std::vector<Keyframe> frames;
    bool isKeyframes = false;
};

// Replaces each `var(--name)` by that variable's text, itself substituted first, so the result
// needs no second pass. `depth` counts how many variables deep the text lies: 17 links in a row
// are followed and the next one throws, even if the chain would have ended.
std::string substituteVars(std::string_view where, std::string_view value, const Variables& vars, int depth = 0) {
    std::string out;
    std::size_t i = 0;
    while (i < value.size()) {
        auto at = value.find("var(", i);
        if (at == std::string_view::npos) {
            out.append(value.substr(i));
            break;
        }
        out.append(value.substr(i, at - i));
        auto close = value.find(')', at);
        // An unclosed `var(` is copied as written, leaving it to the property's own checks.
        if (close == std::string_view::npos) {
            out.append(value.substr(at));
            break;
        }
        auto name = text::trim(value.substr(at + 4, close - at - 4));
        auto it = vars.find(name);
        if (it == vars.end()) {
            std::vector<std::string> names;
            for (const auto& [n, v] : vars) names.push_back(n);
            auto hint = suggest(name, names);
            throw Error(fmt::format("{}: undefined `{}`; {}", where, name, hint.empty() ? "define it in :root" : hint));
        }
        // A variable may be written with others; a loop of them is cut off rather than followed forever.
        if (depth > 16) throw Error(fmt::format("{}: `{}` refers back to itself; break the var() loop in :root", where, name));
        out.append(substituteVars(where, it->second, vars, depth + 1));
        i = close + 1;
    }
    return out;
}

// Works out each `max()` of plain numbers: `max(10px, 12.5px)` becomes `12.5px`. It runs on text
// whose variables are already replaced, because the brackets of a `var()` inside would count as
// nesting and leave the call unevaluated. The result is in px even if the arguments had no unit.
std::string substituteMax(std::string_view where, std::string_view value) {
    std::string out;
    std::size_t i = 0;
    while (i < value.size()) {
        auto at = value.find("max(", i);
        // `max(` inside a longer word (`flex-max(`) isn't the function.
        while (at != std::string_view::npos && at > 0 &&
               (std::isalnum(static_cast<unsigned char>(value[at - 1])) || value[at - 1] == '-')) {
            at = value.find("max(", at + 1);
        }
        if (at == std::string_view::npos) {
            out.append(value.substr(i));
            break;
        }
        // Looks for whichever bracket comes first: a closing one ends a simple call, an opening
        // one means another call is nested inside.
        auto close = value.find_first_of("()", at + 4);
        if (close == std::string_view::npos || value[close] == '(') {
            // Nested parentheses: left as written.
            out.append(value.substr(i, (close == std::string_view::npos ? value.size() : close) - i));
            i = close == std::string_view::npos ? value.size() : close;
            continue;
        }
        out.append(value.substr(i, at - i));
        double best = 0;
        bool first = true;
        for (auto arg : text::splitOutside(value.substr(at + 4, close - at - 4), ',')) {
            arg = text::trim(arg);
            auto digits = arg;
            if (digits.size() > 2 && digits.substr(digits.size() - 2) == "px") digits.remove_suffix(2);
            double v = 0;
            if (!text::plainNumber(digits, v)) {
                throw Error(fmt::format("{}: `max()` argument `{}` isn't a px number; use px values or var()s that resolve to px",
                                        where, arg));
            }
            // The first argument is taken whatever it is, so the starting 0 never competes with
            // the real values.
            if (first || v > best) best = v;
            first = false;
        }
        out.append(fmt::format("{}px", best));
        i = close + 1;
    }
    return out;
}

std::string notAProperty(std::string_view where, std::string_view name) {
    std::string hint;
    // `color` gets a fixed answer because two properties could be meant, and a guess by spelling
    // could name the wrong one.
    if (name == "color") hint = "use `font-color` (text) or `background-color` (fills)";
    else hint = suggest(name, PROPS.names());
    if (hint.empty()) hint = "register it with defineProp before createUi";
    return fmt::format("{}: `{}` isn't a property; {}", where, name, hint);
}

// Substitutes and checks one block's declarations; `where` names the block in messages.
Declarations checkDeclarations(const std::string& where, std::string_view body, const Variables& vars) {
    Declarations out;
    for (auto& [name, raw] : text::declarations(body)) {
        // Variables go first so that `max()` sees their numbers, and both come before the checks,
        // which judge the final text.
        auto value = substituteMax(where, substituteVars(where, raw, vars));
        int index = PROPS.index(name);
        if (index < 0) throw Error(notAProperty(where, name));
        const auto& d = PROPS[index];
        // `inherit` is allowed on every property and has no value to parse, so it skips all the
        // checks.
        if (value != "inherit") {
            if (!d.allowed.empty() && std::find(d.allowed.begin(), d.allowed.end(), value) == d.allowed.end()) {
                auto hint = suggest(value, d.allowed);
                if (hint.empty()) hint = "use one of: " + fmt::format("{}", fmt::join(d.allowed, ", "));
                throw Error(fmt::format("{}: `{}` isn't a `{}` value; {}", where, value, name, hint));
            }
            // A transition's value holds property names. They are checked here so that a misspelt
            // one is reported with its rule.
            if (index == prop::TRANSITION) {
                for (const auto& item : *parseTransitions(value)) {
                    if (item.property != "all" && PROPS.index(item.property) < 0) {
                        throw Error(notAProperty(where + " transition", item.property));
                    }
                }
            }
            if (index == prop::ANIMATION) parseAnimations(value);
            // A value its property can't read (a bad colour) stops the compile here, not at first paint.
            parseDeclared(index, value);
        }
        out.emplace_back(std::move(name), std::move(value));
    }
    return out;
}

// Type names have no capitals or underscores, while class names may have both.
bool isTypeChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }
bool isClassChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Splits a selector into its compounds, outermost first, and sets `spec` to its specificity: 1 for
// a type, 10 for a class or state, nothing for `*`. `.a button:pressed` gives 10 + 1 + 10 = 21.
// Unsupported syntax is refused with a message of its own before any splitting.
std::vector<Compound> checkSelector(std::string_view sel, int& spec) {
    auto where = fmt::format("rule \"{}\"", sel);
    auto fail = [&](std::string_view what, std::string_view hint) {
        return Error(fmt::format("{}: {}; {}", where, what, hint));
    };
    // Tested before the general bracket check, which would catch `:not(` too but with a less
    // helpful hint.
    if (sel.find(":not(") != std::string_view::npos)
        throw fail("`:not(...)` isn't supported", std::string("style the default and override on the class; ") + SUPPORTED);
    if (sel.find_first_of("()") != std::string_view::npos) throw fail("a functional pseudo-class isn't supported", SUPPORTED);
    if (sel.find_first_of(">+~") != std::string_view::npos)
        throw fail("a child or sibling combinator (`>` `+` `~`) isn't supported", SUPPORTED);
    if (sel.find('#') != std::string_view::npos) throw fail("an `#id` selector isn't supported", SUPPORTED);
    if (sel.find('[') != std::string_view::npos) throw fail("an `[attr]` selector isn't supported", SUPPORTED);
    std::vector<Compound> chain;
    spec = 0;
    auto parts = text::spaced(sel);
    if (parts.empty()) throw fail("unsupported selector ``", SUPPORTED);
    for (auto part : parts) {
        Compound c;
        std::size_t i = 0;
        if (part[0] == '*') {
            i = 1;
        } else if (part[0] >= 'a' && part[0] <= 'z') {
            while (i < part.size() && isTypeChar(part[i])) ++i;
            c.type = std::string(part.substr(0, i));
            spec += 1;
        }
        std::vector<std::string> pseudo;
        while (i < part.size()) {
            // Whatever follows the type must start with a dot or colon. A part such as `Button`
            // has no type by the lower-case rule, so its `B` lands here and is refused.
            char lead = part[i];
            std::size_t start = ++i;
            while (i < part.size() && isClassChar(part[i])) ++i;
            // `i == start` means a dot or colon with no name after it, as in `a..b`.
            if ((lead != '.' && lead != ':') || i == start) throw fail(fmt::format("unsupported selector `{}`", part), SUPPORTED);
            auto word = std::string(part.substr(start - 1, i - start + 1));
            // A class drops its dot, but a state keeps its colon, so `.pressed` and `:pressed`
            // stay different.
            if (lead == '.') word.erase(0, 1);
            else pseudo.push_back(word);
            c.classes.push_back(std::move(word));
            spec += 10;
        }
        for (const auto& p : pseudo) {
            if (std::find(STATE_CLASSES.begin(), STATE_CLASSES.end(), p) == STATE_CLASSES.end()) {
                auto hint = suggest(p, STATE_CLASSES);
                throw fail(fmt::format("unknown pseudo-class `{}`", p), hint.empty() ? SUPPORTED : hint + " " + SUPPORTED);
            }
        }
        chain.push_back(std::move(c));
    }
    return chain;
}

// Gives the offset as a fraction from 0 to 1: `50%` becomes 0.5. The percent sign is required,
// even for 0.
double keyframeAt(std::string_view where, std::string_view word) {
    if (word == "from") return 0;
    if (word == "to") return 1;
    double v = 0;
    if (word.size() > 1 && word.back() == '%' && text::plainNumber(word.substr(0, word.size() - 1), v) && v >= 0 && v <= 100)
        return v / 100;
    throw Error(fmt::format("{}: `{}` isn't a keyframe; use from, to or a percentage from 0% to 100%", where, word));
}

// The result depends only on the block's text, the variables and the property table. It must hold
// nothing about the block's place in the sheet, because the cached result serves any sheet that
// contains the same text.
CompiledBlock compileBlock(const text::Block& block, const Variables& vars) {
    CompiledBlock out;
    auto prelude = block.prelude;
    if (prelude.substr(0, 10) == "@keyframes") {
        out.isKeyframes = true;
        out.keyframesName = std::string(text::trim(prelude.substr(10)));
        auto where = "@keyframes " + out.keyframesName;
        for (const auto& inner : text::blocks(block.body)) {
            auto decls = checkDeclarations(where, inner.body, vars);
            // A list such as `0%, 50%` makes one frame per offset, each with its own copy of the
            // declarations.
            for (auto at : text::splitOutside(inner.prelude, ',')) {
                out.frames.push_back(Keyframe{keyframeAt(where, text::trim(at)), decls});
            }
        }
        // The sort is stable so that frames at the same offset stay in written order; `tracksOf`
        // lets the later one win.
        std::stable_sort(out.frames.begin(), out.frames.end(), [](const Keyframe& a, const Keyframe& b) { return a.at < b.at; });
        return out;
    }
    Declarations decls;
    bool checked = false;
    for (auto piece : text::splitOutside(prelude, ',')) {
        auto sel = text::trim(piece);
        Rule rule;
        rule.sel = std::string(sel);
        rule.chain = checkSelector(sel, rule.spec);
        // The declarations are the same for every selector in the list, so they are checked once,
        // and an error in them names the first selector.
        if (!checked) {
            decls = checkDeclarations(fmt::format("rule \"{}\"", sel), block.body, vars);
            checked = true;
        }
        rule.decls = decls;
        out.rules.push_back(std::move(rule));
    }
    return out;
}

// The separators keep different sets from running together: without them, `a` = `bc` and `ab` =
// `c` would give the same text. The table's version is included because the checks depend on which
// properties exist.
std::string variablesKey(const Variables& vars) {
    std::string key = fmt::format("{}\n", PROPS.version());
    for (const auto& [name, value] : vars) {
        key += name;
        key += '\x1f';
        key += value;
        key += '\x1e';
    }
    return key;
}

// Compiled blocks per variable set (and table version), then per block text: recompiling an unchanged
// sheet with unchanged variables reuses every block.
std::unordered_map<std::string, std::unordered_map<std::string, std::shared_ptr<const CompiledBlock>>>& blockCache() {
    static std::unordered_map<std::string, std::unordered_map<std::string, std::shared_ptr<const CompiledBlock>>> cache;
    return cache;
}

// Ids start at 1 and aren't reused, so a node's cache can tell a new sheet from an old one even if
// it was built from the same text or sits at the same address.
std::uint64_t nextSheetId() {
    static std::uint64_t next = 0;
    return ++next;
}

}  // namespace

// Lists each type named anywhere in a selector, ancestors included, once and in order of first
// appearance.
std::vector<std::string> StyleSheet::types() const {
    std::vector<std::string> out;
    for (const auto& rule : rules) {
        for (const auto& c : rule.chain) {
            if (!c.type.empty() && std::find(out.begin(), out.end(), c.type) == out.end()) out.push_back(c.type);
        }
    }
    return out;
}

SheetRef compileSheet(std::string_view source, const Variables& callerVariables) {
    auto clean = text::removeComments(source);
    auto blocks = text::blocks(clean);
    auto sheet = std::make_shared<StyleSheet>();
    sheet->id = nextSheetId();
    // Variables are gathered in a pass of their own, so a block may use one that a later `:root`
    // defines. When a name is repeated, the last definition counts.
    for (const auto& block : blocks) {
        if (block.prelude != ":root") continue;
        for (auto& [name, value] : text::declarations(block.body)) sheet->variables[name] = value;
    }
    // The caller's variables go in last and override the sheet's own.
    for (const auto& [name, value] : callerVariables) sheet->variables[name] = value;

    auto variables = variablesKey(sheet->variables);
    // Each set of variables holds every block of the game's sheets, so few sets are kept.
    constexpr std::size_t MAX_VARIABLE_SETS = 16;
    // Only a set not seen before can trigger the clearing, so compiling again with a known set
    // never throws away its own blocks. It has to happen before the reference below is taken, as
    // clearing would destroy the map behind it.
    if (!blockCache().count(variables) && blockCache().size() >= MAX_VARIABLE_SETS) blockCache().clear();
    auto& cache = blockCache()[variables];
    int order = 0;
    for (const auto& block : blocks) {
        if (block.prelude == ":root") continue;
        std::string key(block.prelude);
        key += '{';
        key += block.body;
        auto it = cache.find(key);
        if (it == cache.end()) {
            makeRoom(cache);
            // The block is compiled before it is stored, so one that throws leaves no entry and
            // reports its error again next time.
            it = cache.emplace(std::move(key), std::make_shared<const CompiledBlock>(compileBlock(block, sheet->variables))).first;
        }
        const auto& compiled = *it->second;
        if (compiled.isKeyframes) {
            // A later `@keyframes` of the same name replaces the earlier one whole; their frames
            // aren't merged.
            sheet->keyframes[compiled.keyframesName] = compiled.frames;
            continue;
        }
        for (const auto& rule : compiled.rules) {
            // Rules are copied because the cached block is shared, while `order` belongs to this
            // sheet alone.
            sheet->rules.push_back(rule);
            sheet->rules.back().order = order++;
        }
    }
    // Lowest specificity first, then source order. The merge in `ownStyle` just lets later rules
    // overwrite earlier ones, so this order is what decides the winner.
    std::stable_sort(sheet->rules.begin(), sheet->rules.end(),
                     [](const Rule& a, const Rule& b) { return a.spec != b.spec ? a.spec < b.spec : a.order < b.order; });
    // The index stores positions in `rules`, so it can be built only after the sort, and the rules
    // mustn't be moved afterwards.
    sheet->ruleIndex = indexRules(sheet->rules);
    tracksOf(*sheet);
    return sheet;
}

}  // namespace css
