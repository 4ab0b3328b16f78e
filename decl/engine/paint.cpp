// Painting nodes into the scene graph: backgrounds, plaques and glows redrawn only when their look
// or size changed, texts set from the shown style, placement about the box's centre, the drawing
// properties' filters, the edges extended under the safe-area insets, clips and culling.
#include <cmath>

#include <fmt/format.h>

#include "decl/engine/internal.h"

namespace engine {

namespace {

namespace P = css::prop;

// NaN from number() stands for "no number here" and gives the fallback, so a property set to 0
// stays 0 and is not replaced.
float num(const css::Style& s, int p, float fallback = 0) {
    double v = sv(s, p).number();
    return std::isnan(v) ? fallback : static_cast<float>(v);
}

css::Color colour(const css::Style& s, int p) { return sv(s, p).color; }

// The mask keeps the low 24 bits, so the result has no way left to say "unset". Callers therefore
// compare with css::NO_COLOR before converting.
gfx::Rgb rgb(css::Color c) { return static_cast<gfx::Rgb>(c) & 0xffffff; }

// The defaults apply when the value names just a picture: insets of 5 on the four sides, drawn at
// scale 2.
struct Slice {
    std::string picture;
    gfx::Insets insets{5, 5, 5, 5};
    float scale = 2;
};

// `<picture> [top [right [bottom [left]]]] [/ scale]`.
Slice parseSlice(const std::string& value) {
    // Built on demand so that each failed check below throws the same message, quoting the whole
    // value as written in the sheet.
    auto bad = [&] {
        return Error(fmt::format("panel-art: invalid slice \"{}\"; use frame [top right bottom left] [/ positive scale]", value));
    };
    Slice s;
    std::string head = value, tail;
    // The split is at the first slash, so a picture name cannot hold one. With "a / 2 / 3" the
    // tail is " 2 / 3"; strtof stops after the 2 and the leftover text is rejected below.
    if (auto slash = value.find('/'); slash != std::string::npos) {
        head = value.substr(0, slash);
        tail = value.substr(slash + 1);
    }
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < head.size()) {
        while (i < head.size() && std::isspace(static_cast<unsigned char>(head[i]))) ++i;
        std::size_t start = i;
        while (i < head.size() && !std::isspace(static_cast<unsigned char>(head[i]))) ++i;
        // Blanks at the end of the head leave start equal to i; without this test they would add
        // an empty word.
        if (i > start) words.push_back(head.substr(start, i - start));
    }
    // One picture name plus at most four insets.
    if (words.empty() || words.size() > 5) throw bad();
    s.picture = words[0];
    std::vector<float> n;
    for (std::size_t w = 1; w < words.size(); ++w) {
        char* end = nullptr;
        float v = std::strtof(words[w].c_str(), &end);
        // Rejects a word that has no number, or has something other than "px" after it. Writing
        // !(v >= 0) instead of v < 0 also catches NaN, for which both comparisons are false.
        if (end == words[w].c_str() || (*end && std::string_view(end) != "px") || !(v >= 0)) throw bad();
        n.push_back(v);
    }
    if (!n.empty()) {
        // Missing sides follow the CSS shorthand: "4" gives 4 on the four sides, "4 6" gives 4 6 4
        // 6, and "4 6 8" gives 4 6 8 6, the left side copying the right.
        float top = n[0], right = n.size() > 1 ? n[1] : top, bottom = n.size() > 2 ? n[2] : top, left = n.size() > 3 ? n[3] : right;
        s.insets = {top, right, bottom, left};
    }
    // Looks for the slash in the value, not for text in the tail, so "frame /" with nothing after
    // the slash is an error and does not fall back to scale 2.
    if (value.find('/') != std::string::npos) {
        char* end = nullptr;
        std::string t = tail;
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.erase(t.begin());
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
        float v = std::strtof(t.c_str(), &end);
        // The scale must be above zero because drawBackground divides the box by it. Unlike the
        // insets, it takes no "px".
        if (t.empty() || *end || !(v > 0)) throw bad();
        s.scale = v;
    }
    return s;
}

// Joins what the background's look depends on into one string: box size, edge extension and the
// paint properties. A property that drawBackground starts to read must be covered here, or
// changing it alone will not cause a redraw. The box's position is left out, since moving a node
// needs no new drawing.
std::string backgroundKey(const UiNode& node, const css::Style& s) {
    std::string key = fmt::format("{}x{} {},{},{},{}", node.box.w, node.box.h, node.ext.top, node.ext.right, node.ext.bottom, node.ext.left);
    for (int p = 0; p < css::PROPS.size() && p < static_cast<int>(s.size()); ++p) {
        // The four named properties are taken whether or not their table entry is flagged as
        // paint.
        if (!css::PROPS[p].paint && p != P::BACKGROUND_COLOR && p != P::BORDER_COLOR && p != P::BORDER_WIDTH && p != P::PANEL_ART)
            continue;
        const auto& v = sv(s, p);
        // Of the numbers a value holds, just the first goes into the key.
        key += fmt::format("|{} {} {} {}", v.n[0], v.color, v.word, v.percent);
    }
    return key;
}

// Draws either a nine-slice plaque or a filled and outlined shape, and does nothing while the key
// matches the last one. It reads node.ext, so paint must store the new extension first.
void drawBackground(Ui::Impl& m, UiNode& node, const css::Style& s) {
    std::string key = backgroundKey(node, s);
    if (key == node.bgKey) return;
    node.bgKey = key;
    const gfx::Insets& e = node.ext;
    // The extension is added outside the box: a 100x50 box with 20 px at the top is drawn from y =
    // -20 with height 70, while the children keep their coordinates.
    float x = -e.left, y = -e.top, w = node.box.w + e.left + e.right, h = node.box.h + e.top + e.bottom;
    // Cleared before the choice below, so a node that switches to a plaque does not keep its old
    // fill behind it.
    node.bg->clear();
    const std::string& art = sv(s, P::PANEL_ART).word;
    if (!art.empty() && art != "none") {
        Slice slice = parseSlice(art);
        // Made on first use and put right after bg among the children of el, which owns it;
        // node.plaque is a plain pointer to that child.
        if (!node.plaque) {
            auto plaque = std::make_unique<gfx::NineSlice>();
            plaque->setLabel(node.key + ".plaque");
            node.plaque = static_cast<gfx::NineSlice*>(&node.el->addChildAt(std::move(plaque), node.el->indexOf(*node.bg) + 1));
        }
        // With no texture hook, or a hook that finds nothing, the plaque gets an empty handle but
        // keeps its insets, size and tint.
        auto picture = m.options.texture ? m.options.texture(slice.picture) : std::nullopt;
        node.plaque->setPicture(picture ? *picture : gfx::PictureHandle());
        node.plaque->setInsets(slice.insets);
        // The plaque is drawn at its scale: its unscaled size is the box divided by the scale.
        node.plaque->setSize({w / slice.scale, h / slice.scale});
        // For a 40x20 box at scale 2 the plaque is sized 20x10 and scaled back to 40x20, so its
        // insets also appear twice as large on screen.
        node.plaque->setScale(slice.scale);
        node.plaque->setPosition(x, y);
        // On a plaque the background colour becomes a tint; white leaves the picture's own
        // colours.
        css::Color tint = colour(s, P::BACKGROUND_COLOR);
        node.plaque->setTint(tint == css::NO_COLOR ? gfx::WHITE : rgb(tint));
        node.plaque->setVisible(true);
        return;
    }
    // Hidden, not destroyed, so it can be reused later. drawGlow looks at this visibility to
    // decide whether a glow may show.
    if (node.plaque) node.plaque->setVisible(false);
    css::Color fill = colour(s, P::BACKGROUND_COLOR);
    css::Color border = colour(s, P::BORDER_COLOR);
    float bw = num(s, P::BORDER_WIDTH);
    float radius = num(s, P::CORNER_RADIUS);
    css::Color fade = colour(s, P::BACKGROUND_FADE);
    float opacity = num(s, P::BACKGROUND_OPACITY, 1);
    // A fade or an opacity below 1 also selects the round-rect path, even with radius 0, and the
    // outline below follows the same choice.
    bool rounded = radius != 0 || fade != css::NO_COLOR || opacity < 1;
    if (fill != css::NO_COLOR && w > 0 && h > 0) {
        gfx::Fill f;
        f.colour = rgb(fill);
        f.alpha = rounded ? opacity : 1.0f;
        if (fade != css::NO_COLOR)
            f.gradient = gfx::LinearGradient{{0, y}, {0, y + h}, {{0, rgb(fill), opacity}, {1, rgb(fade), opacity}}};
        if (rounded) node.bg->roundRect(x, y, w, h, radius).fill(f);
        else node.bg->rect(x, y, w, h).fill(f);
    }
    // The path is inset by half the border width: a 2 px border on a 40x20 box runs along 1,1 with
    // size 38x18. Requiring both sides to exceed the width keeps that path's size positive.
    if (border != css::NO_COLOR && bw > 0 && w > bw && h > bw) {
        // The outline lies inside the box.
        gfx::Stroke stroke{bw, rgb(border)};
        // The path's radius shrinks by the same half width, so the outer edge keeps the box's
        // radius: 6 with a 2 px border gives a path radius of 5.
        if (rounded) node.bg->roundRect(x + bw / 2, y + bw / 2, w - bw, h - bw, std::max(0.0f, radius - bw / 2)).stroke(stroke);
        else node.bg->rect(x + bw / 2, y + bw / 2, w - bw, h - bw).stroke(stroke);
    }
}

// Must run after drawBackground, which settles whether the plaque is visible; a visible plaque
// suppresses the glow.
void drawGlow(UiNode& node, const css::Style& s) {
    css::Color c = colour(s, P::GLOW_COLOR);
    float size = num(s, P::GLOW_SIZE);
    bool under = c != css::NO_COLOR && size > 0 && !(node.plaque && node.plaque->visible());
    if (!under) {
        if (node.glow) node.glow->setVisible(false);
        return;
    }
    if (!node.glow) {
        auto glow = std::make_unique<gfx::Graphics>();
        glow->setLabel(node.key + ".glow");
        // Index 0 puts the glow beneath the background and the content.
        node.glow = static_cast<gfx::Graphics*>(&node.el->addChildAt(std::move(glow), 0));
    }
    node.glow->setVisible(true);
    // The rings are filled white and coloured by this tint, so a change of colour needs no
    // rebuild.
    node.glow->setTint(rgb(c));
    float radius = num(s, P::CORNER_RADIUS);
    // The rings are rebuilt only when the box or radius changes or the size leaves half to double
    // of what they were built for; in between they are scaled.
    float built = 0;
    std::string prefix = fmt::format("{}x{} r{} s", node.box.w, node.box.h, radius);
    // glowKey is the prefix followed by the size the rings were built for, so that size is read
    // back from the key itself. Another box or radius gives another prefix, built stays 0 and the
    // rings are rebuilt.
    if (node.glowKey.rfind(prefix, 0) == 0) built = std::strtof(node.glowKey.c_str() + prefix.size(), nullptr);
    // Rings built for 6 serve sizes from 3 to 12 by scaling; 13 rebuilds them.
    if (!(built > 0) || size < built / 2 || size > built * 2) {
        built = size;
        node.glowKey = prefix + fmt::format("{}", built);
        node.glow->clear();
        for (int i = 1; i <= 6; ++i) {
            // Built for 6, the rings reach 1 to 6 px out. They overlap, so six faint layers add up
            // next to the box and a single one is left at the rim. The radius grows with the reach
            // to keep the corners concentric.
            float out = built * static_cast<float>(i) / 6;
            node.glow->roundRect(-out, -out, node.box.w + 2 * out, node.box.h + 2 * out, radius + out).fill({gfx::WHITE, 0.07f});
        }
    }
    float k = size / built;
    float cx = node.box.w / 2, cy = node.box.h / 2;
    // Scales the outermost ring to the wanted reach: for a 40x20 box built at 6 and shown at 12, x
    // is 64/52 and y is 44/32. The axes differ because the same reach is a larger share of the
    // shorter side. The lower bound avoids dividing by zero.
    float sx = (node.box.w + 2 * size) / std::max(1e-3f, node.box.w + 2 * built) * (k > 0 ? 1 : 0);
    float sy = (node.box.h + 2 * size) / std::max(1e-3f, node.box.h + 2 * built) * (k > 0 ? 1 : 0);
    // Pivot and position are both the box's centre, so the glow grows evenly to both sides and
    // does not shift at scale 1.
    node.glow->setPivot({cx, cy});
    node.glow->setPosition(cx, cy);
    node.glow->setScale({sx, sy});
}

// The order of the pushes is the order in the list handed to the node, so moving one of these
// lines changes the filter chain.
std::vector<gfx::Filter> filtersOf(const css::Style& s) {
    std::vector<gfx::Filter> out;
    if (css::Color c = colour(s, P::SILHOUETTE); c != css::NO_COLOR) out.push_back(gfx::Filter::colourMatrix(gfx::silhouetteMatrix(rgb(c))));
    if (float b = num(s, P::BLUR); b > 0) out.push_back(gfx::Filter::blur(b, 2));
    // Sepia and grayscale are switches, not amounts: 0.3 and 1 both give the full matrix.
    if (num(s, P::SEPIA) > 0) out.push_back(gfx::Filter::colourMatrix(gfx::sepiaMatrix(1)));
    if (num(s, P::GRAYSCALE) > 0) out.push_back(gfx::Filter::colourMatrix(gfx::grayscaleMatrix(1)));
    if (css::Color c = colour(s, P::INK_OUTLINE); c != css::NO_COLOR) out.push_back(gfx::Filter::inkOutline(rgb(c), 0.3f));
    return out;
}

// True for both kinds of clipping container; paint uses it to refuse a cached branch beneath one.
bool clipped(const UiNode& node) {
    const auto& o = sv(node.shown(), P::OVERFLOW).word;
    return o == "scroll" || o == "hidden";
}

}  // namespace

// Turns the node's shown style into what the text drawing takes. The caller picks the wrap width;
// paint passes 0 for text that does not wrap.
gfx::TextStyle Ui::Impl::textStyle(const UiNode& node, float wrapWidth) const {
    const css::Style& s = node.shown();
    gfx::TextStyle t;
    t.family = sv(s, P::FONT_FAMILY).word;
    t.size = num(s, P::FONT_SIZE, 18);
    // Just the word "bold" gives 700; other words, and numeric weights that arrive as numbers, are
    // not looked at here.
    t.weight = sv(s, P::FONT_WEIGHT).word == "bold" ? 700 : 400;
    css::Color fc = colour(s, P::FONT_COLOR);
    t.colour = fc == css::NO_COLOR ? gfx::WHITE : rgb(fc);
    const auto& align = sv(s, P::TEXT_ALIGN).word;
    t.align = align == "center" ? gfx::TextAlign::Center : align == "right" ? gfx::TextAlign::Right : gfx::TextAlign::Left;
    t.letterSpacing = num(s, P::LETTER_SPACING);
    t.lineHeight = num(s, P::LINE_HEIGHT);
    t.wrapWidth = wrapWidth;
    css::Color stroke = colour(s, P::TEXT_STROKE_COLOR);
    float strokeWidth = num(s, P::TEXT_STROKE_WIDTH);
    if (stroke != css::NO_COLOR && strokeWidth > 0) {
        t.strokeColour = rgb(stroke);
        t.strokeWidth = strokeWidth;
    }
    if (css::Color g = colour(s, P::TEXT_GLOW_COLOR); g != css::NO_COLOR && num(s, P::TEXT_GLOW_SIZE) > 0)
        t.shadow = gfx::TextShadow{rgb(g), 1, num(s, P::TEXT_GLOW_SIZE), {0, 0}};
    if (css::Color f = colour(s, P::TEXT_FADE); f != css::NO_COLOR) t.fade = rgb(f);
    // Tag handling is switched on by the text itself, so plain strings go without it.
    t.colourTags = node.text.find("<#") != std::string::npos;
    if (css::Color mc = colour(s, P::MARK_STROKE_COLOR); mc != css::NO_COLOR) {
        t.markStrokeColour = rgb(mc);
        t.markStrokeWidth = num(s, P::MARK_STROKE_WIDTH);
    }
    return t;
}

// Repaints this node if something it depends on changed, then goes on to its children either way.
// parentAt is the parent's laid-out corner, without scrolling or translation; scroller is the
// nearest scrolling ancestor, or null; all also redraws the scroll state of unchanged scroll
// containers.
void Ui::Impl::paint(UiNode& node, bool all, UiNode* scroller, gfx::Point parentAt) {
    const css::Style& s = node.shown();
    gfx::Point at{parentAt.x + node.box.x, parentAt.y + node.box.y};

    // Edge-to-edge panels reach under the insets; their content stays in the safe area.
    gfx::Insets ext;
    const gfx::Insets& bleed = viewport.bleed;
    if (node.container() && !scroller && (bleed.top > 0 || bleed.right > 0 || bleed.bottom > 0 || bleed.left > 0)) {
        // An edge counts as touching within half a px, which absorbs fractions from layout. A
        // panel at y 0.3 is extended at the top, one at y 2 is not. Inside a scroller nothing is
        // extended.
        if (std::fabs(at.y) <= 0.5f) ext.top = bleed.top;
        if (std::fabs(at.x) <= 0.5f) ext.left = bleed.left;
        if (std::fabs(at.x + node.box.w - viewport.width) <= 0.5f) ext.right = bleed.right;
        if (std::fabs(at.y + node.box.h - viewport.height) <= 0.5f) ext.bottom = bleed.bottom;
    }
    // A new input to painting has to be compared here or set paintDirty, or nodes will keep a
    // stale drawing.
    bool same = node.drawn.valid && !node.paintDirty && node.drawn.shown == node.css.shown && node.drawn.box == node.box &&
                node.drawn.text == node.text && node.drawn.ext == ext;
    if (!same) {
        ++work.painted;
        // Saved now because the assignment to node.drawn below resets the bitmap flag to false.
        bool wasBitmap = node.drawn.bitmap;
        node.ext = ext;
        node.drawn = {node.css.shown, node.box, node.text, node.texture, false, ext, true};
        node.paintDirty = false;
        bool hidden = sv(s, P::DISPLAY).word == "none";
        node.el->setVisible(!hidden);
        // What was drawn is already recorded, so an unchanged hidden node is not repainted on the
        // next pass. The children are skipped as well.
        if (hidden) return;
        float w = node.box.w, h = node.box.h;

        if (node.kind == ElementKind::Custom) {
            gfx::Size size{w, h};
            if (!node.element || node.props != node.elementProps || size != node.elementSize) {
                const ElementFactory* factory = elementFactory(node.type);
                // The old element outlives the factory call so that the new one can take over its
                // state, but the nodes under node.drawing are already destroyed by then. It is
                // released right after the call.
                std::unique_ptr<Element> old = std::move(node.element);
                node.drawing->destroyChildren();
                Value props = Value::record(node.props);
                ElementInput input{*node.drawing, props, size, s, options, reducedMotion()};
                if (factory) node.element = (*factory)(input, old.get());
                old.reset();
                // A drawing that moves from the start (a growing shape, a flicker) keeps the frames
                // coming: its branch is marked moving so the next frame steps it.
                if (node.element && node.element->moving()) {
                    for (UiNode* a = &node; a; a = a->parent) a->motion = true;
                }
                node.elementProps = node.props;
                node.elementSize = size;
            }
        }
        if (node.container()) {
            drawBackground(*this, node, s);
            drawGlow(node, s);
        }

        float tx = static_cast<float>(sv(s, P::TRANSLATE).n[0]), ty = static_cast<float>(sv(s, P::TRANSLATE).n[1]);
        // The pivot is the centre, so half the size is added after rounding the corner. A 40x20
        // box at 0,0 translated by 5,7 has its centre at 25,17; at scale 2 its corner then lands
        // at -15,-3.
        node.el->setPivot({w / 2, h / 2});
        // The box's corner sits on a whole px (so a full-width panel meets the window's edges), with
        // scale and rotation about the centre.
        node.el->setPosition(std::round(node.box.x + tx) + w / 2, std::round(node.box.y + ty) + h / 2);
        node.el->setScale({static_cast<float>(sv(s, P::SCALE).n[0]), static_cast<float>(sv(s, P::SCALE).n[1])});
        node.el->setRotation(num(s, P::ROTATE));
        float alpha = num(s, P::OPACITY, 1);
        node.el->setAlpha(alpha);
        css::Color tint = colour(s, P::TINT);
        node.el->setTint(tint == css::NO_COLOR ? gfx::WHITE : rgb(tint));
        node.el->setFilters(filtersOf(s));

        if (node.kind == ElementKind::Text) {
            bool wraps = sv(s, P::TEXT_WRAP).word == "wrap";
            // Zero stands for no wrapping, so a wrapped text in a box of no width is given 1
            // instead.
            gfx::TextStyle style = textStyle(node, wraps ? std::max(1.0f, w) : 0);
            std::shared_ptr<const gfx::BitmapFace> face;
            // The hook may return null while no face is ready; the text then goes to the ordinary
            // label.
            if (sv(s, P::TEXT_RENDER).word == "bitmap" && options.bitmapFont) face = options.bitmapFont(style);
            gfx::Size measured;
            if (face) {
                // Once made, the figures stay beside the label, and one of the two is hidden.
                if (!node.figures) {
                    node.figures = &node.el->add<gfx::BitmapText>();
                    node.figures->setLabel(node.key);
                }
                node.figures->setFace(face);
                node.figures->setText(node.text);
                // Figures are drawn white and tinted to the font colour, unless faded.
                node.figures->setTint(style.fade ? gfx::WHITE : style.colour);
                node.figures->setVisible(true);
                node.label->setVisible(false);
                measured = node.figures->size();
            } else {
                if (node.figures) node.figures->setVisible(false);
                node.label->setVisible(true);
                node.label->setStyle(style);
                node.label->setText(node.text);
                measured = node.label->size();
            }
            if (bool(face) != wasBitmap) {
                // Switching between figures and ordinary text measures anew.
                node.remeasure = true;
                needLayout = true;
            }
            // Stored after the comparison above, ready to be the next repaint's wasBitmap.
            node.drawn.bitmap = bool(face);
            float dx = 0;
            // Aligned by the measured width: 40 px of text in a 100 px box starts at 30 when
            // centred and at 60 when right-aligned. Text wider than the box gets a negative start
            // and sticks out.
            if (style.align == gfx::TextAlign::Center) dx = (w - measured.width) / 2;
            else if (style.align == gfx::TextAlign::Right) dx = w - measured.width;
            gfx::Node* drawn = face ? static_cast<gfx::Node*>(node.figures) : node.label;
            drawn->setPosition(std::round(dx), 0);
        } else if (node.kind == ElementKind::Sprite) {
            node.sprite->setPosition(w / 2, h / 2);
            node.sprite->setScale(num(s, P::IMAGE_SCALE, 2));
        }

        // Only nodes with handlers, or told to, catch the pointer, over their box.
        bool catches = node.hasHandlers() || sv(s, P::POINTER_EVENTS).word == "auto";
        // A container that can scroll has to receive the wheel and drags even without handlers of
        // its own.
        if (node.scroll && node.scroll->scrollable) catches = true;
        if (catches) {
            node.el->setPointerMode(gfx::PointerMode::Static);
            // The hit area includes the extension, so the part drawn under the insets also
            // responds.
            node.el->setHitArea(gfx::HitArea::box({-ext.left, -ext.top, w + ext.left + ext.right, h + ext.top + ext.bottom}));
        } else {
            node.el->setPointerMode(gfx::PointerMode::Passive);
            node.el->setHitArea(std::nullopt);
        }
        // Comes last to override the choice above: a node faded to 0.01 or less takes no pointer,
        // handlers or not.
        if (alpha <= 0.01f) node.el->setPointerMode(gfx::PointerMode::None);

        if (node.container()) {
            bool hiddenClip = sv(s, P::OVERFLOW).word == "hidden";
            if (hiddenClip) {
                float radius = num(s, P::CORNER_RADIUS);
                std::string key = fmt::format("hidden {}x{} r{} {},{},{},{}", w, h, radius, ext.top, ext.right, ext.bottom, ext.left);
                if (!node.cut) {
                    node.cut = &node.el->add<gfx::Graphics>();
                    node.cut->setLabel(node.key + ".cut");
                }
                if (key != node.clipKey) {
                    node.clipKey = key;
                    node.cut->clear();
                    node.cut->roundRect(-ext.left, -ext.top, w + ext.left + ext.right, h + ext.top + ext.bottom, radius).fill({});
                }
                // The mask goes on inner and not on el, so the node's own background and glow are
                // not cut.
                node.inner->setMask(node.cut);
            } else if (!node.scroll && node.cut) {
                // The mask is taken off before the node it points to is destroyed.
                node.inner->setMask(nullptr);
                node.el->destroyChild(*node.cut);
                node.cut = nullptr;
                // Without this, a return to the same clip size would match the old key and leave
                // the newly made cut empty.
                node.clipKey.clear();
            }
            if (node.scroll) drawScroll(node);
        }

        if (sv(s, P::RENDER_CACHE).word == "auto") {
            // The parents are searched up to the root, since a clip at any height above rules out
            // the cache.
            for (const UiNode* a = node.parent; a; a = a->parent)
                if (clipped(*a))
                    throw Error("render-cache: cached branches cannot be inside a clipped ancestor; cache an unclipped panel, such as "
                                "the fixed map HUD");
            node.el->setCached(true, 2, false);
        } else if (node.el->cached()) {
            node.el->setCached(false);
        }
    } else if (node.scroll && all) {
        drawScroll(node);
    }
    if (!node.visibleStyle()) return;
    // Children get the unscrolled corner; a scroll container passes itself on as the scroller for
    // its whole branch.
    for (auto& child : node.children) paint(*child, all, node.scroll ? &node : scroller, at);
}

// Switches off rendering for nodes marked render-cull that lie well outside port. Both port and
// parentAt are in screen coordinates with scrolling applied.
void Ui::Impl::cull(UiNode& node, const gfx::Rect& port, gfx::Point parentAt) {
    gfx::Point at{parentAt.x + node.box.x, parentAt.y + node.box.y};
    if (sv(node.shown(), P::RENDER_CULL).word == "auto") {
        gfx::Rect b{at.x, at.y, node.box.w, node.box.h};
        const float m = 32;
        // With a port from 0 to 100, a row at y 160 is out since 160 > 132, and one at y 120 still
        // renders. The 32 px band has nodes rendering before they come into view.
        bool out = b.right() < port.x - m || b.x > port.right() + m || b.bottom() < port.y - m || b.y > port.bottom() + m;
        node.culled = out;
        node.el->setRenderable(!out);
    } else if (node.culled) {
        // The property is no longer set, so a node culled earlier has to be made renderable again.
        node.culled = false;
        node.el->setRenderable(true);
    }
    gfx::Rect inner = port;
    gfx::Point childAt = at;
    if (node.scroll) {
        float margin = std::max(0.0f, num(node.shown(), P::OVERFLOW_CLIP_MARGIN));
        // Only a scroll container replaces the port for its children; other nodes pass on the one
        // they were given.
        inner = gfx::Rect{at.x, at.y, node.box.w, node.box.h}.grown(margin);
        childAt.y -= node.scroll->y;
    }
    for (auto& child : node.children) cull(*child, inner, childAt);
}

// Adds up the box corners to the root, taking off the scroll offset of each ancestor. The node's
// own scroll is left out because it moves its children, not itself. Translation, scale and
// rotation are not counted.
gfx::Point screenPosition(const UiNode& node) {
    gfx::Point at{node.box.x, node.box.y};
    for (const UiNode* a = node.parent; a; a = a->parent) {
        at.x += a->box.x;
        at.y += a->box.y - (a->scroll ? a->scroll->y : 0);
    }
    return at;
}

}  // namespace engine
