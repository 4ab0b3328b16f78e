// Matching rules to a node and resolving its computed style: declarations merged in specificity and
// sheet order, inheritance from the parent, the inline style laid over.
#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "decl/css/internal.h"
#include "decl/css/text.h"

namespace css {

// What the rules alone give a node, before its parent is known. Keeping it apart from the computed
// style lets a node whose parent changed be resolved again without matching any rule. Both members
// are indexed by property and have the table's size.
struct OwnStyle {
    Style values;
    std::vector<bool> inherits;  // taken from the parent's computed style
};

namespace {

// An empty type matches any node, and every class of the compound must be on the node, so `*`
// matches everything.
bool compoundMatches(const Compound& c, const NodeView& node) {
    if (!c.type.empty() && c.type != node.type) return false;
    for (const auto& cls : c.classes) {
        if (std::find(node.classes.begin(), node.classes.end(), cls) == node.classes.end()) return false;
    }
    return true;
}

// Spells out all that selectors can look at, node first: a `text` with class `label` in a `panel`
// with class `on` gives "text.label panel.on ". The same classes in another order give another
// signature, which costs a new resolution but no wrong result.
std::string signatureOf(Ancestry chain) {
    std::string sig;
    for (const auto& node : chain) {
        sig.append(node.type);
        for (const auto& cls : node.classes) {
            sig += '.';
            sig += cls;
        }
        sig += ' ';
    }
    return sig;
}

// The rules that may match the node, in sheet order: those keyed by its type or one of its classes,
// and those whose last compound names neither.
std::vector<int> candidates(const StyleSheet& sheet, const NodeView& node) {
    std::vector<int> out;
    // A sheet without an index still resolves: every rule is a candidate and `matches` does all
    // the sorting out.
    if (!sheet.ruleIndex) {
        for (int i = 0; i < static_cast<int>(sheet.rules.size()); ++i) out.push_back(i);
        return out;
    }
    const auto& index = *sheet.ruleIndex;
    out = index.any;
    auto take = [&](std::string_view key) {
        if (auto it = index.byKey.find(key); it != index.byKey.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    };
    take(node.type);
    std::string key;
    for (const auto& cls : node.classes) {
        key.clear();
        // The dot keeps class keys apart from type keys, so a class named `text` doesn't fetch the
        // rules for the type `text`.
        key.push_back('.');
        key.append(cls.data(), cls.size());
        take(key);
    }
    // The lists were joined by key, but the merge relies on sheet order, since a later rule
    // overwrites an earlier one. A class repeated on the node fetches its list twice, hence the
    // `unique`.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::shared_ptr<const OwnStyle> ownStyle(const StyleSheet& sheet, Ancestry chain) {
    if (chain.empty()) throw Error("resolve: the node's chain is empty; pass the node first, then its ancestors");
    const auto& table = PROPS;
    // Points at the winning text of each property inside the sheet's rules, null where none
    // declares it. Only the winners are parsed, so overwritten declarations cost nothing.
    std::vector<const std::string*> declared(static_cast<std::size_t>(table.size()), nullptr);
    for (int r : candidates(sheet, chain[0])) {
        const auto& rule = sheet.rules[static_cast<std::size_t>(r)];
        if (!matches(rule, chain)) continue;
        for (const auto& [name, value] : rule.decls) {
            int index = table.index(name);
            if (index >= 0) declared[static_cast<std::size_t>(index)] = &value;
        }
    }
    auto own = std::make_shared<OwnStyle>();
    own->values.reserve(declared.size());
    own->inherits.resize(declared.size());
    for (int i = 0; i < table.size(); ++i) {
        const auto* text = declared[static_cast<std::size_t>(i)];
        // A declared `inherit` marks the property as inherited even if it normally isn't; an
        // undeclared one follows the table. Either way the initial value is stored, to be used
        // when there is no parent.
        if (text && *text != "inherit") {
            own->values.push_back(parseDeclared(i, *text));
        } else {
            own->values.push_back(table[i].initial);
            own->inherits[static_cast<std::size_t>(i)] = text ? true : table[i].inherit;
        }
    }
    return own;
}

Style inherit(const OwnStyle& own, const Style* parent) {
    Style out = own.values;
    if (!parent) return out;
    for (std::size_t i = 0; i < out.size() && i < parent->size(); ++i) {
        if (own.inherits[i]) out[i] = (*parent)[i];
    }
    return out;
}

}  // namespace

std::shared_ptr<const RuleIndex> indexRules(const std::vector<Rule>& rules) {
    auto index = std::make_shared<RuleIndex>();
    for (int i = 0; i < static_cast<int>(rules.size()); ++i) {
        const auto& chain = rules[static_cast<std::size_t>(i)].chain;
        if (chain.empty()) continue;
        const auto& last = chain.back();
        // A rule goes into one list only, under the first class of its last compound: `button.b.c`
        // is found under ".b". That class must be on a matching node, so no rule is missed, and
        // `matches` checks the rest.
        if (!last.classes.empty()) {
            std::string key(".");
            key += last.classes.front();
            index->byKey[key].push_back(i);
        }
        else if (!last.type.empty()) index->byKey[last.type].push_back(i);
        else index->any.push_back(i);
    }
    return index;
}

// Walks up from the node, giving each compound the nearest ancestor that fits. Taking the nearest
// is enough because the only combinator is "descendant": it leaves the most ancestors for the
// compounds further left. For `.x .y .z` on z, x, y, the `.y` is met last and nothing remains for
// `.x`, so the rule fails.
bool matches(const Rule& rule, Ancestry chain) {
    if (rule.chain.empty() || chain.empty() || !compoundMatches(rule.chain.back(), chain[0])) return false;
    std::size_t next = rule.chain.size() - 1;  // compounds left to consume, right to left
    for (std::size_t a = 1; a < chain.size() && next > 0; ++a) {
        if (compoundMatches(rule.chain[next - 1], chain[a])) --next;
    }
    return next == 0;
}

// The reference points into the cache and holds only until a later call empties it, so callers
// copy the value. Property and text form the key together, since the same text can mean different
// values to different properties. A text that fails to parse throws and isn't stored.
const Value& parseDeclared(int property, std::string_view text) {
    static std::uint64_t version = 0;
    static std::unordered_map<std::string, Value> cache;
    if (version != PROPS.version()) {
        cache.clear();
        version = PROPS.version();
    }
    std::string key = fmt::format("{}\x1f{}", property, text);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto value = PROPS[property].parseText(text);
    makeRoom(cache);
    return cache.emplace(std::move(key), std::move(value)).first->second;
}

StyleRef resolve(const StyleSheet& sheet, Ancestry chain, const Style* parent) {
    return std::make_shared<const Style>(inherit(*ownStyle(sheet, chain), parent));
}

// `where` is used only in the error message and is no part of the key: nodes with the same text
// share one result. The shared pointer keeps a result alive after the cache is emptied.
std::shared_ptr<const InlineStyle> parseInlineStyle(std::string_view source, std::string_view where) {
    static std::uint64_t version = 0;
    static std::unordered_map<std::string, std::shared_ptr<const InlineStyle>> cache;
    if (version != PROPS.version()) {
        cache.clear();
        version = PROPS.version();
    }
    std::string key(source);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    InlineStyle out;
    for (const auto& [name, value] : text::declarations(source)) {
        int index = PROPS.index(name);
        if (index < 0) {
            auto hint = suggest(name, PROPS.names());
            throw Error(fmt::format("{}: unknown property `{}` in style=; {}", where, name,
                                    hint.empty() ? "see PROPS in decl/css" : hint));
        }
        out.emplace_back(index, PROPS[index].parseText(value));
    }
    auto parsed = std::make_shared<const InlineStyle>(std::move(out));
    makeRoom(cache);
    cache.emplace(std::move(key), parsed);
    return parsed;
}

// The computed style of a restyle, from the node's cache when nothing it depends on changed: the
// sheet, the table's version, the node's and its ancestors' types and classes, the parent's style and
// the inline style text.
StyleRef computeStyle(StyleState& state, const RestyleInput& in) {
    auto& cache = state.cache;
    const Style* parent = in.parentStyle ? in.parentStyle.get() : in.parent;
    auto signature = signatureOf(in.chain);
    bool ownHit = cache.own && cache.sheet == in.sheet->id && cache.version == PROPS.version() && cache.signature == signature;
    // Parents are compared by identity, which works because an unchanged parent hands back its old
    // object. A parent given only as a raw pointer never counts as the same, so its child is
    // resolved again.
    bool sameParent = in.parentStyle ? cache.parent == in.parentStyle : in.parent == nullptr && !cache.parent;
    if (ownHit && state.computed && sameParent && cache.inlineStyle == in.inlineStyle) {
        return state.computed;
    }
    if (!ownHit) {
        cache.own = ownStyle(*in.sheet, in.chain);
        cache.sheet = in.sheet->id;
        cache.version = PROPS.version();
        cache.signature = std::move(signature);
    }
    auto style = inherit(*cache.own, parent);
    auto inlineStyle = text::trim(in.inlineStyle);
    // The inline style goes on after inheritance, so it wins over every rule and over inherited
    // values.
    if (!inlineStyle.empty()) {
        for (const auto& [index, value] : *parseInlineStyle(inlineStyle, in.where)) {
            if (static_cast<std::size_t>(index) < style.size()) style[static_cast<std::size_t>(index)] = value;
        }
    }
    cache.parent = in.parentStyle;
    cache.inlineStyle = std::string(in.inlineStyle);
    // An equal result keeps the old object, so "unchanged" stays an identity test downstream.
    if (state.computed && *state.computed == style) return state.computed;
    return std::make_shared<const Style>(std::move(style));
}

// Turns keyframes, stored by offset, into one track per property. The result is kept on the sheet
// and built again once the property table's version moves on, because its values were parsed with
// the old table; that replaces the tracks behind earlier references.
const KeyframeTracks& tracksOf(const StyleSheet& sheet) {
    if (sheet.tracks && sheet.tracks->version == PROPS.version()) return *sheet.tracks;
    auto tracks = std::make_shared<KeyframeTracks>();
    tracks->version = PROPS.version();
    for (const auto& [name, frames] : sheet.keyframes) {
        std::vector<Track> list;
        for (const auto& frame : frames) {
            for (const auto& [prop, value] : frame.decls) {
                int index = PROPS.index(prop);
                // `inherit` gives the track no point at this offset.
                if (index < 0 || value == "inherit") continue;
                auto it = std::find_if(list.begin(), list.end(), [&](const Track& t) { return t.property == index; });
                if (it == list.end()) {
                    list.push_back(Track{index, {}});
                    it = list.end() - 1;
                }
                auto parsed = parseDeclared(index, value);
                // Frames arrive sorted by offset, so two for the same offset are neighbours, and
                // the one written later replaces the value.
                if (!it->frames.empty() && it->frames.back().first == frame.at) it->frames.back().second = std::move(parsed);
                else it->frames.emplace_back(frame.at, std::move(parsed));
            }
        }
        tracks->byName.emplace(name, std::move(list));
    }
    sheet.tracks = std::move(tracks);
    return *sheet.tracks;
}

}  // namespace css
