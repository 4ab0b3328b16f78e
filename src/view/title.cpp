/*
 * Builds the title's nodes once from the tuning sheet, then places and moves them from a per-frame
 * callback. The pure functions titleFit, cloudLeft and titleBolt do the arithmetic from the look
 * and a time, so they can be checked without a renderer. Each frame asks for the facts first,
 * refits when the window has changed, and only then advances the clock and animates. Positions and
 * strengths are worked out afresh from that clock rather than added up, so a held scene can be
 * laid out again without moving on.
 */
#include "src/view/title.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include <fmt/format.h>

#include "decl/css/css.h"
#include "decl/engine/engine.h"
#include "decl/engine/viewport.h"
#include "src/view/pictures.h"
#include "src/view/view.h"

namespace view {

namespace {

constexpr float FRAME_W = 390, FRAME_H = 844;
constexpr int CLOUDS = 9;
constexpr int BOLT_POINTS = 7;

// A radial glow drawn as soft rings: its middle nearly solid, its edge fading out, so its node's
// alpha is the glow's strength.
void softGlow(gfx::Graphics& g, float cx, float cy, float rx, float ry, gfx::Rgb colour) {
    constexpr int RINGS = 14;
    // Each ring covers all the smaller ones, so the middle gets all 14 layers: 1 - 0.88^14 is
    // about 0.83. The outer rim gets a single layer of 0.12.
    for (int k = RINGS; k >= 1; --k) {
        float share = static_cast<float>(k) / RINGS;
        g.ellipse(cx, cy, rx * share, ry * share).fill({colour, 0.12f});
    }
}

// Unlike std::fmod, the result stays from 0 up to b for a negative a when b is positive:
// modulo(-30, 100) is 70.
double modulo(double a, double b) { return a - b * std::floor(a / b); }

}  // namespace

TitleLook TitleLook::read(std::string_view sheetText) {
    css::TokenReader r("title.css", sheetText, ".title");
    auto f = [&](const char* name) { return static_cast<float>(r.n(name)); };
    auto c = [&](const char* name) { return static_cast<gfx::Rgb>(r.hue(name)); };
    TitleLook l{};
    l.spanWidth = f("span-width");
    l.leftWingX = f("left-wing-x");
    l.rightWingX = f("right-wing-x");
    l.townX = f("town-x");
    l.townY = f("town-y");
    l.townShare = f("town-share");
    l.townW = f("town-w");
    l.townH = f("town-h");
    l.sunX = f("sun-x");
    l.sunY = f("sun-y");
    l.sunSize = f("sun-size");
    l.sunAlpha = f("sun-alpha");
    l.sunColour = c("sun-colour");
    l.neonX = f("neon-x");
    l.neonY = f("neon-y");
    l.neonW = f("neon-w");
    l.neonH = f("neon-h");
    l.neonAlpha = f("neon-alpha");
    l.neonStutter = f("neon-stutter");
    l.neonColour = c("neon-colour");
    l.boltCycleS = f("bolt-cycle-s");
    l.boltTop = f("bolt-top");
    l.boltFoot = f("bolt-foot");
    l.boltReach = f("bolt-reach");
    l.boltColour = c("bolt-colour");
    l.boltCore = c("bolt-core");
    l.flashY = f("flash-y");
    l.flashW = f("flash-w");
    l.flashH = f("flash-h");
    l.flashFall = f("flash-fall");
    l.cloudWrapLeft = f("cloud-wrap-left");
    l.cloudWrapRight = f("cloud-wrap-right");
    for (int i = 1; i <= CLOUDS; ++i) {
        std::string name = fmt::format("cloud-{}", i);
        std::istringstream in(r.word(name));
        TitleCloud cloud;
        // The row is split at spaces, so a picture name cannot contain one. "ui-title-cloud 64 1 5
        // 40" gives y 64, scale 1, speed 5 and start x 40.
        if (!(in >> cloud.picture >> cloud.y >> cloud.scale >> cloud.speed >> cloud.startX)) {
            throw css::Error(fmt::format("title.css: --{} in .title is \"{}\"; write a picture, y, scale, speed and start x", name, r.word(name)));
        }
        l.clouds.push_back(std::move(cloud));
    }
    l.shadeFrom = f("shade-from");
    l.shadeAlpha = f("shade-alpha");
    l.shadeColour = c("shade-colour");
    l.cornerAlpha = f("corner-alpha");
    l.cornerColour = c("corner-colour");
    l.cornerW = f("corner-w");
    l.cornerH = f("corner-h");
    l.horseWidth = f("horse-width");
    l.horseShare = f("horse-share");
    l.horseBobS = f("horse-bob-s");
    l.motes = static_cast<int>(r.n("motes"));
    l.moteColour = c("mote-colour");
    l.moteSpeed = f("mote-speed");
    l.archY = f("arch-y");
    l.laterArtAfterS = f("later-art-after-s");
    return l;
}

TitleFit titleFit(const TitleLook& look, gfx::Rect a, float designHeight) {
    TitleFit fit;
    // The larger ratio wins, so the art covers the area both ways. With a span of 2190, a 1280 x
    // 720 window takes 720 / 844 = 0.853 over 1280 / 2190 = 0.584.
    fit.scale = std::max(a.w / look.spanWidth, a.h / FRAME_H);
    fit.x = a.x + a.w / 2 - FRAME_W / 2 * fit.scale;
    // The town sits on its share of the screen unless that opens a gap above or below the frame.
    float townAt = look.townShare * designHeight - look.townY * fit.scale;
    // The inner max keeps the frame's foot at or below the area's bottom, and the outer min keeps
    // its top at or above the area's top. On a 390 x 844 phone, a town share of 0.56 and a town y
    // of 443.28 ask for a top of 29.36, which is cut to 0.
    fit.top = std::min(a.y, std::max(a.bottom() - FRAME_H * fit.scale, townAt));
    return fit;
}

float cloudLeft(const TitleLook& look, const TitleCloud& cloud, float width, double t) {
    // The lap starts a full cloud width before the left wrap, so the cloud is out of sight when it
    // jumps back. With wraps at -900 and 1290 and a width of 200, a lap is 2390 long, and a cloud
    // due at 1291 appears at -1099.
    double from = look.cloudWrapLeft - width;
    double span = look.cloudWrapRight - from;
    return static_cast<float>(from + modulo(cloud.startX + cloud.speed * t - from, span));
}

TitleBolt titleBolt(const TitleLook& look, double t) {
    TitleBolt b;
    double cycleS = look.boltCycleS;
    b.cycle = static_cast<long>(std::floor(t / cycleS));
    double into = t - static_cast<double>(b.cycle) * cycleS;
    double share = into / cycleS;
    // Two flickers at the start of every cycle.
    b.visible = share < 0.03 || (share >= 0.06 && share < 0.08);
    double n = static_cast<double>(b.cycle);
    // The cycle number stands in for chance, so the same time always gives the same bolt. The peak
    // lies between 0.42 and 0.7.
    double peak = 0.7 * (0.6 + 0.4 * std::abs(std::sin(2.7 * n)));
    // The second flicker starts the flash again from its peak. In a 3.2 s cycle that happens at
    // 0.192 s.
    double since = share >= 0.06 ? into - 0.06 * cycleS : into;
    b.flash = std::max(0.0, peak - look.flashFall * since);
    // Even cycles strike to the left of the frame's middle and odd ones to the right.
    double e = b.cycle % 2 != 0 ? 1 : -1;
    gfx::Point p{static_cast<float>(FRAME_W / 2 + e * look.boltReach * (0.6 + 0.25 * std::abs(std::sin(2.3 * n)))), look.boltTop};
    b.points.push_back(p);
    for (int i = 1; i < BOLT_POINTS; ++i) {
        float y = look.boltTop + (look.boltFoot - look.boltTop) * static_cast<float>(i) / (BOLT_POINTS - 1);
        // Offsets are taken from the first point, not the previous one, so the wobble of up to 5
        // does not build up. The 1.5 per point leans the bolt outward, by 9 at the foot.
        float x = p.x + static_cast<float>(e * (std::sin(5.1 * n + 2.7 * i) * 5 + 1.5 * i));
        b.points.push_back({x, y});
    }
    return b;
}

// The sheet is read before any node is added, so a bad sheet throws with the stage untouched.
TitleScene::TitleScene(Renderer& renderer, std::function<TitleFacts()> facts)
    : renderer_(renderer), facts_(std::move(facts)), look_(TitleLook::read(titleSheetText())) {
    gfx::Stage& stage = renderer_.stage();
    back_ = &stage.layer(gfx::Layer::backdrop).add<gfx::Node>();
    back_->setLabel("title-scene");
    frame_ = &back_->add<gfx::Node>();
    frame_->setLabel("title-frame");

    frame_->add<gfx::Sprite>(getPicture("ui-title-left")).setPosition(look_.leftWingX, 0);
    frame_->add<gfx::Sprite>(getPicture("ui-title-right")).setPosition(look_.rightWingX, 0);
    frame_->add<gfx::Sprite>(getPicture("ui-title"));

    // The rings are drawn at their place inside the node, so the node itself stays at the frame's
    // origin and only its alpha needs to change.
    auto glowAt = [&](float cx, float cy, float w, float h, gfx::Rgb colour) -> gfx::Node& {
        auto& g = frame_->add<gfx::Graphics>();
        softGlow(g, cx, cy, w / 2, h / 2, colour);
        g.setBlend(gfx::BlendMode::Add);
        return g;
    };
    sun_ = &glowAt(look_.sunX, look_.sunY, look_.sunSize, look_.sunSize, look_.sunColour);
    for (const TitleCloud& c : look_.clouds) {
        auto& s = frame_->add<gfx::Sprite>(getPicture(c.picture));
        s.setScale(c.scale);
        s.setLabel(c.picture);
        // Kept in the order of look_.clouds, because animate pairs the two by index.
        clouds_.push_back(&s);
    }
    neon_ = &glowAt(look_.neonX, look_.neonY, look_.neonW, look_.neonH, look_.neonColour);
    flash_ = &glowAt(FRAME_W / 2, look_.flashY, look_.flashW, look_.flashH, look_.boltColour);
    bolt_ = &frame_->add<gfx::Graphics>();
    bolt_->setLabel("title-bolt");

    town_ = &frame_->add<gfx::Node>();
    town_->setLabel("town");
    // The sheet gives the town's centre, while the node sits at the top left corner of its box.
    town_->setPosition(look_.townX - look_.townW / 2, look_.townY - look_.townH / 2);

    shade_ = &back_->add<gfx::Graphics>();
    shade_->setLabel("title-shade");
    for (auto& corner : corners_) {
        auto& g = back_->add<gfx::Graphics>();
        // Drawn round its own origin, so fit can put the centre on a screen corner and scale it in
        // place.
        softGlow(g, 0, 0, look_.cornerW / 2, look_.cornerH / 2, look_.cornerColour);
        // Dividing by the 0.83 that softGlow's middle reaches makes cornerAlpha the true strength
        // at the centre.
        g.setAlpha(look_.cornerAlpha / 0.83f);
        corner = &g;
    }
    horse_ = &back_->add<gfx::Sprite>(getPicture("ui-title-horse"));
    horse_->setAnchor({0.5f, 1});
    for (int i = 0; i < look_.motes; ++i) {
        auto& m = back_->add<gfx::Graphics>();
        // Sizes run 3, 5, 7, 4, 6 and then repeat.
        float size = static_cast<float>(3 + (7 * i) % 5);
        m.rect(-size / 2, -size / 2, size, size).fill(look_.moteColour);
        m.setBlend(gfx::BlendMode::Add);
        motes_.push_back(&m);
    }

    // In front: under every screen of the ui layer.
    auto front = std::make_unique<gfx::Node>();
    // The plain pointer is taken before the node is moved into the ui layer, which leaves the
    // unique_ptr empty.
    front_ = front.get();
    front_->setLabel("title-front");
    stage.layer(gfx::Layer::ui).addChildAt(std::move(front), 0);
    front_->add<gfx::Sprite>(getPicture("ui-title-arch")).setPosition(0, look_.archY);
    wordmark_ = std::make_unique<TitleWordmark>(renderer_.measurer());
    auto mark = wordmark_->release();
    mark->setPosition(0, look_.archY);
    front_->addChild(std::move(mark));

    back_->setVisible(false);
    front_->setVisible(false);
    // Registered last, since the callback uses every node made above.
    stopFrames_ = renderer_.clock().onFrame([this](double step) { return frame(step); });
}

TitleScene::~TitleScene() {
    // The callback holds this and touches the nodes, so it has to stop before they go. The town's
    // mark is likewise cleared while its node still exists.
    if (stopFrames_) stopFrames_();
    engine::clearMark("town", town_);
    if (back_) back_->parent()->destroyChild(*back_);
    if (front_) front_->parent()->destroyChild(*front_);
}

bool TitleScene::frame(double step) {
    TitleFacts f = facts_ ? facts_() : TitleFacts{};
    back_->setVisible(f.shown);
    front_->setVisible(f.shown);
    // A hidden title neither ages nor refits. A window change made meanwhile is caught by the
    // comparison below when it is next shown.
    if (!f.shown) return false;
    const engine::ViewportInfo& v = engine::currentViewport();
    gfx::Rect area = engine::fullArea(v);
    // area_ starts empty, so the first shown frame always fits.
    bool refit = area_ != area || v.width != designWidth_ || v.height != designHeight_;
    if (refit) {
        area_ = area;
        designWidth_ = v.width;
        designHeight_ = v.height;
        fit(area, v.height);
    }
    // Under the wall or past runs the scene holds still: no clock, no loop, so the frames stop.
    if (f.held) {
        // Clouds, horse and motes get their places only in animate, so a new size needs one pass
        // at the unchanged time. It does not count in framesAnimated.
        if (refit) animate();
        return false;
    }
    t_ += step;
    // The boot loaded only the title's own pages; once it has stood a while, the pages the next scenes
    // want follow while the player is idle, and the wanted board's mug shows as its outlaw arrives.
    if (!laterArtAsked_ && t_ >= look_.laterArtAfterS) {
        // Never cleared, so the request goes out once per scene. Time spent hidden or held does
        // not count towards the wait.
        laterArtAsked_ = true;
        renderer_.loadLaterArt();
    }
    animate();
    ++animated_;
    keepLooping();
    return false;
}

void TitleScene::fit(gfx::Rect a, float designHeight) {
    fit_ = titleFit(look_, a, designHeight);
    // The two nodes hang in different layers, so both get the same placing to keep the arch in
    // line with the street.
    for (gfx::Node* n : {frame_, front_}) {
        n->setScale(fit_.scale);
        n->setPosition(fit_.x, fit_.top);
    }
    engine::setMark("town", *town_, {look_.townW * fit_.scale, look_.townH * fit_.scale});

    float from = look_.shadeFrom * designHeight;
    // Without clearing, each refit would lay another shade over the last and darken it.
    shade_->clear();
    gfx::LinearGradient g{{0, from}, {0, a.bottom()}, {{0, look_.shadeColour, 0}, {1, look_.shadeColour, look_.shadeAlpha}}};
    shade_->rect(a.x, from, a.w, a.bottom() - from).fill(gfx::Fill(g));
    corners_[0]->setPosition(a.x, a.bottom());
    corners_[1]->setPosition(a.right(), a.bottom());
    for (gfx::Node* c : corners_) c->setScale(fit_.scale);

    float horseW = std::min(look_.horseWidth, look_.horseShare * designWidth_);
    // The floor of 1 avoids dividing by zero if the picture reports no width.
    horse_->setScale(horseW / std::max(1.0f, pictureSize("ui-title-horse").width));
}

void TitleScene::animate() {
    const double t = t_;
    sun_->setAlpha(static_cast<float>(look_.sunAlpha * (0.9 + 0.1 * std::sin(0.7 * t))));
    for (std::size_t i = 0; i < clouds_.size(); ++i) {
        const TitleCloud& c = look_.clouds[i];
        float w = clouds_[i]->size().width * c.scale;
        clouds_[i]->setPosition(cloudLeft(look_, c, w, t), c.y);
    }
    double neon = look_.neonAlpha * (0.75 + 0.25 * std::sin(2.1 * t));
    // Both sines must be beyond 0.85 with the same sign, so the slow one opens short windows in
    // which the fast one makes the neon stutter.
    if (std::sin(13.1 * t) * std::sin(2.3 * t) > 0.85) neon *= look_.neonStutter;
    neon_->setAlpha(static_cast<float>(neon));

    TitleBolt b = titleBolt(look_, t);
    // The shape depends only on the cycle, so it is redrawn once per cycle. boltCycle_ starts at
    // -1, which makes cycle 0 draw too.
    if (b.cycle != boltCycle_) {
        boltCycle_ = b.cycle;
        bolt_->clear();
        // Stroked three times: a wide soft red, the red bolt, and its white-hot core.
        struct Pass {
            float width;
            gfx::Rgb colour;
            float alpha;
        };
        for (Pass p : {Pass{5, look_.boltColour, 0.6f}, Pass{2.6f, look_.boltColour, 1}, Pass{1.1f, look_.boltCore, 1}}) {
            bolt_->poly(b.points, false).stroke({p.width, p.colour, p.alpha, gfx::LineJoin::Round, gfx::LineCap::Round});
        }
    }
    bolt_->setVisible(b.visible);
    flash_->setAlpha(static_cast<float>(b.flash));

    // The bob runs from 0 to 6 and only pushes down, so the horse's bottom edge never rises above
    // the foot of the screen.
    float bob = static_cast<float>(3 + 3 * std::sin(2 * std::numbers::pi * t / look_.horseBobS - 0.8));
    horse_->setPosition(designWidth_ / 2, designHeight_ + bob);

    for (std::size_t k = 0; k < motes_.size(); ++k) {
        double i = static_cast<double>(k);
        double speed = look_.moteSpeed * (0.6 + static_cast<double>((13 * k) % 10) / 10);
        // Motes wrap 20 beyond either side, so the jump is out of view. Mote 1 starts at x 97,
        // moves at 0.9 of the set speed and floats about 87% of the way down.
        double x = modulo(static_cast<double>((97 * k) % 400) + speed * t + 20, designWidth_ + 40) - 20;
        double y = (0.5 + static_cast<double>((37 * k) % 50) / 100) * designHeight_ + 10 * std::sin(0.7 * t + i);
        motes_[k]->setPosition(static_cast<float>(x), static_cast<float>(y));
        motes_[k]->setAlpha(static_cast<float>(0.25 + 0.2 * std::sin(1.3 * t + i)));
    }
    wordmark_->animate(t);
}

}  // namespace view
