// The stage: the renderer's root with its six fixed layers, drawn in this order: backdrop, machine,
// ui, fx, top, cover. Views add their content to the layer that suits it; nothing else goes on the
// root. The stage draws its frames through a backend and routes the page's pointer input to the
// topmost node that asks for it.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/gfx/backend.h"
#include "src/gfx/node.h"

namespace gfx {

enum class Layer : std::uint8_t { backdrop, machine, ui, fx, top, cover };
inline constexpr std::array<Layer, 6> LAYERS = {Layer::backdrop, Layer::machine, Layer::ui,
                                                Layer::fx,       Layer::top,     Layer::cover};
std::string_view layerName(Layer layer);
std::optional<Layer> layerNamed(std::string_view name);

// Builds the draw commands of a branch (the branch's root drawn with `base` as its parent's
// transform), asking the backend which cached drawings it still holds. Appends to `out`.
void buildDrawList(const Node& branch, const Backend& backend, std::vector<DrawCommand>& out,
                   const Matrix& base = {});

class PointerRouter;

class Stage {
public:
    Stage();
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    Node& layer(Layer layer) { return *layers_[static_cast<std::size_t>(layer)]; }
    const Node& root() const { return *root_; }

    // Scales the design space onto the screen and places it (the window's resize does this).
    void place(float scale, Point offset);
    float scale() const { return root_->scale().x; }
    Point offset() const { return root_->position(); }
    // A screen point in the design space.
    Point toDesign(Point screen) const;

    void render(Backend& backend);
    // The commands of the last frame rendered.
    const std::vector<DrawCommand>& commands() const { return commands_; }

    // --- Pointer input, in screen px. ---
    void pointerDown(const PointerInput& input);
    void pointerMove(const PointerInput& input);
    void pointerUp(const PointerInput& input);
    void pointerCancel(const PointerInput& input);
    // The topmost target under a screen point, if any.
    Node* hitTest(Point screen) const;
    // Sends the pointer's moves, release and cancel to `node` until released, wherever it goes.
    void capture(int pointerId, Node& node);
    void release(int pointerId);
    Node* captured(int pointerId) const;
    // The target the pointer is over (for a touch: only while it is down).
    Node* hovered(int pointerId) const;
    // The mouse's cursor: that of the hovered node or its nearest ancestor with one, else "default".
    std::string cursor() const;

private:
    std::unique_ptr<Node> root_;
    std::array<Node*, 6> layers_{};
    std::unique_ptr<PointerRouter> router_;
    std::vector<DrawCommand> commands_;
};

}  // namespace gfx
