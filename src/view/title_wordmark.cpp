/*
 * Builds a node tree for a gold name on a board and a hanging neon sign ringed by bulbs, then
 * drives its flicker from a clock. The constructor builds the still parts and then the sign, whose
 * drawing order is the order its nodes are added. The sign's build leaves raw pointers to the
 * wash, glow, tube and bulb nodes, and animate changes nothing but their alpha and visibility.
 * What it sets comes from bulbLit and neonLevels, pure functions of the time, so the same time
 * gives the same picture.
 */
#include "src/view/title_wordmark.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "decl/css/css.h"

namespace view {

namespace {

constexpr double PI = std::numbers::pi;

// Colours are looked up while the tree is built, so a token changed later does not reach nodes
// already drawn.
gfx::Rgb tokenRgb(std::string_view name) { return static_cast<gfx::Rgb>(css::token(name)); }

// The arch's board: the name sits on it, squeezed to stay between the board's ends.
constexpr gfx::Point NAME_AT{195, 82};
constexpr float NAME_PX = 39;
constexpr float NAME_MOST_W = 270;
constexpr float NAME_OUTLINE = 5;
// Bungee's capitals stand this share of the type size above the baseline.
constexpr float NAME_CAP_SHARE = 0.72f;
constexpr float NAME_SHEEN = 0.18f;

// The sign hangs from the board on two short chains.
constexpr float CHAIN_XS[] = {148, 242};
constexpr float CHAIN_TOP = 101;
// Also sets where the backing starts (101 + 7 = 108). The links in buildChains use fixed offsets,
// so a new length moves the sign without stretching its chains.
constexpr float CHAIN_LENGTH = 7;
constexpr gfx::Rect BACKING{120, CHAIN_TOP + CHAIN_LENGTH, 150, 40};
constexpr float BACKING_RADIUS = 9;
constexpr float BACKING_FACE_INSET = 3;
constexpr float NEON_PX = 36;
constexpr float NEON_TUBE = 3;
constexpr float NEON_BLUR = 9;
constexpr float BULB_RADIUS = 1.8f;
// Half of the face inset, so the bulbs' centres run along the middle of the 3 px rim.
constexpr float BULB_INSET = 1.5f;
// Indexes into the ring's points: with another WORDMARK_BULBS the same numbers fall on other
// places.
constexpr int DEAD_BULBS[] = {3, 4, 11, 16};

// The sputter's dice: a fixed hash of the span number, so every title sputters alike.
double hash(double x) {
    double v = 43758.5453 * std::sin(127.1 * x + 311.7);
    // Taking the floor away leaves 0 up to but not including 1, for negative v too.
    return v - std::floor(v);
}

bool dead(int k) { return std::find(std::begin(DEAD_BULBS), std::end(DEAD_BULBS), k) != std::end(DEAD_BULBS); }

// The text belongs to the node it is added to; the reference lasts as long as that node keeps it.
// Its resolution matches the cached textures it is drawn into.
gfx::Text& addWord(gfx::Node& into, const platform::TextMeasurer& m, const char* word, gfx::TextStyle style) {
    auto& t = into.add<gfx::Text>(m, word, std::move(style));
    t.setResolution(WORDMARK_RES);
    return t;
}

}  // namespace

// Each step lowers the lit indexes by one, so the light runs anticlockwise: bulbs 0, 6, 9 at step
// 0, then 2, 5, 8 at step 1. Twenty is no multiple of three, so at step 0 bulbs 18 and 0 are both
// lit with one dark bulb between them.
bool bulbLit(int k, double t) {
    if (dead(k)) return false;
    long step = static_cast<long>(std::floor(4 * t));
    // The second remainder keeps the result in 0..2 when k + step is negative.
    return ((k + step) % 3 + 3) % 3 == 0;
}

// Time is cut into spans of 2.4 s, and the hash of a span's number decides whether it sputters,
// when, and how fast. No state is kept, so times may be asked for in any order.
NeonLevels neonLevels(double t) {
    constexpr double SPAN_S = 2.4, SPUTTER_S = 0.5;
    double n = std::floor(t / SPAN_S);
    double into = t - n * SPAN_S;
    // About two spans in five sputter. The offsets 0.5, 0 and 0.25 give each span separate rolls
    // for whether, when and how fast.
    if (hash(n + 0.5) < 0.4) {
        // The start falls within the first 1.9 s, so a sputter ends inside its own span and is not
        // cut off at the next one.
        double r = into - hash(n) * (SPAN_S - SPUTTER_S);
        // The sine chops the half second into dim flashes; where it is at or below -0.2 the code
        // falls through to the normal hum.
        if (r >= 0 && r < SPUTTER_S && std::sin(r * (40 + 30 * hash(n + 0.25))) > -0.2) return {0.08, 0.4, 0.3 * 0.08};
    }
    // The product of sines stays within -1..1, so the glow stays within 0.9..1.
    double glow = 1 - 0.1 * (0.5 + 0.5 * std::sin(37 * t) * std::sin(11 * t));
    return {glow, 1, 0.3 * glow};
}

// Measures the whole outline, then turns each point's distance along it into a position. The box
// must not have a negative side, since the clamp needs an upper bound of at least 0. A count of 0
// gives an empty list.
std::vector<gfx::Point> roundBoxPoints(gfx::Rect box, float radius, int count) {
    float r = std::clamp(radius, 0.0f, std::min(box.w, box.h) / 2);
    float across = box.w - 2 * r, down = box.h - 2 * r, corner = static_cast<float>(PI / 2) * r;
    float whole = 2 * across + 2 * down + 4 * corner;
    // Walks the edge clockwise from the top edge's start: the straight runs and the corners in turn.
    auto at = [&](float d) -> gfx::Point {
        struct Run {
            float length;
            gfx::Point from, to;  // straight runs
            gfx::Point centre;    // corners
            float startAngle;
        };
        // Straight runs and corners must alternate, as the loop tells them apart by an even or odd
        // index. With y pointing down, growing angles turn clockwise.
        const Run runs[] = {
            {across, {box.x + r, box.y}, {box.right() - r, box.y}, {}, 0},
            {corner, {}, {}, {box.right() - r, box.y + r}, static_cast<float>(-PI / 2)},
            {down, {box.right(), box.y + r}, {box.right(), box.bottom() - r}, {}, 0},
            {corner, {}, {}, {box.right() - r, box.bottom() - r}, 0},
            {across, {box.right() - r, box.bottom()}, {box.x + r, box.bottom()}, {}, 0},
            {corner, {}, {}, {box.x + r, box.bottom() - r}, static_cast<float>(PI / 2)},
            {down, {box.x, box.bottom() - r}, {box.x, box.y + r}, {}, 0},
            {corner, {}, {}, {box.x + r, box.y + r}, static_cast<float>(PI)},
        };
        for (int i = 0; i < 8; ++i) {
            const Run& run = runs[i];
            // The last run takes whatever distance is left, so float rounding in the sum cannot
            // carry a point off the end.
            if (d > run.length && i < 7) {
                d -= run.length;
                continue;
            }
            // A radius of 0 makes the corners zero long, and this avoids dividing by that.
            float share = run.length > 0 ? std::clamp(d / run.length, 0.0f, 1.0f) : 0;
            if (i % 2 == 0) return {run.from.x + (run.to.x - run.from.x) * share, run.from.y + (run.to.y - run.from.y) * share};
            float a = run.startAngle + share * static_cast<float>(PI / 2);
            return {run.centre.x + r * std::cos(a), run.centre.y + r * std::sin(a)};
        }
        return {box.x + r, box.y};
    };
    std::vector<gfx::Point> out;
    // The half step keeps points off the outline's start. For the sign's 147 x 37 ring with radius
    // 7.5 the outline is about 355.1 long, the spacing 17.76, and the first bulb sits 8.88 along
    // the top edge.
    for (int i = 0; i < count; ++i) out.push_back(at(whole * (static_cast<float>(i) + 0.5f) / static_cast<float>(count)));
    return out;
}

TitleWordmark::TitleWordmark(const platform::TextMeasurer& measurer) : measurer_(measurer) {
    root_ = std::make_unique<gfx::Node>();
    // Kept because release() empties root_. It and the other raw pointers stay good only while the
    // released tree lives, so animate must not be called after that.
    node_ = root_.get();
    node_->setLabel("title-wordmark");
    // The name, the chains and the backing never change: one texture at the wordmark's resolution.
    auto& still = node_->add<gfx::Node>();
    still.setLabel("wordmark-still");
    buildChains(still);
    buildName(still);
    buildSign(*node_);
    still.setCached(true, WORDMARK_RES, true);
}

// Stacks an inked, shadowed copy of the word under a gold copy. Both sit in one group, so the
// sideways squeeze applies to them alike.
void TitleWordmark::buildName(gfx::Node& into) {
    gfx::TextStyle style;
    style.family = "Bungee";
    style.size = NAME_PX;
    style.align = gfx::TextAlign::Center;
    const char* name = "SCORVANE";
    float width = measurer_.advance(style.font(), name);
    auto& group = into.add<gfx::Node>();
    group.setLabel("wordmark-name");
    group.setPosition(NAME_AT);
    // Only the width shrinks: a word measuring 300 would be scaled by 0.9, and one under 270 keeps
    // its shape.
    group.setScale({width > NAME_MOST_W ? NAME_MOST_W / width : 1.0f, 1});

    // Every copy of the word is set with its capitals centred on the board's middle line.
    platform::FontMetrics metrics = measurer_.metrics(style.font());
    float cap = NAME_CAP_SHARE * NAME_PX;
    // Puts the baseline at cap / 2 below the group's origin. Capitals are taken as 0.72 x 39 =
    // 28.08 high, so they run from -14.04 to 14.04.
    float blockTop = cap / 2 - metrics.ascent;
    auto place = [&](gfx::Text& t) {
        t.setAnchor({0.5f, 0});
        // Height beyond ascent plus descent is taken as split evenly above and below, so copies
        // with different styles share one baseline.
        t.setPosition(0, blockTop - (t.size().height - (metrics.ascent + metrics.descent)) / 2);
    };

    gfx::TextStyle outline = style;
    outline.colour = tokenRgb("--ink");
    outline.strokeColour = tokenRgb("--ink");
    outline.strokeWidth = NAME_OUTLINE;
    outline.shadow = gfx::TextShadow{0x1e0f0a, 0.55f, 5, {0, 2}};
    place(addWord(group, measurer_, name, outline));

    // The gold leaf: a gradient and its sheen showing only through the letters.
    auto& leaf = group.add<gfx::Node>();
    leaf.setLabel("wordmark-leaf");
    float half = width / 2 + NAME_OUTLINE;
    auto& gold = leaf.add<gfx::Graphics>();
    gfx::LinearGradient g{{0, -cap / 2}, {0, cap / 2},
                          {{0, tokenRgb("--art-gold-light")}, {0.45f, tokenRgb("--gold")}, {1, tokenRgb("--gold-deep")}}};
    // The rectangle is larger than the letters so that the mask, not its edge, shapes the gold;
    // the gradient itself spans just the capitals' height.
    gold.rect(-half, -cap, 2 * half, 2 * cap).fill(gfx::Fill(g));
    auto& sheen = leaf.add<gfx::Graphics>();
    // Starts above the letters and ends 18% down the capitals, at about -8.99.
    sheen.rect(-half, -cap / 2 - NAME_OUTLINE, 2 * half, NAME_OUTLINE + cap * NAME_SHEEN).fill({gfx::WHITE, 0.35f});
    gfx::TextStyle letters = style;
    letters.colour = gfx::WHITE;
    auto& shape = addWord(leaf, measurer_, name, letters);
    place(shape);
    // The mask is the leaf's own child, so it moves and squeezes with the gold it cuts.
    leaf.setMask(&shape);
}

void TitleWordmark::buildChains(gfx::Node& into) {
    auto& g = into.add<gfx::Graphics>();
    g.setLabel("wordmark-chains");
    gfx::Stroke edge{0.6f, tokenRgb("--ink")};
    gfx::Rgb metal = tokenRgb("--mark-chain-light");
    // Oval links with short bars between them, top to bottom.
    for (float x : CHAIN_XS) {
        float y = CHAIN_TOP;
        // The two links and the bar overlap slightly and together fill the 7 px from the board to
        // the backing.
        g.ellipse(x, y + 1.4f, 1.3f, 1.6f).stroke({1.1f, metal}).stroke(edge);
        g.rect(x - 0.45f, y + 2.8f, 0.9f, 1.4f).fill(metal).stroke(edge);
        g.ellipse(x, y + 5.6f, 1.3f, 1.6f).stroke({1.1f, metal}).stroke(edge);
    }
}

void TitleWordmark::buildSign(gfx::Node& into) {
    gfx::Rgb ink = tokenRgb("--ink"), neon = tokenRgb("--mark-neon");
    gfx::Point centre{BACKING.x + BACKING.w / 2, BACKING.y + BACKING.h / 2};

    auto& board = into.add<gfx::Node>();
    board.setLabel("wordmark-backing");
    auto& shadow = board.add<gfx::Graphics>();
    shadow.roundRect(BACKING.x, BACKING.y + 2.5f, BACKING.w, BACKING.h, BACKING_RADIUS).fill({ink, 0.5f});
    shadow.setFilters({gfx::Filter::blur(3)});
    auto& face = board.add<gfx::Graphics>();
    face.roundRect(BACKING.x, BACKING.y, BACKING.w, BACKING.h, BACKING_RADIUS).fill(tokenRgb("--mark-backing-rim")).stroke({1, ink});
    // Taking the inset off the radius as well keeps the rim equally wide round the corners.
    float in = BACKING_FACE_INSET;
    face.roundRect(BACKING.x + in, BACKING.y + in, BACKING.w - 2 * in, BACKING.h - 2 * in, BACKING_RADIUS - in)
        .fill(tokenRgb("--mark-backing"))
        .stroke({1, ink});
    board.setCached(true, WORDMARK_RES, true);

    // Wash, glow and tube each get a node of their own because animate fades them by different
    // amounts.
    auto cachedLayer = [&](const char* label) -> gfx::Node& {
        auto& n = into.add<gfx::Node>();
        n.setLabel(label);
        n.setCached(true, WORDMARK_RES, true);
        return n;
    };
    wash_ = &cachedLayer("wordmark-wash");
    auto& wash = wash_->add<gfx::Graphics>();
    wash.ellipse(centre.x, centre.y, BACKING.w * 0.38f, BACKING.h * 0.3f).fill(neon);
    wash.setFilters({gfx::Filter::blur(8)});
    wash_->setBlend(gfx::BlendMode::Add);

    gfx::TextStyle word;
    word.family = "Yellowtail";
    word.size = NEON_PX;
    word.align = gfx::TextAlign::Center;
    auto placeWord = [&](gfx::Text& t) {
        t.setAnchor({0.5f, 0.5f});
        t.setPosition(centre.x, centre.y + 1);
    };
    glow_ = &cachedLayer("wordmark-glow");
    gfx::TextStyle glowStyle = word;
    glowStyle.colour = neon;
    glowStyle.strokeColour = neon;
    // Twice the tube's stroke, so that the blurred light spreads out past the tube drawn over it.
    glowStyle.strokeWidth = NEON_TUBE * 2;
    auto& glowText = addWord(*glow_, measurer_, "Jubilo", glowStyle);
    placeWord(glowText);
    glowText.setFilters({gfx::Filter::blur(NEON_BLUR)});
    glow_->setBlend(gfx::BlendMode::Add);

    tube_ = &cachedLayer("wordmark-tube");
    gfx::TextStyle tubeStyle = word;
    tubeStyle.colour = tokenRgb("--mark-neon-core");
    tubeStyle.strokeColour = neon;
    tubeStyle.strokeWidth = NEON_TUBE;
    placeWord(addWord(*tube_, measurer_, "Jubilo", tubeStyle));

    // The marquee: each bulb lit (with its halo) or dark; the chase only shows one or the other.
    auto& bulbs = into.add<gfx::Node>();
    bulbs.setLabel("wordmark-bulbs");
    gfx::Rect ring{BACKING.x + BULB_INSET, BACKING.y + BULB_INSET, BACKING.w - 2 * BULB_INSET, BACKING.h - 2 * BULB_INSET};
    auto points = roundBoxPoints(ring, BACKING_RADIUS - BULB_INSET, WORDMARK_BULBS);
    gfx::Rgb on = tokenRgb("--mark-bulb"), off = tokenRgb("--mark-bulb-off");
    for (int k = 0; k < WORDMARK_BULBS; ++k) {
        gfx::Point p = points[static_cast<std::size_t>(k)];
        auto& lit = bulbs.add<gfx::Graphics>();
        // The circles overlap, so the halo gets stronger towards the bulb.
        for (float halo : {4.6f, 3.6f, 2.7f}) lit.circle(p.x, p.y, halo).fill({on, 0.8f * 0.3f});
        lit.circle(p.x, p.y, BULB_RADIUS).fill(on);
        auto& unlit = bulbs.add<gfx::Graphics>();
        unlit.circle(p.x, p.y, BULB_RADIUS).fill(off).stroke({0.4f, ink});
        lit_[static_cast<std::size_t>(k)] = &lit;
        unlit_[static_cast<std::size_t>(k)] = &unlit;
    }
    bulbs.setCached(true, WORDMARK_RES, true);
    // Must come last, since it uses the wash, glow, tube and bulb pointers set above. Until it
    // runs, both versions of each bulb are still in place.
    animate(0);
}

void TitleWordmark::animate(double t) {
    // The bulbs' texture is drawn again only when the chase steps.
    int chase = static_cast<int>(std::fmod(std::floor(4 * t), 3.0));
    // The pattern repeats every three steps, so comparing the remainder is enough: 0.25 s gives 1
    // and 0.75 s is back to 0. The starting -1 makes the first call at time 0 set the bulbs.
    if (chase != chase_) {
        chase_ = chase;
        for (int k = 0; k < WORDMARK_BULBS; ++k) {
            bool on = bulbLit(k, t);
            lit_[static_cast<std::size_t>(k)]->setVisible(on);
            unlit_[static_cast<std::size_t>(k)]->setVisible(!on);
        }
    }
    // The hum changes continuously, so these levels are set on every call, outside the chase test.
    NeonLevels n = neonLevels(t);
    glow_->setAlpha(static_cast<float>(n.glow));
    tube_->setAlpha(static_cast<float>(n.tube));
    wash_->setAlpha(static_cast<float>(n.wash));
}

}  // namespace view
