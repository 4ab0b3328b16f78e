/*
 * Builds the root with its layers, places it on the screen, and hands pointer calls to the router
 * and draw commands to the backend. The root's scale and position are the only record of the
 * placement, so drawing, hit tests and toDesign() agree.
 */
#include "src/gfx/stage.h"

#include <stdexcept>

#include "src/gfx/pointer.h"

namespace gfx {

namespace {

// Indexed by the enum's value, so the order must match Layer.
constexpr std::array<std::string_view, 6> LAYER_NAMES = {"backdrop", "machine", "ui", "fx", "top", "cover"};

}  // namespace

std::string_view layerName(Layer layer) { return LAYER_NAMES[static_cast<std::size_t>(layer)]; }

std::optional<Layer> layerNamed(std::string_view name) {
    for (Layer l : LAYERS)
        if (layerName(l) == name) return l;
    return std::nullopt;
}

Stage::Stage() : root_(std::make_unique<Node>()) {
    root_->setLabel("stage");
    for (Layer l : LAYERS) {
        auto layer = std::make_unique<Node>();
        layer->setLabel(std::string(layerName(l)));
        // The root owns the layer; this pointer only borrows it. Adding in LAYERS order sets which
        // layer lies on top.
        layers_[static_cast<std::size_t>(l)] = &root_->addChild(std::move(layer));
    }
    router_ = std::make_unique<PointerRouter>(*this, *root_);
}

// Defined here because the router's type must be complete to be destroyed.
Stage::~Stage() = default;

void Stage::place(float scale, Point offset) {
    // Written as a negation so that NaN is refused too; toDesign() divides by the scale.
    if (!(scale > 0)) throw std::invalid_argument("Stage::place: the scale must be above 0; pass screen px per design px");
    root_->setScale(scale);
    root_->setPosition(offset);
}

Point Stage::toDesign(Point screen) const {
    float s = scale();
    Point o = offset();
    // With scale 2 and offset (10, 0), screen (130, 10) becomes (60, 5).
    return {(screen.x - o.x) / s, (screen.y - o.y) / s};
}

void Stage::render(Backend& backend) {
    commands_.clear();
    // Runs before drawFrame() because it asks the backend which caches it still holds.
    buildDrawList(*root_, backend, commands_);
    backend.drawFrame(commands_);
}

void Stage::pointerDown(const PointerInput& input) { router_->down(input); }
void Stage::pointerMove(const PointerInput& input) { router_->move(input); }
void Stage::pointerUp(const PointerInput& input) { router_->up(input); }
void Stage::pointerCancel(const PointerInput& input) { router_->cancel(input); }
Node* Stage::hitTest(Point screen) const { return router_->hit(screen); }
void Stage::capture(int pointerId, Node& node) { router_->capture(pointerId, node); }
void Stage::release(int pointerId) { router_->release(pointerId); }
Node* Stage::captured(int pointerId) const { return router_->captured(pointerId); }
Node* Stage::hovered(int pointerId) const { return router_->hovered(pointerId); }
std::string Stage::cursor() const { return router_->cursor(); }

}  // namespace gfx
