// The menus' controllers as their descriptors show them: the texts they carry and the operations their
// taps call, state by state.
#include <gtest/gtest.h>

#include "src/gfx/test_support.h"
#include "src/screens/menus_end.h"
#include "src/screens/menus_parts.h"
#include "src/screens/menus_runs.h"
#include "src/screens/menus_wall.h"
#include "src/screens/screens.h"
#include "src/state/controller_testing.h"

namespace screens {
namespace {

using engine::Descriptor;

// Every text a descriptor shows, in order.
void collectTexts(const Descriptor& d, std::vector<std::string>& out) {
    for (const char* name : {"text", "label"})
        if (const engine::Value* v = d.bindings.find(name); v && v->isText()) out.push_back(v->text());
    for (const auto& [slot, items] : d.slots)
        for (const Descriptor& i : items) collectTexts(i, out);
}
std::vector<std::string> texts(const std::optional<Descriptor>& d) {
    std::vector<std::string> out;
    if (d) collectTexts(*d, out);
    return out;
}
bool shows(const std::optional<Descriptor>& d, std::string_view text) {
    auto all = texts(d);
    return std::find(all.begin(), all.end(), text) != all.end();
}

// The instance keyed `key` (its `key` binding), depth first.
const Descriptor* find(const Descriptor& d, std::string_view key) {
    if (const engine::Value* k = d.bindings.find("key"); k && k->text() == key) return &d;
    for (const auto& [slot, items] : d.slots)
        for (const Descriptor& i : items)
            if (const Descriptor* hit = find(i, key)) return hit;
    return nullptr;
}
// Whether the piece keyed `key` has a tap; taps it when it does.
bool tap(const std::optional<Descriptor>& d, std::string_view key) {
    const Descriptor* hit = d ? find(*d, key) : nullptr;
    const engine::Value* t = hit ? hit->bindings.find("tap") : nullptr;
    if (!t || !t->isHandler()) return false;
    t->call();
    return true;
}
std::string classesOf(const std::optional<Descriptor>& d, std::string_view key) {
    const Descriptor* hit = d ? find(*d, key) : nullptr;
    const engine::Value* c = hit ? hit->bindings.find("cls") : nullptr;
    return c ? c->text() : "<none>";
}

struct Menus {
    state::testing::Harness h;
    const content::Content& content = *rules::tables().content;
    Context context{content, h.controller};

    std::optional<Descriptor> title() { return titleScreen(context, h.store.get(), h.v()); }
    std::optional<Descriptor> settings() { return settingsScreen(context, h.store.get(), h.v()); }
    std::optional<Descriptor> wall() { return wallScreen(context, h.store.get(), h.v()); }
    std::optional<Descriptor> runs() { return runsScreen(context, h.store.get(), h.v()); }
    std::optional<Descriptor> end() { return endScreen(context, h.store.get(), h.v()); }
};

TEST(Menus, EveryScreenCompilesAndDraws) {
    state::testing::Harness h;
    gfx::testing::FixedMeasurer measurer;
    gfx::testing::FixedArt art;
    gfx::PictureBook book{art};
    gfx::Stage stage;
    book.pageLoaded(0, 7);
    engine::Options o;
    o.measurer = &measurer;
    o.texture = [&](std::string_view name) { return book.find(name); };
    ScreenHost host(stage, Context{*rules::tables().content, h.controller}, o);
    for (const char* op : {"openSettings", "openTools", "openCredits", "back", "back", "openWall"}) {
        h.call(op);
        h.controller.drawIfDue();
        host.tick(0.016);
    }
    EXPECT_TRUE(host.view(state::ScreenId::Wall)->visible());
}

}  // namespace
}  // namespace screens
