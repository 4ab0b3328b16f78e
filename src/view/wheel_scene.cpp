/*
 * Plays the wheel over a run: it drops in, coins fly to the SAVED wedges, it spins to the wedge
 * the run holds, shows the win or loss and leaves. storesChanged decides when it may start or must
 * go, and create resets the state and builds the nodes. From then on the clock calls frame, which
 * moves the phases on and redraws from the members they set. t_ counts seconds in the current
 * phase and T_ since the start, for effects that span phases. A press only hurries or asks; the
 * spin begins once the run shows a landed wedge, and signalDone reports the end.
 */
#include "src/view/wheel_scene.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "decl/css/css.h"
#include "src/rules/events.h"
#include "src/view/pictures.h"

namespace view {

namespace {

constexpr double PI = 3.141592653589793, TWO_PI = 2 * PI, DEG = PI / 180;
// A longer gap between frames counts as this much, so the scene goes on after a stall without a
// jump. Below 20 frames a second it runs slower than real time.
constexpr double STEP_CAP_S = 0.05;
constexpr double COIN_HURRY_X = 3;
// Change of opacity per second: a third of a second to fade in, a fifth to fade out.
constexpr double FADE_IN = 3, FADE_OUT = 5;
constexpr float BELOW_PX = 118;
// Where the coins set off from when no box for the purse is known.
constexpr gfx::Point PURSE_FALLBACK{50, 60};
// Stage units per second squared, pulling the sparks down.
constexpr double GRAVITY = 900;
constexpr int GLOW_RINGS = 12;  // the soft disc of the glow, ring over ring
constexpr float COIN_PX = 26, COIN_AT = 0.79f;  // a coin on its wedge, by the rim
constexpr gfx::Rgb PARCHMENT = 0xf6e6c4, INK = 0x1e0f0a, WHITE = 0xffffff;

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
// Starts and ends with no speed: 0.25 gives 0.0625 * 2.5 = 0.156. The clamp lets callers pass
// times from outside the span.
double smooth(double x) {
    x = clamp01(x);
    return x * x * (3 - 2 * x);
}
double cubicInOut(double x) {
    x = clamp01(x);
    return x < 0.5 ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3) / 2;
}
// This curve and the next start fast and brake: at half time cubicOut stands at 0.875 and quadOut
// at 0.75.
double cubicOut(double x) { return 1 - std::pow(1 - clamp01(x), 3); }
double quadOut(double x) { return 1 - std::pow(1 - clamp01(x), 2); }
float f(double x) { return static_cast<float>(x); }

// Swaps every copy of each key for its number, so "[lucky]/[wedges]" with 3 and 8 gives "3/8". The
// search starts from the front each time and still ends, as digits can't form a new key.
std::string fill(std::string text, int coins, int lucky, int wedges) {
    auto put = [&text](std::string_view key, int value) {
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key)) text.replace(at, key.size(), std::to_string(value));
    };
    put("[coins]", coins);
    put("[lucky]", lucky);
    put("[wedges]", wedges);
    return text;
}

gfx::TextStyle bungee(float size, gfx::Rgb colour, float stroke = 0, gfx::Rgb strokeColour = 0x1e0f0a) {
    gfx::TextStyle s;
    s.family = "Bungee";
    s.size = size;
    s.weight = 400;
    s.colour = colour;
    s.align = gfx::TextAlign::Center;
    s.strokeColour = strokeColour;
    s.strokeWidth = stroke;
    return s;
}

}  // namespace

// One coin of a SAVED wedge, with two trips: age times the flight in from the purse, payAge the
// flight out to the spin button. Below zero a trip has not begun. The sprite belongs to the node
// tree, so the pointer is void after destroy.
struct WheelScene::Coin {
    int wedge = 0;
    double age = -1;  // flying while 0..fly; home after
    gfx::Sprite* sprite = nullptr;
    double payAge = -1;
};

// One particle in the root's space. A negative age is a delay, during which it is neither moved
// nor drawn.
struct WheelScene::Spark {
    gfx::Point at, v;
    double age = 0, life = 1;
    float size = 12;
    bool coin = false;
};

// Plain pointers into the tree under root, which the stage's layer holds. Destroying root ends
// them all, so this struct has to go at the same time.
struct WheelScene::Nodes {
    gfx::Node* root = nullptr;
    gfx::Graphics* scrim = nullptr;
    gfx::Graphics* light = nullptr;
    gfx::Node* wheel = nullptr;
    gfx::Graphics* face = nullptr;
    gfx::Node* faceWords = nullptr;
    gfx::Graphics* marks = nullptr;
    gfx::Node* homeCoins = nullptr;
    gfx::Node* pointer = nullptr;
    gfx::Text* why = nullptr;
    gfx::Text* small = nullptr;
    gfx::Text* title = nullptr;
    gfx::Text* odds = nullptr;
    gfx::Text* stakes = nullptr;
    gfx::Node* prompt = nullptr;
    gfx::Graphics* promptPlate = nullptr;
    gfx::Text* promptText = nullptr;
    gfx::Node* head = nullptr;
    gfx::Graphics* headPlate = nullptr;
    gfx::Text* headText = nullptr;
    gfx::Node* flyers = nullptr;
    gfx::Graphics* sparks = nullptr;
    // A pool that only grows while the scene is up: sprites a frame has no use for are hidden and
    // kept.
    std::vector<gfx::Sprite*> sparkCoins;
    gfx::Graphics* flash = nullptr;
};

WheelScene::WheelScene(WheelParts parts) : parts_(std::move(parts)), look_(WheelSceneLook::shipped()) {
    // The flag dies with the scene. Should the clock still call afterwards, the callback sees that
    // it has expired before it touches this.
    std::weak_ptr<bool> alive = alive_;
    stopFrames_ = parts_.renderer.clock().onFrame([this, alive](double step) { return !alive.expired() && frame(step); });
    // A wheel may already be due when the scene is built, so the stores are read once without
    // waiting for a change.
    storesChanged();
}

// The callback is stopped before the nodes go, so no frame runs on a scene half taken down.
WheelScene::~WheelScene() {
    if (stopFrames_) stopFrames_();
    destroy();
}

// An empty id or "none" is silence, so a look can leave out single sounds.
void WheelScene::play(const std::string& id, double rate) {
    if (!id.empty() && id != "none") parts_.sounds.play(id, rate);
}

// ---- Following the stores ----

void WheelScene::storesChanged() {
    // Called again and again while a wheel waits, so repeats must do no harm: a shown scene is at
    // most removed, and only a hidden one can be started.
    const state::GameState& g = parts_.controller.game();
    const state::ViewState& v = parts_.controller.view();
    const rules::Run* run = g.run.get();
    bool onRun = v.screen == state::Screen::Run;
    if (shown_) {
        // Once its end is reported the scene finishes on its own, unless the screen leaves the run.
        if (!onRun || (!done_ && !(run && run->wheel))) destroy();
        return;
    }
    // Stays set while ready() says no, and frame then comes back here until it agrees. It is
    // tested first because ready() and create() use the run without checking it.
    pending_ = onRun && run && run->phase == rules::Phase::Wheel && run->wheel;
    if (pending_ && ready()) create();
}

// The bust plays out on the machine first, and the scene change into the fight (a rider who rode out
// broke) ends before the wheel comes down.
bool WheelScene::ready() const {
    const rules::Run& run = *parts_.controller.game().run;
    bool busting = run.events && std::any_of(run.events->begin(), run.events->end(),
                                             [](const rules::RunEvent& e) { return e.type == rules::EventType::Busted; });
    // A Busted event holds the wheel back only while the view is still revealing; a scene change
    // under way does so in either case.
    return !(busting && parts_.controller.view().revealing) && !parts_.controller.sceneChangeUnderWay();
}

// Needs a run with a wheel, which storesChanged has checked. The state is reset in full before the
// nodes are built, as one object can play several wheels and buildFace reads the wedges set here.
void WheelScene::create() {
    const rules::Wheel& w = *parts_.controller.game().run->wheel;
    coins_ = w.coins;
    // At least 1, so the divisions by wedges_ hold for an empty list too; its lone wedge then
    // counts as not saved.
    wedges_ = std::max<int>(1, static_cast<int>(w.wedges.size()));
    saved_.assign(static_cast<std::size_t>(wedges_), false);
    for (std::size_t i = 0; i < w.wedges.size(); ++i) saved_[i] = w.wedges[i] == rules::Wedge::Saved;
    lucky_ = static_cast<int>(std::count(saved_.begin(), saved_.end(), true));
    shown_ = true;
    pending_ = false;
    phase_ = WheelPhase::In;
    T_ = t_ = 0;
    rotation_ = speed_ = rock_ = 0;
    landed_ = -1;
    win_ = hurried_ = coinsFast_ = asked_ = done_ = stoppedShown_ = false;
    crawl_ = crawlLift_ = 0;
    peg_ = PegPointer{};
    coinClock_ = 0;
    coinsHome_ = 0;
    dark_ = beam_ = raysGold_ = flash_ = lift_ = 0;
    glow_ = 1;
    // A large age reads as long over, so neither punch shows until its age is put back to 0.
    punchAge_ = launchAge_ = 99;
    // Below zero means not begun, here for the headline and further down for the settling after
    // the landing.
    headAge_ = -1;
    fadeWait_ = fadeOdds_ = 0;
    settleAge_ = -1;
    sway_ = from_ = 0;
    lastLit_ = 99;
    outFade_ = wheelAlpha_ = 1;
    dropY_ = dropTurn_ = riseY_ = 0;
    plan_ = SpinPlan{};
    sparks_.clear();
    coinsOn_.clear();

    n_ = std::make_unique<Nodes>();
    Nodes& n = *n_;
    gfx::Node& layer = parts_.renderer.stage().layer(gfx::Layer::fx);
    n.root = &layer.add<gfx::Node>();
    n.root->setLabel("wheel");
    n.root->setPointerMode(gfx::PointerMode::Static);
    n.root->setCursor("pointer");
    // The root takes the presses for the whole scene, within the hit area place() sets, and stops
    // them so that they don't also reach what lies beneath.
    n.root->on(gfx::PointerEventType::Down, [this](gfx::PointerEvent& e) {
        e.stopPropagation();
        press();
    });
    n.scrim = &n.root->add<gfx::Graphics>();
    n.light = &n.root->add<gfx::Graphics>();
    n.light->setBlend(gfx::BlendMode::Add);
    n.wheel = &n.root->add<gfx::Node>();
    n.face = &n.wheel->add<gfx::Graphics>();
    n.faceWords = &n.wheel->add<gfx::Node>();
    n.marks = &n.wheel->add<gfx::Graphics>();
    n.homeCoins = &n.wheel->add<gfx::Node>();
    n.pointer = &n.root->add<gfx::Node>();
    const platform::TextMeasurer& measure = parts_.renderer.measurer();
    // Anchored in the middle, so drawTexts can centre and scale each text about one point.
    auto text = [&](gfx::Node& parent, const std::string& words, gfx::TextStyle style) {
        gfx::Text& t = parent.add<gfx::Text>(measure, words, std::move(style));
        t.setAnchor({0.5f, 0.5f});
        return &t;
    };
    n.why = text(*n.root, look_.whyWord, bungee(12, look_.whyColor, 3));
    n.small = text(*n.root, look_.titleSmall, bungee(14, look_.titleColor, 3));
    n.title = text(*n.root, look_.titleWord, bungee(f(look_.titlePx), look_.titleColor, 5));
    n.odds = text(*n.root, fill(look_.oddsWord, coins_, lucky_, wedges_), bungee(f(look_.oddsPx), PARCHMENT, 4));
    gfx::TextStyle stakes = bungee(f(look_.stakesPx), look_.dim);
    stakes.family = "Barlow Semi Condensed";
    stakes.weight = 700;
    n.stakes = text(*n.root, fill(look_.stakesWord, coins_, lucky_, wedges_), stakes);
    n.prompt = &n.root->add<gfx::Node>();
    n.promptPlate = &n.prompt->add<gfx::Graphics>();
    n.promptText = text(*n.prompt, look_.promptWord, bungee(f(look_.promptPx), look_.luckyInk));
    n.head = &n.root->add<gfx::Node>();
    n.headPlate = &n.head->add<gfx::Graphics>();
    // Starts empty: drawTexts takes an empty text as the sign that the headline and its plate have
    // yet to be made.
    n.headText = text(*n.head, "", bungee(20, 0));
    n.flyers = &n.root->add<gfx::Node>();
    n.sparks = &n.root->add<gfx::Graphics>();
    n.sparks->setBlend(gfx::BlendMode::Add);
    n.flash = &n.root->add<gfx::Graphics>();
    // buildFace adds to the face, its words, the pointer and the flyers, so those nodes must exist
    // by now.
    buildFace();
    place();
    play(look_.doomSound);
    // A wheel already spun (a run continued) goes straight to it once its coins are home.
    const rules::Wheel& now = *parts_.controller.game().run->wheel;
    // Marked as asked, so the prompt stays away and a press can't ask for a second spin.
    if (now.landed) asked_ = true;
    parts_.renderer.input();
}

// May be called when nothing is shown. The coins are cleared along with the nodes because they
// point at sprites in that tree.
void WheelScene::destroy() {
    shown_ = false;
    if (n_ && n_->root && n_->root->parent()) n_->root->parent()->destroyChild(*n_->root);
    n_.reset();
    coinsOn_.clear();
}

// What a press does depends on the phase: it cuts the fall short, speeds up the coins or asks for
// the spin. It doesn't start the spin; frame does, when the run shows a landed wedge. From the
// wind-up on it changes nothing in the scene.
void WheelScene::press() {
    if (!shown_) return;
    switch (phase_) {
        case WheelPhase::In: hurried_ = true; break;
        case WheelPhase::Coins: coinsFast_ = true; break;
        case WheelPhase::Wait:
            // One request per wheel. The flag is set before the controller is called, so even a
            // press made during that call asks for nothing.
            if (asked_) return;
            asked_ = true;
            parts_.controller.spinWheelView();
            break;
        default: break;
    }
    parts_.renderer.input();
}

// ---- Geometry ----

void WheelScene::place() {
    float scale = parts_.renderer.stage().scale();
    gfx::Size size = parts_.renderer.size();
    gfx::Point offset = parts_.renderer.stage().offset();
    // The whole page in stage units. With a scale of 2, an offset of 100 and a width of 1000, x
    // starts at -50 and the width is 500. A scale of 0 keeps the last rectangle instead of
    // dividing by it.
    if (scale > 0) screen_ = {-offset.x / scale, -offset.y / scale, size.width / scale, size.height / scale};
    layout_ = layoutWheel(screen_.h, look_, BELOW_PX);
    // Set again every frame, so it follows a resize. It reaches 40 units past each edge, just as
    // the scrim does, and is given up once done_ is set.
    if (n_) n_->root->setHitArea(done_ ? std::nullopt : std::optional(gfx::HitArea::box({screen_.x - 40, screen_.y - 40, screen_.w + 80, screen_.h + 80})));
}

// The host may give no lookup at all, or one that knows no such box; both end at the fallback.
gfx::Point WheelScene::purse() const {
    auto box = parts_.mark ? parts_.mark("coins") : std::nullopt;
    return box ? gfx::Point{box->x + box->w / 2, box->y + box->h / 2} : PURSE_FALLBACK;
}

// The fallback here moves with the screen: centred, 60 units above the bottom edge.
gfx::Point WheelScene::spinButton() const {
    auto box = parts_.mark ? parts_.mark("coach-spin") : std::nullopt;
    return box ? gfx::Point{box->x + box->w / 2, box->y + box->h / 2} : gfx::Point{screen_.x + screen_.w / 2, screen_.y + screen_.h - 60};
}

// A point on the wedge's centre line in the root's space, share being its part of the radius. It
// passes through the wheel's transform of the moment, so callers ask again each frame instead of
// keeping it. With 4 wedges, wedge 0 is centred 45 degrees clockwise from the top, at (0.707,
// -0.707) times the radius.
gfx::Point WheelScene::wedgeSpot(int wedge, float share) const {
    double h = TWO_PI / wedges_;
    double a = (wedge + 0.5) * h;
    float r = f(look_.sizePx / 2) * share;
    return n_->root->toLocal(n_->wheel->toGlobal({f(std::sin(a)) * r, -f(std::cos(a)) * r}));
}

// ---- The face, drawn once: it turns with its node ----

void WheelScene::buildFace() {
    Nodes& n = *n_;
    gfx::Graphics& g = *n.face;
    // Unscaled units with the hub at 0, 0; the scale drawWheel puts on the node fits them to the
    // screen.
    const float m = f(look_.sizePx / 2), rim = f(look_.rimPx), hub = f(look_.hubPx / 2);
    const double h = TWO_PI / wedges_;
    // Angles clockwise from straight up, drawn in the graphics' own angles (from the right).
    auto from = [](double a) { return f(a - PI / 2); };
    for (int i = 0; i < wedges_; ++i) {
        bool lucky = saved_[static_cast<std::size_t>(i)];
        gfx::Rgb colour = lucky ? (i % 2 ? look_.luckyColorAlt : look_.luckyColor) : (i % 2 ? look_.bustColorAlt : look_.bustColor);
        // A lone wedge spans the full turn, so its arc would start and end at one point; a plain
        // circle has no seam.
        if (wedges_ == 1) g.circle(0, 0, m - rim).fill({colour});
        else g.moveTo(0, 0).arc(0, 0, m - rim, from(i * h), from((i + 1) * h)).closePath().fill({colour});
    }
    if (wedges_ > 1) {
        for (int i = 0; i < wedges_; ++i) {
            double a = i * h;
            g.moveTo(0, 0).lineTo(f(std::sin(a)) * (m - rim), -f(std::cos(a)) * (m - rim)).stroke({f(look_.linePx), look_.lineColor});
        }
    }
    // A stroke as wide as the rim, along the middle of it, fills the band from m - rim to m, which
    // the next two circles edge.
    g.circle(0, 0, m - rim / 2).stroke({rim, look_.rimColor});
    g.circle(0, 0, m - rim).stroke({f(look_.linePx), look_.lineColor});
    g.circle(0, 0, m).stroke({f(look_.linePx), look_.lineColor});
    g.circle(0, 0, m - rim * 0.3f).stroke({2, look_.rimShine, 0.8f});
    // The pegs: a big one on every boundary, smaller ones between.
    int b = pegsPerWedge(wedges_, look_.pegsMax);
    for (int p = 0; p < wedges_ * b; ++p) {
        double a = p * h / b;
        float r = f(look_.pegPx) * (p % b == 0 ? 1.15f : 0.85f);
        g.circle(f(std::sin(a)) * (m - rim / 2), -f(std::cos(a)) * (m - rim / 2), r).fill({look_.pegColor}).stroke({2, INK});
    }
    // The hub with its star.
    g.circle(0, 0, hub).fill({look_.rimColor}).stroke({2, INK});
    g.circle(0, 0, hub * 0.7f).fill({look_.rimShine});
    std::vector<gfx::Point> star;
    // Ten corners in steps of 36 degrees, far and near by turns, make five points with one
    // straight up.
    for (int k = 0; k < 10; ++k) {
        double a = k * PI / 5;
        float r = hub * (k % 2 ? 0.24f : 0.55f);
        star.push_back({f(std::sin(a)) * r, -f(std::cos(a)) * r});
    }
    g.poly(star).fill({look_.luckyColor}).stroke({1.5f, INK});
    // Each wedge's word along its centre line, upright on the left half; a BUSTED one's skull by the rim.
    const platform::TextMeasurer& measure = parts_.renderer.measurer();
    float inner = hub + 6, icon = f(look_.iconPx);
    for (int i = 0; i < wedges_; ++i) {
        bool lucky = saved_[static_cast<std::size_t>(i)];
        double a = (i + 0.5) * h;
        // The word has to end short of the coin or the skull, so the room kept free by the rim
        // depends on the kind of wedge.
        float outer = m - rim - (lucky ? COIN_PX + 8 : icon + 6);
        float mid = (inner + m - rim) / 2;
        // Held to 0.62 of the arc at the middle of the word's span: with mid at 100 and 8 wedges
        // that is 0.62 * 100 * 0.785, about 48.7. The angle counts as half a turn at most, and the
        // size stays at 7 or more.
        float size = std::max(7.0f, std::min(f(look_.wordPx), 0.62f * mid * f(std::min(h, PI))));
        gfx::TextStyle style = bungee(size, lucky ? look_.luckyInk : look_.bustInk);
        style.letterSpacing = 1;
        gfx::Text& word = n.faceWords->add<gfx::Text>(measure, lucky ? look_.luckyWord : look_.bustWord, style);
        word.setAnchor({0.5f, 0.5f});
        float length = std::max(10.0f, outer - inner);
        // A word still too long is scaled down, but a short one is not blown up: 120 wide in a
        // length of 90 gives 0.75. The inner max keeps a width of 0 out of the division.
        float shrink = std::min(1.0f, length / std::max(1.0f, word.size().width));
        word.setScale(shrink);
        float at = inner + length / 2;
        word.setPosition(f(std::sin(a)) * at, -f(std::cos(a)) * at);
        bool left = a > PI;
        // At 90 degrees a - PI / 2 gives 0, and at 270 degrees a + PI / 2 gives a full turn, so
        // both words read from left to right.
        word.setRotation(f(left ? a + PI / 2 : a - PI / 2));
        if (!lucky) {
            // A narrow wedge shrinks its skull to 0.8 of the arc at that distance, so it doesn't
            // spill over the neighbours.
            float across = std::min(icon, 0.8f * (m - rim - icon / 2) * f(std::min(h, PI)));
            gfx::Sprite& skull = n.faceWords->add<gfx::Sprite>(getPicture("ui-skull"));
            skull.setAnchor({0.5f, 0.5f});
            skull.setSize(gfx::Size{across, across});
            float r = m - rim - icon / 2 - 3;
            skull.setPosition(f(std::sin(a)) * r, -f(std::cos(a)) * r);
            skull.setRotation(f(a));
            skull.setAlpha(0.9f);
            // drawMarks finds the landed wedge's skull by this label, so the two formats must stay
            // the same.
            skull.setLabel(fmt::format("skull-{}", i));
        }
    }
    // The pointer: a drop of red hung from its pivot, pointing down onto the rim.
    gfx::Graphics& p = n.pointer->add<gfx::Graphics>();
    // The pivot is at 0, 0, so the rotation drawWheel sets from peg_.angle swings the tip, 0.75 of
    // the length below, around it.
    float len = f(look_.pointerPx), wide = f(look_.pointerWidePx) / 2;
    p.moveTo(-wide, 0).quadTo(-wide, -wide, 0, -wide).quadTo(wide, -wide, wide, 0).lineTo(0, len * 0.75f).closePath()
        .fill({look_.pointerColor}).stroke({3, INK, 1, gfx::LineJoin::Round});
    p.moveTo(-wide * 0.45f, -wide * 0.2f).lineTo(-wide * 0.1f, len * 0.45f).stroke({3, WHITE, 0.35f, gfx::LineJoin::Round, gfx::LineCap::Round});
    p.circle(0, 0, wide * 0.38f).fill({look_.rimShine}).stroke({2, look_.rimColor});
    // The coins that will sit on the SAVED wedges.
    for (int i = 0; i < wedges_; ++i) {
        if (!saved_[static_cast<std::size_t>(i)]) continue;
        Coin c;
        c.wedge = i;
        // Placed among the flyers, not on the turning wheel, because it crosses the screen in the
        // root's space. Once home, drawCoins gives it the wheel's spot and rotation.
        c.sprite = &n.flyers->add<gfx::Sprite>(getPicture("ui-coin"));
        c.sprite->setAnchor({0.5f, 0.5f});
        c.sprite->setVisible(false);
        // Wedge order becomes flying order: the index sets a coin's delay, its pitch and its turn
        // to be paid.
        coinsOn_.push_back(c);
    }
}

// ---- The frame ----

bool WheelScene::frame(double step) {
    // A waiting wheel asks for frames of its own, so it starts on the first one on which ready()
    // agrees.
    if (!shown_ && pending_) {
        storesChanged();
        if (!shown_) return true;  // waiting for the change or the bust to end
    }
    if (!shown_) return false;
    double dt = std::min(step, STEP_CAP_S);
    // Worked out before anything below reads screen_ or layout_, so a resize needs no handling of
    // its own.
    place();
    T_ += dt;
    t_ += dt;
    punchAge_ += dt;
    launchAge_ += dt;
    // A flash of 1 is gone after 0.4 seconds.
    flash_ = std::max(0.0, flash_ - 2.5 * dt);
    const rules::RunPtr& run = parts_.controller.game().run;
    // The wedge may come from this press or have been in the run from the start. It is looked at
    // only in Wait, so the coins are home before the wheel turns.
    if (phase_ == WheelPhase::Wait && run && run->wheel && run->wheel->landed) startSpin(*run->wheel->landed);
    switch (phase_) {
        case WheelPhase::In: frameIn(dt); break;
        case WheelPhase::Coins: frameCoins(dt); break;
        // The rocking is kept apart from rotation_, which stands still here; startSpin adds the
        // two together.
        case WheelPhase::Wait: rock_ = look_.idleRockDeg * DEG * std::sin(TWO_PI * t_ / look_.idleRockS); break;
        case WheelPhase::Wind:
        case WheelPhase::Spin:
        case WheelPhase::Hang:
        case WheelPhase::Tip: frameSpin(dt); break;
        case WheelPhase::Stop: frameStop(dt); break;
        case WheelPhase::Out: frameOut(dt); break;
        case WheelPhase::Done: break;
    }
    // signalDone calls the controller in the middle of a step. If that takes the screen off the
    // run and storesChanged destroys the scene, n_ is null and nothing below may run.
    if (!shown_) return false;
    if (phase_ == WheelPhase::Done) {
        destroy();
        return false;
    }
    bool waiting = phase_ == WheelPhase::Wait || phase_ == WheelPhase::Coins;
    // Rises during the coins and the wait, and sinks as soon as the spin is asked for, before the
    // wheel has moved.
    fadeWait_ = waiting && !asked_ ? std::min(1.0, fadeWait_ + FADE_IN * dt) : std::max(0.0, fadeWait_ - FADE_OUT * dt);
    // Compares phases by their order in the enum: the odds stay up from Wait through Tip, and a
    // phase put in between would show them too.
    bool odds = phase_ >= WheelPhase::Wait && phase_ < WheelPhase::Stop;
    fadeOdds_ = odds ? std::min(1.0, fadeOdds_ + FADE_IN * dt) : std::max(0.0, fadeOdds_ - FADE_OUT * dt);
    framePointer(dt);
    frameSparks(dt);
    draw();
    return true;
}

// t_ starts again at once, so code still to run in the same frame already reads 0 from it.
void WheelScene::toPhase(WheelPhase next) {
    phase_ = next;
    t_ = 0;
}

// The time on T_ at which the fall ends: say 1 + 0.2 + 0.8 = 2 seconds.
static double landingAt(const WheelSceneLook& l) { return l.doomS + l.fallDelayS + l.fallS; }

void WheelScene::frameIn(double dt) {
    (void)dt;
    double landing = landingAt(look_);
    // Hurrying moves the clock itself, so the wheel, the light and the titles, which all read T_,
    // jump together.
    if (hurried_ && T_ < landing) T_ = landing;
    if (T_ - dt < look_.doomS && T_ >= look_.doomS) play(look_.choirSound);
    // The negative start value doubles as a flag: the landing is taken once, and the settling
    // counts on from the next frame.
    if (settleAge_ < 0 && T_ >= landing) {
        settleAge_ = 0;
        play(look_.landSound);
        if (T_ - dt < look_.doomS) play(look_.choirSound);
    } else if (settleAge_ >= 0) {
        settleAge_ += dt;
    }
    if (settleAge_ >= look_.landSettleS) {
        toPhase(WheelPhase::Coins);
        coinClock_ = 0;
    }
}

void WheelScene::frameCoins(double dt) {
    // A press speeds up the shared clock and not the single coins, so their order and spacing
    // hold.
    coinClock_ += dt * (coinsFast_ ? COIN_HURRY_X : 1);
    int home = 0;
    for (std::size_t i = 0; i < coinsOn_.size(); ++i) {
        Coin& c = coinsOn_[i];
        // Each coin runs one gap behind the one before: with a gap of 0.3 seconds, coin 2 sets off
        // at 0.6.
        double age = coinClock_ - i * look_.coinGapS;
        if (age < 0) continue;
        // In the air by the old age and home by the new one, which is true on a single frame per
        // coin because c.age is stored only afterwards.
        if (c.age < look_.coinFlyS && age >= look_.coinFlyS) {
            // Home: it lands on its wedge, chimes and sparkles.
            play(look_.coinSound, 1 + 0.08 * static_cast<double>(i));
            // Six sparks fall into burst's small kind, slower and smaller than those of a win.
            burst(wedgeSpot(c.wedge, COIN_AT), 6, false);
            // Tells drawMarks which wedge to light, while lastLit_ says how long ago that was.
            coinsHome_ = static_cast<int>(i) + 1;
            lastLit_ = 0;
        }
        c.age = age;
        if (age >= look_.coinFlyS) ++home;
    }
    // Without a SAVED wedge there are no coins, 0 >= 0 holds, and the scene goes on to the wait in
    // its first frame here.
    if (home >= static_cast<int>(coinsOn_.size())) {
        toPhase(WheelPhase::Wait);
    }
}

// ---- The spin ----

void WheelScene::startSpin(int wedge) {
    // The number comes from the run and is used as an index into saved_, so it is held within the
    // wedges.
    landed_ = std::clamp(wedge, 0, wedges_ - 1);
    win_ = saved_[static_cast<std::size_t>(landed_)];
    // The rocking is folded in before it is cleared, so the wheel sets off from the angle it is
    // seen at, and the plan is made from there.
    rotation_ += rock_;
    rock_ = 0;
    from_ = rotation_;
    plan_ = planSpin(rotation_, landed_, saved_, true, look_.spin);
    toPhase(WheelPhase::Wind);
}

void WheelScene::frameSpin(double dt) {
    const SpinLook& s = look_.spin;
    const bool land = plan_.tease == Tease::Land;
    // A Land plan spins rockDeg beyond spinTo, skips the hang and rocks back to finalTo in Tip.
    // The other plans stop at spinTo and hang there first.
    const double rockTo = plan_.spinTo + (land ? s.rockDeg * DEG : 0);
    double before = rotation_;
    switch (phase_) {
        case WheelPhase::Wind:
            // quadOut clamps its input, so a frame that runs past windS still ends on windTo.
            rotation_ = from_ + (plan_.windTo - from_) * quadOut(t_ / s.windS);
            if (t_ >= s.windS) {
                play(look_.spinSound);
                launchAge_ = 0;
                toPhase(WheelPhase::Spin);
            }
            break;
        case WheelPhase::Spin: {
            double x = clamp01(t_ / plan_.spinS);
            // Most of the way is covered early and the rest is a crawl; a larger ease sharpens
            // that. With an ease of 3, half the time leaves 0.125 of the way to go.
            rotation_ = plan_.windTo + (rockTo - plan_.windTo) * (1 - std::pow(1 - x, plan_.ease));
            double speed = (rotation_ - before) / std::max(dt, 1e-6);
            // Counts only in the second half, below one turn per crawlTurnS seconds. It just
            // builds up here; frameStop lets it sink again.
            if (x > 0.5 && std::abs(speed) < TWO_PI / look_.crawlTurnS) crawl_ = std::min(1.0, crawl_ + dt / look_.crawlInS);
            if (x >= 1) toPhase(land ? WheelPhase::Tip : WheelPhase::Hang);
            break;
        }
        case WheelPhase::Hang:
            // A tremble of 0.0025 of a wedge, about 0.11 degrees with 8 wedges. It is taken out
            // again before Tip, which starts from the plan's exact angle.
            rotation_ = plan_.spinTo + 0.0025 * (TWO_PI / wedges_) * std::sin(40 * t_);
            if (t_ >= s.teaseHangS) {
                rotation_ = plan_.spinTo;
                toPhase(WheelPhase::Tip);
            }
            break;
        case WheelPhase::Tip: {
            double length = land ? s.rockS : s.teaseTipS;
            double x = clamp01(t_ / length);
            // Three ways to the same finalTo: Land rocks back from its overshoot, Tip starts fast
            // out of the hang, and the remaining case eases in and out.
            if (land) rotation_ = rockTo + (plan_.finalTo - rockTo) * smooth(x);
            else if (plan_.tease == Tease::Tip) rotation_ = plan_.spinTo + (plan_.finalTo - plan_.spinTo) * quadOut(x);
            else rotation_ = plan_.spinTo + (plan_.finalTo - plan_.spinTo) * smooth(x);
            if (x >= 1) {
                // Ends on the plan's own number, so no rounding from the sums above stays in the
                // resting angle.
                rotation_ = plan_.finalTo;
                stopped();
            }
            break;
        }
        default: break;
    }
    // Taken from the angle really covered this frame, whichever curve made it; the pegs, the glow
    // and the rays all read it.
    speed_ = (rotation_ - before) / std::max(dt, 1e-6);
    crossPegs(before, rotation_);
}

// Each peg crossed flicks the pointer and ticks; near the next one the pointer is pressed back.
void WheelScene::crossPegs(double before, double after) {
    bool pressing = phase_ == WheelPhase::Spin || phase_ == WheelPhase::Tip;
    // The result is empty when there is no tick to sound. In the wind-up and the hang, pressing is
    // false.
    if (auto pitch = peg_.turned(before, after, speed_, wedges_, look_, pressing)) play(look_.pegSound, *pitch);
}

void WheelScene::framePointer(double dt) {
    const double kick = look_.pointerKickDeg * DEG;
    // Hang and Wait set the angle straight from the clock; in the other phases the spring carries
    // on from the last angle and speed.
    if (phase_ == WheelPhase::Hang) {
        peg_.angle = -1.15 * kick + 1.2 * DEG * std::sin(55 * t_);
        // Cleared, so the spring doesn't pick up an old speed when the hang ends.
        peg_.speed = 0;
        return;
    }
    if (phase_ == WheelPhase::Wait) {
        peg_.angle = look_.pointerRockDeg * DEG * std::sin(TWO_PI * t_ / look_.pointerRockS + 1);
        return;
    }
    peg_.spring(dt, look_);
}

void WheelScene::stopped() {
    toPhase(WheelPhase::Stop);
    play(look_.stopSound);
    // One last throw of the pointer, to the other side after a Back plan; the spring then brings
    // it to rest.
    peg_.angle = look_.stopOvershootDeg * DEG * (plan_.tease == Tease::Back ? -1 : 1);
    peg_.speed = 0;
    speed_ = 0;
}

void WheelScene::frameStop(double dt) {
    crawl_ = std::max(0.0, crawl_ - dt / look_.crawlOutS);
    // The outcome appears once, settleS after the stop. drawLight and drawMarks hold their win or
    // loss looks back until this flag is set.
    if (!stoppedShown_ && t_ >= look_.settleS) {
        stoppedShown_ = true;
        punchAge_ = 0;
        play(win_ ? look_.winSound : look_.loseSound);
        if (win_) burst(wedgeSpot(landed_, 0.8f), static_cast<int>(look_.fountain), true);
    }
    if (stoppedShown_) {
        // On a win the gold and the lift are full after 0.4 seconds. On a loss the glow sinks from
        // 1 to 0.35 in about 0.16.
        if (win_) raysGold_ = std::min(1.0, raysGold_ + dt / 0.4), lift_ = std::min(1.0, lift_ + dt / 0.4);
        else glow_ = std::max(0.35, glow_ - 4 * dt);
    }
    if (headAge_ < 0 && t_ >= look_.settleS + look_.headlineAtS) {
        headAge_ = 0;
        if (win_) {
            gfx::Point c = n_->root->toLocal(n_->wheel->toGlobal({0, 0}));
            burst(c, static_cast<int>(look_.sparkles), false);
            // The calm setting leaves out the flash over the whole screen; the sparkles stay.
            if (!parts_.controller.game().settings->calm) flash_ = look_.flash;
        }
    } else if (headAge_ >= 0) {
        headAge_ += dt;
    }
    if (t_ >= (win_ ? look_.winHoldS : look_.holdS)) {
        toPhase(WheelPhase::Out);
        // A win reports here, so the screens can be used while the coins are still being paid. A
        // loss reports later, from frameOut.
        if (win_) signalDone();
    }
}

// frameOut calls this on every frame past its mark, so repeats must be turned away. The flag is
// set first because place() reads it, and because it lets the scene play on after the run has lost
// its wheel.
void WheelScene::signalDone() {
    if (done_) return;
    done_ = true;
    place();  // lets input through to the screens again
    parts_.controller.settleWheelView();
}

void WheelScene::frameOut(double dt) {
    if (win_) {
        for (std::size_t i = 0; i < coinsOn_.size(); ++i) {
            Coin& c = coinsOn_[i];
            // Negative until this coin's turn, and drawCoins leaves it on its wedge until then.
            // The pitch falls from coin to coin: 1.3, 1.24, 1.18.
            double age = t_ - i * look_.payGapS;
            if (c.payAge < 0 && age >= 0) play(look_.coinSound, 1.3 - 0.06 * static_cast<double>(i));
            c.payAge = age;
        }
        // Stays at 0 for the first payS seconds, so the wheel waits for the paying. After that it
        // fades later than the dark does: halfway up it still has 0.75 against 0.5.
        double x = clamp01((t_ - look_.payS) / look_.riseS);
        riseY_ = f(smooth(x));
        wheelAlpha_ = 1 - x * x;
        outFade_ = 1 - x;
        if (x >= 1) toPhase(WheelPhase::Done);
        return;
    }
    glow_ = std::max(0.0, glow_ - 4 * dt);
    double x = clamp01(t_ / look_.dropS);
    // Time squared, like a falling body: at half the time it is a quarter of the way down.
    dropY_ = f(x * x);
    dropTurn_ = 0.35 * x * x;
    wheelAlpha_ = 1 - x * x;
    // Reported while the wheel is still dropping; done_ keeps storesChanged from cutting the rest
    // short.
    if (x >= 0.6) signalDone();
    double after = t_ - look_.dropS;
    if (after < 0) return;
    // The dark lifts part way while the machine is shot up, then off.
    double base = std::max(look_.dark, dark_);
    if (after < 0.3) outFade_ = 1 - (1 - look_.darkShots / base) * (after / 0.3);
    else if (after < 0.3 + look_.darkHoldS) outFade_ = look_.darkShots / base;
    else outFade_ = look_.darkShots / base * (1 - clamp01((after - 0.3 - look_.darkHoldS) / look_.darkOutS));
    if (after >= 0.3 + look_.darkHoldS + look_.darkOutS) toPhase(WheelPhase::Done);
}

// ---- Particles ----

void WheelScene::burst(gfx::Point at, int count, bool coins) {
    // Repeatable numbers from seed_. For a 32-bit seed, dropping the low 8 bits leaves 24, and
    // dividing by 2^24 gives 0 up to, but not including, 1.
    auto rnd = [this] {
        seed_ = seed_ * 1664525u + 1013904223u;
        return (seed_ >> 8) / 16777216.0;
    };
    for (int i = 0; i < count; ++i) {
        Spark s;
        s.at = at;
        s.coin = coins;
        if (coins) {
            // A fountain: within 0.55 radians of straight up, since y grows downwards, at 420 to
            // 800 units a second.
            double a = -PI / 2 + (rnd() * 2 - 1) * 0.55, v = 420 + 380 * rnd();
            s.v = {f(std::cos(a) * v), f(std::sin(a) * v)};
            s.life = 1.4;
            // Negative ages let them leave one after another: the tenth coin goes 0.27 seconds
            // after the first.
            s.age = -0.03 * i;
            s.size = 22;
        } else {
            double a = rnd() * TWO_PI, v = 220 + 380 * rnd();
            // Thrown in all directions, with an extra 120 upwards against the pull of gravity.
            s.v = {f(std::cos(a) * v), f(std::sin(a) * v - 120)};
            s.life = 0.9 + 0.6 * rnd();
            s.size = f(10 + 14 * rnd());
            // A handful, as when a coin comes home, gets 0.4 of the speed and 0.6 of the size.
            if (count <= 6) s.v = {s.v.x * 0.4f, s.v.y * 0.4f}, s.size *= 0.6f;
        }
        sparks_.push_back(s);
    }
}

void WheelScene::frameSparks(double dt) {
    lastLit_ += dt;
    for (Spark& s : sparks_) {
        s.age += dt;
        if (s.age < 0) continue;
        // An exponential of dt slows the sparks alike at any frame rate: after one second about
        // 0.135 of the speed is left.
        double slow = std::exp(-2 * dt);
        s.v = {f(s.v.x * slow), f(s.v.y * slow + GRAVITY * dt)};
        s.at = {s.at.x + s.v.x * f(dt), s.at.y + s.v.y * f(dt)};
    }
    // Removed before draw runs, so no spark there is past its life and its alpha can't fall below
    // zero.
    std::erase_if(sparks_, [](const Spark& s) { return s.age >= s.life; });
}

// ---- Drawing ----

void WheelScene::draw() {
    // First, because it places the wheel node, and the light and the coins read their positions
    // back from it.
    drawWheel();
    drawLight();
    drawMarks();
    drawCoins();
    drawTexts();
    drawSparks();
}

// Where the wheel stands this frame, and how big: the fall, the sink, the crawl's push, the punches.
void WheelScene::drawWheel() {
    Nodes& n = *n_;
    const float s = layout_.scale, m = f(look_.sizePx / 2);
    const float cx = screen_.x + screen_.w / 2, top = screen_.y;
    const double landing = landingAt(look_);
    // Before the fall begins the input is negative and the curve holds at 0, so the wheel waits
    // above.
    double fall = cubicInOut((T_ - look_.doomS - look_.fallDelayS) / look_.fallS);
    float y = top + layout_.y0;
    float sink = f(look_.landSinkPx) * s;
    if (settleAge_ < 0) {
        // Starts with its centre a full diameter above the top edge, and aims landSinkPx below its
        // resting place.
        float from = top - 2 * m * s;
        y = from + (top + layout_.y0 + sink - from) * f(fall);
    } else {
        // Takes over where the fall ended, at the full sink, so nothing jumps. It passes the
        // resting place at e = 1/3, stands a third of the sink above it at 2/3 and comes to rest
        // at 1.
        double e = clamp01(settleAge_ / look_.landSettleS);
        y += sink * f(std::cos(1.5 * PI * e) * (1 - e));
    }
    (void)landing;
    // The swaying dies out as the fall completes, so the wheel lands straight.
    sway_ = look_.swayDeg * DEG * std::sin(TWO_PI * T_ / look_.swayS) * (1 - fall);
    y -= f(look_.winLiftPx * smooth(lift_)) * s;
    // riseY_ and dropY_ are shares from 0 to 1. A full rise puts the centre a radius and 40 units
    // above 0; a full drop puts it about two diameters below the bottom edge.
    y -= riseY_ * (y + m * s + 40);
    y += dropY_ * (screen_.h - layout_.y0 + 4 * m * s);
    double scale = s * (1 + look_.crawlPush * smooth(crawl_));
    // Half a sine wave, so each punch begins and ends at the plain scale: this one presses the
    // wheel in, the next swells it.
    if (punchAge_ < look_.punchS) scale *= 1 - look_.punch * std::sin(PI * punchAge_ / look_.punchS);
    if (launchAge_ < look_.launchS) scale *= 1 + look_.launchPunch * std::sin(PI * launchAge_ / look_.launchS);
    // The crawl pushes the wheel in towards the pointer, its top edge staying under it.
    float grow = f(scale) - s;
    // Moving the centre by the radius times the growth holds the top edge: with m at 200 and a
    // scale going from 1 to 1.1, it moves down by 20.
    n.wheel->setPosition(cx, y + m * grow);
    n.wheel->setScale(f(scale));
    n.wheel->setRotation(f(rotation_ + rock_ + sway_ + dropTurn_));
    n.wheel->setAlpha(f(wheelAlpha_));
    // Placed from y and the layout's scale alone, so the pointer doesn't swell or shift with the
    // punches and the crawl.
    n.pointer->setPosition(cx, y - m * s - f(look_.pointerPx) * 0.3f * s);
    n.pointer->setScale(s);
    n.pointer->setRotation(f(peg_.angle));
    n.pointer->setAlpha(f(wheelAlpha_));
}

// The dark over everything, the beam and its god rays from the top, the motes, the glow and its rays
// behind the wheel, and the landing's ring.
void WheelScene::drawLight() {
    Nodes& n = *n_;
    const float s = layout_.scale, m = f(look_.sizePx / 2) * s;
    const double landing = landingAt(look_);
    const float cx = screen_.x + screen_.w / 2, top = screen_.y;
    // The dark.
    double dark = look_.dark * clamp01(T_ / look_.fadeS);
    dark += (look_.crawlDark - dark) * smooth(crawl_);
    // Only rises during a scene, so the dark doesn't lift when the crawl fades at the stop;
    // outFade_ alone takes it away.
    dark_ = std::max(dark_, dark);
    n.scrim->clear();
    n.scrim->rect(screen_.x - 40, screen_.y - 40, screen_.w + 80, screen_.h + 80).fill({look_.scrim, f(dark_ * outFade_)});
    // The beam.
    double beam = 0;
    if (T_ >= look_.doomS) {
        // Grows from doomS on, then sinks after the landing to no less than the share beamRest.
        beam = look_.beamAlpha * clamp01((T_ - look_.doomS) / look_.beamInS);
        if (T_ > landing) beam *= std::max(look_.beamRest, 1 - (T_ - landing) / look_.beamOutS);
    }
    // The crawl brings the beam back, flickering between 0.7 and 1 of its strength.
    beam = std::max(beam, look_.beamAlpha * look_.crawlBeam * smooth(crawl_) * (0.85 + 0.15 * std::sin(7 * T_)));
    // With the outcome shown, a loss puts the beam out at once and a win turns it up over
    // winBeamS.
    if (stoppedShown_) beam = win_ ? std::max(beam, look_.beamAlpha * look_.winBeam * clamp01((t_ - look_.settleS) / look_.winBeamS)) : 0;
    // t_ has started again in Out, so the line above no longer fits. A win's beam follows outFade_
    // instead, at full strength until 0.4 of it is left.
    if (phase_ == WheelPhase::Out) beam = win_ ? look_.beamAlpha * look_.winBeam * std::min(1.0, outFade_ / 0.4) : 0;
    gfx::Graphics& g = *n.light;
    g.clear();
    const float length = layout_.y0 + 1.5f * m + 30;
    if (beam > 0.01) {
        const gfx::Rgb c = look_.beamColor;
        const float source = f(look_.sourcePx) * s;
        for (int k = 4; k >= 1; --k) g.ellipse(cx, top, source / 2 * k / 4, source * 0.45f / 2 * k / 4).fill({c, f(look_.sourceAlpha * beam * 0.25)});
        // One shaft of light: 0.6 of its width at the top, full width at the far end, leaning by
        // lean radians and fading to nothing along the way.
        auto shaft = [&](float wide, float alpha, float lean, float reach) {
            float dx = std::sin(lean) * reach, dy = std::cos(lean) * reach;
            gfx::LinearGradient fade{{cx, top}, {cx + dx, top + dy}, {{0, c, alpha}, {0.7f, c, alpha * 0.5f}, {1, c, 0}}};
            float ox = std::cos(lean) * wide / 2, oy = -std::sin(lean) * wide / 2;
            g.poly({{cx - ox * 0.6f, top - oy * 0.6f}, {cx + ox * 0.6f, top + oy * 0.6f}, {cx + dx + ox, top + dy + oy}, {cx + dx - ox, top + dy - oy}})
                .fill(gfx::Fill(fade));
        };
        // Three shafts lie over each other, the narrower the stronger, so the beam is brightest
        // along its middle.
        const float beamPx = f(look_.beamPx) * s;
        shaft(1.8f * beamPx, f(0.4 * beam), 0, length);
        shaft(beamPx, f(0.85 * beam), 0, length);
        shaft(0.4f * beamPx, f(beam), 0, length);
        double spread = look_.raysFromDeg + (look_.raysToDeg - look_.raysFromDeg) * cubicOut((T_ - look_.doomS - look_.fallDelayS) / look_.fallS);
        for (int r = 0; r < static_cast<int>(look_.rayBeams); ++r) {
            // Rays go in pairs: 0 and 1 lean one spread to either side, 2 and 3 two spreads. A
            // slow wave, shifted from ray to ray, keeps them moving.
            double lean = (r % 2 ? 1 : -1) * spread * (r / 2 + 1) + 1.5 * std::sin(0.4 * T_ + 1.7 * r);
            float wide = f(look_.rayBeamPx) * s * (r % 3 == 0 ? 1.7f : 1);
            shaft(wide, f(0.45 * beam), f(lean * DEG), 1.25f * length);
        }
        for (int i = 0; i < static_cast<int>(look_.motes); ++i) {
            // Motes keep no state: the height follows from T_ and the index, and fmod sends a mote
            // back to the top once it has fallen the beam's length.
            double fall = std::fmod(T_ * (30 + 14 * (i % 5)) + sceneHash(i) * length, static_cast<double>(length));
            float x = cx + f((sceneHash(i + 50) - 0.5) * look_.beamPx * s + 6 * std::sin(T_ + i));
            float size = f(6 + 3 * (i % 4)) * s / 2;
            g.circle(x, top + f(fall), size).fill({c, f(beam * (0.3 + 0.5 * std::abs(std::sin(2 * T_ + x))))});
        }
    }
    // The glow and its rays behind the wheel.
    gfx::Point centre = n.root->toLocal(n.wheel->toGlobal({0, 0}));
    double fall = cubicInOut((T_ - look_.doomS - look_.fallDelayS) / look_.fallS);
    double glow = look_.glowAlpha * fall * (1 + look_.glowPulse * std::sin(TWO_PI * T_ / look_.glowPulseS));
    double e = settleAge_ < 0 ? 0 : clamp01(settleAge_ / look_.landSettleS);
    if (settleAge_ >= 0 && e < 1) glow *= 1 + look_.landFlare * (1 - e);
    // Full at 15 radians a second, about 2.4 turns, in either direction.
    double spinShare = std::min(1.0, std::abs(speed_) / 15);
    glow *= 1 + 0.3 * spinShare + 0.3 * crawl_;
    glow *= glow_ * wheelAlpha_;
    if (glow > 0.01) {
        const float radius = f(look_.glowPx) * s / 2;
        // The discs overlap, each with a twelfth of the glow: all 12 cover the middle and one
        // reaches the edge, so it fades outwards.
        for (int k = GLOW_RINGS; k >= 1; --k) g.circle(centre.x, centre.y, radius * k / GLOW_RINGS).fill({look_.glowColor, f(glow / GLOW_RINGS)});
        double rays = look_.rayAlpha * fall * (1 + look_.raySpinBoost * std::max(spinShare, crawl_)) * glow_ * wheelAlpha_;
        // On a win the rays keep at least the strength raysGold_ has built up, even when the wheel
        // stands still.
        if (win_ && stoppedShown_) rays = std::max(rays, look_.winRays * raysGold_ * wheelAlpha_);
        gfx::Rgb rayColour = win_ && stoppedShown_ ? look_.luckyColor : look_.glowColor;
        float reach = f(look_.rayReach * look_.glowPx) * s;
        double turn = TWO_PI * T_ / look_.rayTurnS;
        int count = static_cast<int>(look_.rays);
        for (int r = 0; r < count; ++r) {
            double a = turn + r * TWO_PI / count;
            float len = reach * (r % 2 ? 0.8f : 1) + m * 0.6f;
            float half = f(look_.rayWide) * reach / 2;
            gfx::Point tip{centre.x + f(std::sin(a)) * len, centre.y - f(std::cos(a)) * len};
            // At right angles to the ray, so taking it off and adding it gives the two corners of
            // the wide outer end.
            gfx::Point side{f(std::cos(a)) * half, f(std::sin(a)) * half};
            g.poly({{centre.x, centre.y}, {tip.x - side.x, tip.y - side.y}, {tip.x + side.x, tip.y + side.y}}).fill({rayColour, f(rays)});
        }
    }
    // The ring rolling out from the rim as it lands.
    if (settleAge_ >= 0 && e < 1) {
        // The ring starts at the rim and spreads fast, then slower, while its width and alpha
        // shrink evenly to 0.
        float r = m + f(look_.landRingPx * cubicOut(e)) * s;
        g.circle(centre.x, centre.y, r).stroke({f(10 * (1 - e)), look_.glowColor, f(0.8 * (1 - e))});
    }
}

// On the face, turning with it: the wedge a coin just lit, and at the stop the shading, the lit
// wedge and its flashing outline.
void WheelScene::drawMarks() {
    Nodes& n = *n_;
    gfx::Graphics& g = *n.marks;
    g.clear();
    const float m = f(look_.sizePx / 2), rim = f(look_.rimPx);
    const double h = TWO_PI / wedges_;
    // Only lays the path, the same one buildFace uses, and leaves the fill or stroke to the
    // caller.
    auto wedge = [&](int i, float radius) -> gfx::Graphics& {
        if (wedges_ == 1) return g.circle(0, 0, radius);
        return g.moveTo(0, 0).arc(0, 0, radius, f(i * h - PI / 2), f((i + 1) * h - PI / 2)).closePath();
    };
    if (phase_ == WheelPhase::Coins && coinsHome_ > 0 && lastLit_ < 0.15) {
        wedge(coinsOn_[static_cast<std::size_t>(coinsHome_ - 1)].wedge, m - rim).fill({look_.glowColor, 0.4f});
    }
    if (!stoppedShown_ || landed_ < 0) return;
    double age = t_ - look_.settleS;
    // t_ has started again in Out; a large age stands for long over, so the shading stays full and
    // the flashes don't start again.
    if (phase_ == WheelPhase::Out) age = 99;
    float fade = f(clamp01(age / 0.15));
    for (int i = 0; i < wedges_; ++i) {
        if (i == landed_) continue;
        wedge(i, m - rim).fill(win_ ? gfx::Fill{look_.scrim, f(look_.shade) * fade} : gfx::Fill{look_.spent, f(look_.shadeLost) * fade});
    }
    double pulse = 0.5 + 0.5 * std::abs(std::sin(6 * T_));
    wedge(landed_, m - rim).fill(win_ ? gfx::Fill{WHITE, 0.2f} : gfx::Fill{INK, 0.3f});
    gfx::Rgb edge = win_ ? look_.luckyColor : look_.pointerColor;
    if (win_) wedge(landed_, m - rim).stroke({16, look_.glowColor, f(0.35 * pulse), gfx::LineJoin::Round});
    // Each flash is flashS on and flashS off: 3 flashes of 0.1 seconds take 0.6. After them the
    // outline pulses between 0.8 and 1.
    double flashing = 2 * look_.flashes * look_.flashS;
    float alpha = age < flashing ? (std::fmod(age, 2 * look_.flashS) < look_.flashS ? 1.0f : 0.0f) : f(0.6 + 0.4 * pulse);
    wedge(landed_, m - rim).stroke({7, edge, alpha, gfx::LineJoin::Round});
    if (!win_) {
        // The skull of the landed wedge grows to one and a half times its scale in 0.2 seconds.
        for (const auto& child : n.faceWords->children()) {
            if (child->label() == fmt::format("skull-{}", landed_)) child->setScale(f(1 + 0.5 * smooth(age / 0.2)));
        }
    }
}

void WheelScene::drawCoins() {
    const float s = layout_.scale;
    // The coins are not children of the wheel, so they take its drawn scale here to swell and
    // shrink along with it.
    const float size = COIN_PX * f(n_->wheel->scale().x);
    gfx::Point from = purse(), to = spinButton();
    for (std::size_t i = 0; i < coinsOn_.size(); ++i) {
        Coin& c = coinsOn_[i];
        gfx::Sprite& sprite = *c.sprite;
        gfx::Point home = wedgeSpot(c.wedge, COIN_AT);
        if (c.age < 0) {
            sprite.setVisible(false);
            continue;
        }
        sprite.setVisible(true);
        sprite.setSize(gfx::Size{size, size});
        // The pay flight sets a scale of its own, so each frame starts again from 1.
        sprite.setScale(1);
        sprite.setAlpha(f(wheelAlpha_ > 0 ? 1 : 0));
        // Tested before the flight in, because a coin being paid still has an age that says it is
        // home.
        if (c.payAge >= 0) {
            double x = clamp01(c.payAge / look_.payFlyS);
            double e = smooth(x);
            // A straight line with half a sine wave taken off y: it meets both ends exactly and
            // stands 60 scaled units higher halfway.
            sprite.setPosition(home.x + (to.x - home.x) * f(e), home.y + (to.y - home.y) * f(e) - 60 * f(std::sin(PI * x)) * s);
            sprite.setScale(f(1 + look_.paySwell * std::sin(PI * x)));
            sprite.setAlpha(x < 0.85 ? 1.0f : f(std::max(0.0, (1 - x) / 0.15)));
            if (x >= 1) sprite.setVisible(false);
            continue;
        }
        if (c.age < look_.coinFlyS) {
            double x = c.age / look_.coinFlyS, e = smooth(x);
            sprite.setPosition(from.x + (home.x - from.x) * f(e), from.y + (home.y - from.y) * f(e) - f(look_.coinArcPx * std::sin(PI * x)) * s);
            // One full turn, which matches the resting rotation it gets next, as the wheel has not
            // turned yet.
            sprite.setRotation(f(TWO_PI * e));
            continue;
        }
        sprite.setPosition(home);
        sprite.setRotation(n_->wheel->rotation());
        sprite.setAlpha(f(wheelAlpha_));
    }
}

// The titles over the pointer, the odds, stakes and prompt under the wheel, and the headline.
void WheelScene::drawTexts() {
    Nodes& n = *n_;
    const float s = layout_.scale, m = f(look_.sizePx / 2) * s;
    const float cx = screen_.x + screen_.w / 2, top = screen_.y;
    const float y0 = top + layout_.y0;
    float titlesAlpha = f(clamp01((T_ - look_.doomS) / 0.6) * outFade_);
    float pivot = y0 - m - f(look_.pointerPx) * 0.3f * s;
    // Stacked upwards from the pointer and measured from the resting y0, so the titles don't move
    // with the fall, the punches or the crawl.
    float titleY = pivot - f(look_.pointerWidePx) * 0.5f * s - 10 * s - f(look_.titlePx) * 0.6f * s;
    auto put = [&](gfx::Text& t, float y, float alpha, float fit) {
        t.setPosition(cx, y);
        float wide = std::max(1.0f, t.size().width);
        // The smaller of the layout's scale and the one that fits: a text 400 wide with 300 to
        // fill is held to 0.75.
        t.setScale(std::min(s, fit / wide));
        t.setAlpha(alpha);
        t.setVisible(alpha > 0.01f);
    };
    put(*n.title, titleY, titlesAlpha, screen_.w - 30);
    put(*n.small, titleY - f(look_.titlePx) * 0.65f * s - 6 * s, titlesAlpha, screen_.w - 30);
    put(*n.why, titleY - f(look_.titlePx) * 0.65f * s - 28 * s, titlesAlpha * 0.95f, screen_.w - 30);
    float under = y0 + m;
    put(*n.odds, under + 22 * s, f(fadeOdds_), screen_.w - 30);
    put(*n.stakes, under + 44 * s, f(fadeWait_), screen_.w - 30);
    // The prompt's plate, swelling, with a shine sweeping across it.
    gfx::Size words = n.promptText->size();
    // Measured from the words, so the plate fits any prompt the look gives.
    float pw = words.width + 72, ph = words.height + 32;
    gfx::Graphics& plate = *n.promptPlate;
    plate.clear();
    plate.roundRect(-pw / 2, -ph / 2, pw, ph, 18).fill({look_.luckyColor}).stroke({4, INK});
    double sweep = std::fmod(T_, look_.shineS) / look_.shineS;
    float band = f(-pw / 2 + (pw + 40) * sweep - 20);
    // The slanted band spans band - 6 to band + 14, and it is drawn only while all of that lies on
    // the plate.
    if (band > -pw / 2 + 6 && band < pw / 2 - 18) plate.poly({{band, -ph / 2 + 4}, {band + 14, -ph / 2 + 4}, {band + 8, ph / 2 - 4}, {band - 6, ph / 2 - 4}}).fill({WHITE, 0.45f});
    float swell = f(1 + look_.promptPulse * std::sin(TWO_PI * T_ / look_.promptPulseS));
    n.prompt->setPosition(cx, under + 90 * s);
    n.prompt->setScale(std::min(s, (screen_.w - 30) / pw) * swell);
    // fadeWait_ already rises during the coins, so the phase is tested as well: the stakes show
    // early, the prompt only when a press would ask for the spin.
    n.prompt->setAlpha(f(fadeWait_ * (phase_ == WheelPhase::Wait ? 1 : 0.0)));
    n.prompt->setVisible(fadeWait_ > 0.01 && phase_ == WheelPhase::Wait);
    // The headline slams in under the wheel.
    if (headAge_ < 0) {
        n.head->setVisible(false);
        return;
    }
    // Words, style and plate are made once, on the headline's first frame; later frames only move,
    // scale and fade it.
    if (n.headText->text().empty()) {
        gfx::TextStyle style = win_ ? bungee(f(look_.winHeadlinePx), INK) : bungee(f(look_.headlinePx), look_.pointerColor, 9);
        if (!win_) style.shadow = gfx::TextShadow{INK, 1, 0, {0, 5}};
        n.headText->setStyle(style);
        n.headText->setText(win_ ? look_.winHeadline : look_.loseHeadline);
        gfx::Size size = n.headText->size();
        float w = size.width + 48, h = size.height + 20;
        gfx::Graphics& p = *n.headPlate;
        if (win_) {
            p.roundRect(-w / 2, -h / 2, w, h, 14).fill({look_.luckyColor}).stroke({5, INK});
            p.roundRect(-w / 2 + 6, -h / 2 + 6, w - 12, h - 12, 9).stroke({2, WHITE, 0.9f});
        } else {
            p.roundRect(-w / 2, -h / 2, w, h, 12).fill({INK, 0.85f}).stroke({4, look_.pointerColor});
        }
        n.head->setRotation(win_ ? -0.04f : -0.08f);
    }
    float w = n.headText->size().width + 48;
    // Lands in 0.14 seconds, going from 2.4 times its size down to 1 while it fades in.
    double x = clamp01(headAge_ / 0.14);
    float fit = std::min(s, (screen_.w - 60) / w);
    n.head->setVisible(true);
    n.head->setPosition(cx, y0 + m + f(look_.headlineBelowPx) * s);
    n.head->setScale(fit * f(2.4 - 1.4 * x));
    // In Out a winning headline is gone halfway through the rise, while a losing one fades with
    // the wheel.
    float fade = phase_ == WheelPhase::Out ? f(win_ ? clamp01(1 - 2 * (t_ - look_.payS) / look_.riseS) : wheelAlpha_) : 1;
    n.head->setAlpha(f(x) * fade);
}

void WheelScene::drawSparks() {
    Nodes& n = *n_;
    gfx::Graphics& g = *n.sparks;
    g.clear();
    std::size_t coins = 0;
    for (const Spark& s : sparks_) {
        if (s.age < 0) continue;
        // The square keeps a spark bright for longer: at half its life it still has 0.75.
        float alpha = f(1 - std::pow(s.age / s.life, 2));
        if (s.coin) {
            // A new sprite is made only when more coins are in the air than in any earlier frame
            // of this scene.
            if (coins >= n.sparkCoins.size()) {
                n.sparkCoins.push_back(&n.flyers->add<gfx::Sprite>(getPicture("ui-coin")));
                n.sparkCoins.back()->setAnchor({0.5f, 0.5f});
            }
            gfx::Sprite& c = *n.sparkCoins[coins++];
            c.setVisible(true);
            c.setPosition(s.at);
            c.setSize(gfx::Size{s.size * layout_.scale, s.size * layout_.scale});
            c.setAlpha(alpha);
            continue;
        }
        g.circle(s.at.x, s.at.y, s.size / 2).fill({look_.luckyColor, alpha * 0.35f});
        g.circle(s.at.x, s.at.y, s.size / 5).fill({WHITE, alpha * 0.8f});
    }
    // Sprites left over from a frame with more coins would otherwise stay on the screen.
    for (std::size_t i = coins; i < n.sparkCoins.size(); ++i) n.sparkCoins[i]->setVisible(false);
    n.flash->clear();
    if (flash_ > 0.01) n.flash->rect(screen_.x, screen_.y, screen_.w, screen_.h).fill({WHITE, f(flash_)});
}

// ---- Facts for the page's tests ----

nlohmann::json WheelScene::facts() const {
    // Indexed by the phase's number, so the names must keep the enum's order and grow with it.
    static const char* const NAMES[] = {"in", "coins", "wait", "wind", "spin", "hang", "tip", "stop", "out", "done"};
    if (!shown_ || !n_) return {{"shown", false}};
    gfx::Point middle = n_->wheel->toGlobal({0, 0});
    return {{"shown", true},
            {"phase", NAMES[static_cast<int>(phase_)]},
            {"wedges", wedges_},
            {"lucky", lucky_},
            {"under", wedgeUnder(rotation_ + rock_, wedges_)},
            {"landed", landed_},
            {"tease", plan_.tease == Tease::Tip ? "tip" : plan_.tease == Tease::Back ? "back" : "land"},
            {"win", win_},
            {"ticks", peg_.ticks},
            {"coinsHome", coinsHome_},
            {"asked", asked_},
            {"done", done_},
            {"middle", {middle.x, middle.y}}};
}

}  // namespace view
