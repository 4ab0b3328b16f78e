// The game's screens: each is a KDL document with its style sheet in this folder and a controller that
// builds its descriptor as a pure function of both stores. The screen host shows them on the
// renderer's stage, one engine view per screen, drawn by the controller's drawing pass.
//
//   screens::ScreenHost host(stage, {content, controller}, options);  // registers every screen
//   controller.drawIfDue();  // each screen builds its descriptor; its view shows what differs
//   host.tick(dt);
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decl/engine/engine.h"
#include "src/content/content.h"
#include "src/gfx/stage.h"
#include "src/state/controller.h"

namespace screens {

// What a screen's controller reads beside the two stores; its taps call the controller's operations.
struct Context {
    const content::Content& content;
    state::Controller& controller;
};

// A screen's controller: its descriptor from both stores, or nothing when the screen is not shown.
using Build = std::optional<engine::Descriptor> (*)(const Context& context, const state::GameState& game,
                                                    const state::ViewState& view);

struct ScreenSpec {
    state::ScreenId id;
    std::string_view document;  // <document>.kdl and <document>.css, after the shared ones
    gfx::Layer layer;
    Build build;
    std::string_view family = {};  // <family>.kdl and .css between the shared ones and its own
};

// Every screen, in the order the drawing pass draws them.
const std::vector<ScreenSpec>& screenList();

// A file of this folder as compiled into the game ("hud.kdl"); nothing for an unknown name.
std::optional<std::string_view> embeddedFile(std::string_view name);
// A screen's documents (shared.kdl, its family's, then <document>.kdl) and its sheet (shared.css, its
// family's, then <document>.css), each as one text.
std::string screenDocuments(std::string_view document, std::string_view family = {});
std::string screenSheet(std::string_view document, std::string_view family = {});

// The screens' controllers, each in the file of its document.
std::optional<engine::Descriptor> hudScreen(const Context&, const state::GameState&, const state::ViewState&);
std::optional<engine::Descriptor> mapScreen(const Context&, const state::GameState&, const state::ViewState&);
std::optional<engine::Descriptor> placeScreen(const Context&, const state::GameState&, const state::ViewState&);
std::optional<engine::Descriptor> churchScreen(const Context&, const state::GameState&, const state::ViewState&);
std::optional<engine::Descriptor> gunslingerScreen(const Context&, const state::GameState&, const state::ViewState&);
std::optional<engine::Descriptor> bagScreen(const Context&, const state::GameState&, const state::ViewState&);
std::optional<engine::Descriptor> endScreen(const Context&, const state::GameState&, const state::ViewState&);
std::optional<engine::Descriptor> titleScreen(const Context&, const state::GameState&, const state::ViewState&);
std::optional<engine::Descriptor> wallScreen(const Context&, const state::GameState&, const state::ViewState&);
std::optional<engine::Descriptor> runsScreen(const Context&, const state::GameState&, const state::ViewState&);
std::optional<engine::Descriptor> settingsScreen(const Context&, const state::GameState&, const state::ViewState&);
std::optional<engine::Descriptor> unboxScreen(const Context&, const state::GameState&, const state::ViewState&);
std::optional<engine::Descriptor> tradeScreen(const Context&, const state::GameState&, const state::ViewState&);
std::optional<engine::Descriptor> coachScreen(const Context&, const state::GameState&, const state::ViewState&);

// Every screen of the list on its layer of the stage, one engine view each, registered with the
// controller's drawing pass. The stage, the content and the controller outlive the host.
class ScreenHost {
public:
    ScreenHost(gfx::Stage& stage, Context context, engine::Options options);
    ~ScreenHost();
    ScreenHost(const ScreenHost&) = delete;
    ScreenHost& operator=(const ScreenHost&) = delete;

    // The frame step; true while a screen still animates.
    bool tick(double dt);
    bool busy() const;
    // True while a shown screen loops an animation for good (a glow, a flicker).
    bool looping() const;
    // A scene change holds every screen still and deaf; asking again for the same is nothing.
    void freeze(bool on);

    // The shown screens' focusable nodes, top layer first, and their texts that do not fit.
    std::vector<engine::Target> targets();
    std::vector<engine::TextCheck> spills() const;
    // The view of a screen; null for one the list does not have.
    engine::ScreenView* view(state::ScreenId id);

private:
    struct Shown;
    Context context_;
    std::vector<std::unique_ptr<Shown>> shown_;
    bool frozen_ = false;
};

}  // namespace screens
