// The mapping of each node's shown style onto a Yoga node, the text and picture measures, and the
// boxes read back. Yoga nodes persist between layouts: a node's settings are rewritten only when its
// shown style changed, and the whole Yoga tree is rebuilt only when some list of children changed.
#include <cmath>

#include <fmt/format.h>

#include "decl/engine/internal.h"

namespace engine {

namespace {

namespace P = css::prop;

// The engine being laid out: the measures reach its measurer and styles through it. The page has
// one thread and a layout never nests.
Ui::Impl* laying = nullptr;

// A NaN style number stands for "no length given": the code below turns it into Yoga's auto or
// undefined, or into a default.
bool isNan(double v) { return std::isnan(v); }

// Yoga calls this during YGNodeCalculateLayout and gets the UiNode back through the context set in
// buildYoga. The height limit is ignored. Bitmap figures with a face report their own size, so
// neither wrapping nor the width limit touches them.
YGSize measureText(YGNodeRef y, float width, YGMeasureMode widthMode, float, YGMeasureMode) {
    auto* node = static_cast<UiNode*>(YGNodeGetContext(y));
    node->measured = true;
    if (node->figures && node->figures->face()) {
        gfx::Size s = node->figures->size();
        return {s.width, s.height};
    }
    bool wraps = sv(node->shown(), P::TEXT_WRAP).word == "wrap";
    // Without a width limit a huge number stands in, so wrapping text stays on one line. A
    // non-wrapping text passes 0 to textStyle, which is why a wrapping one squeezed to nothing is
    // held at 1 or more.
    float wrap = widthMode == YGMeasureModeUndefined || std::isnan(width) ? 1000000.0f : width;
    gfx::TextStyle style = laying->textStyle(*node, wraps ? std::max(1.0f, wrap) : 0);
    gfx::TextLayout l = gfx::layoutText(*laying->options.measurer, style, node->text);
    return {l.width, l.height};
}

// Reports the picture's own size times image-scale and ignores both limits, so a box squeezed by
// its parent does not change the measure. With no scale given it is 2: a picture 96 px tall
// measures 192.
YGSize measureSprite(YGNodeRef y, float, YGMeasureMode, float, YGMeasureMode) {
    auto* node = static_cast<UiNode*>(YGNodeGetContext(y));
    node->measured = true;
    float scale = static_cast<float>(sv(node->shown(), P::IMAGE_SCALE).number());
    if (std::isnan(scale)) scale = 2;
    gfx::Size s = node->sprite->picture().size();
    return {s.width * scale, s.height * scale};
}

using SetPoint = void (*)(YGNodeRef, float);

// Writes exactly one of auto, undefined, percent or points, replacing whatever the persistent Yoga
// node held before. Properties without an auto form, such as max-width, pass null for autoFn and
// get YGUndefined, meaning no limit. Percents go in as whole numbers, 50 for 50%.
void setLength(YGNodeRef y, const css::Value& v, SetPoint points, SetPoint percent, void (*autoFn)(YGNodeRef)) {
    if (isNan(v.number())) {
        if (autoFn) autoFn(y);
        else points(y, YGUndefined);
    } else if (v.percent) {
        percent(y, static_cast<float>(v.number()));
    } else {
        points(y, static_cast<float>(v.number()));
    }
}

struct WordRow {
    const char* word;
    int value;
};

// Scans the table in order; a word that isn't in it gives the fallback, so the caller's fallback
// is also the default for an unset or unknown keyword.
template <std::size_t N>
int lookup(const WordRow (&rows)[N], const std::string& word, int fallback) {
    for (const auto& r : rows)
        if (word == r.word) return r.value;
    return fallback;
}

constexpr WordRow JUSTIFY[] = {{"flex-start", YGJustifyFlexStart}, {"center", YGJustifyCenter},
                               {"flex-end", YGJustifyFlexEnd}, {"space-between", YGJustifySpaceBetween}};
constexpr WordRow ALIGN[] = {{"stretch", YGAlignStretch}, {"flex-start", YGAlignFlexStart}, {"center", YGAlignCenter},
                             {"flex-end", YGAlignFlexEnd}};
constexpr WordRow DIRECTION[] = {{"row", YGFlexDirectionRow}, {"column", YGFlexDirectionColumn}};
// Clipping is drawing only: `hidden` is as visible to the layout.
constexpr WordRow OVERFLOW[] = {{"visible", YGOverflowVisible}, {"hidden", YGOverflowVisible}, {"scroll", YGOverflowScroll}};

float num(const css::Style& s, int p, float fallback = 0) {
    double v = sv(s, p).number();
    return isNan(v) ? fallback : static_cast<float>(v);
}

}  // namespace

// Needs node.yoga to exist; buildYoga and refresh call it. Properties are written even when the
// style leaves them unset, because the Yoga node outlives a style and would otherwise keep the
// previous one's values. Yoga marks a node dirty by itself when a written value differs from the
// old one.
void Ui::Impl::writeYoga(UiNode& node) {
    const css::Style& s = node.shown();
    YGNodeRef y = node.yoga;
    YGNodeStyleSetDisplay(y, sv(s, P::DISPLAY).word == "none" ? YGDisplayNone : YGDisplayFlex);
    setLength(y, sv(s, P::WIDTH), YGNodeStyleSetWidth, YGNodeStyleSetWidthPercent, YGNodeStyleSetWidthAuto);
    setLength(y, sv(s, P::HEIGHT), YGNodeStyleSetHeight, YGNodeStyleSetHeightPercent, YGNodeStyleSetHeightAuto);
    setLength(y, sv(s, P::MAX_WIDTH), YGNodeStyleSetMaxWidth, YGNodeStyleSetMaxWidthPercent, nullptr);
    // The root has no parent and so stays relative whatever its style says; layout() adds its left
    // and top afterwards.
    bool absolute = node.parent && sv(s, P::POSITION).word == "absolute";
    YGNodeStyleSetPositionType(y, absolute ? YGPositionTypeAbsolute : YGPositionTypeRelative);
    if (absolute) {
        const auto& left = sv(s, P::LEFT);
        const auto& top = sv(s, P::TOP);
        if (left.percent) YGNodeStyleSetPositionPercent(y, YGEdgeLeft, static_cast<float>(left.number()));
        else YGNodeStyleSetPosition(y, YGEdgeLeft, isNan(left.number()) ? YGUndefined : static_cast<float>(left.number()));
        if (top.percent) YGNodeStyleSetPositionPercent(y, YGEdgeTop, static_cast<float>(top.number()));
        else YGNodeStyleSetPosition(y, YGEdgeTop, isNan(top.number()) ? YGUndefined : static_cast<float>(top.number()));
    } else {
        // Clears the offsets an earlier absolute style may have left; Yoga would shift a relative
        // box by them too.
        YGNodeStyleSetPosition(y, YGEdgeLeft, YGUndefined);
        YGNodeStyleSetPosition(y, YGEdgeTop, YGUndefined);
    }
    YGNodeStyleSetFlexGrow(y, num(s, P::FLEX_GROW));
    YGNodeStyleSetFlexShrink(y, num(s, P::FLEX_SHRINK));
    const auto& basis = sv(s, P::FLEX_BASIS);
    if (isNan(basis.number())) YGNodeStyleSetFlexBasisAuto(y);
    else if (basis.percent) YGNodeStyleSetFlexBasisPercent(y, static_cast<float>(basis.number()));
    else YGNodeStyleSetFlexBasis(y, static_cast<float>(basis.number()));
    // Only panels and buttons get padding, gap and the flex settings; for texts, sprites and
    // custom elements these properties have no effect on layout.
    if (node.container()) {
        const auto& pad = sv(s, P::PADDING);
        const YGEdge edges[] = {YGEdgeTop, YGEdgeRight, YGEdgeBottom, YGEdgeLeft};
        // pad.n runs top, right, bottom, left, the order of edges; readBoxes relies on the same
        // order when it takes n[2] as the bottom padding.
        for (int i = 0; i < 4; ++i) {
            double p = pad.n[static_cast<std::size_t>(i)];
            YGNodeStyleSetPadding(y, edges[i], isNan(p) ? 0 : static_cast<float>(p));
        }
        YGNodeStyleSetGap(y, YGGutterAll, num(s, P::GAP));
        YGNodeStyleSetFlexWrap(y, sv(s, P::FLEX_WRAP).word == "wrap" ? YGWrapWrap : YGWrapNoWrap);
        YGNodeStyleSetFlexDirection(y, static_cast<YGFlexDirection>(lookup(DIRECTION, sv(s, P::FLEX_DIRECTION).word, YGFlexDirectionColumn)));
        YGNodeStyleSetJustifyContent(y, static_cast<YGJustify>(lookup(JUSTIFY, sv(s, P::JUSTIFY_CONTENT).word, YGJustifyFlexStart)));
        YGNodeStyleSetAlignItems(y, static_cast<YGAlign>(lookup(ALIGN, sv(s, P::ALIGN_ITEMS).word, YGAlignStretch)));
        YGNodeStyleSetOverflow(y, static_cast<YGOverflow>(lookup(OVERFLOW, sv(s, P::OVERFLOW).word, YGOverflowVisible)));
    }
    // refresh compares this pointer with css.shown by address, so a different style object counts
    // as a change even if its values are equal.
    node.yogaStyle = node.css.shown.get();
    node.yogaStyleRef = node.css.shown;
}

// Builds the branch depth first, appending children in list order so that Yoga's order matches
// node.children. The context holds the node's address, so a UiNode must not move while its Yoga
// node lives. Any earlier Yoga tree has to be freed first, as node.yoga is simply overwritten.
void Ui::Impl::buildYoga(UiNode& node) {
    node.yoga = YGNodeNewWithConfig(config);
    YGNodeSetContext(node.yoga, &node);
    if (node.kind == ElementKind::Text) YGNodeSetMeasureFunc(node.yoga, measureText);
    else if (node.kind == ElementKind::Sprite) YGNodeSetMeasureFunc(node.yoga, measureSprite);
    writeYoga(node);
    node.remeasure = false;
    for (auto& child : node.children) {
        buildYoga(*child);
        YGNodeInsertChild(node.yoga, child->yoga, YGNodeGetChildCount(node.yoga));
    }
}

// Freeing the frame frees the whole Yoga tree below it, so every live node's pointer into it is
// then cleared. Works with no frame and with no root.
void Ui::Impl::freeYoga() {
    if (frame) YGNodeFreeRecursive(frame);
    frame = nullptr;
    if (!root) return;
    std::vector<UiNode*> stack{root.get()};
    while (!stack.empty()) {
        UiNode* n = stack.back();
        stack.pop_back();
        n->yoga = nullptr;
        n->yogaStyle = nullptr;
        n->yogaStyleRef = nullptr;
        for (auto& c : n->children) stack.push_back(c.get());
    }
}

namespace {

// The path for an unchanged tree: it rewrites only nodes whose shown style is another object, then
// walks on to the children.
void refresh(Ui::Impl& m, UiNode& node) {
    bool changed = node.css.shown.get() != node.yogaStyle;
    if (changed) m.writeYoga(node);
    // Font size, text or picture are unknown to Yoga, so it would reuse its cached measure unless
    // told. Only nodes with a measure function may be marked dirty by hand, hence the check of the
    // kind.
    if ((changed || node.remeasure) && (node.kind == ElementKind::Text || node.kind == ElementKind::Sprite))
        YGNodeMarkDirty(node.yoga);
    node.remeasure = false;
    for (auto& child : node.children) refresh(m, *child);
}

}  // namespace

// Copies Yoga's results, relative to the parent's box, into the live nodes. Children are read
// before the scroll part because the content height comes from their fresh boxes.
void Ui::Impl::readBoxes(UiNode& node) {
    const css::Style& s = node.shown();
    // A hidden branch keeps the boxes it had.
    if (sv(s, P::DISPLAY).word == "none") return;
    gfx::Rect box{YGNodeLayoutGetLeft(node.yoga), YGNodeLayoutGetTop(node.yoga), YGNodeLayoutGetWidth(node.yoga),
                  YGNodeLayoutGetHeight(node.yoga)};
    if (box != node.box) node.paintDirty = true;
    node.box = box;
    for (auto& child : node.children) readBoxes(*child);
    bool scrolls = node.container() && sv(s, P::OVERFLOW).word == "scroll";
    if (scrolls) {
        if (!node.scroll) {
            node.scroll = std::make_unique<ScrollState>();
            wireScroll(node);
        }
        // The content ends at the lowest visible child plus the bottom padding: children ending at
        // 300 with 10 of padding give 310. Hidden children are skipped since their boxes are old
        // ones. Top padding is already inside the children's positions.
        float bottom = 0;
        for (auto& child : node.children)
            if (child->visibleStyle()) bottom = std::max(bottom, child->box.bottom());
        float pad = static_cast<float>(sv(s, P::PADDING).n[2]);
        node.scroll->content = bottom + (std::isnan(pad) ? 0 : pad);
    } else if (node.scroll) {
        // No longer a scroll container: its offset, clip and bar go.
        node.scroll.reset();
        // Scrolling had shifted the children's container, so it goes back to the origin.
        node.inner->setPosition(0, 0);
        wireScroll(node);
        // With overflow hidden the clip mask is still wanted and stays. Otherwise it is detached
        // from the children before its node is destroyed.
        if (node.cut && sv(s, P::OVERFLOW).word != "hidden") {
            node.inner->setMask(nullptr);
            node.el->destroyChild(*node.cut);
            node.cut = nullptr;
            node.clipKey.clear();
        }
        if (node.bar) {
            node.el->destroyChild(*node.bar);
            node.bar = nullptr;
        }
        // The box itself may be the same as before, so the comparison above need not have asked
        // for a repaint.
        node.paintDirty = true;
    }
}

// Sets the engine the measures use, brings the Yoga tree up to date, calculates, and reads the
// boxes back. Needs a root.
void Ui::Impl::layout() {
    laying = this;
    // The first layout has no frame yet and takes this path too. Rebuilding creates every Yoga
    // node anew, so no cached measure survives it.
    if (treeChanged || !frame) {
        freeYoga();
        frame = YGNodeNewWithConfig(config);
        buildYoga(*root);
        YGNodeInsertChild(frame, root->yoga, 0);
        treeChanged = false;
    } else {
        refresh(*this, *root);
    }
    const css::Style& rs = root->shown();
    const auto& left = sv(rs, P::LEFT);
    const auto& top = sv(rs, P::TOP);
    if (left.percent || top.percent) {
        std::string classes;
        for (const auto& c : root->own) classes += "." + c;
        throw Error(fmt::format("root {}{}: its left/top can't be a percent; the root's left/top are px offsets; position a "
                                "panel inside it instead",
                                root->type, classes));
    }
    // The root is the only child of the design space's frame, so its percentages are of the viewport.
    YGNodeStyleSetWidth(frame, viewport.width);
    YGNodeStyleSetHeight(frame, viewport.height);
    // Yoga's default would stretch the root to the viewport's width; with flex-start, a root
    // without a width is only as wide as its content.
    YGNodeStyleSetAlignItems(frame, YGAlignFlexStart);
    YGNodeCalculateLayout(frame, viewport.width, viewport.height, YGDirectionLTR);
    readBoxes(*root);
    // Yoga never saw the root's left and top, so they are added here: 12px and 30px move a root
    // from 0,0 to 12,30. Descendants need no change, their boxes being relative to their parents.
    root->box.x += isNan(left.number()) ? 0 : static_cast<float>(left.number());
    root->box.y += isNan(top.number()) ? 0 : static_cast<float>(top.number());
    laidOut = true;
    laying = nullptr;
}

}  // namespace engine
