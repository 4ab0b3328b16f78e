// Pointer routing: finding the topmost target under the pointer, sending events through its
// ancestors (capture phase down, bubble phase up), tracking what each pointer is over, which node
// it pressed and which node captured it.
#include "src/gfx/pointer.h"

#include <algorithm>

namespace gfx {

namespace {

// Runs from the target up to the root, target first. The references are weak because a listener
// may destroy nodes while the path is still being walked.
std::vector<NodeRef> pathOf(Node* target) {
    std::vector<NodeRef> path;
    for (Node* n = target; n; n = n->parent()) path.push_back(n->ref());
    return path;
}

// Works from the mask's full world transform, not the one hitNode carries down, since a mask may
// sit elsewhere in the tree. Pointer modes play no part here: a mask's drawing, or that of a
// visible descendant, is enough.
bool covers(const Node& m, Point global) {
    if (!m.visible()) return false;
    auto inverse = m.worldTransform().inverted();
    if (inverse && m.hitContent(inverse->apply(global))) return true;
    for (const auto& c : m.children())
        if (covers(*c, global)) return true;
    return false;
}

}  // namespace

PointerRouter::PointerRouter(Stage& stage, Node& root) : stage_(stage), root_(root) {}

// Searches depth first and returns two answers: the target, and whether anything in the branch was
// touched without being one. The second lets a Static container with no drawing be hit through a
// Passive sprite: the sprite reports touched, and the container claims the hit.
PointerRouter::Hit PointerRouter::hitNode(Node& n, Point global, const Matrix& parentWorld) const {
    if (!n.visible_ || n.pointerMode_ == PointerMode::None || n.maskOf_) return {};
    if (n.mask_ && !covers(*n.mask_, global)) return {};
    Matrix world = parentWorld * n.localTransform();
    bool touched = false;
    // Later children draw on top, so they are asked first and the first target found wins. This
    // comes before the node's own hit area is looked at, so a child can be hit outside its
    // parent's area.
    for (auto it = n.children_.rbegin(); it != n.children_.rend(); ++it) {
        Hit h = hitNode(**it, global, world);
        if (h.target) return h;
        touched = touched || h.touched;
    }
    auto inverse = world.inverted();
    // A scale of 0, for one, cannot be inverted, so there is no local point to test.
    if (!inverse) return {nullptr, touched};
    Point local = inverse->apply(global);
    const bool target = n.pointerMode_ == PointerMode::Static;
    // A hit area replaces the drawing as the test: a Static node is then not hit through touched
    // children outside the area.
    if (n.hitArea_) {
        bool in = n.hitArea_->contains(local);
        if (target && in) return {&n, true};
        return {nullptr, touched || in};
    }
    bool own = n.hitContent(local);
    if (target && (own || touched)) return {&n, true};
    return {nullptr, own || touched};
}

Node* PointerRouter::hit(Point global) const { return hitNode(root_, global, Matrix{}).target; }

bool PointerRouter::attached(const Node* n) const { return n && &n->root() == &root_; }

// Enter and Leave pass anyPhase, since they do not travel and a listener of either phase should
// hear them. Propagation is not checked between the listeners of one node, so stopping it still
// lets the rest of them run.
void PointerRouter::call(Node& node, PointerEvent& e, bool anyPhase) {
    if (node.listeners_.empty()) return;
    // Listeners may add or remove listeners, or destroy nodes: call a copy of those that match.
    std::vector<PointerListener> due;
    for (const auto& l : node.listeners_)
        if (l.type == e.type() && (anyPhase || l.phase == e.phase_)) due.push_back(l.fn);
    e.current_ = &node;
    for (auto& fn : due) fn(e);
}

// The path is fixed before the first listener runs, so moving nodes meanwhile does not change the
// route, and destroyed ones are skipped. The target is called in both phases, last in capture and
// first in bubble.
void PointerRouter::dispatch(PointerEventType type, const PointerInput& input, Node* target) {
    if (!target) return;
    auto path = pathOf(target);
    PointerEvent e(type, input, target, &stage_);
    e.phase_ = Phase::Capture;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (Node* n = it->get()) call(*n, e, false);
        if (e.stopped_) return;
    }
    e.phase_ = Phase::Bubble;
    for (auto& ref : path) {
        if (Node* n = ref.get()) call(*n, e, false);
        if (e.stopped_) return;
    }
}

// Compares the old path with the new one and tells only the nodes that differ. Going from one
// child to its sibling sends Leave to the first and Enter to the second, and nothing to their
// parent. Leaves run from the deepest node up, Enters from the root down.
void PointerRouter::hover(Pointer& p, const PointerInput& input, Node* target) {
    auto now = pathOf(target);
    auto has = [](const std::vector<NodeRef>& path, Node* n) {
        return std::any_of(path.begin(), path.end(), [&](const NodeRef& r) { return r.get() == n; });
    };
    auto before = std::move(p.hoverPath);
    // Stored before any listener is called, so a listener that asks hovered() or cursor() gets the
    // new state.
    p.hoverPath = now;
    Node* was = before.empty() ? nullptr : before.front().get();
    for (auto& ref : before) {
        Node* n = ref.get();
        if (!n || has(now, n)) continue;
        PointerEvent e(PointerEventType::Leave, input, was, &stage_);
        call(*n, e, true);
    }
    for (auto it = now.rbegin(); it != now.rend(); ++it) {
        Node* n = it->get();
        if (!n || has(before, n)) continue;
        PointerEvent e(PointerEventType::Enter, input, target, &stage_);
        call(*n, e, true);
    }
}

// Drops a capture whose node was destroyed or taken out of this tree, so events go back to
// whatever is under the pointer.
Node* PointerRouter::capturedBy(Pointer& p) {
    Node* n = p.captured.get();
    if (n && !attached(n)) {
        p.captured = {};
        return nullptr;
    }
    return n;
}

void PointerRouter::down(const PointerInput& input) {
    Pointer& p = pointers_[input.id];
    p.type = input.type;
    Node* target = hit(input.at);
    hover(p, input, target);
    p.pressed = target ? target->ref() : NodeRef{};
    // An old capture ends before Down is sent, not after, so that a listener can capture the
    // pointer during Down and keep it.
    p.captured = {};
    dispatch(PointerEventType::Down, input, target);
}

void PointerRouter::move(const PointerInput& input) {
    Pointer& p = pointers_[input.id];
    p.type = input.type;
    Node* captured = capturedBy(p);
    Node* target = captured ? captured : hit(input.at);
    // While captured, the capturing node counts as hovered wherever the pointer goes, so dragging
    // off it sends no Leave.
    hover(p, input, target);
    dispatch(PointerEventType::Move, input, target);
}

void PointerRouter::up(const PointerInput& input) {
    Pointer& p = pointers_[input.id];
    Node* captured = capturedBy(p);
    Node* target = captured ? captured : hit(input.at);
    // Copied before the dispatch, so what Up listeners do to the pointer's record does not change
    // which node was pressed.
    NodeRef pressed = p.pressed;
    dispatch(PointerEventType::Up, input, target);
    Node* was = pressed.get();
    // A release on a descendant of the pressed node counts as over it. One on its parent, or on
    // nothing, is outside. With a capture, Up already went to the capturing node, so UpOutside is
    // left out.
    if (!captured && was && attached(was) && (!target || !was->contains(*target)))
        dispatch(PointerEventType::UpOutside, input, was);
    finish(input);
}

void PointerRouter::cancel(const PointerInput& input) {
    Pointer& p = pointers_[input.id];
    Node* captured = capturedBy(p);
    Node* pressed = p.pressed.get();
    // No hit test here: the cancel goes to the node holding the gesture, or to nobody if it has
    // left the tree.
    Node* target = captured ? captured : (attached(pressed) ? pressed : nullptr);
    dispatch(PointerEventType::Cancel, input, target);
    finish(input);
}

void PointerRouter::finish(const PointerInput& input) {
    auto it = pointers_.find(input.id);
    if (it == pointers_.end()) return;
    it->second.captured = {};
    it->second.pressed = {};
    // A finger or pen lifted is over nothing; the mouse stays where it is.
    if (input.type != PointerType::Mouse) {
        // An empty path sends Leave to every node still under the finger; it must come before the
        // erase, which drops the path.
        hover(it->second, input, nullptr);
        pointers_.erase(input.id);
    }
}

// Makes a record if the id is new. The reference is weak, so capturing does not keep the node
// alive.
void PointerRouter::capture(int pointerId, Node& node) { pointers_[pointerId].captured = node.ref(); }

void PointerRouter::release(int pointerId) {
    if (auto it = pointers_.find(pointerId); it != pointers_.end()) it->second.captured = {};
}

Node* PointerRouter::captured(int pointerId) const {
    auto it = pointers_.find(pointerId);
    if (it == pointers_.end()) return nullptr;
    Node* n = it->second.captured.get();
    return attached(n) ? n : nullptr;
}

Node* PointerRouter::hovered(int pointerId) const {
    auto it = pointers_.find(pointerId);
    if (it == pointers_.end() || it->second.hoverPath.empty()) return nullptr;
    Node* n = it->second.hoverPath.front().get();
    return attached(n) ? n : nullptr;
}

std::string PointerRouter::cursor() const {
    for (const auto& [id, p] : pointers_) {
        if (p.type != PointerType::Mouse || p.hoverPath.empty()) continue;
        // Climbs the live parents from the deepest hovered node, so the nearest cursor that is set
        // wins.
        for (Node* n = p.hoverPath.front().get(); n && attached(n); n = n->parent())
            if (!n->cursor().empty()) return n->cursor();
    }
    return "default";
}

}  // namespace gfx
