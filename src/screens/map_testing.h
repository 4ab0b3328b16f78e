// What the map's and the places' tests share: the whole game's stores with a run put in place, the
// screen's descriptor searched by key, and the screen drawn on a recording stage so its taps can be
// pressed as a player would.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "decl/engine/testing.h"
#include "src/rules/tables.h"
#include "src/screens/elements.h"
#include "src/screens/screens.h"
#include "src/state/controller_testing.h"

namespace screens::testing {

// The descriptor (or one of its slot instances, depth first) whose `key` binding is `key`.
inline const engine::Descriptor* findKey(const engine::Descriptor& d, std::string_view key) {
    if (const engine::Value* k = d.bindings.find("key"); k && k->text() == key) return &d;
    for (const auto& [name, items] : d.slots)
        for (const engine::Descriptor& item : items)
            if (const engine::Descriptor* found = findKey(item, key)) return found;
    return nullptr;
}

// Every instance of a prefab, depth first.
inline void allOf(const engine::Descriptor& d, std::string_view prefab, std::vector<const engine::Descriptor*>& out) {
    if (d.prefab == prefab) out.push_back(&d);
    for (const auto& [name, items] : d.slots)
        for (const engine::Descriptor& item : items) allOf(item, prefab, out);
}
inline std::vector<const engine::Descriptor*> allOf(const engine::Descriptor& d, std::string_view prefab) {
    std::vector<const engine::Descriptor*> out;
    allOf(d, prefab, out);
    return out;
}

inline std::string field(const engine::Descriptor* d, std::string_view name) {
    if (!d) return "<none>";
    const engine::Value* v = d->bindings.find(name);
    return v ? v->text() : "<unbound>";
}

// The labels of the buttons in the descriptor, in order.
inline std::vector<std::string> labels(const engine::Descriptor& d) {
    std::vector<std::string> out;
    for (const engine::Descriptor* b : allOf(d, "trail-btn")) out.push_back(field(b, "label"));
    return out;
}

// A button's state classes by its label.
inline std::string buttonState(const engine::Descriptor& d, std::string_view label) {
    for (const engine::Descriptor* b : allOf(d, "trail-btn"))
        if (field(b, "label") == label) return field(b, "state");
    return "<none>";
}

// Calls the tap handler of the instance under `key` (or of the button so labelled).
inline bool tap(const engine::Descriptor& d, std::string_view key, std::string_view handler = "tap") {
    const engine::Descriptor* at = findKey(d, key);
    if (!at) return false;
    const engine::Value* h = at->bindings.find(handler);
    if (!h || !h->isHandler()) return false;
    h->call(engine::Value());
    return true;
}

struct TrailFixture {
    state::testing::Harness h;
    Context ctx{*rules::tables().content, h.controller};

    TrailFixture() {
        h.tutor();
        h.controller.startRun(4242);
        h.controller.rideAs("cowboy");
        h.controller.leaveChurch(false);
    }
    const content::Content& content() const { return ctx.content; }

    // Puts a changed copy of the stored run in place.
    void edit(const std::function<void(rules::Run&)>& change) {
        rules::Run next = h.run();
        change(next);
        state::GamePatch patch;
        patch.run = std::make_shared<const rules::Run>(std::move(next));
        h.store.set(std::move(patch));
    }
    // The map standing at the first fork after the first outlaw.
    void atFirstFork() {
        edit([](rules::Run& r) {
            r.beaten = 1;
            r.phase = rules::Phase::Map;
        });
    }
};

// A screen's documents and sheet on a recording stage, with the game's own elements registered.
struct DrawnScreen {
    std::unique_ptr<engine::testing::Screen> screen;
    DrawnScreen(const content::Content& content, std::string_view document) {
        defineGameElements(content);
        screen = std::make_unique<engine::testing::Screen>(screenDocuments(document, "trail"), screenSheet(document, "trail"));
    }
    // Draws it; the texts it shows, in draw order.
    std::vector<std::string> draw(const engine::Descriptor& d) {
        screen->show(d);
        screen->frame(0.016);
        return screen->backend.lines();
    }
};

}  // namespace screens::testing
