// Instantiating a descriptor: the prefab's elements with the descriptor's bindings resolved, the
// elements whose `if` fails left out, slots filled with the instances passed in.
#include <fmt/format.h>

#include "decl/engine/internal.h"

namespace engine {

namespace {

// What one descriptor's elements are resolved against. `element` follows the element being worked
// on, so an error can name its place in the document; it must be set before `binding` or `attr` is
// called.
struct Scope {
    const Documents& documents;
    const Descriptor& descriptor;
    const ElementDef* element = nullptr;

    std::vector<std::string> bindingNames() const {
        std::vector<std::string> out;
        for (const auto& [k, v] : descriptor.bindings.fields()) out.push_back(k);
        return out;
    }

    // Throws only when the name is absent: a binding that is present but holds nothing is returned
    // as it is. The reference points into the descriptor, so it lasts no longer than that does. A
    // close name among the bindings is offered as a likely misspelling.
    const Value& binding(const std::string& name) const {
        if (const Value* v = descriptor.bindings.find(name)) return *v;
        const std::string& prefab = descriptor.prefab;
        std::string near = css::nearest(name, bindingNames());
        if (!near.empty())
            throw Error(fmt::format("{}: no binding `{}`; got `{}` — rename it to `{}`, or pass `{}` in use('{}', …), or "
                                    "`{}: undefined` if it's optional",
                                    element->location, name, near, name, name, prefab, name));
        throw Error(fmt::format("{}: no binding `{}`; pass `{}` in use('{}', …), or `{}: undefined` if it's optional",
                                element->location, name, name, prefab, name));
    }

    Value attr(const Attr& a) const { return a.bound ? binding(a.name) : kdlValue(a.literal); }
};

void instantiateAll(const Documents& documents, const Descriptor& descriptor, std::vector<Instance>& out);

void instantiateElement(const ElementDef& def, Scope& scope, std::vector<Instance>& out) {
    scope.element = &def;
    // A missing binding counts as false here and does not throw. A plain `if` drops the element on
    // false, a negated one on true. Returning this early means the bindings of a dropped element
    // and its children are not asked for.
    if (def.ifName) {
        const Value* v = scope.descriptor.bindings.find(*def.ifName);
        bool truth = v && v->truthy();
        if (truth == def.ifNegated) return;
    }
    Instance in;
    in.type = def.type;
    in.kind = def.kind;
    // The default key comes from the definition, for example type "panel" with index 2 gives
    // "panel2", so a sibling left out by its `if` does not shift the keys of the others.
    in.key = def.key ? scope.attr(*def.key).text() : def.type + std::to_string(def.index);
    if (def.replay) in.replay = scope.attr(*def.replay);
    if (def.style) in.style = scope.attr(*def.style).text();
    // A sprite takes the bound value as its picture name, other kinds as their text. A bound text
    // wins over a literal one, while a `texture` on the element replaces a bound picture.
    if (def.bind) {
        const Value& bound = scope.binding(*def.bind);
        if (def.kind == ElementKind::Sprite) in.texture = bound.text();
        else in.text = bound.text();
    } else if (def.literalText) {
        in.text = *def.literalText;
    }
    if (def.texture) in.texture = *def.texture;
    in.classes = def.classes;
    if (def.bindClass)
        for (auto& c : splitClasses(scope.binding(*def.bindClass).text())) in.classes.push_back(std::move(c));
    // Each handler name the element declares must be bound, but it may be bound to nothing, which
    // leaves the node without that handler.
    for (int h = 0; h < HANDLER_COUNT; ++h) {
        const auto& name = def.handlers[static_cast<std::size_t>(h)];
        if (name) in.handlers[static_cast<std::size_t>(h)] = scope.binding(*name);
    }
    for (const auto& [name, a] : def.props) in.props.emplace_back(name, scope.attr(a));

    // A slot is filled by whole descriptors, each resolved against its own bindings and not those
    // of the prefab around it. An empty list is fine; a slot that was not passed throws.
    if (def.slot) {
        const auto* slot = scope.descriptor.slot(*def.slot);
        if (!slot)
            throw Error(fmt::format("{}: no slot `{}`; pass slots.{} in use('{}', …, {{ {}: [...] }}), [] for none", def.location,
                                    *def.slot, *def.slot, scope.descriptor.prefab, *def.slot));
        in.children.reserve(slot->size());
        for (const auto& d : *slot) instantiateAll(scope.documents, d, in.children);
    } else {
        in.children.reserve(def.children.size());
        for (const auto& child : def.children) {
            instantiateElement(child, scope, in.children);
            // The recursion leaves `element` at the child, so it is set back to this one.
            scope.element = &def;
        }
    }
    out.push_back(std::move(in));
}

void instantiateAll(const Documents& documents, const Descriptor& descriptor, std::vector<Instance>& out) {
    auto found = documents.prefabs.find(descriptor.prefab);
    if (found == documents.prefabs.end()) {
        std::string hint = css::suggest(descriptor.prefab, documents.names);
        if (hint.empty()) {
            hint = "defined: ";
            for (std::size_t i = 0; i < documents.names.size(); ++i) hint += (i ? ", " : "") + documents.names[i];
        }
        throw Error(fmt::format("use('{}'): no prefab \"{}\"; {}", descriptor.prefab, descriptor.prefab, hint));
    }
    Scope scope{documents, descriptor};
    // `out` may already hold instances from earlier descriptors in the same slot, and the key
    // below must not touch those.
    std::size_t first = out.size();
    for (const auto& def : found->second.elements) instantiateElement(def, scope, out);
    if (const Value* key = descriptor.bindings.find("key")) {
        // Replaces the top elements' own keys: prefab "btn" with key 3 gives "btn:3", which lets
        // list items keep their live nodes when their order changes.
        std::string keyed = descriptor.prefab + ":" + key->text();
        for (std::size_t i = first; i < out.size(); ++i) out[i].key = keyed;
    }
}

}  // namespace

// Returns the top elements with their children nested inside; the list is empty when each top
// element is dropped by its `if`.
std::vector<Instance> instantiate(const Documents& documents, const Descriptor& descriptor) {
    std::vector<Instance> out;
    instantiateAll(documents, descriptor, out);
    return out;
}

// The first slot of that name wins. Null means it was not passed, which callers must tell apart
// from an empty list.
const std::vector<Descriptor>* Descriptor::slot(std::string_view name) const {
    for (const auto& [k, list] : slots)
        if (k == name) return &list;
    return nullptr;
}

// Writes all three members even when empty, so `use("a")` gives
// {"prefab":"a","bindings":{},"slots":{}}. Slots keep the order they were passed in, so the same
// slots in another order serialise differently and `ScreenView` takes them for a change.
void Descriptor::appendJson(std::string& out) const {
    out += "{\"prefab\":";
    Value(prefab).appendJson(out);
    out += ",\"bindings\":";
    if (bindings.isNothing()) out += "{}";
    else bindings.appendJson(out);
    out += ",\"slots\":{";
    bool first = true;
    for (const auto& [name, list] : slots) {
        if (!first) out += ',';
        first = false;
        Value(name).appendJson(out);
        out += ":[";
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i) out += ',';
            list[i].appendJson(out);
        }
        out += ']';
    }
    out += "}}";
}

std::string Descriptor::json() const {
    std::string out;
    appendJson(out);
    return out;
}

Descriptor use(std::string prefab, Value bindings, Slots slots) {
    return Descriptor{std::move(prefab), std::move(bindings), std::move(slots)};
}

}  // namespace engine
