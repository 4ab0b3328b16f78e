// What the opening screens' tests share: the whole game's stores and controller with a screen's
// context, and readers of a descriptor (its texts, an instance by prefab and key, its handlers).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "src/screens/screens.h"
#include "src/state/controller_testing.h"

namespace screens::testing {

// Every text bound anywhere in the descriptor, its own first, then its slots' in order.
inline void collectTexts(const engine::Descriptor& d, std::vector<std::string>& out) {
    for (const auto& [name, value] : d.bindings.fields())
        if (value.isText() && !value.text().empty() && name != "key" && name != "state" && name != "classes" && name != "tone")
            out.push_back(value.text());
    for (const auto& [slot, items] : d.slots)
        for (const engine::Descriptor& item : items) collectTexts(item, out);
}
inline std::vector<std::string> texts(const engine::Descriptor& d) {
    std::vector<std::string> out;
    collectTexts(d, out);
    return out;
}
inline bool shows(const engine::Descriptor& d, std::string_view text) {
    for (const std::string& t : texts(d))
        if (t == text) return true;
    return false;
}

// The instances of a prefab anywhere in the descriptor, in order.
inline void collect(const engine::Descriptor& d, std::string_view prefab, std::vector<const engine::Descriptor*>& out) {
    if (d.prefab == prefab) out.push_back(&d);
    for (const auto& [slot, items] : d.slots)
        for (const engine::Descriptor& item : items) collect(item, prefab, out);
}
inline std::vector<const engine::Descriptor*> all(const engine::Descriptor& d, std::string_view prefab) {
    std::vector<const engine::Descriptor*> out;
    collect(d, prefab, out);
    return out;
}
inline const engine::Descriptor* instance(const engine::Descriptor& d, std::string_view prefab, std::string_view key) {
    for (const engine::Descriptor* i : all(d, prefab)) {
        const engine::Value* k = i->bindings.find("key");
        if (k && k->text() == key) return i;
    }
    return nullptr;
}
inline std::string text(const engine::Descriptor& d, std::string_view name) {
    const engine::Value* v = d.bindings.find(name);
    return v ? v->text() : std::string();
}
// Calls a handler of the instance (a tap, or a hover or swipe with its argument).
inline void press(const engine::Descriptor* d, std::string_view handler, const engine::Value& argument = {}) {
    ASSERT_NE(d, nullptr) << "no such instance";
    const engine::Value* h = d->bindings.find(handler);
    ASSERT_TRUE(h && h->isHandler()) << d->prefab << " has no handler " << handler;
    h->call(argument);
}

inline void press(const std::optional<engine::Descriptor>& d, std::string_view handler, const engine::Value& argument = {}) {
    ASSERT_TRUE(d) << "the screen is hidden";
    press(&*d, handler, argument);
}

struct Opening {
    state::testing::Harness h;
    Context context{*rules::tables().content, h.controller};

    // A tutored player whose meta record has these runs and heat.
    explicit Opening(int runs = 0, int heat = 0) {
        h.tutor();
        state::Meta meta = *h.store.get().meta;
        meta.runs = runs;
        meta.heat = heat;
        state::GamePatch patch;
        patch.meta = std::make_shared<const state::Meta>(meta);
        h.store.set(std::move(patch));
        h.call("startRun", nlohmann::json::array({4242}));
    }
    std::optional<engine::Descriptor> draw(Build build) const { return build(context, h.store.get(), h.view.get()); }
    void view(const std::function<void(state::ViewState&)>& change) { h.view.update(change); }
};

}  // namespace screens::testing
