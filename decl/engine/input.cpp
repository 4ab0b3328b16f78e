// Pointer input on the nodes: presses that show for at least PRESS_MIN_S, hovers, holds, slides,
// swipes and taps, wired only on nodes that carry handlers.
#include <algorithm>
#include <cmath>

#include "decl/engine/internal.h"

namespace engine {

namespace {

namespace P = css::prop;

using gfx::PointerEvent;
using gfx::PointerEventType;

}  // namespace

// Both ends of a swipe are mapped into the space of `box`, so the distance between them is
// measured there and not in screen px.
gfx::Point Ui::Impl::local(const PointerEvent& e) const { return e.localIn(*box); }

// Also drops the scroll listeners, which `wire` leaves alone.
void Ui::Impl::unwire(UiNode& node) {
    for (auto id : node.listeners) node.el->off(id);
    node.listeners.clear();
    for (auto id : node.scrollListeners) node.el->off(id);
    node.scrollListeners.clear();
    node.wired = false;
    node.wiredSwipe = false;
}

// May be called again on a wired node, since the old listeners go first. The listeners look the
// handlers up when an event arrives, but the cursor and the swipe listeners are settled here, so a
// swipe handler that comes or goes needs a new wiring.
void Ui::Impl::wire(UiNode& node) {
    for (auto id : node.listeners) node.el->off(id);
    node.listeners.clear();
    node.wired = node.hasHandlers();
    node.wiredSwipe = node.handlers[SWIPE].isHandler();
    node.paintDirty = true;  // the hit area follows the handlers
    if (!node.wired) {
        node.el->setCursor("");
        return;
    }
    bool hasTap = node.handlers[TAP].isHandler();
    if (node.wiredSwipe && !hasTap) node.el->setCursor("grab");
    else if (node.handlers[HOVER].isHandler() && !hasTap) node.el->setCursor("help");
    else node.el->setCursor("pointer");

    // The listeners keep this address, so the node must not move or die while they are attached.
    UiNode* n = &node;
    auto on = [&](PointerEventType type, gfx::PointerListener fn, gfx::Phase phase = gfx::Phase::Bubble) {
        node.listeners.push_back(node.el->on(type, std::move(fn), phase));
    };
    on(PointerEventType::Down, [this, n](PointerEvent& e) {
        press(*n);
        // The press itself reports a position, before any move. The capture keeps the moves coming
        // once the pointer leaves the box, and the clamp holds them in range: on a 100 px box x =
        // 60 gives 0.6 and x = 300 gives 1. A box without width reports 0.
        if (n->handlers[SLIDE].isHandler()) {
            n->sliding = true;
            if (e.stage()) e.stage()->capture(e.pointerId(), *n->el);
            float x = e.localIn(*n->el).x;
            n->handlers[SLIDE].call(Value(n->box.w > 0 ? std::clamp(static_cast<double>(x / n->box.w), 0.0, 1.0) : 0.0));
        }
    });
    on(PointerEventType::Move, [n](PointerEvent& e) {
        if (!n->sliding) return;
        float x = e.localIn(*n->el).x;
        n->handlers[SLIDE].call(Value(n->box.w > 0 ? std::clamp(static_cast<double>(x / n->box.w), 0.0, 1.0) : 0.0));
    });
    // A tap needs the press to be still on, so one already ended by a hold or by leaving the node
    // does not count. A node without a tap handler lets the event bubble on to its ancestors.
    on(PointerEventType::Up, [this, n](PointerEvent& e) {
        n->sliding = false;
        if (n->handlers[TAP].isHandler() && n->pressed && !swallowTap) {
            // The innermost tapped node with a tap wins.
            e.stopPropagation();
            tap(*n);
            return;
        }
        releasePress(*n);
    });
    on(PointerEventType::UpOutside, [this, n](PointerEvent&) {
        n->sliding = false;
        releasePress(*n);
    });
    on(PointerEventType::Cancel, [this, n](PointerEvent&) {
        n->sliding = false;
        releasePress(*n);
    });
    on(PointerEventType::Enter, [this, n](PointerEvent&) {
        setState(*n, n->pressed, true);
        n->handlers[HOVER].call(Value(true));
    });
    on(PointerEventType::Leave, [this, n](PointerEvent&) {
        // A slide outlives leaving the box; an ordinary press does not.
        if (!n->sliding) releasePress(*n);
        setState(*n, n->pressed, false);
        n->handlers[HOVER].call(Value(false));
    });
    if (node.wiredSwipe) {
        // The press is recorded on the way down, so children that take the press do not hide it.
        on(PointerEventType::Down, [this, n](PointerEvent& e) {
            n->swiping = true;
            n->swipeFrom = local(e);
        }, gfx::Phase::Capture);
        // Runs in the capture phase, so `swallowTap` is set before the bubbling Up listeners of
        // this node and its children test it.
        auto released = [this, n](PointerEvent& e) {
            if (!n->swiping) return;
            n->swiping = false;
            gfx::Point at = local(e);
            float dx = at.x - n->swipeFrom.x, dy = at.y - n->swipeFrom.y;
            if (std::fabs(dx) >= SWIPE_MIN_PX && std::fabs(dx) >= SWIPE_RATIO * std::fabs(dy)) {
                swallowTap = true;
                releaseAll();
                n->handlers[SWIPE].call(Value(dx < 0 ? "left" : "right"));
            }
        };
        on(PointerEventType::Up, released, gfx::Phase::Capture);
        on(PointerEventType::UpOutside, released, gfx::Phase::Capture);
    }
}

void Ui::Impl::press(UiNode& node) {
    node.pressedAt = clock;
    node.releaseDue = false;
    // A delayed release left over from an earlier quick tap would otherwise cut this new press
    // short.
    releasing.erase(std::remove(releasing.begin(), releasing.end(), &node), releasing.end());
    if (std::find(pressedNodes.begin(), pressedNodes.end(), &node) == pressedNodes.end()) pressedNodes.push_back(&node);
    setState(node, true, node.hovered);
    // One hold is pending at a time. Down bubbles from the inside out, so the innermost node with
    // a hold handler gets it.
    if (node.handlers[HOLD].isHandler() && !hold) {
        double delay = sv(node.shown(), P::HOLD_DELAY).number();
        hold = Hold{&node, 0, std::isnan(delay) ? 0.6 : delay};
    }
}

// Ends the press now if it has shown long enough, and otherwise queues the node for `stepInput` to
// finish. The pending hold is dropped in both cases. The small tolerance absorbs rounding in the
// clock.
void Ui::Impl::releasePress(UiNode& node) {
    if (hold && hold->node == &node) hold.reset();
    pressedNodes.erase(std::remove(pressedNodes.begin(), pressedNodes.end(), &node), pressedNodes.end());
    if (!node.pressed) return;
    // A quick tap still shows its press for the least time.
    if (clock - node.pressedAt >= PRESS_MIN_S - 1e-9) {
        setState(node, false, node.hovered);
    } else if (!node.releaseDue) {
        node.releaseDue = true;
        releasing.push_back(&node);
    }
}

void Ui::Impl::releaseAll() {
    // A copy, because `releasePress` erases from `pressedNodes` during the loop.
    auto nodes = pressedNodes;
    for (UiNode* n : nodes) releasePress(*n);
    hold.reset();
}

void Ui::Impl::tap(UiNode& node) {
    // The tap stopped the Up event, so pressed ancestors will not see it and have to be let go
    // here.
    releaseAll();
    std::string sound = sv(node.shown(), P::TAP_SOUND).word;
    if (options.onTap) options.onTap(sound.empty() || sound == "none" ? "tap" : sound);
    node.handlers[TAP].call();
}

void Ui::Impl::stepInput(double) {
    for (auto it = releasing.begin(); it != releasing.end();) {
        UiNode* n = *it;
        if (clock - n->pressedAt >= PRESS_MIN_S - 1e-9) {
            n->releaseDue = false;
            setState(*n, false, n->hovered);
            it = releasing.erase(it);
        } else {
            ++it;
        }
    }
    if (hold) {
        UiNode* n = hold->node;
        if (clock - n->pressedAt >= hold->delay - 1e-9) {
            // Cleared before the handler is called, so the hold fires once per press.
            hold.reset();
            // The hold takes the press: the release that follows taps nothing.
            swallowTap = true;
            pressedNodes.erase(std::remove(pressedNodes.begin(), pressedNodes.end(), n), pressedNodes.end());
            setState(*n, false, n->hovered);
            n->handlers[HOLD].call();
        }
    }
}

}  // namespace engine
