// The scene graph's node: a tree of owned nodes with stable identity (the screen engine keeps
// pointers to them across re-renders), each with a transform, alpha, tint, visibility, an optional
// mask, filters and a cached drawing, and pointer listeners. A plain Node is a container; sprites,
// plaques, text and vector drawings are the kinds that draw something of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/gfx/filter.h"
#include "src/gfx/geometry.h"

namespace gfx {

enum class NodeKind : std::uint8_t { Container, Sprite, NineSlice, Text, BitmapText, Graphics };

// How a node's pixels meet what lies under them. Inherit takes the parent's mode.
enum class BlendMode : std::uint8_t { Inherit, Normal, Add, Multiply, Screen };

// Whether the pointer finds a node: None skips it and its branch; Passive lets its children be
// found but not the node itself (the default, so decoration never steals a tap); Static makes the
// node a target over its hit area, or else wherever its own drawing or its branch's is.
enum class PointerMode : std::uint8_t { None, Passive, Static };

// A hit area in the node's own space.
struct HitArea {
    enum class Shape : std::uint8_t { Rect, RoundRect, Circle, Polygon };
    Shape shape = Shape::Rect;
    Rect rect;           // Rect and RoundRect; Circle: the circle's box
    float radius = 0;    // RoundRect corners; Circle radius
    std::vector<Point> points;  // Polygon

    static HitArea box(Rect r) { return {Shape::Rect, r, 0, {}}; }
    static HitArea roundBox(Rect r, float radius) { return {Shape::RoundRect, r, radius, {}}; }
    static HitArea circle(Point centre, float radius);
    static HitArea polygon(std::vector<Point> points);
    bool contains(Point p) const;
    bool operator==(const HitArea&) const = default;
};

enum class PointerType : std::uint8_t { Mouse, Touch, Pen };

// Down, Move, Up and Cancel go to the topmost target under the pointer (or the node that captured
// it) and travel through its ancestors: first root to target (capture phase), then target to root
// (bubble phase). UpOutside goes the same way to the node pressed, when the release is not over it.
// Enter and Leave go to each node whose branch the pointer comes into or goes out of, and do not
// travel.
enum class PointerEventType : std::uint8_t { Down, Move, Up, UpOutside, Cancel, Enter, Leave };
enum class Phase : std::uint8_t { Capture, Bubble };

// A pointer as the page reports it, in screen px (the stage root's parent space).
struct PointerInput {
    int id = 1;
    Point at;
    PointerType type = PointerType::Mouse;
    int button = 0;
};

class Node;
class Stage;

class PointerEvent {
public:
    PointerEvent(PointerEventType type, const PointerInput& input, Node* target, Stage* stage)
        : type_(type), input_(input), target_(target), stage_(stage) {}

    PointerEventType type() const { return type_; }
    const PointerInput& input() const { return input_; }
    int pointerId() const { return input_.id; }
    Point global() const { return input_.at; }
    // The pointer in a node's own space (its point 0,0 is the node's origin).
    Point localIn(const Node& node) const;
    Node* target() const { return target_; }
    Node* currentTarget() const { return current_; }
    Phase phase() const { return phase_; }
    Stage* stage() const { return stage_; }

    void stopPropagation() { stopped_ = true; }
    bool stopped() const { return stopped_; }

private:
    friend class PointerRouter;
    PointerEventType type_;
    PointerInput input_;
    Node* target_;
    Stage* stage_;
    Node* current_ = nullptr;
    Phase phase_ = Phase::Bubble;
    bool stopped_ = false;
};

using PointerListener = std::function<void(PointerEvent&)>;
using ListenerId = std::uint32_t;

// A weak reference: null once the node is destroyed.
class NodeRef {
public:
    NodeRef() = default;
    Node* get() const { return alive_ ? *alive_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const NodeRef& other) const { return get() == other.get(); }

private:
    friend class Node;
    explicit NodeRef(std::shared_ptr<Node*> alive) : alive_(std::move(alive)) {}
    std::shared_ptr<Node*> alive_;
};

class Node {
public:
    Node() : Node(NodeKind::Container) {}
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    NodeKind kind() const { return kind_; }
    // A name for logs and recordings; no meaning to the drawing.
    const std::string& label() const { return label_; }
    void setLabel(std::string label) { label_ = std::move(label); }

    // --- The tree. A node owns its children; later children draw over earlier ones. ---
    Node* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    Node& child(std::size_t index) const;
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }

    template <class T, class... Args>
    T& add(Args&&... args) {
        auto node = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *node;
        addChild(std::move(node));
        return ref;
    }
    // On an error (a node that already has a parent, or that would hold itself) the node stays the
    // caller's.
    Node& addChild(std::unique_ptr<Node>&& child);
    Node& addChildAt(std::unique_ptr<Node>&& child, std::size_t index);
    // Detaches a child and hands it back alive (its identity and state kept) to be added elsewhere.
    std::unique_ptr<Node> removeChild(Node& child);
    void destroyChild(Node& child);
    void destroyChildren();
    void setChildIndex(Node& child, std::size_t index);
    std::size_t indexOf(const Node& child) const;
    // Whether the node is this one or lies in its branch.
    bool contains(const Node& node) const;
    const Node& root() const;

    // --- The transform: position, then rotation and scale about the pivot. ---
    Point position() const { return position_; }
    void setPosition(Point p);
    void setPosition(float x, float y) { setPosition(Point{x, y}); }
    Point scale() const { return scale_; }
    void setScale(Point s);
    void setScale(float s) { setScale(Point{s, s}); }
    float rotation() const { return rotation_; }  // radians, clockwise on screen
    void setRotation(float radians);
    Point pivot() const { return pivot_; }
    void setPivot(Point p);

    float alpha() const { return alpha_; }
    void setAlpha(float alpha);
    bool visible() const { return visible_; }
    void setVisible(bool visible);
    // A node that is not renderable keeps its place and its input but is not drawn (culling).
    bool renderable() const { return renderable_; }
    void setRenderable(bool renderable);
    // Multiplied down the branch, as alpha is.
    Rgb tint() const { return tint_; }
    void setTint(Rgb tint);
    BlendMode blend() const { return blend_; }
    void setBlend(BlendMode mode);

    const Matrix& localTransform() const;
    // Into the root's space (screen px).
    Matrix worldTransform() const;
    // Into an ancestor's own space (nullptr: the root's parent space, as worldTransform).
    Matrix transformTo(const Node* ancestor) const;
    Point toLocal(Point global) const;
    Point toGlobal(Point local) const;
    float worldAlpha() const;
    // Whether this node and every ancestor are visible.
    bool shown() const;

    // --- Bounds. ---
    // The node's own drawing in its own space; empty for a container.
    virtual Rect contentBounds() const { return {}; }
    // Its drawing and its visible children's, in its own space (masks are not drawn: not counted).
    Rect localBounds() const;
    // The same in an ancestor's space (nullptr: screen px).
    Rect boundsIn(const Node* ancestor) const;
    Rect worldBounds() const { return boundsIn(nullptr); }

    // --- Masks: the node's branch shows only where the mask node draws (an inverted mask: only where
    // it does not). The mask is a node of the same tree (usually a child), not drawn itself. ---
    void setMask(Node* mask, bool inverted = false);
    Node* mask() const { return mask_; }
    bool maskInverted() const { return maskInverted_; }
    bool isMask() const { return maskOf_ != nullptr; }

    // --- Filters, in order. ---
    const std::vector<Filter>& filters() const { return filters_; }
    void setFilters(std::vector<Filter> filters);

    // --- A cached drawing: the branch is drawn once into a texture and redrawn only when something
    // in it changes (moving, fading or tinting the node itself redraws nothing). ---
    void setCached(bool cached, float resolution = 2, bool antialias = false);
    bool cached() const { return cached_; }
    float cacheResolution() const { return cacheResolution_; }
    bool cacheAntialias() const { return cacheAntialias_; }
    std::uint64_t cacheId() const { return cacheId_; }
    bool cacheDirty() const { return cacheDirty_; }
    // Redraw every cached drawing in the branch (after the art changed under them, for one).
    void invalidateCache();

    // --- Pointer input. ---
    PointerMode pointerMode() const { return pointerMode_; }
    void setPointerMode(PointerMode mode) { pointerMode_ = mode; }
    const std::optional<HitArea>& hitArea() const { return hitArea_; }
    void setHitArea(std::optional<HitArea> area) { hitArea_ = std::move(area); }
    // The cursor shown while the mouse is over the node's branch ("pointer", "grab", "help"); empty
    // takes the parent's.
    const std::string& cursor() const { return cursor_; }
    void setCursor(std::string cursor) { cursor_ = std::move(cursor); }
    ListenerId on(PointerEventType type, PointerListener listener, Phase phase = Phase::Bubble);
    void off(ListenerId id);
    bool listensTo(PointerEventType type) const;
    // Whether the node's own drawing covers a point of its own space.
    virtual bool hitContent(Point local) const { return contentBounds().contains(local); }

    NodeRef ref();

protected:
    explicit Node(NodeKind kind) : kind_(kind) {}
    // The node's own drawing changed: cached drawings holding it redraw.
    void contentChanged();

private:
    friend class PointerRouter;
    friend class DrawListBuilder;
    struct Listener {
        ListenerId id;
        PointerEventType type;
        Phase phase;
        PointerListener fn;
    };

    // The node's place changed (transform, alpha, tint, visibility): the caches above it redraw.
    void placementChanged();
    void markCachesFrom(Node* node);
    void transformChanged();

    NodeKind kind_;
    std::string label_;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;

    Point position_;
    Point scale_{1, 1};
    float rotation_ = 0;
    Point pivot_;
    float alpha_ = 1;
    Rgb tint_ = WHITE;
    BlendMode blend_ = BlendMode::Inherit;
    bool visible_ = true;
    bool renderable_ = true;
    mutable bool localDirty_ = false;
    mutable Matrix local_;

    Node* mask_ = nullptr;
    bool maskInverted_ = false;
    Node* maskOf_ = nullptr;
    std::vector<Filter> filters_;

    bool cached_ = false;
    bool cacheAntialias_ = false;
    mutable bool cacheDirty_ = false;
    float cacheResolution_ = 2;
    std::uint64_t cacheId_ = 0;
    mutable std::uint64_t cacheEpoch_ = 0;

    PointerMode pointerMode_ = PointerMode::Passive;
    std::optional<HitArea> hitArea_;
    std::string cursor_;
    std::vector<Listener> listeners_;
    ListenerId nextListener_ = 1;

    std::shared_ptr<Node*> alive_;
};

}  // namespace gfx
