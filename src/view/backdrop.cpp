/*
 * Draws the painted street behind a fight and keeps it fitted to the window. Two paintings, a far
 * sky and a near street, are built once from tiled pictures, with tint, haze, night, glow and
 * flash shapes added over them. On each clock frame the scene asks for the current facts, hides
 * itself when not shown, and lays itself out again only if the window or the topper's mark has
 * changed. The machine's glow is redrawn by the same kind of comparison, while night and flash
 * only change their alpha. The pure placing and night formulas stand apart from the scene.
 */
#include "src/view/backdrop.h"

#include <algorithm>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "decl/css/css.h"
#include "decl/engine/engine.h"
#include "decl/engine/viewport.h"
#include "src/view/pictures.h"
#include "src/view/view.h"

namespace view {

namespace {
// How far, in design px, a piece of the street reaches under the next one.
constexpr float PIECE_OVERLAP = 1.5f;
}  // namespace

// Colours are read as hues and the rest as numbers. The ring count is cut to a whole number
// because drawGlow() loops over it and divides by it.
BackdropLook BackdropLook::read(std::string_view sheetText) {
    css::TokenReader r("backdrop.css", sheetText, ".backdrop");
    auto f = [&](const char* name) { return static_cast<float>(r.n(name)); };
    auto c = [&](const char* name) { return static_cast<gfx::Rgb>(r.hue(name)); };
    BackdropLook l{};
    l.mute = c("mute");
    l.muteAlpha = f("mute-alpha");
    l.hazeHigh = c("haze-high");
    l.hazeHighAlpha = f("haze-high-alpha");
    l.haze = c("haze");
    l.hazeMidAt = f("haze-mid-at");
    l.hazeMidAlpha = f("haze-mid-alpha");
    l.hazeFootAlpha = f("haze-foot-alpha");
    l.night = c("night");
    l.nightAlpha = f("night-alpha");
    l.sun = c("sun");
    l.glowRings = static_cast<int>(r.n("glow-rings"));
    l.glowAlpha = f("glow-alpha");
    l.glowDown = f("glow-down");
    l.flashAlpha = f("flash-alpha");
    l.flashS = f("flash-s");
    return l;
}

// Works out both paintings' places from one horizon. Example: art 400 x 800 with wings of 100 in a
// 1200 x 800 window gives a scale of max(1200 / 600, 800 / 800) = 2, x = 600 - 400 = 200 and
// nearTop = 800 - 1600 = -800. The left wing then starts at 0, and the street's top is what gets
// cropped.
BackdropPlace backdropPlace(const BattleArt& art, gfx::Rect a, std::optional<gfx::Rect> topper, float topperShare) {
    BackdropPlace p;
    // The street with both wings always covers the window: the scale rises to the width when needed.
    p.scale = std::max(a.w / (art.width + 2 * art.wing), a.h / art.height);
    p.x = a.x + a.w / 2 - art.width / 2 * p.scale;
    p.nearTop = a.bottom() - art.height * p.scale;
    // With a topper the horizon sits at a share of its height; without one it is where the scaled
    // near street has its own.
    p.horizon = topper && !topper->empty() ? topper->y + topper->h * topperShare
                                           : a.bottom() - (art.height - art.horizonY) * p.scale;
    // The sky stretches down (never across) so its horizon meets the street's whatever the window.
    p.farDown = std::max((p.horizon - a.y) / art.horizonY, (a.bottom() - p.horizon) / (art.height - art.horizonY));
    // Puts the art's horizon exactly on p.horizon. With horizonY 200 of 800, a window 800 high and
    // the horizon at 300, farDown is max(300 / 200, 500 / 600) = 1.5, so the sky runs from 0 to
    // 1200 and leaves no gap at either end.
    p.farTop = p.horizon - art.horizonY * p.farDown;
    return p;
}

// Full night comes with one outlaw left: of five, two beaten gives 2 / 4, half the alpha, and four
// gives all of it. Fewer than two outlaws returns early, which also keeps the division from being
// by zero.
float nightAlpha(const BackdropLook& look, int beaten, int outlaws, bool onRun) {
    if (!onRun || outlaws < 2) return 0;
    float share = std::clamp(static_cast<float>(beaten) / static_cast<float>(outlaws - 1), 0.0f, 1.0f);
    return look.nightAlpha * share;
}

FightBackdrop::FightBackdrop(Renderer& renderer, BattleArt art, std::function<BackdropFacts()> facts)
    : renderer_(renderer), art_(art), facts_(std::move(facts)), look_(BackdropLook::read(backdropSheetText())) {
    root_ = &renderer_.stage().layer(gfx::Layer::backdrop).add<gfx::Node>();
    root_->setLabel("fight-backdrop");
    // Builds one depth as rows of three pieces in the art's own units, from -wing to width + wing.
    // backdropPlace() counts on that span, and place() later moves and scales the whole layer.
    auto painting = [&](const char* depth) -> gfx::Node* {
        auto& layer = root_->add<gfx::Node>();
        layer.setLabel(fmt::format("backdrop-{}", depth));
        for (int row = 0; row * art_.pieceHeight < art_.height; ++row) {
            float y = static_cast<float>(row) * art_.pieceHeight;
            for (auto [side, x] : {std::pair{"left", -art_.wing}, std::pair{"center", 0.0f}, std::pair{"right", art_.width}}) {
                std::string name = fmt::format("ui-backdrop-{}-{}-{}", depth, side, row);
                auto& piece = layer.add<gfx::Sprite>(getPicture(name));
                piece.setPosition(x, y);
                // Each piece reaches a little under its neighbours to the right and below, so the soft
                // edge of its picture never lets the stage show through as a seam.
                gfx::Size size = pictureSize(name);
                // A picture without a known size keeps the sprite's own; otherwise it would shrink
                // to the overlap alone.
                if (size.width > 0 && size.height > 0) piece.setSize(gfx::Size{size.width + PIECE_OVERLAP, size.height + PIECE_OVERLAP});
            }
        }
        return &layer;
    };
    far_ = painting("far");
    near_ = painting("near");
    mute_ = &root_->add<gfx::Graphics>();
    haze_ = &root_->add<gfx::Graphics>();
    night_ = &root_->add<gfx::Graphics>();
    night_->setBlend(gfx::BlendMode::Multiply);
    glow_ = &root_->add<gfx::Graphics>();
    glow_->setBlend(gfx::BlendMode::Add);
    flashCover_ = &root_->add<gfx::Graphics>();
    flashCover_->setBlend(gfx::BlendMode::Add);
    root_->setVisible(false);
    // The callback holds this, so the destructor has to stop it before the nodes go.
    stopFrames_ = renderer_.clock().onFrame([this](double step) { return frame(step); });
}

FightBackdrop::~FightBackdrop() {
    if (stopFrames_) stopFrames_();
    if (root_) root_->parent()->destroyChild(*root_);
}

// The stronger flash wins and they don't add up: a pulse of 0.5 while 0.8 is left changes nothing.
void FightBackdrop::pulse(double strength) {
    flash_ = std::max(flash_, std::clamp(strength, 0.0, 1.0));
    renderer_.input();
}

float FightBackdrop::night() const {
    BackdropFacts f = facts_ ? facts_() : BackdropFacts{};
    return nightAlpha(look_, f.beaten, f.outlaws, f.onRun);
}

bool FightBackdrop::frame(double step) {
    BackdropFacts f = facts_ ? facts_() : BackdropFacts{};
    root_->setVisible(f.shown);
    // Fades before the hidden check, so a flash runs out even while the backdrop isn't shown. A
    // full one takes flashS seconds.
    flash_ = std::max(0.0, flash_ - step / look_.flashS);
    if (!f.shown) return false;

    gfx::Rect area = engine::fullArea(engine::currentViewport());
    std::optional<gfx::Rect> topper;
    if (auto box = engine::findMark("topper")) topper = gfx::Rect{box->x, box->y, box->w, box->h};
    if (area_ != area || topper_ != topper) {
        area_ = area;
        topper_ = topper;
        place(area);
    }
    // Set on every frame, as the number of beaten outlaws can change while the window stays the
    // same.
    night_->setAlpha(nightAlpha(look_, f.beaten, f.outlaws, f.onRun));

    std::optional<gfx::Rect> machine;
    if (auto box = engine::findMark("machine")) machine = gfx::Rect{box->x, box->y, box->w, box->h};
    // A mark that vanishes counts as a change too, so the old glow is cleared and none is drawn.
    if (machine != machine_) {
        machine_ = machine;
        glow_->clear();
        if (machine && !machine->empty()) drawGlow(*machine);
    }

    flashCover_->setAlpha(static_cast<float>(look_.flashAlpha * flash_));
    flashCover_->setVisible(flash_ > 0);
    // More frames are asked for only while some flash is left to fade.
    if (flash_ > 0) keepLooping();
    return false;
}

void FightBackdrop::place(gfx::Rect a) {
    BackdropPlace p = backdropPlace(art_, a, topper_, static_cast<float>(css::LOOK().BACKDROP_HORIZON_TOPPER));
    near_->setScale(p.scale);
    near_->setPosition(p.x, p.nearTop);
    // Across, the sky shares the street's scale so the two line up; only its height has a scale of
    // its own.
    far_->setScale({p.scale, p.farDown});
    far_->setPosition(p.x, p.farTop);

    // The mute, haze and night fill the area and are drawn again only when it changes.
    mute_->clear();
    mute_->rect(a.x, a.y, a.w, a.h).fill({look_.mute, look_.muteAlpha});
    haze_->clear();
    gfx::LinearGradient g{{0, a.y},
                          {0, a.bottom()},
                          {{0, look_.hazeHigh, look_.hazeHighAlpha}, {look_.hazeMidAt, look_.haze, look_.hazeMidAlpha}, {1, look_.haze, look_.hazeFootAlpha}}};
    haze_->rect(a.x, a.y, a.w, a.h).fill(gfx::Fill(g));
    // Night and flash are filled at full strength here, because frame() sets their alpha on the
    // node.
    night_->clear();
    night_->rect(a.x, a.y, a.w, a.h).fill(look_.night);
    flashCover_->clear();
    flashCover_->rect(a.x, a.y, a.w, a.h).fill(look_.sun);
}

// Stacks ellipses from the largest to the smallest, each with an equal part of the alpha, so the
// light gathers towards the middle. With four rings and an alpha of 0.4, each adds 0.1: the rim
// gets 0.1 and the centre, under all four, about 0.4.
void FightBackdrop::drawGlow(gfx::Rect m) {
    float cx = m.x + m.w / 2, cy = m.y + m.h * look_.glowDown;
    float each = look_.glowAlpha / static_cast<float>(look_.glowRings);
    for (int k = look_.glowRings; k >= 1; --k) {
        float kf = static_cast<float>(k);
        glow_->ellipse(cx, cy, (0.3f + 0.025f * kf) * m.w, (0.3f + 0.0225f * kf) * m.h).fill({look_.sun, each});
    }
}

}  // namespace view
