#include "src/screens/screens.h"

#include <utility>

#include <fmt/format.h>

#include "src/kdl/kdl.h"
#include "src/screens/elements.h"

namespace screens {

extern const std::pair<std::string_view, std::string_view> SCREEN_FILES[];
extern const std::size_t SCREEN_FILE_COUNT;

const std::vector<ScreenSpec>& screenList() {
    using state::ScreenId;
    static const std::vector<ScreenSpec> list = {
        {ScreenId::Hud, "hud", gfx::Layer::ui, hudScreen},
        {ScreenId::Map, "map", gfx::Layer::ui, mapScreen, "trail"},
        {ScreenId::Place, "place", gfx::Layer::ui, placeScreen, "trail"},
        {ScreenId::Church, "church", gfx::Layer::ui, churchScreen, "trail"},
        {ScreenId::Gunslinger, "gunslinger", gfx::Layer::ui, gunslingerScreen, "trail"},
        {ScreenId::Bag, "bag", gfx::Layer::ui, bagScreen, "trail"},
        {ScreenId::End, "menus", gfx::Layer::ui, endScreen},
        {ScreenId::Title, "menus", gfx::Layer::ui, titleScreen},
        {ScreenId::Wall, "menus", gfx::Layer::top, wallScreen},
        {ScreenId::Runs, "menus", gfx::Layer::top, runsScreen},
        {ScreenId::Settings, "menus", gfx::Layer::top, settingsScreen},
        {ScreenId::Unbox, "unbox", gfx::Layer::top, unboxScreen, "trail"},
        {ScreenId::Trade, "trade", gfx::Layer::top, tradeScreen, "trail"},
        {ScreenId::Coach, "coach", gfx::Layer::top, coachScreen},
    };
    return list;
}

std::optional<std::string_view> embeddedFile(std::string_view name) {
    for (std::size_t i = 0; i < SCREEN_FILE_COUNT; ++i)
        if (SCREEN_FILES[i].first == name) return SCREEN_FILES[i].second;
    return std::nullopt;
}

namespace {

std::string joined(std::string_view kind, std::string_view document, std::string_view family) {
    std::string out;
    std::string shared = fmt::format("shared.{}", kind), own = fmt::format("{}.{}", document, kind);
    std::string kin = family.empty() ? std::string() : fmt::format("{}.{}", family, kind);
    for (const std::string& name : {shared, kin, own}) {
        if (name.empty()) continue;
        std::optional<std::string_view> text = embeddedFile(name);
        if (!text) continue;
        out.append(*text);
        out.push_back('\n');
    }
    return out;
}

}  // namespace

std::string screenDocuments(std::string_view document, std::string_view family) {
    return joined("kdl", document, family);
}

std::string screenSheet(std::string_view document, std::string_view family) { return joined("css", document, family); }

// ---- The host ----

struct ScreenHost::Shown {
    const ScreenSpec* spec;
    engine::ScreenView view;
};

ScreenHost::ScreenHost(gfx::Stage& stage, Context context, engine::Options options) : context_(context) {
    // The documents use the game's own elements (the radar, the flame, the shrine, the map's marker).
    defineGameElements(context.content);
    for (const ScreenSpec& spec : screenList()) {
        kdl::Document documents = kdl::parse(screenDocuments(spec.document, spec.family));
        auto shown = std::make_unique<Shown>(Shown{
            &spec, engine::ScreenView(stage.layer(spec.layer), documents, screenSheet(spec.document, spec.family), options)});
        Shown* s = shown.get();
        shown_.push_back(std::move(shown));
        context_.controller.addScreen(spec.id, [this, s](const state::GameState& game, const state::ViewState& view) {
            std::optional<engine::Descriptor> d = s->spec->build(context_, game, view);
            s->view.show(d ? &*d : nullptr);
        });
    }
}

ScreenHost::~ScreenHost() = default;

bool ScreenHost::tick(double dt) {
    bool moving = false;
    for (auto& s : shown_) {
        if (!s->view.visible()) continue;
        s->view.tick(dt);
        moving = moving || s->view.busy();
    }
    return moving;
}

bool ScreenHost::busy() const {
    for (const auto& s : shown_)
        if (s->view.visible() && s->view.busy()) return true;
    return false;
}

bool ScreenHost::looping() const {
    for (const auto& s : shown_)
        if (s->view.visible() && s->view.ui().looping()) return true;
    return false;
}

void ScreenHost::freeze(bool on) {
    if (on == frozen_) return;
    frozen_ = on;
    for (auto& s : shown_) s->view.freeze(on);
}

std::vector<engine::Target> ScreenHost::targets() {
    std::vector<engine::Target> out;
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
        if (!(*it)->view.visible()) continue;
        for (engine::Target& t : (*it)->view.ui().targets()) out.push_back(std::move(t));
    }
    return out;
}

std::vector<engine::TextCheck> ScreenHost::spills() const {
    std::vector<engine::TextCheck> out;
    for (const auto& s : shown_) {
        if (!s->view.visible()) continue;
        for (engine::TextCheck& t : s->view.ui().spills()) out.push_back(std::move(t));
    }
    return out;
}

engine::ScreenView* ScreenHost::view(state::ScreenId id) {
    for (auto& s : shown_)
        if (s->spec->id == id) return &s->view;
    return nullptr;
}

}  // namespace screens
