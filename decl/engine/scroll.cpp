// Scroll containers: the clip, rest positions, clamping, the scroll bar, drags past the 8 px
// threshold, momentum, the wheel, glides, revealing a node and paging.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "decl/engine/internal.h"

namespace engine {

namespace {

namespace P = css::prop;
using gfx::PointerEvent;
using gfx::PointerEventType;

constexpr float DRAG_START_PX = 8;       // vertical travel before a press becomes a drag
constexpr double FLICK_WINDOW_S = 0.08;  // a release this soon after the last move flings
constexpr float STOP_SPEED = 20;         // px/s under which momentum ends
// Gap in pixels that `reveal` tries to leave between the node and the edge of the box.
constexpr float REVEAL_MARGIN = 12;
// A page moves by 80% of the box height, so part of the old view stays in sight: 400 px in a 500
// px box.
constexpr float PAGE_SHARE = 0.8f;
constexpr float BAR_INSET = 7;           // the bar's left edge from the box's right edge

// A style value without a number reads as NaN, which is turned into the fallback here so it can't
// spread through the geometry.
float num(const css::Style& s, int p, float fallback = 0) {
    double v = sv(s, p).number();
    return std::isnan(v) ? fallback : static_cast<float>(v);
}

// The thumb takes the same share of the box as the box does of the content, but at least 28 px. A
// 200 px box over 800 px of content gives 50; over 2000 px it would be 20 and becomes 28.
float thumbLength(const UiNode& node) {
    float h = node.box.h;
    return std::max(28.0f, node.scroll->content > 0 ? h * h / node.scroll->content : h);
}

}  // namespace

// An overflow of half a pixel or less counts as none, so rounding in the layout does not make a
// box scrollable.
float Ui::Impl::maxScroll(const UiNode& node) const {
    if (!node.scroll) return 0;
    float over = node.scroll->content - node.box.h;
    return over > 0.5f ? over : 0;
}

// Sets the offset without drawing, so callers follow up with `drawScroll`. Hitting a limit also
// ends the momentum: 130 with a maximum of 100 becomes 100 with zero speed.
void Ui::Impl::scrollTo(UiNode& node, float y) {
    ScrollState& st = *node.scroll;
    float max = maxScroll(node);
    float clamped = std::clamp(y, 0.0f, max);
    if (clamped != y) st.v = 0;
    st.y = clamped;
}

// Runs on every step but acts only when the home, reach or glide differs from what was last
// applied. Otherwise it would keep pulling the user's own scrolling back.
void Ui::Impl::applyRest(UiNode& node) {
    ScrollState& st = *node.scroll;
    const css::Style& s = node.shown();
    double home = sv(s, P::SCROLL_HOME).number(), reach = sv(s, P::SCROLL_REACH).number();
    const std::string& glideWord = sv(s, P::SCROLL_GLIDE).word;
    float max = maxScroll(node);
    // The negated comparisons also catch NaN, meaning no home is set. Leaving before `restApplied`
    // is set lets the rest position take effect later, once the content overflows.
    if (!(home >= 0) || !(max > 0)) return;
    // NaN never equals itself, so a missing reach is stored as -1; otherwise the key would differ
    // on every step.
    std::array<double, 2> key{home, std::isnan(reach) ? -1 : reach};
    if (st.restApplied && key == st.restKey && glideWord == st.restGlide) return;
    // scroll-home counts up from the content's end; scroll-reach keeps a point that far above the
    // end at or below the view's top edge.
    float rest = max - static_cast<float>(home);
    // With 1000 px of content in a 300 px box and home 0, the rest is 700. A reach of 400 lowers
    // it to 1000 - 400 = 600. A missing reach is NaN and fails the test.
    if (reach >= 0) rest = std::min(rest, st.content - static_cast<float>(reach));
    rest = std::max(0.0f, rest);
    // The first rest position is taken at once, while later ones become a goal to move to. If the
    // glide word doesn't parse, `stepScroll` eases towards that goal instead.
    if (!st.restApplied) {
        st.y = std::min(rest, max);
    } else {
        st.goal = rest;
        st.wheel = false;
        st.v = 0;
        st.glide.reset();
        if (auto glide = css::parseGlide(glideWord)) st.glide = ScrollState::Glide{st.y, 0, glide->duration, glide->ease};
    }
    st.restApplied = true;
    st.restKey = key;
    st.restGlide = glideWord;
}

// Advances one frame and reports whether the offset changed. A drag overrides everything, then
// come a timed glide, an eased goal and last momentum, so only one of them moves the content per
// step.
bool Ui::Impl::stepScroll(UiNode& node, double dt) {
    ScrollState& st = *node.scroll;
    float before = st.y;
    applyRest(node);
    float max = maxScroll(node);
    if (!st.dragging) {
        if (st.goal && st.glide) {
            st.glide->elapsed += dt;
            // A zero duration counts as finished, which avoids dividing by zero.
            double f = st.glide->duration > 0 ? std::min(1.0, st.glide->elapsed / st.glide->duration) : 1.0;
            st.y = st.glide->from + (*st.goal - st.glide->from) * static_cast<float>(st.glide->ease(f));
            if (f >= 1) {
                // Lands exactly on the goal, whatever rounding the easing left.
                st.y = *st.goal;
                st.goal.reset();
                st.glide.reset();
            }
        } else if (st.goal) {
            // The easing below only ever covers part of the distance, so the last half pixel is
            // snapped to let the goal end.
            if (std::fabs(*st.goal - st.y) <= 0.5f) {
                st.y = *st.goal;
                st.goal.reset();
                st.wheel = false;
            } else {
                // `r` is the share of the distance left after one second, and the power makes the
                // result independent of the frame rate. In 0.1 s a wheel goal covers about 87% of
                // the way, other goals about 42%.
                double r = st.wheel ? 1e-9 : 0.004;
                st.y += (*st.goal - st.y) * static_cast<float>(1 - std::pow(r, dt));
            }
        } else if (st.v != 0) {
            st.y += st.v * static_cast<float>(dt);
            // Momentum keeps 3% of its speed per second, again independent of the frame rate.
            st.v *= static_cast<float>(std::pow(0.03, dt));
            if (std::fabs(st.v) < STOP_SPEED) st.v = 0;
        }
    }
    // Content may have shrunk since the goal was set. An eased goal beyond the limit could never
    // be reached and would stay pending.
    if (st.goal && *st.goal > max) st.goal = max;
    // Also runs when nothing moved, so an offset beyond shrunken content is pulled back.
    scrollTo(node, st.y);
    if (st.y == before) return false;
    drawScroll(node);
    return true;
}

// Brings the clip, hit area, content position and bar in line with the current offset and box.
// Calling it again is cheap, as the clip and bar are redrawn only when their keys change.
void Ui::Impl::drawScroll(UiNode& node) {
    ScrollState& st = *node.scroll;
    const css::Style& s = node.shown();
    float w = node.box.w, h = node.box.h;
    float max = maxScroll(node);
    st.scrollable = max > 0;
    if (!st.scrollable) st.y = 0;
    const gfx::Insets& e = node.ext;
    if (st.scrollable) {
        // A scrolling box catches the pointer over itself and clips its content, grown by its margin.
        float m = std::max(0.0f, num(s, P::OVERFLOW_CLIP_MARGIN));
        // Holds every value the clip rectangle depends on; anything new used in drawing it must be
        // added here too.
        std::string key = fmt::format("scroll {}x{} m{} {},{},{},{}", w, h, m, e.top, e.right, e.bottom, e.left);
        if (!node.cut) {
            node.cut = &node.el->add<gfx::Graphics>();
            node.cut->setLabel(node.key + ".cut");
        }
        if (key != node.clipKey) {
            node.clipKey = key;
            node.cut->clear();
            // A 200 by 100 box with a margin of 4 and no insets is clipped at -4,-4 with size 208
            // by 108.
            node.cut->rect(-m - e.left, -m - e.top, w + 2 * m + e.left + e.right, h + 2 * m + e.top + e.bottom).fill({});
        }
        node.inner->setMask(node.cut);
        node.el->setPointerMode(gfx::PointerMode::Static);
        node.el->setHitArea(gfx::HitArea::box({-e.left, -e.top, w + e.left + e.right, h + e.top + e.bottom}));
    } else if (node.cut && sv(s, P::OVERFLOW).word != "hidden") {
        // The mask is taken off before its graphics are destroyed, and the key is cleared so a
        // later clip is drawn afresh. A box with hidden overflow keeps its clip.
        node.inner->setMask(nullptr);
        node.el->destroyChild(*node.cut);
        node.cut = nullptr;
        node.clipKey.clear();
    }
    node.inner->setPosition(0, -st.y);

    css::Color thumb = sv(s, P::SCROLLBAR_COLOR).color, track = sv(s, P::SCROLLBAR_TRACK_COLOR).color;
    bool showBar = max > 0 && thumb != css::NO_COLOR;
    if (!showBar) {
        if (node.bar) node.bar->setVisible(false);
        return;
    }
    float len = thumbLength(node);
    st.thumbLength = len;
    // Maps 0..max onto the free track, and `showBar` has already ruled out a zero maximum. With a
    // 200 px box, a 50 px thumb and a maximum of 600, offset 300 gives 300 / 600 x 150 = 75.
    st.thumbY = st.y / max * (h - len);
    std::string key = fmt::format("{}x{} c{} y{} {} {}", w, h, st.content, st.y, thumb, track);
    if (!node.bar) {
        node.bar = &node.el->add<gfx::Graphics>();
        node.bar->setLabel(node.key + ".bar");
    }
    node.bar->setVisible(true);
    if (key == st.barKey) return;
    st.barKey = key;
    // A missing track colour falls back to black. The mask keeps the low 24 bits, since the
    // opacity is given separately in the fills.
    gfx::Rgb tc = static_cast<gfx::Rgb>(track == css::NO_COLOR ? 0 : track) & 0xffffff;
    gfx::Rgb hc = static_cast<gfx::Rgb>(thumb) & 0xffffff;
    float x = w - BAR_INSET, ty = st.thumbY;
    gfx::Graphics& g = *node.bar;
    g.clear();
    g.roundRect(x + 1, 1, 4, h - 2, 2).fill({tc, 0.35f});
    g.roundRect(x, ty, 6, len, 3).fill({hc, 0.9f}).stroke({1, tc, 0.8f});
    g.rect(x + 1, ty + 3, 1, std::max(0.0f, len - 6)).fill({gfx::WHITE, 0.35f});
    g.circle(x + 3, ty + 4, 1.1f).fill({tc});
    g.circle(x + 3, ty + len - 4, 1.1f).fill({tc});
    float mid = ty + len / 2;
    for (float d : {-3.0f, 0.0f, 3.0f}) g.rect(x + 1.5f, mid + d - 0.5f, 3, 1).fill({tc});
}

// Old listeners are removed first, so wiring again never doubles them, and a node without scroll
// state ends up with none. Listening in the capture phase lets the scroller act before its content
// does.
void Ui::Impl::wireScroll(UiNode& node) {
    for (auto id : node.scrollListeners) node.el->off(id);
    node.scrollListeners.clear();
    if (!node.scroll) return;
    UiNode* n = &node;
    auto on = [&](PointerEventType type, gfx::PointerListener fn) {
        node.scrollListeners.push_back(node.el->on(type, std::move(fn), gfx::Phase::Capture));
    };
    on(PointerEventType::Down, [this, n](PointerEvent& e) {
        ScrollState& st = *n->scroll;
        // Any press stops momentum and pending goals, even before it is known whether the box can
        // scroll.
        st.v = 0;
        st.goal.reset();
        st.glide.reset();
        st.wheel = false;
        if (!st.scrollable) return;
        gfx::Point p = e.localIn(*n->el);
        st.dragging = true;
        st.moved = false;
        st.thumbDrag = false;
        st.pointer = e.pointerId();
        st.startY = st.lastY = p.y;
        st.startOffset = st.y;
        st.lastMoveAt = clock;
        float w = n->box.w;
        // The bar's touch strip runs from 16 px inside the right edge to 2 px beyond it: 184 to
        // 202 in a 200 px box.
        bool onStrip = p.x >= w - 16 && p.x <= w + 2;
        bool mouse = e.input().type == gfx::PointerType::Mouse;
        if (onStrip && maxScroll(*n) > 0) {
            bool onThumb = p.y >= st.thumbY - 8 && p.y <= st.thumbY + st.thumbLength + 8;
            // A touch on the strip but off the thumb falls through and stays an ordinary content
            // drag.
            if (onThumb || mouse) {
                if (!onThumb) {
                    // A mouse press off the thumb first brings the thumb's middle under the pointer.
                    float track = n->box.h - st.thumbLength;
                    // With a 150 px free track and a 50 px thumb, a press at 100 gives (100 - 25)
                    // / 150 = 0.5, half of the scroll range.
                    float f = track > 0 ? (p.y - st.thumbLength / 2) / track : 0;
                    scrollTo(*n, std::clamp(f, 0.0f, 1.0f) * maxScroll(*n));
                    // Moves are measured from this offset, so it must be read again after the
                    // jump.
                    st.startOffset = st.y;
                    drawScroll(*n);
                    scrolled = true;
                }
                st.thumbDrag = true;
                // A thumb drag skips the threshold. Marking it as moved and swallowing the tap
                // keeps its release from also tapping something.
                st.moved = true;
                swallowTap = true;
                releaseAll();
                if (e.stage()) e.stage()->capture(e.pointerId(), *n->el);
            }
        }
    });
    on(PointerEventType::Move, [this, n](PointerEvent& e) {
        ScrollState& st = *n->scroll;
        if (!st.dragging || e.pointerId() != st.pointer) return;
        gfx::Point p = e.localIn(*n->el);
        float max = maxScroll(*n);
        if (st.thumbDrag) {
            float track = n->box.h - st.thumbLength;
            // Each pixel of the thumb stands for max / track pixels of content: 600 over 150 gives
            // 4.
            scrollTo(*n, st.startOffset + (p.y - st.startY) * (track > 0 ? max / track : 0));
        } else {
            float dy = p.y - st.startY;
            if (!st.moved) {
                if (std::fabs(dy) < DRAG_START_PX) return;
                // Now a drag: the press below lets go, and the content does not jump by the threshold.
                st.moved = true;
                swallowTap = true;
                releaseAll();
                // Shifts the starting point by the threshold, so a first travel of 10 px moves the
                // content by only 2.
                st.startY += dy > 0 ? DRAG_START_PX : -DRAG_START_PX;
                if (e.stage()) e.stage()->capture(e.pointerId(), *n->el);
            }
            // The floor of 1 ms avoids dividing by zero when two moves share a clock value.
            double since = std::max(0.001, clock - st.lastMoveAt);
            float movement = p.y - st.lastY;
            // Moving the pointer down lowers the offset, hence the minus sign. The 60/40 blend
            // smooths uneven moves: -10 px in 0.02 s from rest gives 500 x 0.6 = 300 px/s.
            st.v = static_cast<float>(-(movement / since) * 0.6 + st.v * 0.4);
            scrollTo(*n, st.startOffset - (p.y - st.startY));
        }
        st.lastY = p.y;
        st.lastMoveAt = clock;
        drawScroll(*n);
        scrolled = true;
    });
    auto end = [this, n](PointerEvent& e) {
        ScrollState& st = *n->scroll;
        if (!st.dragging || e.pointerId() != st.pointer) return;
        st.dragging = false;
        // Only a flick still moving at its release keeps going.
        if (!(st.moved && !st.thumbDrag && clock - st.lastMoveAt < FLICK_WINDOW_S)) st.v = 0;
        // Releases the pointer only if this node holds the capture, so another node's capture is
        // left alone.
        if (e.stage() && e.stage()->captured(e.pointerId()) == n->el) e.stage()->release(e.pointerId());
    };
    on(PointerEventType::Up, end);
    on(PointerEventType::UpOutside, end);
    on(PointerEventType::Cancel, end);
}

// Walks outwards and gives each scrollable ancestor a goal; `stepScroll` does the moving later. As
// nothing has moved yet, `shift` tells the outer scrollers where the inner ones will have put the
// node.
void Ui::Impl::reveal(UiNode& node) {
    float shift = 0;  // how far the inner scrolls already moved the node
    for (UiNode* a = node.parent; a; a = a->parent) {
        if (!a->scroll || maxScroll(*a) <= 0) continue;
        ScrollState& st = *a->scroll;
        float top = screenPosition(node).y - shift, bottom = top + node.box.h;
        float cTop = screenPosition(*a).y, cBottom = cTop + a->box.h;
        // A node starting 10 px above the view gets -10 - 12 = -22. For one below, the smaller of
        // the two distances is taken, so a node taller than the box does not lose its top edge.
        float by = 0;
        if (top - REVEAL_MARGIN < cTop) by = (top - REVEAL_MARGIN) - cTop;
        else if (bottom + REVEAL_MARGIN > cBottom) by = std::min(bottom + REVEAL_MARGIN - cBottom, top - cTop);
        if (by == 0) continue;
        float from = st.goal ? *st.goal : st.y;
        float goal = std::clamp(from + by, 0.0f, maxScroll(*a));
        // Adds the clamped movement, not the wanted one, because an ancestor near its limit moves
        // less.
        shift += goal - st.y;
        st.goal = goal;
        st.glide.reset();
        st.wheel = false;
        st.v = 0;
    }
}

// Searches the visible tree for the scrollable box with the largest area. Hidden nodes are dropped
// with their whole branch, and the strict comparison keeps the first one visited on a tie.
UiNode* Ui::Impl::largestScroller() {
    UiNode* best = nullptr;
    float area = 0;
    if (!root || !box->visible()) return nullptr;
    std::vector<UiNode*> stack{root.get()};
    while (!stack.empty()) {
        UiNode* n = stack.back();
        stack.pop_back();
        if (!n->visibleStyle()) continue;
        if (n->scroll && maxScroll(*n) > 0 && n->box.w * n->box.h > area) {
            area = n->box.w * n->box.h;
            best = n;
        }
        for (auto& c : n->children) stack.push_back(c.get());
    }
    return best;
}

// Tries children last to first and before the node itself, so the innermost scroller wins. A
// scroller with nothing to scroll is passed over in favour of one around it.
UiNode* Ui::Impl::scrollerAt(UiNode& node, gfx::Point at) {
    if (!node.visibleStyle()) return nullptr;
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
        if (UiNode* inner = scrollerAt(**it, at)) return inner;
    if (node.scroll && maxScroll(node) > 0) {
        gfx::Point p = screenPosition(node);
        if (gfx::Rect{p.x, p.y, node.box.w, node.box.h}.contains(at)) return &node;
    }
    return nullptr;
}

bool Ui::scrollPage(int direction) {
    Impl& m = *impl_;
    UiNode* n = m.largestScroller();
    if (!n) return false;
    ScrollState& st = *n->scroll;
    // Starts from a pending goal, so quick repeated calls add up instead of restarting from the
    // half-finished offset.
    float from = st.goal ? *st.goal : st.y;
    st.goal = std::clamp(from + static_cast<float>(direction) * PAGE_SHARE * n->box.h, 0.0f, m.maxScroll(*n));
    st.glide.reset();
    st.wheel = false;
    st.v = 0;
    return true;
}

// The pointer is converted into the container's space, and the delta is divided by its vertical
// scale: 100 screen pixels at scale 2 scroll 50. False means no scroller was found there.
bool Ui::wheel(gfx::Point screen, float deltaY) {
    Impl& m = *impl_;
    if (!m.root || !m.box->visible()) return false;
    gfx::Point at = m.box->toLocal(screen);
    UiNode* n = m.scrollerAt(*m.root, at);
    if (!n) return false;
    ScrollState& st = *n->scroll;
    float scale = m.box->worldTransform().d;
    float delta = deltaY / (scale > 0 ? scale : 1);
    // Only an earlier wheel goal is built upon. Any other pending goal is dropped and the movement
    // starts from the present offset.
    float from = st.wheel && st.goal ? *st.goal : st.y;
    st.goal = std::clamp(from + delta, 0.0f, m.maxScroll(*n));
    st.wheel = true;
    st.v = 0;
    st.glide.reset();
    return true;
}

}  // namespace engine
