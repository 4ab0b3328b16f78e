/*
 * Keeps the scene graph's tree, where a parent owns its children and the links to parents and
 * masks are plain pointers, kept matched at both ends. Setters ignore an unchanged value;
 * otherwise they mark cached drawings for redrawing, from the node itself when its content
 * changed, or from its parent when only its placement or look did. Local matrices are rebuilt when
 * next read, while world transforms, alpha and bounds are worked out on each call by walking the
 * tree. Hit areas are tested in their own coordinates, apart from the tree.
 */
#include "src/gfx/node.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

namespace gfx {

namespace {

std::uint64_t nextCacheId = 0;

// Boxes that only touch share no area and give the empty box.
Rect intersect(const Rect& a, const Rect& b) {
    float l = std::max(a.x, b.x), t = std::max(a.y, b.y);
    float r = std::min(a.right(), b.right()), bt = std::min(a.bottom(), b.bottom());
    if (r <= l || bt <= t) return {};
    return {l, t, r - l, bt - t};
}

}  // namespace

// --- Hit areas ---

HitArea HitArea::circle(Point centre, float radius) {
    // The circle is kept as its bounding square; contains() gets the centre back by adding the
    // radius to the corner.
    return {Shape::Circle, {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}, radius, {}};
}

HitArea HitArea::polygon(std::vector<Point> points) { return {Shape::Polygon, {}, 0, std::move(points)}; }

bool HitArea::contains(Point p) const {
    switch (shape) {
        case Shape::Rect: return rect.contains(p);
        case Shape::RoundRect: {
            if (!rect.contains(p)) return false;
            // A radius beyond half the shorter side would cross the limits given to clamp below; a
            // 100 by 40 box with radius 50 uses 20.
            float r = std::min({radius, rect.w / 2, rect.h / 2});
            if (r <= 0) return true;
            // Only the corner squares can miss: there the point must lie within the corner's circle.
            float cx = std::clamp(p.x, rect.x + r, rect.right() - r);
            float cy = std::clamp(p.y, rect.y + r, rect.bottom() - r);
            float dx = p.x - cx, dy = p.y - cy;
            return dx * dx + dy * dy <= r * r;
        }
        case Shape::Circle: {
            float cx = rect.x + radius, cy = rect.y + radius, dx = p.x - cx, dy = p.y - cy;
            return dx * dx + dy * dy <= radius * radius;
        }
        case Shape::Polygon: {
            bool inside = false;
            // Counts the edges crossed by a ray going right from p: an odd number means inside. j
            // trails i, so the first edge joins the last point to the first and the outline closes
            // itself. With no points the body never runs.
            for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                const Point& a = points[i];
                const Point& b = points[j];
                // Comparing both ends with the same strict test counts a corner shared by two
                // edges once, and skips level edges, which would divide by zero.
                if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
            }
            return inside;
        }
    }
    return false;
}

Point PointerEvent::localIn(const Node& node) const { return node.toLocal(input_.at); }

// --- The tree ---

Node::~Node() {
    // Children go first, while this node is still whole: a child that masks it unlinks itself here.
    while (!children_.empty()) {
        // Taken off the list and cut from its parent before it dies, so a cache walk started
        // inside the dying child stops there.
        auto last = std::move(children_.back());
        children_.pop_back();
        last->parent_ = nullptr;
        last.reset();
    }
    // Either end of a mask link may die first, so each clears the other's pointer. A node that
    // loses its mask looks different, hence the redraw.
    if (mask_) mask_->maskOf_ = nullptr;
    if (maskOf_) {
        maskOf_->mask_ = nullptr;
        maskOf_->contentChanged();
    }
    // Whatever still holds the slot shared by ref() now reads null, not a dangling address.
    if (alive_) *alive_ = nullptr;
}

Node& Node::child(std::size_t index) const {
    if (index >= children_.size())
        throw std::out_of_range(fmt::format("Node::child: no child {} of {}; check childCount()", index, children_.size()));
    return *children_[index];
}

Node& Node::addChild(std::unique_ptr<Node>&& child) { return addChildAt(std::move(child), children_.size()); }

// The checks run before the child is moved from, so when one throws the caller still owns it. An
// index past the end appends.
Node& Node::addChildAt(std::unique_ptr<Node>&& child, std::size_t index) {
    if (!child) throw std::invalid_argument("Node::addChild: the child is null; pass a node");
    if (child->parent_) throw std::logic_error("Node::addChild: the node already has a parent; removeChild it there first");
    // The parent check misses this case: a tree's root has no parent, yet adding it to its own
    // grandchild would close a loop.
    if (child->contains(*this)) throw std::logic_error("Node::addChild: the node would become its own ancestor; add it elsewhere");
    index = std::min(index, children_.size());
    Node& ref = *child;
    ref.parent_ = this;
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
    contentChanged();
    return ref;
}

// Ownership passes to the caller, so dropping the result destroys the node. Mask links are left as
// they are.
std::unique_ptr<Node> Node::removeChild(Node& child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
    if (it == children_.end()) throw std::logic_error("Node::removeChild: the node is not a child of this one; remove it from its parent");
    auto out = std::move(*it);
    children_.erase(it);
    out->parent_ = nullptr;
    contentChanged();
    return out;
}

void Node::destroyChild(Node& child) { removeChild(child).reset(); }

void Node::destroyChildren() {
    if (children_.empty()) return;
    // Moved out first, so that the children's destructors find this node already childless; caches
    // are then marked once for the whole group.
    auto gone = std::move(children_);
    children_.clear();
    for (auto& c : gone) c->parent_ = nullptr;
    gone.clear();
    contentChanged();
}

// The index is the child's final place: in A B C D, moving A to 2 gives B C A D.
void Node::setChildIndex(Node& child, std::size_t index) {
    std::size_t from = indexOf(child);
    if (index >= children_.size())
        throw std::out_of_range(fmt::format("Node::setChildIndex: index {} of {} children; use 0..{}", index,
                                            children_.size(), children_.size() - 1));
    if (from == index) return;
    auto node = std::move(children_[from]);
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(from));
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(node));
    contentChanged();
}

std::size_t Node::indexOf(const Node& child) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == &child) return i;
    throw std::logic_error("Node::indexOf: the node is not a child of this one; ask its parent");
}

bool Node::contains(const Node& node) const {
    for (const Node* n = &node; n; n = n->parent_)
        if (n == this) return true;
    return false;
}

const Node& Node::root() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    return *n;
}

// --- Transform ---

void Node::transformChanged() {
    // Only this matrix goes stale: descendants store nothing derived from it.
    localDirty_ = true;
    placementChanged();
}

void Node::setPosition(Point p) {
    if (p == position_) return;
    position_ = p;
    transformChanged();
}

void Node::setScale(Point s) {
    if (s == scale_) return;
    scale_ = s;
    transformChanged();
}

void Node::setRotation(float radians) {
    if (radians == rotation_) return;
    rotation_ = radians;
    transformChanged();
}

void Node::setPivot(Point p) {
    if (p == pivot_) return;
    pivot_ = p;
    transformChanged();
}

void Node::setAlpha(float alpha) {
    if (alpha == alpha_) return;
    alpha_ = alpha;
    placementChanged();
}

void Node::setVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    placementChanged();
}

void Node::setRenderable(bool renderable) {
    if (renderable == renderable_) return;
    renderable_ = renderable;
    placementChanged();
}

void Node::setTint(Rgb tint) {
    if (tint == tint_) return;
    tint_ = tint;
    placementChanged();
}

void Node::setBlend(BlendMode mode) {
    if (mode == blend_) return;
    blend_ = mode;
    placementChanged();
}

const Matrix& Node::localTransform() const {
    if (localDirty_) {
        float cs = 1, sn = 0;
        if (rotation_ != 0) {
            cs = std::cos(rotation_);
            sn = std::sin(rotation_);
        }
        Matrix m{cs * scale_.x, sn * scale_.x, -sn * scale_.y, cs * scale_.y, 0, 0};
        // Puts the pivot at the position: with position (100, 50), scale 2, pivot (10, 10) and no
        // rotation, the offset is (80, 30), and (10, 10) lands on (100, 50).
        m.tx = position_.x - (m.a * pivot_.x + m.c * pivot_.y);
        m.ty = position_.y - (m.b * pivot_.x + m.d * pivot_.y);
        local_ = m;
        localDirty_ = false;
    }
    return local_;
}

Matrix Node::worldTransform() const { return transformTo(nullptr); }

// Climbs from the node, each parent's matrix acting after those below it. The ancestor's own
// transform is left out; with null the climb takes in the root's too.
Matrix Node::transformTo(const Node* ancestor) const {
    Matrix m;
    const Node* n = this;
    for (; n && n != ancestor; n = n->parent_) m = n->localTransform() * m;
    if (ancestor && !n) {
        // Not an ancestor after all: go through the screen.
        auto back = ancestor->worldTransform().inverted();
        // By now m reaches the root's outer space. If the ancestor is scaled flat there is no way
        // back, and m is returned as it is.
        return back ? *back * m : m;
    }
    return m;
}

// A node scaled to 0 cannot be inverted, so every point maps to its origin.
Point Node::toLocal(Point global) const {
    auto inverse = worldTransform().inverted();
    return inverse ? inverse->apply(global) : Point{};
}

Point Node::toGlobal(Point local) const { return worldTransform().apply(local); }

float Node::worldAlpha() const {
    float a = 1;
    for (const Node* n = this; n; n = n->parent_) a *= n->alpha_;
    return a;
}

// Asks only about visible_; a node with alpha 0 or not renderable still counts as shown.
bool Node::shown() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->visible_) return false;
    return true;
}

// --- Bounds ---

Rect Node::localBounds() const {
    Rect r = contentBounds();
    for (const auto& c : children_) {
        // A mask lends its shape and is no picture of its own, so it adds no room, and neither
        // does a hidden child.
        if (!c->visible_ || c->maskOf_) continue;
        r = r.united(c->localTransform().mapRect(c->localBounds()));
    }
    // An inverted mask keeps what lies outside its shape, so its box says nothing about where the
    // result ends.
    if (mask_ && !maskInverted_) r = intersect(r, mask_->boundsIn(this));
    return r;
}

Rect Node::boundsIn(const Node* ancestor) const { return transformTo(ancestor).mapRect(localBounds()); }

// --- Masks, filters, caches ---

void Node::setMask(Node* mask, bool inverted) {
    if (mask == mask_ && (inverted == maskInverted_ || !mask)) return;
    if (mask == mask_) {
        maskInverted_ = inverted;
        contentChanged();
        return;
    }
    if (mask == this) throw std::logic_error("Node::setMask: a node cannot mask itself; mask it with a child");
    if (mask_) mask_->maskOf_ = nullptr;
    if (mask) {
        // A node masks one other at a time; its former user is released through setMask so that
        // its caches are marked too.
        if (mask->maskOf_) mask->maskOf_->setMask(nullptr);
        mask->maskOf_ = this;
        // As a mask it stops counting in its own parent's bounds, so caches above it go stale as
        // well.
        mask->placementChanged();
    }
    mask_ = mask;
    maskInverted_ = mask && inverted;
    contentChanged();
}

void Node::setFilters(std::vector<Filter> filters) {
    if (filters == filters_) return;
    filters_ = std::move(filters);
    contentChanged();
}

void Node::setCached(bool cached, float resolution, bool antialias) {
    if (cached == cached_ && resolution == cacheResolution_ && antialias == cacheAntialias_) return;
    // A fresh id each time caching is switched on keeps a drawing stored under the old id from
    // being taken for this one. A new resolution alone keeps the id and only asks for a redraw.
    if (cached && !cached_) cacheId_ = ++nextCacheId;
    cached_ = cached;
    cacheResolution_ = resolution;
    cacheAntialias_ = antialias;
    cacheDirty_ = cached;
    placementChanged();
}

// Goes down as well as up, because cached nodes below hold drawings of their own.
void Node::invalidateCache() {
    if (cached_) cacheDirty_ = true;
    for (auto& c : children_) c->invalidateCache();
    placementChanged();
}

void Node::contentChanged() { markCachesFrom(this); }
// Starts at the parent: a cached drawing is in the node's own space, so moving a cached card
// leaves its drawing valid, while a cached panel around it must redraw.
void Node::placementChanged() { markCachesFrom(parent_); }

void Node::markCachesFrom(Node* node) {
    // Climbs to the root, since an outer cached drawing contains the inner ones.
    for (Node* n = node; n; n = n->parent_) {
        if (n->cached_) n->cacheDirty_ = true;
        // A mask drawn elsewhere in the tree is drawn as part of the node it masks.
        if (n->maskOf_ && n->maskOf_ != n->parent_)
            for (Node* m = n->maskOf_; m; m = m->parent_)
                if (m->cached_) m->cacheDirty_ = true;
    }
}

// --- Pointer ---

ListenerId Node::on(PointerEventType type, PointerListener listener, Phase phase) {
    ListenerId id = nextListener_++;
    listeners_.push_back({id, type, phase, std::move(listener)});
    return id;
}

// An id not found here removes nothing.
void Node::off(ListenerId id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) { return l.id == id; }),
                     listeners_.end());
}

// Listeners of either phase count.
bool Node::listensTo(PointerEventType type) const {
    return std::any_of(listeners_.begin(), listeners_.end(), [&](const Listener& l) { return l.type == type; });
}

NodeRef Node::ref() {
    // Made on first request and shared by later ones, so the destructor has a single slot to
    // clear.
    if (!alive_) alive_ = std::make_shared<Node*>(this);
    return NodeRef(alive_);
}

}  // namespace gfx
