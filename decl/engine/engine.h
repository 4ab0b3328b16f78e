// The screen engine: screens and overlays declared as KDL documents of prefabs, styled by the game's
// style sheets, laid out by flexbox and painted into the scene graph. A controller builds a prefab
// instance descriptor from the stores with `use`; the engine instantiates it, reconciles it with the
// live nodes it already has (by type and key, so running animations, presses and scroll positions
// survive), restyles only what changed, lays out only when something that moves boxes changed and
// paints only what differs. Pointer input on the nodes (tap, hover, hold, slide, swipe) calls the
// handlers the data carries.
//
//   auto ui = engine::createUi(stage.layer(gfx::Layer::ui), documents, sheetText, options);
//   ui->render(engine::use("btn", engine::record({{"label", "SPIN"}, {"state", ""},
//                                                  {"tap", engine::Value::handler(spin)}})));
//   ui->tick(dt);
//
// Programming errors are thrown as engine::Error (a css::Error) reading "<where>: <what>; <hint>".
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decl/css/css.h"
#include "decl/engine/value.h"
#include "decl/engine/viewport.h"
#include "src/gfx/gfx.h"
#include "src/kdl/kdl.h"

namespace engine {

struct Error : css::Error {
    using css::Error::Error;
};

// ---------------------------------------------------------------------------------------------------
// Prefab instances

struct Descriptor;
// Slot name to the instances shown in it, in order.
using Slots = std::vector<std::pair<std::string, std::vector<Descriptor>>>;

struct Descriptor {
    std::string prefab;
    Value bindings;  // a record of values and handlers; a `key` in it keys the instance's top elements
    Slots slots;

    const std::vector<Descriptor>* slot(std::string_view name) const;
    // The descriptor as the page serialises it: handlers leave no trace.
    void appendJson(std::string& out) const;
    std::string json() const;
};

Descriptor use(std::string prefab, Value bindings = {}, Slots slots = {});

// ---------------------------------------------------------------------------------------------------
// Custom elements: leaves drawn by code from their attributes and laid-out size.

struct Options;

// What a custom element is built from. `props` is a record of its attributes with bindings resolved.
struct ElementInput {
    gfx::Node& el;           // draw into this (its origin is the box's top-left)
    const Value& props;
    gfx::Size size;          // the laid-out box
    const css::Style& shown; // the node's shown style (its `tint`, for one)
    const Options& options;
    bool reducedMotion = false;
};

class Element {
public:
    virtual ~Element() = default;
    // The frame step; true when the drawing changed.
    virtual bool tick(double dt) { return false; }
    // True while the drawing still moves (a flicker, a growing shape).
    virtual bool moving() const { return false; }
};

// Builds (or rebuilds, when the attributes or the box size change) a custom element. `previous` is
// the element it replaces, if any, so an element can ease from what it showed last.
using ElementFactory = std::function<std::unique_ptr<Element>(ElementInput& input, Element* previous)>;

// Registers a custom element type for every engine created afterwards. The engine itself registers
// `mark` (a named place on the screens) and `meter` (a bar from `base` to `value`); the screens
// register the game's own (`radar`, `flame`, `shrine`, `map-marker`).
void defineElement(std::string type, ElementFactory factory);
bool isElementType(std::string_view type);
std::vector<std::string> elementTypes();

// ---------------------------------------------------------------------------------------------------
// The mark registry: named places on the screens that effects aim at.

struct MarkBox {
    float x = 0, y = 0;  // top-left in design coordinates
    float w = 0, h = 0;
    bool operator==(const MarkBox&) const = default;
};

// Registers `el` under the name (replacing what held it), with its size.
void setMark(std::string name, gfx::Node& el, gfx::Size size);
// Forgets the name if `el` still holds it (null: whatever holds it).
void clearMark(std::string_view name, const gfx::Node* el = nullptr);
// The mark's box; nothing when the name is unknown, its element is gone, or it or an ancestor is hidden.
std::optional<MarkBox> findMark(std::string_view name);

// ---------------------------------------------------------------------------------------------------
// The engine

struct Options {
    // Measures every text (required).
    const platform::TextMeasurer* measurer = nullptr;
    // A picture by name; nothing for a name the art does not know (the sprite then draws nothing).
    std::function<std::optional<gfx::PictureHandle>(std::string_view name)> texture;
    // Plays a tap's sound ("tap" when the node's `tap-sound` is none).
    std::function<void(std::string_view sound)> onTap;
    std::function<bool()> reducedMotion;
    // The design space; the current viewport when empty.
    std::function<ViewportInfo()> viewport;
    // A bitmap face for a style, or null while none is available.
    std::function<std::shared_ptr<const gfx::BitmapFace>(const gfx::TextStyle& style)> bitmapFont;
    // Extra custom properties for the sheet.
    std::function<css::Variables()> variables;
    // Debug lines ("UI - SHOWN - ..."); none when empty.
    std::function<void(std::string_view line)> log;
};

// A focusable node, for keyboard navigation.
struct Target {
    std::string id;                  // its path of type and key from the root: stable across renders
    gfx::Rect box;                   // on the screen (design px)
    std::optional<gfx::Rect> port;   // its nearest scrolling ancestor's box, if any
    const gfx::Node* node = nullptr; // its drawing, for hit tests (valid until the next render)
    const gfx::Node* scroller = nullptr;  // the drawing of the scroller of `port`
    std::function<void()> tap;       // empty without a tap handler
    std::function<void(bool)> hover; // sets :hover and calls the hover handler
    std::function<void()> activate;  // plays the tap sound and taps
    std::function<void()> reveal;    // scrolls it into view
};

// A laid-out text that does not fit, or one too small (`spills`, `tiny`).
struct TextCheck {
    std::string path;
    std::string text;
    float excess = 0;  // px past its box (rounded); for `tiny` the font size
};

class Ui {
public:
    Ui(gfx::Node& layer, const kdl::Document& documents, std::string_view sheet, Options options);
    ~Ui();
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    // Shows the descriptor's prefab (its first element is the root); null hides the screen and
    // destroys its tree.
    void render(const Descriptor* descriptor);
    void render(const Descriptor& descriptor) { render(&descriptor); }
    // The frame step, dt in seconds.
    void tick(double dt);

    bool busy() const;
    bool looping() const;
    std::vector<Target> targets();
    // Scrolls the largest visible scroll container by 0.8 of its height; false when there is none.
    bool scrollPage(int direction);
    // A wheel turned over a screen point (screen px) by `deltaY` screen px; false when no scroll
    // container is under it.
    bool wheel(gfx::Point screen, float deltaY);
    std::vector<TextCheck> spills() const;
    std::vector<TextCheck> tiny(float size) const;
    // Recompiles with new sources and re-renders; on an error it logs it, keeps the old ones and
    // returns the message.
    std::optional<std::string> reload(const kdl::Document& documents, std::string_view sheet);

    // The container the screen draws into (a child of the layer).
    gfx::Node& container();
    // Whether a tree is shown.
    bool shown() const;
    // Counters of the work done, for benchmarks and tests that a quiet frame skips its work.
    struct Work {
        int restyled = 0, layouts = 0, painted = 0;
    };
    const Work& work() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

std::unique_ptr<Ui> createUi(gfx::Node& layer, const kdl::Document& documents, std::string_view sheet,
                             Options options);

// One engine instance in a container on a render layer, with the game's own habits: it renders a
// descriptor only when its serialisation differs from the last one shown, can be parked without
// losing its tree, and frozen while a scene change holds the screen.
class ScreenView {
public:
    ScreenView(gfx::Node& layer, const kdl::Document& documents, std::string_view sheet, Options options);

    // Makes the view visible and renders the descriptor if its JSON differs from the last shown one
    // (so a descriptor that changes only its handlers keeps the previous handlers). Null hides it and
    // destroys its tree.
    void show(const Descriptor* descriptor);
    void show(const Descriptor& descriptor) { show(&descriptor); }
    // Hides the view without destroying its tree (scroll positions survive).
    void park();
    // While frozen the view takes no pointer input and ticks only when the viewport's size changed.
    void freeze(bool on);
    void tick(double dt);
    bool visible() const;
    bool busy() const;
    Ui& ui() { return *ui_; }

private:
    std::unique_ptr<Ui> ui_;
    std::string last_;
    bool hasLast_ = false;
    bool frozen_ = false;
    ViewportInfo frozenAt_;
};

}  // namespace engine
