/*
 * Turns a subject id into a Prize and draws that prize as a card in the scene graph. prizeOf()
 * looks the id up in the content tables and settles picture, paint, rank and wording. PrizeCard
 * builds its nodes once, show() gives them the prize's pictures and tints, and draw() poses them
 * from a CardPose, rebuilding the vector parts on each call. show() has to come before draw(),
 * which reads prize_ and ringed_. draw() keeps its pose in last_, from which hit() and bottom()
 * answer.
 */
#include "src/view/prize_card.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "decl/css/css.h"
#include "src/view/pictures.h"

namespace view {

namespace {

// Height over width: a card 108 wide is 144 high. draw(), hit() and bottom() share the ratio, so
// the card drawn and the area pressed agree.
constexpr float CARD_H = 128.0f / 96.0f;
constexpr float PI = 3.14159265f;
// The rank a trophy has: above every rarity.
constexpr int TROPHY_RANK = 8;

// Works byte by byte. The cast to unsigned char is needed because std::toupper is undefined for
// the negative values a plain char can hold.
std::string capitals(std::string_view text) {
    std::string out(text);
    for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return out;
}

gfx::Rgb colour(std::string_view token) { return static_cast<gfx::Rgb>(css::token(token)); }

// A null rarity, or one without a paint of its own, falls back to the common colour, so a failed
// lookup can be passed straight in.
gfx::Rgb rarityShine(const content::RarityDef* r) { return r && !r->paint.empty() ? colour(r->paint) : colour("--rarity-common"); }

// Adds a star's outline to g and leaves fill and stroke to the caller. The vertices alternate
// between the two radii, starting straight up: 5 points give 10 vertices, 36 degrees apart.
void star(gfx::Graphics& g, float cx, float cy, float outer, float inner, int points) {
    std::vector<gfx::Point> ps;
    for (int i = 0; i < points * 2; ++i) {
        float a = -PI / 2 + static_cast<float>(i) * PI / static_cast<float>(points);
        float r = i % 2 == 0 ? outer : inner;
        ps.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    g.poly(ps);
}

}  // namespace

// Tries symbol, charm and trophy in that order. An id that starts with "symbol:" is not looked up
// in the other two tables: with an unknown kind or a malformed tier it drops out of the chain to
// the throw at the end.
Prize prizeOf(const content::Content& content, std::string_view id) {
    Prize p;
    p.help = std::string(id);
    if (id.rfind("symbol:", 0) == 0) {
        std::string_view rest = id.substr(7);
        // The last colon parts kind from tier: "pistol:1" gives kind "pistol" and tier 1. Without
        // a colon the whole rest is the kind and the tier stays 0.
        std::size_t colon = rest.rfind(':');
        std::string_view kind = colon == std::string_view::npos ? rest : rest.substr(0, colon);
        int tier = 0;
        if (colon != std::string_view::npos) {
            std::string_view t = rest.substr(colon + 1);
            // -1 marks a tier that is empty or holds a non-digit, a minus sign included. The test
            // below then refuses it, so "symbol:pistol:" and "symbol:pistol:x" are no prizes.
            if (t.empty() || t.find_first_not_of("0123456789") != std::string_view::npos) tier = -1;
            else tier = std::stoi(std::string(t));
        }
        const content::SymbolDef* s = content.symbols.find(kind);
        if (s && tier >= 0) {
            const content::RarityDef* r = content.rarityOf(s->rarity);
            const content::SuitDef* suit = content.suits.find(s->suit);
            p.pic = "symbol-" + s->id;
            p.shine = rarityShine(r);
            // Tier outweighs rarity: a common symbol of tier 1 gets 2, one above common 3, while
            // tier 0 gives at most 1. From 2 up a card has the bold frame and can shimmer.
            p.rank = 2 * tier + (r && r->rank > 0 ? 1 : 0);
            p.rarity = s->rarity;
            p.rarityOrder = r ? static_cast<int>(r->rank) : 0;
            p.rarityName = r ? capitals(r->name) : capitals(s->rarity);
            p.name = capitals(s->name);
            p.shape = suit ? suit->shape : "round";
            // The medal may not stay empty for a symbol, as charm() reads an empty medal as a
            // charm; a symbol without a suit therefore takes gold.
            p.medal = "medal-" + (s->suit.empty() ? std::string("gold") : s->suit);
            p.tier = tier;
            return p;
        }
    } else if (const content::CharmDef* c = content.charms.find(id)) {
        // A charm leaves shape, medal and tier at their defaults: the empty medal makes charm()
        // true, and tier 0 keeps upgraded() false.
        const content::RarityDef* r = content.rarityOf(c->rarity);
        p.pic = c->picture;
        p.shine = rarityShine(r);
        p.rank = r ? static_cast<int>(r->rank) : 0;
        p.rarity = c->rarity;
        p.rarityOrder = r ? static_cast<int>(r->rank) : 0;
        p.rarityName = r ? capitals(r->name) : capitals(c->rarity);
        p.name = capitals(c->name);
        p.tag = r ? capitals(r->name) : std::string();
        return p;
    } else if (const content::TrophyDef* t = content.trophies.find(id)) {
        p.pic = t->pic;
        p.shine = colour("--gold");
        p.rank = TROPHY_RANK;
        p.rarity = "trophy";
        p.rarityOrder = static_cast<int>(content.rarities.size());
        p.rarityName = "TROPHY";
        p.name = capitals(t->name);
        p.shape = "round";
        p.medal = "medal-trophy";
        return p;
    }
    throw std::invalid_argument(fmt::format("no prize \"{}\"", id));
}

// The order of the add calls is the stacking order: behind_ first, then the body's sprites with
// over_ on top, then the captions. The parent's tree holds the nodes and the card keeps plain
// pointers to them.
PrizeCard::PrizeCard(gfx::Node& parent, const platform::TextMeasurer& measurer) {
    root_ = &parent.add<gfx::Node>();
    root_->setLabel("prize-card");
    behind_ = &root_->add<gfx::Graphics>();
    body_ = &root_->add<gfx::Node>();
    // Anchored at its middle, so draw() can place each sprite as an offset from the card's centre
    // and the turn narrows the body about that centre.
    auto sprite = [&](gfx::Node& in) {
        gfx::Sprite& s = in.add<gfx::Sprite>();
        s.setAnchor({0.5f, 0.5f});
        return &s;
    };
    back_ = sprite(*body_);
    back_->setPicture(getPicture("ui-card-back"));
    face_ = sprite(*body_);
    face_->setPicture(getPicture("card-face"));
    frame_ = sprite(*body_);
    ring_ = sprite(*body_);
    tagArt_ = sprite(*body_);
    tagArt_->setPicture(getPicture("ui-charm-tag"));
    medal_ = sprite(*body_);
    picture_ = sprite(*body_);
    over_ = &body_->add<gfx::Graphics>();
    gfx::TextStyle s;
    s.family = "Bungee";
    s.align = gfx::TextAlign::Center;
    s.colour = colour("--text");
    s.strokeColour = colour("--ink");
    name_ = &root_->add<gfx::Text>(measurer, "", s);
    name_->setAnchor({0.5f, 0});
    rarity_ = &root_->add<gfx::Text>(measurer, "", s);
    rarity_->setAnchor({0.5f, 0});
}

// Takes the whole subtree out of the parent. root_ is read here, so the parent must not have
// destroyed it before the card goes.
PrizeCard::~PrizeCard() {
    if (root_ && root_->parent()) root_->parent()->destroyChild(*root_);
}

void PrizeCard::show(const Prize& prize) {
    prize_ = prize;
    frame_->setPicture(getPicture(prize.rank >= 2 ? "card-frame-bold" : "card-frame"));
    frame_->setTint(prize.shine);
    // A ring needs a symbol or trophy whose shape isn't "bare", and then either a tier above 0 or
    // trophy rank. A tier 0 symbol goes without.
    ringed_ = !prize.charm() && prize.shape != "bare" && (prize.upgraded() || (prize.rarity == "trophy" && prize.rank > 0));
    if (ringed_) {
        std::string ring = "card-ring-" + prize.shape;
        ring_->setPicture(getPicture(ring));
        ring_->setTint(prize.upgraded() ? colour("--tier-up") : prize.shine);
    }
    // Which parts a charm has and which a symbol or trophy has. draw() sets these visibilities
    // again, adding whether the card is face up.
    medal_->setVisible(!prize.charm());
    if (!prize.charm()) medal_->setPicture(getPicture(prize.medal));
    tagArt_->setVisible(prize.charm());
    picture_->setPicture(getPicture(prize.pic));
    name_->setText(prize.name);
    rarity_->setText(prize.rarityName);
}

// Moves the point into the card's own frame by turning it back through the drawn angle, then tests
// it against half the width and height. The turn's narrowing is left out, so a card seen edge on
// still has its full area.
bool PrizeCard::hit(gfx::Point p) const {
    float w = last_.width * last_.scale, h = w * CARD_H;
    float dx = p.x - last_.at.x, dy = p.y - last_.at.y;
    float c = std::cos(-last_.angle), s = std::sin(-last_.angle);
    float x = dx * c - dy * s, y = dx * s + dy * c;
    // A card faded to 0.05 or less can't be hit, though draw() still shows it down to 0.001.
    return root_->visible() && last_.alpha > 0.05f && std::abs(x) <= w / 2 && std::abs(y) <= h / 2;
}

// Everything is laid out round the card's centre in unscaled px, with root_ carrying position,
// angle, scale and alpha. Parts under body_ narrow with the turn; the aura and the captions hang
// from root_ and don't.
void PrizeCard::draw(const CardPose& pose) {
    last_ = pose;
    const float P = pose.width, H = P * CARD_H;
    root_->setVisible(pose.alpha > 0.001f);
    root_->setPosition(pose.at);
    root_->setRotation(pose.angle);
    root_->setScale(pose.scale);
    root_->setAlpha(pose.alpha);
    gfx::Rgb dim = gfx::WHITE;
    if (pose.brightness < 0.999f) {
        // The same grey in all three channels: brightness 0.45 gives 114.75, cut to 114, so the
        // tint is 0x727272.
        auto v = static_cast<gfx::Rgb>(std::clamp(pose.brightness, 0.0f, 1.0f) * 255.0f);
        dim = (v << 16) | (v << 8) | v;
    }
    body_->setTint(dim);

    // The turn: the card narrows to nothing and widens again, a tenth taller meanwhile.
    float across = std::abs(std::cos(pose.turn * PI));
    // The sides swap at 0.5, just where the width is at its narrowest, so the change isn't seen.
    bool faceUp = pose.turn >= 0.5f;
    // At turn 0.25 the card is 0.71 wide and 1.03 high; at 0.5 it is 1.1 high, with the width held
    // at 0.001 rather than zero.
    body_->setScale(gfx::Point{std::max(0.001f, across), 1 + 0.1f * (1 - across)});
    back_->setVisible(!faceUp);
    back_->setSize(gfx::Size{P, H});
    for (gfx::Sprite* s : {face_, frame_}) {
        s->setVisible(faceUp);
        s->setSize(gfx::Size{P, H});
    }
    bool charm = prize_.charm();
    ring_->setVisible(faceUp && ringed_);
    ring_->setSize(gfx::Size{P * 0.86f, P * 0.86f});
    ring_->setPosition({0, -H * 0.06f});
    tagArt_->setVisible(faceUp && charm);
    tagArt_->setSize(gfx::Size{P * 0.92f * 0.8f, P * 0.92f});
    tagArt_->setPosition({0, -H * 0.04f});
    medal_->setVisible(faceUp && !charm);
    medal_->setSize(gfx::Size{P * 0.34f, P * 0.34f});
    medal_->setPosition({-P * 0.3f, H * 0.33f});
    picture_->setVisible(faceUp);
    // Inside a ring the picture shrinks to 0.8 of its size: at width 108 from 88.6 to 70.8, within
    // the ring's 92.9.
    float pic = charm ? P * 0.52f : P * 0.82f * (ringed_ ? 0.8f : 1);
    picture_->setSize(gfx::Size{pic, pic});
    picture_->setPosition({0, -H * 0.06f});

    // Behind: the aura, the rays and the picked glow.
    gfx::Graphics& b = *behind_;
    b.clear();
    // Rank 0 has no aura of its own, rank 1 gives 0.5 and rank 4 or more 0.95. Back up it is
    // halved, then the pose's extra is added and the sum capped at 1.
    float aura = (prize_.rank > 0 ? 0.35f + 0.15f * static_cast<float>(std::min(prize_.rank, 4)) : 0) * (faceUp ? 1 : 0.5f);
    aura = std::min(1.0f, aura + pose.aura);
    if (aura > 0.01f) {
        // Three boxes, 18, 12 and 6 px larger on each side, overlap so that the glow grows denser
        // towards the card.
        for (int i = 3; i >= 1; --i) b.roundRect(-P / 2 - 6.0f * i, -H / 2 - 6.0f * i, P + 12.0f * i, H + 12.0f * i, 10.0f + 6 * i).fill({prize_.shine, aura * 0.12f});
    }
    if (pose.rays > 0.01f) {
        // Twelve wedges 30 degrees apart, each 0.18 radians wide, starting at the card's centre.
        for (int i = 0; i < 12; ++i) {
            float a = pose.raysAngle + static_cast<float>(i) * 2 * PI / 12;
            float reach = 2.2f * P;
            b.poly({{0, 0}, {reach * std::cos(a - 0.09f), reach * std::sin(a - 0.09f)}, {reach * std::cos(a + 0.09f), reach * std::sin(a + 0.09f)}})
                .fill({prize_.shine, pose.rays * 0.35f});
        }
    }
    if (pose.picked > 0) {
        float glow = 24 * pose.picked;
        for (int i = 3; i >= 1; --i) {
            float g = glow * static_cast<float>(i) / 3;
            b.roundRect(-P / 2 - g, -H / 2 - g, P + 2 * g, H + 2 * g, 8 + g).fill({colour("--select"), 0.16f * pose.picked});
        }
    }

    // Over the face.
    gfx::Graphics& o = *over_;
    o.clear();
    if (faceUp && prize_.upgraded()) {
        o.roundRect(-P / 2 + 5, -H / 2 + 5, P - 10, H - 10, 6).stroke({2.5f, colour("--gold")});
        star(o, 0, -H / 2 + 2, 9, 4, 5);
        o.fill({colour("--gold")}).stroke({1.5f, colour("--ink")});
    }
    if (faceUp && pose.shimmer >= 0 && prize_.rank >= 2) {
        // The band travels from -0.8 P to 0.8 P. At width 108 that is -86.4 to 86.4 against card
        // edges at 54, so it starts and ends wholly outside the face.
        float x = -P / 2 + pose.shimmer * (P * 1.6f) - P * 0.3f;
        o.poly({{x, -H / 2 + 4}, {x + P * 0.16f, -H / 2 + 4}, {x - P * 0.1f, H / 2 - 4}, {x - P * 0.26f, H / 2 - 4}}).fill({gfx::WHITE, 0.18f});
    }
    if (pose.flash > 0.01f) o.roundRect(-P / 2, -H / 2, P, H, 8).fill({gfx::WHITE, pose.flash});
    if (pose.picked > 0) {
        float w = 5;
        // Widest stroke first, 9 then 5 then 1.75 px on one path, so each later colour leaves a
        // rim of the one before.
        o.roundRect(-P / 2 - w / 2, -H / 2 - w / 2, P + w, H + w, 9).stroke({w + 4, colour("--ink")});
        o.roundRect(-P / 2 - w / 2, -H / 2 - w / 2, P + w, H + w, 9).stroke({w, colour("--select")});
        o.roundRect(-P / 2 - w / 2, -H / 2 - w / 2, P + w, H + w, 9).stroke({w * 0.35f, colour("--bulb")});
    }
    if (pose.check) {
        o.circle(-P / 2 + 4, -H / 2 + 4, 13).fill({colour("--select")}).stroke({2.5f, colour("--ink")});
        o.moveTo(-P / 2 - 2, -H / 2 + 4).lineTo(-P / 2 + 2, -H / 2 + 9).lineTo(-P / 2 + 10, -H / 2 - 2).stroke({3.5f, colour("--ink"), 1, gfx::LineJoin::Round, gfx::LineCap::Round});
    }
    if (pose.focus) {
        float L = P * 0.2f, x = P / 2 + 6, y = H / 2 + 6;
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                o.moveTo(sx * x, sy * (y - L)).lineTo(sx * x, sy * y).lineTo(sx * (x - L), sy * y).stroke({6, colour("--ink"), 1, gfx::LineJoin::Round, gfx::LineCap::Round});
                o.moveTo(sx * x, sy * (y - L)).lineTo(sx * x, sy * y).lineTo(sx * (x - L), sy * y).stroke({3, colour("--parchment"), 1, gfx::LineJoin::Round, gfx::LineCap::Round});
            }
    }

    // The caption: the name wrapped to the card's width + 12, the rarity under it in its shine.
    name_->setVisible(pose.caption && faceUp);
    rarity_->setVisible(pose.caption && faceUp);
    if (pose.caption && faceUp) {
        // Starts from the current style so that family, alignment and colours carry over. A style
        // is set again just when something in it differs.
        gfx::TextStyle s = name_->style();
        s.size = pose.captionPx;
        s.wrapWidth = P + 12;
        s.strokeWidth = std::max(2.0f, pose.captionPx / 5);
        if (name_->style() != s) name_->setStyle(s);
        name_->setPosition({0, H / 2 + 8});
        gfx::TextStyle r = s;
        r.size = pose.captionPx * 0.82f;
        r.colour = prize_.upgraded() ? colour("--gold") : prize_.shine;
        if (rarity_->style() != r) rarity_->setStyle(r);
        // Under the name as it wrapped, however many lines that took.
        rarity_->setPosition({0, H / 2 + 10 + std::max(name_->contentBounds().h, pose.captionPx * 1.15f)});
    }
}

// Half the card's height, or the foot of the rarity line when that shows, scaled and moved to the
// parent's space. The pose's angle isn't counted.
float PrizeCard::bottom() const {
    float low = last_.width * CARD_H / 2;
    if (rarity_->visible()) low = rarity_->position().y + rarity_->contentBounds().h;
    return last_.at.y + low * last_.scale;
}

}  // namespace view
