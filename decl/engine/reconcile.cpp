// Reconciling an instantiated element with the live node it renders into: nodes are reused by type
// and key among their siblings (so animations, presses and scroll positions survive), and only what
// changed is queued for restyle, layout or repainting.
#include <algorithm>
#include <unordered_map>

#include "decl/engine/internal.h"

namespace engine {

// The flag makes queueing idempotent: a node touched several times before the queue is worked off
// is in it once. The queue holds bare pointers, so `forget` has to take a node out before it is
// freed.
void Ui::Impl::enqueue(UiNode& node) {
    if (node.queued) return;
    node.queued = true;
    queue.push_back(&node);
}

// Rebuilds the class list from the node's own classes and appends the state classes in the same
// order as `update`. An unchanged pair returns early, so repeated pointer events queue nothing.
void Ui::Impl::setState(UiNode& node, bool pressed, bool hovered) {
    if (node.pressed == pressed && node.hovered == hovered) return;
    node.pressed = pressed;
    node.hovered = hovered;
    node.classes = node.own;
    if (pressed) node.classes.push_back(":pressed");
    if (hovered) node.classes.push_back(":hover");
    enqueue(node);
}

// Ownership goes to the parent's list, or to `root` without a parent, before `update` runs and
// recurses into the children. The returned reference stays valid because moving the owning pointer
// does not move the node.
UiNode& Ui::Impl::createNode(const Instance& in, UiNode* parent, gfx::Node& into, std::size_t at) {
    auto owned = std::make_unique<UiNode>();
    UiNode& node = *owned;
    node.type = in.type;
    node.kind = in.kind;
    node.key = in.key;
    node.parent = parent;
    auto el = std::make_unique<gfx::Node>();
    el->setLabel(in.key);
    // The clamp turns a position past the end into an append: 5 among 2 children becomes 2.
    node.el = &into.addChildAt(std::move(el), std::min(at, into.childCount()));
    switch (node.kind) {
        case ElementKind::Panel:
        case ElementKind::Button:
            node.bg = &node.el->add<gfx::Graphics>();
            node.bg->setLabel(in.key + ".bg");
            node.inner = &node.el->add<gfx::Node>();
            node.inner->setLabel(in.key + ".inner");
            break;
        case ElementKind::Text:
            node.label = &node.el->add<gfx::Text>(*options.measurer);
            node.label->setLabel(in.key);
            node.label->setResolution(2);
            break;
        case ElementKind::Sprite:
            node.sprite = &node.el->add<gfx::Sprite>();
            node.sprite->setLabel(in.key);
            node.sprite->setRoundPixels(true);
            node.sprite->setAnchor({0.5f, 0.5f});
            break;
        case ElementKind::Custom:
            node.drawing = &node.el->add<gfx::Node>();
            node.drawing->setLabel(in.key);
            break;
    }
    // The node keeps its place in the parent's list once reconciling hands it over.
    if (parent) parent->children.push_back(std::move(owned));
    else root = std::move(owned);
    // `fresh` forces the style, content and wiring branches, which could otherwise be skipped when
    // the instance equals a default node.
    update(node, in, true);
    treeChanged = true;
    return node;
}

// Compares the copies kept from the last render with the new instance and marks just the kinds of
// work that differ: classes or style queue a restyle, content asks for measuring, painting and
// layout.
void Ui::Impl::update(UiNode& node, const Instance& in, bool fresh) {
    if (fresh || in.classes != node.own || in.style != node.style) {
        node.own = in.classes;
        node.style = in.style;
        // State classes are added again on top of the new ones, so a render during a press keeps
        // the pressed look.
        node.classes = node.own;
        if (node.pressed) node.classes.push_back(":pressed");
        if (node.hovered) node.classes.push_back(":hover");
        enqueue(node);
    }
    if (fresh || in.text != node.text || in.props != node.props || in.texture != node.texture) {
        // Must run before `node.texture` is overwritten below, since that old name is what tells
        // whether the picture changed. An empty name, or no texture lookup, sets an empty picture.
        if (in.texture != node.texture && node.sprite) {
            // A sprite takes its new picture at once.
            auto picture = options.texture && !in.texture.empty() ? options.texture(in.texture) : std::nullopt;
            node.sprite->setPicture(picture ? *picture : gfx::PictureHandle());
        }
        node.text = in.text;
        node.props = in.props;
        node.texture = in.texture;
        node.remeasure = true;
        node.paintDirty = true;
        needLayout = true;
    }
    // A replay needs something to restart, so a node that is new or not yet styled takes the value
    // without queueing one.
    if (!fresh && node.styled && !(in.replay == node.replay)) node.replayQueued = true;
    node.replay = in.replay;
    if (node.replayQueued) enqueue(node);

    // Read before the handlers are overwritten. Wiring is redone when the node gains its first
    // handler, loses its last, or the swipe slot changes; swapping one tap handler for another
    // just fills the slot.
    bool hadAny = node.hasHandlers(), hadSwipe = node.handlers[SWIPE].isHandler();
    for (int h = 0; h < HANDLER_COUNT; ++h) {
        auto i = static_cast<std::size_t>(h);
        if (!(node.handlers[i] == in.handlers[i])) node.handlers[i] = in.handlers[i];
    }
    if (fresh || hadAny != node.hasHandlers() || hadSwipe != node.handlers[SWIPE].isHandler()) wire(node);

    if (node.container()) reconcileChildren(node, in.children);
}

// Moves the old list aside and rebuilds it in the new order. With old b, c and new a, b, c: a is
// created, b finds old index 0 at position 1, which sets `changed`, and c follows likewise.
void Ui::Impl::reconcileChildren(UiNode& node, const std::vector<Instance>& children) {
    std::vector<std::unique_ptr<UiNode>> old = std::move(node.children);
    node.children.clear();
    std::vector<bool> taken(old.size(), false);
    bool changed = old.size() != children.size();
    struct Queue {
        std::vector<std::size_t> at;
        std::size_t next = 0;
    };
    // The zero byte keeps the two parts apart, so type "ab" with key "c" differs from type "a"
    // with key "bc".
    auto identity = [](const std::string& type, const std::string& key) { return type + '\0' + key; };
    std::unordered_map<std::string, Queue> byKey;
    byKey.reserve(old.size());
    // Indexes go in ascending, so siblings sharing a type and key are handed out front to back.
    for (std::size_t j = 0; j < old.size(); ++j) byKey[identity(old[j]->type, old[j]->key)].at.push_back(j);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Instance& in = children[i];
        // Each new child takes the first old child of its type and key not yet taken.
        std::size_t match = old.size();
        auto found = byKey.find(identity(in.type, in.key));
        if (found != byKey.end() && found->second.next < found->second.at.size()) match = found->second.at[found->second.next++];
        if (match < old.size()) {
            taken[match] = true;
            if (match != i) changed = true;
            node.children.push_back(std::move(old[match]));
            update(*node.children.back(), in, false);
        } else {
            changed = true;
            // `createNode` appends to `node.children` itself. The drawing lands last for now and
            // the index pass below puts it in place.
            createNode(in, &node, *node.inner, node.inner->childCount());
        }
    }
    for (std::size_t j = 0; j < old.size(); ++j)
        if (!taken[j] && old[j]) destroy(old[j]);
    if (changed) {
        // Runs in ascending order, so each drawing placed is behind those already settled.
        for (std::size_t i = 0; i < node.children.size(); ++i) node.inner->setChildIndex(*node.children[i]->el, i);
        treeChanged = true;
        needLayout = true;
    }
}

// Clears the subtree, children first, from each list here that holds bare node pointers. It frees
// no node, so it has to come before the owner is reset.
void Ui::Impl::forget(UiNode& node) {
    for (auto& child : node.children) forget(*child);
    unwire(node);
    if (node.queued) queue.erase(std::remove(queue.begin(), queue.end(), &node), queue.end());
    releasing.erase(std::remove(releasing.begin(), releasing.end(), &node), releasing.end());
    pressedNodes.erase(std::remove(pressedNodes.begin(), pressedNodes.end(), &node), pressedNodes.end());
    if (hold && hold->node == &node) hold.reset();
    // Marks and other drawn elements let go of their names before their drawing goes.
    node.element.reset();
}

// The order matters: references go first, then the drawing through its parent, then the node.
// Descendants need only `forget`, because their drawings sit inside this one.
void Ui::Impl::destroy(std::unique_ptr<UiNode>& node) {
    if (!node) return;
    forget(*node);
    gfx::Node* el = node->el;
    if (el && el->parent()) el->parent()->destroyChild(*el);
    node.reset();
    treeChanged = true;
    needLayout = true;
}

}  // namespace engine
