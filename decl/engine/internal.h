// The engine's insides: compiled prefabs, instantiated elements, live nodes and the passes over them.
// Shared by the folder's files only.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <yoga/Yoga.h>

#include "decl/engine/engine.h"

namespace engine {

// The five input handlers, in their written order.
enum HandlerSlot : int { TAP, HOVER, HOLD, SLIDE, SWIPE, HANDLER_COUNT };
extern const std::array<const char*, HANDLER_COUNT> HANDLER_NAMES;

// Press timings of the game's buttons.
inline constexpr double PRESS_MIN_S = 0.13;  // the least time a press shows
inline constexpr float SWIPE_MIN_PX = 36;    // horizontal travel that makes a swipe
inline constexpr float SWIPE_RATIO = 1.25f;  // ... at least this many times the vertical travel

// ---------------------------------------------------------------------------------------------------
// Compiled documents

// An attribute value: literal, or the name of a binding.
struct Attr {
    bool bound = false;
    std::string name;      // the binding's name when bound
    kdl::Value literal;    // the value when not
};

enum class ElementKind : std::uint8_t { Panel, Button, Text, Sprite, Custom };

struct ElementDef {
    std::string type;
    ElementKind kind = ElementKind::Panel;
    std::string location;  // prefab "<prefab>" > <type><.class...>
    std::string prefab;
    int index = 0;         // among its document siblings
    std::vector<std::string> classes;
    std::optional<std::string> bind, bindClass, slot, texture;
    std::optional<std::string> ifName;
    bool ifNegated = false;
    std::optional<Attr> key, replay, style;
    std::array<std::optional<std::string>, HANDLER_COUNT> handlers;
    std::optional<std::string> literalText;  // the first positional value
    std::vector<std::pair<std::string, Attr>> props;  // custom attributes
    std::vector<ElementDef> children;
};

struct Prefab {
    std::string name;
    std::vector<ElementDef> elements;
};

struct Documents {
    std::map<std::string, Prefab, std::less<>> prefabs;
    std::vector<std::string> names;  // in first-defined order
};

// A document value as text ("3", "0.5", "true"), and as a value.
std::string kdlText(const kdl::Value& v);
Value kdlValue(const kdl::Value& v);
// Class lists split on white space, empty pieces dropped.
std::vector<std::string> splitClasses(std::string_view text);
// The factory of a custom element type, or null.
const ElementFactory* elementFactory(std::string_view type);

// Checks and compiles a node list of prefabs (throws Error).
Documents compileDocuments(const kdl::Document& document);
// Throws for a sheet rule naming a type that is no element.
void checkSheetTypes(const css::StyleSheet& sheet);

// ---------------------------------------------------------------------------------------------------
// Instantiated elements: the input of reconciliation

struct Instance {
    std::string type;
    ElementKind kind = ElementKind::Panel;
    std::string key;
    Value replay;
    std::vector<std::string> classes;
    std::string style;
    std::string text;
    std::string texture;
    std::array<Value, HANDLER_COUNT> handlers;
    Fields props;
    std::vector<Instance> children;
};

std::vector<Instance> instantiate(const Documents& documents, const Descriptor& descriptor);

// ---------------------------------------------------------------------------------------------------
// Live nodes

struct ScrollState {
    float y = 0;        // offset
    float v = 0;        // velocity, px/s
    float content = 0;  // content height
    std::optional<float> goal;
    struct Glide {
        float from = 0;
        double elapsed = 0;
        double duration = 0;
        css::Easing ease;
    };
    std::optional<Glide> glide;
    bool wheel = false;       // the goal came from the wheel
    bool restApplied = false;
    std::array<double, 2> restKey{0, 0};
    std::string restGlide;
    bool scrollable = false;  // content exceeds the box by more than 0.5
    float thumbY = 0, thumbLength = 0;
    // A drag under way.
    bool dragging = false, moved = false, thumbDrag = false;
    int pointer = 0;
    float startY = 0, lastY = 0, startOffset = 0;
    double lastMoveAt = 0;
    // What the bar and clip were drawn for.
    std::string barKey, clipKey;
};

struct UiNode {
    std::string type;
    ElementKind kind = ElementKind::Panel;
    std::string key;
    UiNode* parent = nullptr;
    std::vector<std::unique_ptr<UiNode>> children;

    // The scene graph: `el` sits in the parent's `inner`; its origin is the box's top-left.
    gfx::Node* el = nullptr;
    gfx::Graphics* glow = nullptr;
    gfx::Graphics* bg = nullptr;
    gfx::NineSlice* plaque = nullptr;
    gfx::Node* inner = nullptr;   // containers: the children, shifted up by the scroll offset
    gfx::Graphics* cut = nullptr; // the clip mask (overflow hidden or a scrolling clip)
    gfx::Graphics* bar = nullptr; // the scroll bar
    gfx::Text* label = nullptr;
    gfx::BitmapText* figures = nullptr;
    gfx::Sprite* sprite = nullptr;
    gfx::Node* drawing = nullptr;  // custom elements draw here
    std::unique_ptr<Element> element;

    std::vector<std::string> own;      // the element's classes
    bool pressed = false, hovered = false;
    std::vector<std::string> classes;  // own plus the state classes
    std::string style;
    std::string text;
    std::string texture;
    std::array<Value, HANDLER_COUNT> handlers;
    Fields props;
    Value replay;

    css::StyleState css;
    bool styled = false;

    gfx::Rect box;
    YGNodeRef yoga = nullptr;
    const css::Style* yogaStyle = nullptr;  // the shown style last written to the Yoga node
    css::StyleRef yogaStyleRef;
    bool remeasure = true;
    bool measured = false;

    std::unique_ptr<ScrollState> scroll;

    bool queued = false, replayQueued = false;
    bool motion = false;
    bool paintDirty = true;
    bool culled = false;
    gfx::Insets ext;  // the edges extended under the insets
    struct Drawn {
        css::StyleRef shown;
        gfx::Rect box;
        std::string text;
        std::string texture;
        bool bitmap = false;
        gfx::Insets ext;
        bool valid = false;
    } drawn;
    Fields elementProps;
    gfx::Size elementSize;
    std::string bgKey, glowKey, clipKey;

    // Input wiring.
    std::vector<gfx::ListenerId> listeners;
    std::vector<gfx::ListenerId> scrollListeners;
    bool wired = false, wiredSwipe = false;
    bool swiping = false;
    gfx::Point swipeFrom;
    bool sliding = false;
    double pressedAt = 0;
    bool releaseDue = false;

    bool hasHandlers() const;
    bool container() const { return kind == ElementKind::Panel || kind == ElementKind::Button; }
    const css::Style& shown() const;
    bool visibleStyle() const;  // display is not none
};

const css::Value& sv(const css::Style& style, int property);

// ---------------------------------------------------------------------------------------------------
// The engine instance

struct Ui::Impl {
    Impl(gfx::Node& layer, Options options);
    ~Impl();

    // Sources.
    Options options;
    Documents documents;
    css::SheetRef sheet;
    std::string sheetText;
    css::Variables variables;  // as last compiled with
    float compiledTouch = 0;
    void compile(const kdl::Document& documents, std::string_view sheet);

    // The tree.
    gfx::Node* box = nullptr;  // our container on the layer
    gfx::NodeRef boxRef;
    std::unique_ptr<UiNode> root;
    std::string rootPrefab;
    const Descriptor* rendering = nullptr;
    std::optional<Descriptor> last;

    // Frame state.
    double clock = 0;
    bool fullRestyle = false;
    bool needLayout = true;
    bool treeChanged = true;
    bool scrolled = false;
    bool laidOut = false;
    bool paintAll = true;
    std::optional<bool> reduced;
    ViewportInfo viewport;
    bool viewportKnown = false;
    std::vector<UiNode*> queue;
    Work work;

    // Layout.
    YGConfigRef config = nullptr;
    YGNodeRef frame = nullptr;

    // Input.
    struct Hold {
        UiNode* node = nullptr;
        double elapsed = 0;
        double delay = 0;
    };
    std::optional<Hold> hold;
    bool swallowTap = false;     // a hold fired, a swipe went or a scroll drag moved
    std::vector<UiNode*> pressedNodes;  // the presses of the gesture under way
    std::vector<UiNode*> releasing;  // presses waiting out PRESS_MIN_S

    // Reconciling.
    UiNode& createNode(const Instance& in, UiNode* parent, gfx::Node& into, std::size_t at);
    void update(UiNode& node, const Instance& in, bool fresh);
    void reconcileChildren(UiNode& node, const std::vector<Instance>& children);
    void destroy(std::unique_ptr<UiNode>& node);
    void forget(UiNode& node);  // drops references to a node going away
    void enqueue(UiNode& node);
    void setState(UiNode& node, bool pressed, bool hovered);

    // Styling.
    void restyleBranch(UiNode& node);
    void advanceBranch(UiNode& node, double dt, bool& layout);
    std::string pathOf(const UiNode& node) const;

    // Layout (layout.cpp).
    void layout();
    void freeYoga();
    void writeYoga(UiNode& node);
    void buildYoga(UiNode& node);
    void readBoxes(UiNode& node);

    // Painting (paint.cpp).
    void paint(UiNode& node, bool all, UiNode* scrollAncestor, gfx::Point at);
    gfx::TextStyle textStyle(const UiNode& node, float wrapWidth) const;
    void cull(UiNode& node, const gfx::Rect& port, gfx::Point at);

    // Input (input.cpp).
    void wire(UiNode& node);
    void unwire(UiNode& node);
    void press(UiNode& node);
    void releasePress(UiNode& node);
    void releaseAll();
    void tap(UiNode& node);
    void stepInput(double dt);
    gfx::Point local(const gfx::PointerEvent& e) const;

    // Scrolling (scroll.cpp).
    void wireScroll(UiNode& node);
    bool stepScroll(UiNode& node, double dt);
    void applyRest(UiNode& node);
    void drawScroll(UiNode& node);
    void scrollTo(UiNode& node, float y);
    void reveal(UiNode& node);
    UiNode* largestScroller();
    float maxScroll(const UiNode& node) const;
    bool anyScrollMoving(const UiNode& node) const;
    bool anyDragging(const UiNode& node) const;
    UiNode* scrollerAt(UiNode& node, gfx::Point screen);

    bool reducedMotion() const { return options.reducedMotion && options.reducedMotion(); }
    ViewportInfo currentViewport() const;
    void logLine(std::initializer_list<std::string_view> words) const;
};

// Where a node sits in the screen's design coordinates (its box's top-left), scroll offsets applied.
gfx::Point screenPosition(const UiNode& node);

}  // namespace engine
