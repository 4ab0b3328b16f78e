// What the laid-out screen offers and how it fares: the focus targets for keyboard navigation, and
// the checks for texts that spill out of their boxes or are set too small.
#include <cmath>

#include "decl/engine/internal.h"

namespace engine {

namespace {

namespace P = css::prop;

// Reads the laid-out node tree of a Ui and wraps a Ui in a view that decides when it renders and
// ticks. The tree walks share one visibility test, and a node that fails it hides its whole
// subtree, because its children are never pushed. Focus targets come back with callbacks that
// capture raw node pointers, so they must not outlive the nodes. The view compares each
// descriptor's JSON with the last one rendered, and while frozen lets only a change of viewport
// size through to the Ui.
bool showsSelf(const UiNode& n) {
    double alpha = sv(n.shown(), P::OPACITY).number();
    // The negated comparison lets an opacity that is NaN count as shown.
    return n.visibleStyle() && !(alpha <= 0.01);
}

std::string checkPath(const UiNode& node) {
    std::vector<const UiNode*> chain;
    for (const UiNode* n = &node; n; n = n->parent) chain.push_back(n);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty()) out += " / ";
        out += (*it)->type;
        for (const auto& c : (*it)->own) out += "." + c;
    }
    return out;
}

}  // namespace

std::vector<Target> Ui::targets() {
    Impl& m = *impl_;
    std::vector<Target> out;
    if (!m.root || !m.box->visible()) return out;
    struct Item {
        UiNode* node;
        std::string id;
    };
    std::vector<Item> stack{{m.root.get(), m.root->type + ":" + m.root->key}};
    while (!stack.empty()) {
        // Copied, not referenced: the pop and the pushes below would invalidate a reference into
        // the stack, and the children's ids still need this id.
        Item item = stack.back();
        stack.pop_back();
        UiNode* n = item.node;
        if (!showsSelf(*n)) continue;
        if (n->handlers[TAP].isHandler() || n->handlers[HOVER].isHandler()) {
            Target t;
            t.id = item.id;
            gfx::Point at = screenPosition(*n);
            t.box = {at.x, at.y, n->box.w, n->box.h};
            t.node = n->el;
            for (UiNode* a = n->parent; a; a = a->parent) {
                // A scroll container whose content fits has nothing to scroll, so the search goes
                // on to the next ancestor.
                if (a->scroll && m.maxScroll(*a) > 0) {
                    gfx::Point pa = screenPosition(*a);
                    t.port = gfx::Rect{pa.x, pa.y, a->box.w, a->box.h};
                    t.scroller = a->el;
                    break;
                }
            }
            if (n->handlers[TAP].isHandler()) t.tap = [n] { n->handlers[TAP].call(); };
            t.hover = [&m, n](bool on) {
                // Passes the current pressed state back in, so that a hover change leaves a press
                // alone.
                m.setState(*n, n->pressed, on);
                n->handlers[HOVER].call(Value(on));
            };
            t.activate = [&m, n] { m.tap(*n); };
            t.reveal = [&m, n] { m.reveal(*n); };
            out.push_back(std::move(t));
        }
        // Pushed in reverse so that the first child is popped first. The list is then in document
        // order, parents before children, and Focus::cycle steps through it in that order.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back({it->get(), item.id + "/" + (*it)->type + ":" + (*it)->key});
    }
    return out;
}

namespace {

// Calls `check` with every shown text node of the tree that has text.
template <class Check>
void eachShownText(const UiNode* root, Check check) {
    if (!root) return;
    std::vector<const UiNode*> stack{root};
    while (!stack.empty()) {
        const UiNode* n = stack.back();
        stack.pop_back();
        if (!showsSelf(*n)) continue;
        for (auto& c : n->children) stack.push_back(c.get());
        if (n->kind != ElementKind::Text || n->text.empty()) continue;
        check(*n);
    }
}

}  // namespace

std::vector<TextCheck> Ui::spills() const {
    std::vector<TextCheck> out;
    eachShownText(impl_->root.get(), [&](const UiNode& t) {
        const UiNode* n = &t;
        gfx::Size size = n->label->visible() ? n->label->size() : n->figures ? n->figures->size() : gfx::Size{};
        float excess = std::max(size.width - n->box.w, size.height - n->box.h);
        const UiNode* p = n->parent;
        bool inFlow = sv(n->shown(), P::POSITION).word != "absolute";
        // A text in normal flow must also stay inside its parent, unless the parent scrolls. Its
        // box is relative to the parent: with x 10 and width 95 in a parent 100 wide, the right
        // edge is at 105, an excess of 5 even if the text fits its own box.
        if (p && inFlow && !p->scroll) {
            excess = std::max({excess, n->box.right() - p->box.w, n->box.bottom() - p->box.h, -n->box.x, -n->box.y});
        }
        // Up to 2 px is tolerated. The test precedes the rounding, so 2.4 is reported, as 2.
        if (excess > 2) out.push_back({checkPath(*n), n->text, std::round(excess)});
    });
    return out;
}

std::vector<TextCheck> Ui::tiny(float size) const {
    std::vector<TextCheck> out;
    eachShownText(impl_->root.get(), [&](const UiNode& n) {
        float fs = static_cast<float>(sv(n.shown(), P::FONT_SIZE).number());
        if (fs < size) out.push_back({checkPath(n), n.text, fs});
    });
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Screen views

ScreenView::ScreenView(gfx::Node& layer, const kdl::Document& documents, std::string_view sheet, Options options)
    : ui_(createUi(layer, documents, sheet, std::move(options))) {}

void ScreenView::show(const Descriptor* descriptor) {
    ui_->container().setVisible(true);
    if (!descriptor) {
        ui_->render(nullptr);
        // Forgetting the last JSON makes the same descriptor render again after a hide, when its
        // tree is gone.
        hasLast_ = false;
        last_.clear();
        return;
    }
    std::string json;
    json.reserve(last_.size() + 64);
    descriptor->appendJson(json);
    // Data that did not change costs one comparison; handlers alone never re-render.
    if (hasLast_ && json == last_) return;
    ui_->render(descriptor);
    // Stored only after the render, so if that throws, the next call with this descriptor tries
    // again.
    last_ = std::move(json);
    hasLast_ = true;
}

void ScreenView::park() { ui_->container().setVisible(false); }

void ScreenView::freeze(bool on) {
    frozen_ = on;
    frozenAt_ = currentViewport();
    ui_->container().setPointerMode(on ? gfx::PointerMode::None : gfx::PointerMode::Passive);
}

void ScreenView::tick(double dt) {
    if (frozen_) {
        const ViewportInfo& now = currentViewport();
        if (now.width == frozenAt_.width && now.height == frozenAt_.height) return;
        // Taking over the new size limits each resize to one tick; its zero step advances no time.
        frozenAt_ = now;
        ui_->tick(0);
        return;
    }
    ui_->tick(dt);
}

bool ScreenView::visible() const { return ui_->container().visible(); }
bool ScreenView::busy() const { return visible() && ui_->busy(); }

}  // namespace engine
