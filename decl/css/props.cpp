// The property table: every property a sheet may declare, with its parse, initial value, inheritance,
// interpolation and keywords. Adding a property is one row.
#include <limits>

#include "decl/css/css.h"

namespace css {

namespace {

using K = ValueKind;

// The written form of a property; fromRow() turns it into a descriptor. The two flags come last
// and default to false, so a row that sets only paint must still write out layout before it, as in
// `{}, false, true`.
struct Row {
    const char* name;
    K kind;
    const char* initial;
    bool inherit;
    bool interpolates;
    std::vector<std::string> allowed;
    bool layout = false;
    bool paint = false;
};

// In table order: `all` expands in it and styles resolve in it.
const std::vector<Row>& standardRows() {
    // Built once, on the first call. define() appends in this order, so a row's position becomes
    // the property's index in the table and in each style. Inserting or moving a row shifts the
    // indexes after it, which matters to code that holds an index.
    static const std::vector<Row> rows = {
        {"display", K::Keyword, "flex", false, false, {"flex", "none"}, true},
        {"position", K::Keyword, "static", false, false, {"static", "absolute"}, true},
        {"left", K::Length, "0", false, true, {}, true},
        {"top", K::Length, "0", false, true, {}, true},
        {"width", K::Length, "auto", false, true, {}, true},
        {"height", K::Length, "auto", false, true, {}, true},
        {"max-width", K::Length, "auto", false, true, {}, true},
        {"padding", K::Box, "0 0 0 0", false, false, {}, true},
        {"gap", K::Number, "0", false, true, {}, true},
        {"flex-direction", K::Keyword, "column", false, false, {"row", "column"}, true},
        {"justify-content", K::Keyword, "flex-start", false, false, {"flex-start", "center", "flex-end", "space-between"}, true},
        {"align-items", K::Keyword, "stretch", false, false, {"stretch", "flex-start", "center", "flex-end"}, true},
        {"flex-grow", K::Number, "0", false, true, {}, true},
        {"flex-wrap", K::Keyword, "nowrap", false, false, {"nowrap", "wrap"}, true},
        // 0, not 1, unless declared: boxes keep their size by default.
        {"flex-shrink", K::Number, "0", false, true, {}, true},
        {"flex-basis", K::Length, "auto", false, true, {}, true},
        {"overflow", K::Keyword, "visible", false, false, {"visible", "scroll", "hidden"}, true},
        {"overflow-clip-margin", K::Number, "0", false, true, {}},
        {"render-cull", K::Keyword, "none", false, false, {"none", "auto"}},
        {"render-cache", K::Keyword, "none", false, false, {"none", "auto"}},
        {"scrollbar-color", K::Colour, "#ffffff", false, true, {}},
        {"scrollbar-track-color", K::Colour, "#1e0f0a", false, true, {}},
        {"scroll-home", K::Number, "-1", false, true, {}},
        {"scroll-reach", K::Number, "-1", false, true, {}},
        {"scroll-glide", K::Keyword, "none", false, false, {}},
        {"pointer-events", K::Keyword, "none", false, false, {"none", "auto"}},
        {"hold-delay", K::Time, "0.6s", false, false, {}},
        {"tap-sound", K::Keyword, "none", false, false, {}},
        {"background-color", K::Colour, "none", false, true, {}, false, true},
        {"border-color", K::Colour, "none", false, true, {}, false, true},
        {"border-width", K::Number, "0", false, true, {}, false, true},
        {"panel-art", K::Keyword, "none", false, false, {}, false, true},
        {"image-scale", K::Number, "2", false, true, {}, true},
        {"font-family", K::Keyword, "monospace", true, false, {}, true},
        {"font-size", K::Number, "18", true, true, {}, true},
        {"font-weight", K::Keyword, "normal", true, false, {"normal", "bold"}},
        {"font-color", K::Colour, "#ffffff", true, true, {}},
        {"text-align", K::Keyword, "left", true, false, {"left", "center", "right"}},
        {"text-wrap", K::Keyword, "nowrap", true, false, {"wrap", "nowrap"}, true},
        {"letter-spacing", K::Number, "0", true, true, {}, true},
        {"line-height", K::Number, "auto", true, true, {}, true},
        {"text-render", K::Keyword, "canvas", false, false, {"canvas", "bitmap"}},
        {"text-stroke-color", K::Colour, "none", true, true, {}},
        {"text-stroke-width", K::Number, "0", true, true, {}, true},
        {"mark-stroke-color", K::Colour, "none", true, true, {}},
        {"mark-stroke-width", K::Number, "0", true, true, {}, true},
        {"opacity", K::Number, "1", false, true, {}},
        {"scale", K::Pair, "1 1", false, true, {}},
        {"translate", K::Pair, "0 0", false, true, {}},
        {"rotate", K::Angle, "0", false, true, {}},
        {"transition", K::Keyword, "none", false, false, {}},
        {"animation", K::Keyword, "none", false, false, {}},
    };
    return rows;
}

// The drawing properties the presentation engine adds after `animation`.
const std::vector<Row>& engineRows() {
    // Kept apart from the standard rows because defineEngineProps() adds them later and can attach
    // an apply hook to each. Names not yet in the table take the indexes after those already
    // there.
    static const std::vector<Row> rows = {
        {"tint", K::Colour, "#ffffff", false, true, {}},
        {"background-fade", K::Colour, "none", false, true, {}, false, true},
        {"background-opacity", K::Number, "1", false, true, {}, false, true},
        {"glow-color", K::Colour, "none", false, true, {}},
        {"glow-size", K::Number, "0", false, true, {}},
        {"corner-radius", K::Number, "0", false, true, {}, false, true},
        {"text-glow-color", K::Colour, "none", true, true, {}},
        {"text-glow-size", K::Number, "0", true, true, {}},
        {"text-fade", K::Colour, "none", true, true, {}},
        {"silhouette-bake", K::Number, "0", false, false, {}},
        {"silhouette", K::Colour, "none", false, false, {}},
        {"blur", K::Number, "0", false, true, {}},
        {"sepia", K::Number, "0", false, false, {}},
        {"ink-outline", K::Colour, "none", false, false, {}},
        {"grayscale", K::Number, "0", false, false, {}},
    };
    return rows;
}

// describe() takes neither flag, so layout and paint are copied over afterwards.
PropertyDescriptor fromRow(const Row& row) {
    auto d = describe(row.kind, row.initial, row.inherit, row.interpolates, row.allowed);
    d.layout = row.layout;
    d.paint = row.paint;
    return d;
}

}  // namespace

// A descriptor's own parser wins; without one the text is read by kind through parseValue().
Value PropertyDescriptor::parseText(std::string_view text) const {
    return parse ? parse(text) : parseValue(kind, text);
}

// Without a lerp function the value switches halfway: f = 0.49 still gives `from`, f = 0.5 gives
// `to`.
Value PropertyDescriptor::interpolate(const Value& from, const Value& to, double f) const {
    if (lerp) return lerp(from, to, f);
    return f < 0.5 ? from : to;
}

// Builds a descriptor from text, setting neither a parser nor an apply hook; a caller that needs
// one adds it to the result, as defineEngineProps() does.
PropertyDescriptor describe(ValueKind kind, std::string_view initial, bool inherit, bool interpolates,
                            std::vector<std::string> allowed) {
    PropertyDescriptor d;
    d.kind = kind;
    // The initial text goes through the same parser as sheet values: `auto` for a length is stored
    // as NaN, and a bad colour throws Error while the descriptor is being built.
    d.initial = parseValue(kind, initial);
    d.inherit = inherit;
    d.allowed = std::move(allowed);
    // Leaving lerp unset is what makes interpolate() switch halfway instead of mixing.
    if (interpolates) d.lerp = lerpValue;
    return d;
}

// Gives -1 for an unknown name, so check the result before using it as an index.
int PropertyTable::index(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? -1 : it->second;
}

// The names come out in index order, as copies that later changes to the table do not touch.
std::vector<std::string> PropertyTable::names() const {
    std::vector<std::string> out;
    out.reserve(rows_.size());
    for (const auto& row : rows_) out.push_back(row.first);
    return out;
}

// Adds a property or replaces one of the same name. The empty-name check comes first, so a refused
// call leaves the table and its version as they were.
void PropertyTable::define(std::string name, PropertyDescriptor descriptor) {
    if (name.empty()) throw Error("defineProp: a property needs a name; pass the name as written in sheets");
    auto it = byName_.find(name);
    if (it != byName_.end()) {
        // A redefined property keeps its index, so a style laid out by index still lines up.
        rows_[static_cast<std::size_t>(it->second)].second = std::move(descriptor);
    } else {
        // The index is the row count before the append. This must come before the next line, which
        // moves the name away.
        byName_.emplace(name, static_cast<int>(rows_.size()));
        rows_.emplace_back(std::move(name), std::move(descriptor));
    }
    // Raised for a replacement as well as an addition, since either can change an initial value
    // that initialStyle() has cached.
    ++version_;
}

PropertyTable& propertyTable() {
    static PropertyTable* table = [] {
        // Allocated with new and not deleted here, so the table is still usable while other static
        // objects are destroyed at exit.
        auto* t = new PropertyTable();
        for (const auto& row : standardRows()) t->define(row.name, fromRow(row));
        return t;
    }();
    return *table;
}

void defineProp(std::string name, PropertyDescriptor descriptor) { propertyTable().define(std::move(name), std::move(descriptor)); }

// Adds the engine's rows to the shared table, pairing each with the hook of the same name. A row
// without a hook is defined all the same, and a hook that matches no row is ignored. Calling it
// again replaces the same properties at their old indexes.
void defineEngineProps(const std::map<std::string, ApplyHook, std::less<>>& hooks) {
    for (const auto& row : engineRows()) {
        auto d = fromRow(row);
        if (auto it = hooks.find(row.name); it != hooks.end()) d.apply = it->second;
        defineProp(row.name, std::move(d));
    }
}

// Gives the style with each property at its initial value, built once and shared until the table
// changes. For example, after defineProp() adds a property the version differs, and the next call
// builds a style one entry longer.
StyleRef initialStyle() {
    static std::uint64_t version = 0;
    static StyleRef style;
    const auto& table = propertyTable();
    // The null check covers the first call, whatever the table's version is.
    if (!style || version != table.version()) {
        auto s = std::make_shared<Style>();
        s->reserve(static_cast<std::size_t>(table.size()));
        // Entry i must belong to property i, as styles are read by table index.
        for (int i = 0; i < table.size(); ++i) s->push_back(table[i].initial);
        // The pointer is replaced and the old vector left unedited, so a style handed out earlier
        // keeps its values and length.
        style = std::move(s);
        version = table.version();
    }
    return style;
}

}  // namespace css
