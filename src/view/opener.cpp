/*
 * Plays the scene where a box drops in, is tapped open and throws out prize cards, then passes the
 * prizes to the controller. storesChanged() starts or ends a show to match the game state; from
 * then on frame() runs it, with advance() moving the phases from in to done and draw() painting
 * from the same Show. Input reaches it through tap(), press(), step() and tab(), and goOut() leads
 * on to finish(), which drops the show before it calls the controller. The sheet is read by box
 * name, so n(), sound() and tapN() need show_ to be set.
 */
#include "src/view/opener.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "decl/css/css.h"
#include "src/view/pictures.h"

namespace view {

namespace {

constexpr double PI = 3.14159265358979;
constexpr double GRAVITY = 1400;
// Shortest wall-clock time between two taps on the waiting box; a quicker second one is dropped as
// a double report.
constexpr double TAP_GAP_S = 0.05;
// Measured on the show's own clock from collectAt, so the tap that skipped the card turns can't
// also collect the prizes.
constexpr double COLLECT_TAP_S = 0.15;
// Card height for a width of 1; facts() uses it to turn a pose's width into a box.
constexpr double CARD_H = 128.0 / 96.0;

gfx::Rgb colour(std::string_view token) { return static_cast<gfx::Rgb>(css::token(token)); }
// A token that is zero or negative counts as unset too, so a sheet can't ask for a zero size here.
double sizeOr(std::string_view token, double fallback) {
    double v = css::sizeToken(token);
    return v > 0 ? v : fallback;
}
double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
double easeOut(double x) { return 1 - std::pow(1 - clamp01(x), 3); }
double easeInOut(double x) {
    x = clamp01(x);
    return x < 0.5 ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3) / 2;
}
// Overshooting eases: past 1 and back.
double flyEase(double x) { return 1 + 2.7 * std::pow(x - 1, 3) + 1.7 * std::pow(x - 1, 2); }
// Starts at 0, peaks near 1.07 at x = 0.61 and settles at 1. It doesn't clamp, so callers must
// keep x within 0 to 1.
double dialEase(double x) { return 1 + 2.4 * std::pow(x - 1, 3) + 1.4 * std::pow(x - 1, 2); }
float f(double x) { return static_cast<float>(x); }

// One generator with a fixed seed serves the whole process. Drawing rolls from it as well as the
// particle code, so the sequence a show sees depends on how many frames were drawn before.
std::mt19937& dice() {
    static std::mt19937 d(20240917u);
    return d;
}
double roll(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(dice()); }

}  // namespace

// These names go out through facts(), so changing one changes what its readers see. The return
// after the switch covers a value outside the enum.
std::string_view openerPhaseName(OpenerPhase phase) {
    switch (phase) {
        case OpenerPhase::in: return "in";
        case OpenerPhase::land: return "land";
        case OpenerPhase::wait: return "wait";
        case OpenerPhase::hold: return "hold";
        case OpenerPhase::prizes: return "prizes";
        case OpenerPhase::collect: return "collect";
        case OpenerPhase::out: return "out";
        case OpenerPhase::done: return "done";
    }
    return "done";
}

// One particle, in world_ coordinates. `points` picks the shape: 0 is a spinning coin, otherwise a
// star with that many points, outlined when it has 5; `dust` overrides it with a puff. A `grow`
// above 0 swells the radius by that factor over the life and also switches gravity off.
struct OpenerScene::Spark {
    double x = 0, y = 0, vx = 0, vy = 0, age = 0, life = 0.6, drag = 1.5, r = 4, grow = 0;
    gfx::Rgb colour = gfx::WHITE;
    int points = 4;
    bool dust = false;
};

// A button as last drawn, with its box in root_ coordinates and without the pop-in scaling.
// drawButtons() rebuilds the list and tap() tests against it.
struct OpenerScene::Button {
    std::string id, words;
    gfx::Rect box;
    bool primary = true;
    bool off = false;
};

// Everything that belongs to one opening, so dropping it resets the scene. The vectors prizes,
// cards, turned, faint, taken and outStart are all indexed by card. The sprite pointers don't own:
// the sprites live under boxNode_ and go when end() destroys its children.
struct OpenerScene::Show {
    Opening o;
    std::vector<Prize> prizes;
    std::vector<std::unique_ptr<PrizeCard>> cards;
    std::vector<Turn> turns;
    std::vector<bool> turned, faint, taken;
    std::vector<double> outStart;  // when a card started dropping into the bag (-1: not yet)
    OpenerPhase phase = OpenerPhase::in;
    double t = 0;       // in the phase
    double clock = 0;   // since the start
    double freeze = 0;  // hitstop left
    // Taps counted so far. It is also the number of the next tap, since hit() gets the value from
    // before the increment.
    int taps = 0;
    double lastTap = -1;  // seconds on the wall clock
    // The box's springs: squash, rock, hop.
    double sq = 0, sqv = 0, rock = 0, rockv = 0, hop = 0, hopv = 0;
    double shake = 0, zoom = 0, glow = 0, glowTo = 0, scrim = 0;
    double rattle = 0, rattleClock = 0, holdPhase = 0, swell = 1;
    double fall = 0;  // 0 up high, 1 landed
    // burstAt and landedAll are moments on `clock`; burstAt below 0 means the cards are still in
    // the box. prizeShift is the time skipTurns() has jumped over, added to `clock` wherever card
    // flights and turns are timed.
    double burstAt = -1, landedAll = 0, prizeShift = 0;
    double flash = 0, flashPeak = 0, flashS = 0.06, rays = 0, raysAngle = 0, ring = -1, bloom = -1;
    double collectAt = -1, outAt = -1, outLength = 0, hintAlpha = 0;
    bool skipped = false, finished = false, black = false;
    // The pick that ended a choice. It stays here while the out phase plays and finish() hands it
    // over.
    std::optional<std::size_t> lastTaken;
    // Keyboard focus: -1 for none, 0 to count - 1 for the cards, count for the main button and
    // count + 1 for the leave button.
    int focus = -1;
    double picked = 0;  // the picked glow's breathing clock
    gfx::Rgb shine = gfx::WHITE;
    std::vector<Spark> sparks;
    std::vector<Button> buttons;
    // The box's parts.
    gfx::Sprite* body = nullptr;
    gfx::Sprite* lid = nullptr;     // the safe's door, the strongbox's lid
    gfx::Sprite* lid2 = nullptr;    // the second flap
    gfx::Sprite* dial = nullptr;    // the safe's dial, the padlock, the cork
    gfx::Sprite* shackle = nullptr;
    // The dial eases from dialFrom to dialTo over dialS seconds; dialT at 1 means it is at rest.
    double dialAngle = 0, dialFrom = 0, dialTo = 0, dialT = 1, dialS = 0.24;
    double level = 1, levelFrom = 1, levelTo = 1, levelT = 1;  // the potion's brew
    double opened = -1;  // since the box burst open
    // Offset of the thrown part, with y growing downward, so 0 is where it lands and negative
    // values are in the air.
    double partX = 0, partY = 0, partVX = 0, partVY = 0, partSpin = 0;  // the thrown lock or cork
    bool partLoose = false;
};

// Builds the node tree once, back to front, and keeps it hidden; begin() and end() fill and empty
// it. Scrim, flash, buttons and the black cover hang from root_ and not from world_, so the shake
// and zoom leave them still.
OpenerScene::OpenerScene(OpenerParts parts) : parts_(parts), sheet_(OpenerSheet::shipped()) {
    gfx::Node& layer = parts_.renderer.stage().layer(gfx::Layer::fx);
    root_ = &layer.add<gfx::Node>();
    root_->setLabel("opener");
    root_->setVisible(false);
    root_->setPointerMode(gfx::PointerMode::Static);
    root_->setCursor("pointer");
    // The handler turns the point into root_ coordinates, the space in which the button boxes are
    // kept.
    root_->on(gfx::PointerEventType::Down, [this](gfx::PointerEvent& e) { tap(e.localIn(*root_)); });
    scrim_ = &root_->add<gfx::Graphics>();
    world_ = &root_->add<gfx::Node>();
    back_ = &world_->add<gfx::Graphics>();
    boxNode_ = &world_->add<gfx::Node>();
    boxFx_ = &world_->add<gfx::Graphics>();
    gfx::TextStyle hs;
    hs.family = "Bungee";
    hs.size = 30;
    hs.colour = colour("--gold");
    hs.strokeColour = colour("--ink");
    hs.strokeWidth = 30 * 0.28f;
    hs.letterSpacing = 2;
    hs.align = gfx::TextAlign::Center;
    hs.shadow = gfx::TextShadow{colour("--ink"), 1, 0, {0, 3}};
    hint_ = &world_->add<gfx::Text>(parts_.renderer.measurer(), "TAP TO OPEN", hs);
    hint_->setAnchor({0.5f, 0.5f});
    front_ = &world_->add<gfx::Graphics>();
    cards_ = &world_->add<gfx::Node>();
    flash_ = &root_->add<gfx::Graphics>();
    buttons_ = &root_->add<gfx::Node>();
    black_ = &root_->add<gfx::Graphics>();
    // The callback holds a weak token as well as `this`. The token is tested first, and && keeps
    // frame() from running on a scene that is gone.
    std::weak_ptr<bool> alive = alive_;
    stopFrames_ = parts_.renderer.clock().onFrame([this, alive](double step) { return !alive.expired() && frame(step); });
    // Looks at the state straight away, so an opening that is already due starts without waiting
    // for a change.
    storesChanged();
}

// The order matters: first no more frames, then the cards, which were built on cards_, and last
// the node tree that holds cards_.
OpenerScene::~OpenerScene() {
    if (stopFrames_) stopFrames_();
    show_.reset();
    if (root_ && root_->parent()) root_->parent()->destroyChild(*root_);
}

// An empty id means silence, which lets a sheet leave a sound out without each caller testing for
// it.
void OpenerScene::play(const std::string& id, double rate) {
    if (!id.empty()) parts_.sounds.play(id, rate);
}
// This and the two lookups below read the box name from show_ without a test, so call them only
// while a show exists.
std::string OpenerScene::sound(std::string_view name, int i) const { return sheet_.sound(show_->o.box, name, i); }
double OpenerScene::n(std::string_view name) const { return sheet_.n(show_->o.box, name); }
double OpenerScene::tapN(std::string_view name, int i) const { return sheet_.tap(show_->o.box, name, i); }

// ---- Following the stores ----

void OpenerScene::storesChanged() {
    // The controller calls below, and those in finish(), can lead back here. The flag makes such a
    // nested call return at once, so one pass decides with a settled state.
    if (following_) return;
    following_ = true;
    const state::GameState& g = parts_.controller.game();
    const state::ViewState& v = parts_.controller.view();
    std::optional<Opening> want;
    // Without a run nothing is wanted, so a show still playing is ended below. drunk_ carries the
    // arrivals whose keyless potion has been played already.
    if (g.run) want = openingFor(parts_.content, g, v, sheet_, drunk_);
    if (show_ && !show_->finished) {
        // A box whose cards are out keeps them while its prizes are taken one by one.
        bool same = want && want->use == show_->o.use && (show_->phase >= OpenerPhase::prizes || want->identity() == show_->o.identity());
        if (!same) end();
    }
    // Tested after the old show may have ended, so one call can replace a box with the next.
    if (want && !show_) begin(*want);
    // The two lines keep the view's `unboxing` in step: cleared when no show is wanted or running,
    // else set to the running show's use. Comparing first avoids setting a value that is already
    // there.
    if (!want && v.unboxing && !show_) parts_.controller.setUnboxing(std::nullopt);
    if (show_ && parts_.controller.view().unboxing != show_->o.use) parts_.controller.setUnboxing(show_->o.use);
    following_ = false;
}

// Builds the show in a local first, so a bad prize count throws before show_ is touched. The count
// must be 1 to 5; burst() and cardHome() subtract 1 from it and rely on it not being 0.
void OpenerScene::begin(const Opening& o) {
    auto sh = std::make_unique<Show>();
    sh->o = o;
    for (const std::string& id : o.prizes) sh->prizes.push_back(prizeOf(parts_.content, id));
    if (sh->prizes.empty() || sh->prizes.size() > 5)
        throw std::invalid_argument(fmt::format("openPrize: {} prizes; a reveal shows 1 to 5", sh->prizes.size()));
    // The strict comparison keeps the first of equals: ranks 1, 3, 3 pick index 1. That prize's
    // shine colours the rays, the glow and many of the sparks.
    std::size_t best = 0;
    for (std::size_t i = 1; i < sh->prizes.size(); ++i)
        if (sh->prizes[i].rank > sh->prizes[best].rank) best = i;
    sh->shine = sh->prizes[best].shine;
    // drawCards() looks up the turn for each card and uses the result unchecked, so the order must
    // name every card once.
    sh->turns = turningOrder(sh->prizes, o.together, sheet_, o.box);
    std::size_t count = sh->prizes.size();
    sh->turned.assign(count, false);
    sh->faint.assign(count, false);
    sh->taken.assign(count, false);
    sh->outStart.assign(count, -1);
    for (const Prize& p : sh->prizes) {
        sh->cards.push_back(std::make_unique<PrizeCard>(*cards_, parts_.renderer.measurer()));
        sh->cards.back()->show(p);
        // Cards stay hidden until the burst; drawCards() keeps them so while burstAt is below 0.
        sh->cards.back()->node().setVisible(false);
    }
    // Has to come before the first n() below, which reads the box name through show_.
    show_ = std::move(sh);
    Show& s = *show_;
    // With darkOnEntry the scrim starts at full strength. The fade in advance() takes the larger
    // of the two values, so it doesn't flash bright first.
    s.scrim = o.darkOnEntry ? n("dark") : 0;
    // The box and its parts.
    auto sprite = [&](const std::string& pic) {
        // Anchored in the middle, so positions set in drawBox() are the sprites' centres.
        gfx::Sprite& sp = boxNode_->add<gfx::Sprite>();
        sp.setAnchor({0.5f, 0.5f});
        sp.setPicture(getPicture(pic));
        return &sp;
    };
    const std::string& box = o.box;
    if (box == "safe") {
        s.body = sprite("ui-safe");
        s.lid = sprite("ui-safe-door");
        s.dial = sprite("ui-safe-wheel");
    } else if (box == "saddlebag") {
        // The saddlebag reuses the general slots: lid and lid2 are the left and right flaps, dial
        // and shackle their buckles.
        s.body = sprite("ui-saddlebag");
        s.lid = sprite("ui-saddlebag-flap");
        s.lid2 = sprite("ui-saddlebag-flap");
        s.dial = sprite("ui-saddlebag-buckle");
        s.shackle = sprite("ui-saddlebag-buckle");
    } else if (box == "strongbox") {
        s.body = sprite("ui-strongbox");
        s.lid = sprite("ui-strongbox-lid");
        s.shackle = sprite("ui-padlock-shackle");
        s.dial = sprite("ui-padlock");
    } else {
        // Any other box name ends up here as the potion, and drawBox() has the same fallback. The
        // two chains must agree, or drawBox() would use sprites that were not made.
        s.body = sprite("ui-potion-glass");
        s.lid = sprite("ui-potion");
        s.dial = sprite("ui-potion-cork");
        s.level = s.levelFrom = s.levelTo = n("brew-full");
    }
    root_->setVisible(true);
    root_->setAlpha(1);
    // Sets screen_ and the hit area now, because a tap may arrive before the first frame does.
    place();
}

// Drops the show and empties the nodes filled for it. It is harmless with no show, and references
// into the Show are dead afterwards.
void OpenerScene::end() {
    if (!show_) return;
    show_.reset();
    boxNode_->destroyChildren();
    buttons_->destroyChildren();
    root_->setVisible(false);
}

// Works out the visible area in stage units from the renderer's size and offset. With scale 2,
// offset x 100 and width 980 it gives x = -50 and w = 490. A scale of 0 keeps the last area and
// avoids dividing by it.
void OpenerScene::place() {
    float scale = parts_.renderer.stage().scale();
    gfx::Size size = parts_.renderer.size();
    gfx::Point offset = parts_.renderer.stage().offset();
    if (scale > 0) screen_ = {-offset.x / scale, -offset.y / scale, size.width / scale, size.height / scale};
    // Reaches 40 units past each edge, the same margin the scrim is painted with.
    root_->setHitArea(gfx::HitArea::box({screen_.x - 40, screen_.y - 40, screen_.w + 80, screen_.h + 80}));
}

// The box stands on a floor line at box-y of the screen height, and sprite positions are negative
// above it. Adding the body's y therefore moves up to its middle, for instance by half of box-px
// for the safe.
gfx::Point OpenerScene::boxMiddle() const {
    float floor = screen_.y + screen_.h * f(n("box-y"));
    float lift = show_ && show_->body ? show_->body->position().y : -f(n("box-px")) / 2;
    return {screen_.x + screen_.w / 2, floor + lift};
}

// ---- The clock ----

bool OpenerScene::frame(double step) {
    if (!show_) return false;
    place();
    // A long gap between frames counts as at most 0.1 s, which keeps the springs from blowing up
    // and stops a stall from jumping over parts of the scene.
    double dt = std::min(step, 0.1);
    Show& s = *show_;
    // During a freeze the show's clock stands still, so springs, particles and phases halt
    // together. Drawing goes on, and taps are still taken.
    if (s.freeze > 0) {
        s.freeze -= dt;
        draw();
        return true;
    }
    advance(dt);
    // advance() may have gone through finish(), which ends this show and may begin another. `s`
    // must not be used from here on.
    if (!show_) return false;
    draw();
    return show_ != nullptr;
}

// Moves the whole show on by dt seconds: first the springs, eases and particles, which run in any
// phase, then the step of the current phase. With calm on, shake, rattle, hold zoom and ray
// turning are left out.
void OpenerScene::advance(double dt) {
    Show& s = *show_;
    const bool calm = parts_.controller.game().settings && parts_.controller.game().settings->calm;
    s.clock += dt;
    s.t += dt;
    // The springs.
    const double k = n("spring"), d = n("damp");
    // A damped spring back to 0: k sets its speed, and d the damping, where 1 is the point at
    // which it stops swinging past. The speed is updated before the position, which keeps this
    // simple stepping steadier than the other way round.
    auto spring = [&](double& x, double& v) {
        v += (-k * k * x - 2 * d * k * v) * dt;
        x += v * dt;
    };
    spring(s.sq, s.sqv);
    spring(s.rock, s.rockv);
    spring(s.hop, s.hopv);
    // Decay by exp() of dt looks alike at any frame rate. At 60 frames a second the shake keeps
    // about 77% per frame, but about 94% during the hold, where it should rumble on.
    s.shake *= std::exp((s.phase == OpenerPhase::hold ? -4 : -16) * dt);
    s.zoom *= std::exp(-7 * dt);
    // Closes the gap at 10 per second. The cap at 1 stops a long step from shooting past the
    // target; at dt = 0.1 it lands right on it.
    s.glow += (s.glowTo - s.glow) * std::min(1.0, 10 * dt);
    // Squared fall from the peak: halfway through flash-s a quarter is left. flashPeak is 0 until
    // the burst, which keeps the unset burstAt out of it.
    s.flash = s.flashPeak > 0 ? s.flashPeak * std::pow(std::max(0.0, 1 - (s.clock - s.burstAt) / s.flashS), 2) : 0;
    if (!calm) s.raysAngle += 0.35 * dt;
    if (s.dialT < 1) {
        s.dialT = std::min(1.0, s.dialT + dt / std::max(0.01, s.dialS));
        s.dialAngle = s.dialFrom + (s.dialTo - s.dialFrom) * dialEase(s.dialT);
    }
    if (s.levelT < 1) {
        s.levelT = std::min(1.0, s.levelT + dt / n("swig-s"));
        // The brew sinks in two gulps: 62% of the way in the first half of the time and the other
        // 38% in the second, with a short rest between.
        double share = s.levelT < 0.5 ? 0.62 * easeInOut(s.levelT * 2) : 0.62 + 0.38 * easeInOut((s.levelT - 0.5) * 2);
        s.level = s.levelFrom + (s.levelTo - s.levelFrom) * share;
    }
    if (s.partLoose) {
        s.partVY += GRAVITY * dt;
        s.partX += s.partVX * dt;
        s.partY += s.partVY * dt;
        s.partSpin += dt * 9;
        // Landing on the way down only. The part bounces with 32% of its speed and keeps 60% of
        // its sideways speed.
        if (s.partY > 0 && s.partVY > 0) {
            s.partY = 0;
            s.partVY *= -0.32;
            s.partVX *= 0.6;
            // Below 40 px/s after the bounce it comes to rest: landing at 100 leaves 32 and stops,
            // landing at 200 leaves 64 and hops again. Of the boxes, the strongbox's padlock alone
            // sounds and jolts on a bounce.
            if (std::abs(s.partVY) < 40) s.partLoose = false, s.partVY = 0;
            else if (s.o.box == "strongbox") play(sound("lock-land-sound"), 1), jolt(3);
        }
    }
    // Particles.
    for (Spark& p : s.sparks) {
        p.age += dt;
        double drag = std::exp(-p.drag * dt);
        p.vx *= drag;
        p.vy *= drag;
        // Growing puffs skip gravity, so dust drifts and hangs while sparks and coins fall.
        if (p.grow <= 0) p.vy += GRAVITY * 0.6 * dt;
        p.x += p.vx * dt;
        p.y += p.vy * dt;
    }
    // Expired sparks go before drawing, so the fade 1 - age / life stays above 0.
    s.sparks.erase(std::remove_if(s.sparks.begin(), s.sparks.end(), [](const Spark& p) { return p.age >= p.life; }), s.sparks.end());

    const double dark = n("dark");
    switch (s.phase) {
        case OpenerPhase::in: {
            // The larger value wins, so a scrim that began dark is not lightened by the fade.
            s.scrim = std::max(s.scrim, dark * clamp01(s.t / n("fade-s")));
            double since = s.t - n("fall-delay-s");
            // True in the one frame where `since` crosses 0. With a delay of 0.25 and steps of
            // 0.1, t = 0.3 gives 0.05 now and -0.05 before, so it plays; at 0.4 both are positive
            // and it doesn't.
            if (since >= 0 && s.fall == 0 && since - dt < 0) play(sound("fall-sound"));
            // A plain 0 to 1 share of the time. draw() squares it, which gives the speeding-up
            // fall.
            s.fall = clamp01(since / n("fall-s"));
            if (s.fall >= 1) land();
            break;
        }
        case OpenerPhase::land:
            if (s.t >= n("land-settle-s")) s.phase = OpenerPhase::wait, s.t = 0;
            break;
        case OpenerPhase::wait:
            // hit() sets `rattle` to the pause between rattles after that tap; 0 means the box
            // keeps still. The rattle reuses the last tap's kick at 30% strength.
            if (s.rattle > 0 && !calm) {
                s.rattleClock += dt;
                if (s.rattleClock >= s.rattle) {
                    s.rattleClock = 0;
                    hitBox(std::max(0, s.taps - 1), 0.3);
                    play(sound("rattle-sound"));
                }
            }
            break;
        case OpenerPhase::hold: {
            double hold = n("burst-hold-s"), still = n("burst-still-s");
            // Runs from 0 to 1 over the shaking part. The last burst-still-s seconds of the hold
            // add no new shake, a pause for breath before the burst.
            double r = clamp01(s.t / std::max(0.01, hold - still));
            if (s.t < hold - still) {
                if (!calm) s.shake = std::max(s.shake, n("hold-rumble-px") * (0.2 + 0.8 * r));
                // The phase is summed up step by step because the rocking speeds up with r
                // squared. Taking sin() of speed times time instead would make the angle jump as
                // the speed changes.
                s.holdPhase += 2 * PI * n("hold-rock-hz") * r * r * dt;
                if (!calm) s.zoom = std::max(s.zoom, n("hold-zoom") * r);
                s.swell = 1 + n("hold-swell") * r * (0.7 + 0.3 * std::sin(s.holdPhase / 2));
                s.scrim = dark + (1 - dark) * n("hold-darken") * r;
                s.glowTo = n("hold-glow");
            } else {
                s.glowTo = 1.3 * n("hold-glow");
            }
            if (s.t >= hold) burst();
            break;
        }
        case OpenerPhase::prizes: {
            s.rays = std::min(n("rays"), 3 * (s.clock - s.burstAt));
            // Seconds since the last card landed, the time base for the turns. It is negative
            // while cards still fly, and prizeShift pushes it forward after a skip.
            double pt = s.clock + s.prizeShift - s.landedAll;
            if (pt > 0) s.rays = std::min(s.rays, n("rays") * n("rays-after"));
            double flip = n("prize-flip-s");
            for (const Turn& t : s.turns) {
                auto c = static_cast<std::size_t>(t.card);
                // The card counts as turned halfway through its flip, when it is side-on and the
                // face can change unseen.
                if (!s.turned[c] && pt >= t.at + flip / 2) turnCard(c, false);
                // Same crossing test as the fall sound, so the tease plays as the climax card
                // starts forward and not again.
                if (t.climax && !s.turned[c] && pt >= t.forwardAt && pt - dt < t.forwardAt) play(sound("climax-tease-sound"));
                if (t.climax && !s.turned[c] && pt >= t.forwardAt && !calm) {
                    double share = clamp01((pt - t.forwardAt) / n("climax-s"));
                    s.shake = std::max(s.shake, 2 * share);
                }
            }
            // collectAt is the mark from which flattening the fan, the button delay and the tap
            // guard are measured.
            if (pt >= turnsEnd(s.turns, sheet_, s.o.box)) s.phase = OpenerPhase::collect, s.t = 0, s.collectAt = s.clock;
            break;
        }
        case OpenerPhase::collect:
            s.rays = n("rays") * n("rays-after");
            break;
        case OpenerPhase::out:
            if (s.t >= s.outLength) {
                // The box is gone (and the next may have begun): nothing more of this one is touched.
                finish();
                return;
            }
            break;
        case OpenerPhase::done: break;
    }
    // This and the other ordered comparisons rely on the order in which the phases are declared; a
    // new phase must go in at the right place.
    if (s.phase >= OpenerPhase::wait && s.phase <= OpenerPhase::hold) {
        // The hint waits 0.1 s before the first tap and then needs 0.2 s to fade in. It leaves
        // twice as fast.
        bool shown = s.phase == OpenerPhase::wait && (s.taps > 0 || s.t > 0.1);
        s.hintAlpha = shown ? std::min(1.0, s.hintAlpha + 5 * dt) : std::max(0.0, s.hintAlpha - 10 * dt);
    } else {
        s.hintAlpha = std::max(0.0, s.hintAlpha - 10 * dt);
    }
    s.picked += dt;
}

// Raises the shake to at least px and doesn't add to it, so several jolts in one moment can't pile
// up.
void OpenerScene::jolt(double px) {
    Show& s = *show_;
    const bool calm = parts_.controller.game().settings && parts_.controller.game().settings->calm;
    if (!calm) s.shake = std::max(s.shake, px);
}

// Kicks the three springs by speed and not by position, so the box swings out smoothly. The kick
// is multiplied by the spring constant because the swing it causes is about speed over k; the
// sheet's amounts thus keep their size when `spring` changes. Odd taps rock the other way, and a
// negative hop goes up.
void OpenerScene::hitBox(int tap, double share) {
    Show& s = *show_;
    double k = n("spring");
    s.sqv += k * tapN("tap-punch", tap) * 1.6 * share;
    s.rockv += k * tapN("tap-shake-deg", tap) * PI / 180 * 1.6 * share * (tap % 2 == 1 ? -1 : 1);
    s.hopv += -k * tapN("tap-hop-px", tap) * 1.2 * share;
}

// Throws sparks around straight up, which is -PI/2 because y grows downward. `spread` is the
// largest angle to either side, so PI sends them all round. One in three takes the bulb colour.
void OpenerScene::sparks(int count, gfx::Point from, double speed, gfx::Rgb c, double spread) {
    Show& s = *show_;
    for (int i = 0; i < count; ++i) {
        Spark p;
        double a = -PI / 2 + roll(-spread, spread), v = speed * roll(0.4, 1.2);
        p.x = from.x;
        p.y = from.y;
        p.vx = std::cos(a) * v;
        p.vy = std::sin(a) * v;
        p.life = n("spark-s") * roll(0.6, 1.4);
        p.r = roll(3, 6);
        p.colour = i % 3 == 0 ? colour("--bulb") : c;
        s.sparks.push_back(p);
    }
}

// The box touches down. The squash is set as a position and so shows at once, while the bounce is
// a speed and builds up after the short freeze.
void OpenerScene::land() {
    Show& s = *show_;
    s.phase = OpenerPhase::land;
    s.t = 0;
    s.sq = n("land-squash");
    s.hopv = -n("spring") * n("land-bounce-px");
    jolt(n("land-jolt-px"));
    s.zoom = std::max(s.zoom, n("land-zoom"));
    s.freeze = n("land-freeze-s");
    play(sound("land-sound"));
    float boxPx = f(n("box-px")), floor = screen_.y + screen_.h * f(n("box-y"));
    float cx = screen_.x + screen_.w / 2;
    // Puffs leave the two lower sides in turn. Strong drag stops them quickly, and without gravity
    // they swell near the floor.
    for (int i = 0; i < static_cast<int>(n("land-dust")); ++i) {
        Spark p;
        int side = i % 2 == 0 ? -1 : 1;
        p.x = cx + side * boxPx * 0.4;
        p.y = floor;
        p.vx = side * roll(220, 520);
        p.vy = -roll(60, 180);
        p.life = roll(0.28, 0.42);
        p.drag = 7;
        p.r = roll(7, 17);
        p.grow = 3.2;
        p.dust = true;
        p.colour = colour("--parchment");
        s.sparks.push_back(p);
    }
    for (int i = 0; i < static_cast<int>(n("land-stars")); ++i) {
        Spark p;
        int side = i % 2 == 0 ? -1 : 1;
        // Stars fly outward at 9 to 54 degrees above the floor, mirrored by `side`.
        double a = roll(9, 54) * PI / 180, v = roll(380, 640);
        p.x = cx + side * boxPx * 0.4;
        p.y = floor;
        p.vx = side * std::cos(a) * v;
        p.vy = -std::sin(a) * v;
        p.life = 0.38;
        p.drag = 3;
        p.r = 7;
        p.points = 5;
        p.colour = colour("--art-yellow");
        s.sparks.push_back(p);
    }
}

// One tap on the waiting box, with i counted from 0. It kicks the box, sets the glow and the
// rattle for the wait that follows, moves the box's own parts, and after the last tap turns to the
// hold phase. Leaving wait is what keeps i below the sheet's `taps`.
void OpenerScene::hit(int i) {
    Show& s = *show_;
    const std::string& box = s.o.box;
    int taps = static_cast<int>(n("taps"));
    bool last = i == taps - 1;
    hitBox(i, 1);
    jolt(tapN("tap-jolt-px", i));
    float cx = screen_.x + screen_.w / 2, floor = screen_.y + screen_.h * f(n("box-y"));
    float mouth = floor - f(n("box-px")) * 0.55f;
    sparks(static_cast<int>(tapN("tap-sparks", i)), {cx, mouth}, n("spark-speed-px"), s.shine);
    s.glowTo = tapN("tap-glow", i);
    s.rattle = tapN("tap-rattle-s", i);
    s.rattleClock = 0;
    s.zoom = std::max(s.zoom, tapN("tap-zoom", i));
    // The last tap may have a sound of its own; without one the usual tap sound is used.
    std::string own = last ? sound("last-tap-sound") : std::string();
    play(own.empty() ? sound("tap-sound", i) : own, tapN("tap-thump-pitch", i));
    play(sound("chime-sound"), tapN("tap-pitch", i));
    if (i >= 1) play(sound("strain-sound"), tapN("tap-pitch", i));
    // The parts react.
    if (box == "safe") {
        // The wheel turns in steps of a fifth of a circle, so it stops looking as it did before.
        // From 0 with 0.75 turns, 270 degrees is 3.75 spokes and rounds to 4, which is 288
        // degrees.
        double turns = tapN("tap-spin-turns", i) * 2 * PI, spoke = 2 * PI / 5;
        s.dialFrom = s.dialAngle;
        s.dialTo = std::round((s.dialAngle + turns) / spoke) * spoke;
        s.dialT = 0;
        s.dialS = tapN("tap-spin-s", i);
    } else if (box == "potion") {
        // Starts from the level as it is now, so a tap during a swig goes on from there without a
        // jump.
        s.levelFrom = s.level;
        s.levelTo = n("brew-full") * tapN("tap-level", i) / std::max(0.01, tapN("tap-level", 0)) * tapN("tap-level", 0);
        // tap-level is a share of the full flask, so the brew's target is that share of brew-full.
        s.levelTo = tapN("tap-level", i) * n("brew-full");
        s.levelT = 0;
        // The first tap pops the cork. It begins cork-pop-px up, already rising, and falls under
        // the gravity in advance().
        if (i == 0) {
            s.partLoose = true;
            s.partX = 0;
            s.partY = -n("cork-pop-px");
            s.partVX = roll(-160, 160);
            s.partVY = -n("cork-pop-px") * 4;
            play(sound("cork-sound"));
            sparks(10, {cx, mouth}, n("spark-speed-px"), s.shine);
        }
    } else if (box == "strongbox" && i == 1) {
        s.partLoose = true;
        s.partVX = (roll(0, 1) < 0.5 ? -1 : 1) * n("lock-throw-px") * 6;
        // The speed that just reaches lock-pop-px under GRAVITY: for 63 px it is the root of 2 *
        // 1400 * 63, which is 420 px/s.
        s.partVY = -std::sqrt(2 * GRAVITY * n("lock-pop-px"));
        play(sound("knock-off-sound"));
        sparks(18, {cx, floor - f(n("box-px")) * 0.3f}, n("spark-speed-px"), s.shine);
    } else if (box == "strongbox" && i == 0) {
        play(sound("shackle-sound"));
        sparks(22, {cx, floor - f(n("box-px")) * 0.3f}, n("spark-speed-px"), s.shine);
    } else if (box == "saddlebag" && i < 2) {
        sparks(12, {cx + (i == 0 ? -1 : 1) * f(n("box-px")) * 0.25f, mouth}, n("spark-speed-px"), s.shine);
    }
    // Comes after the parts have reacted, so the last tap still moves them before the hold begins.
    if (last) {
        play(sound("hold-sound"));
        s.phase = OpenerPhase::hold;
        s.t = 0;
    }
}

// Opens the box and sets burstAt, from which flash, bloom, ring, rays, opening lid and card
// flights are timed. The freeze set here holds that first picture for a moment.
void OpenerScene::burst() {
    Show& s = *show_;
    s.phase = OpenerPhase::prizes;
    s.t = 0;
    s.burstAt = s.clock;
    s.freeze = n("burst-freeze-s");
    play(sound("burst-sound"));
    play(sound("door-sound"));
    jolt(n("burst-jolt-px"));
    s.zoom = std::max(s.zoom, n("burst-zoom"));
    s.flashPeak = n("flash-peak");
    s.flashS = n("flash-s");
    s.bloom = 0;
    s.ring = 0;
    // Being 0 or more marks the box as open for the drawing; how far it has opened is worked out
    // from burstAt.
    s.opened = 0;
    s.sq = n("burst-squash");
    // Puts back what the hold had changed: the swollen box and the extra dark scrim.
    s.swell = 1;
    s.scrim = n("dark");
    float cx = screen_.x + screen_.w / 2, floor = screen_.y + screen_.h * f(n("box-y"));
    gfx::Point mouth{cx, floor - f(n("box-px")) * 0.55f};
    sparks(static_cast<int>(n("burst-sparks")), mouth, 1.6 * n("spark-speed-px"), s.shine);
    for (int i = 0; i < static_cast<int>(n("burst-stars")); ++i) {
        Spark p;
        double a = -PI / 2 + roll(-1.2, 1.2), v = roll(500, 1000);
        p.x = mouth.x;
        p.y = mouth.y;
        p.vx = std::cos(a) * v;
        p.vy = std::sin(a) * v;
        p.life = roll(0.7, 1);
        p.drag = 1.2;
        p.r = roll(6, 12);
        p.points = 5;
        p.colour = i % 2 ? s.shine : colour("--art-yellow");
        s.sparks.push_back(p);
    }
    for (int i = 0; i < static_cast<int>(n("burst-coins")); ++i) {
        Spark p;
        double a = -PI / 2 + roll(-1.1, 1.1), v = n("coin-speed-px") * roll(0.5, 1.2);
        p.x = mouth.x;
        p.y = mouth.y;
        p.vx = std::cos(a) * v;
        p.vy = std::sin(a) * v;
        p.life = n("coin-s") * roll(0.7, 1);
        p.drag = 1;
        p.r = 9;
        // 0 points makes it a coin in draw().
        p.points = 0;
        p.colour = colour("--gold");
        s.sparks.push_back(p);
    }
    std::size_t count = s.prizes.size();
    // When the last card arrives, by the same sum drawCards() uses for each flight. Three cards
    // with delay 0.2, stagger 0.1 and flight 0.5 give 0.2 + 0.2 + 0.5 = 0.9 s after the burst.
    // Change the two together, or cards turn in the air.
    s.landedAll = s.clock + n("prize-delay-s") + static_cast<double>(count - 1) * n("prize-stagger-s") + n("prize-fly-s");
}

// Marks a card as face up and plays its effects. A skipped card is marked faint as well and stays
// silent, since skipTurns() plays one sound for the whole lot.
void OpenerScene::turnCard(std::size_t c, bool skipped) {
    Show& s = *show_;
    s.turned[c] = true;
    s.faint[c] = skipped;
    if (skipped) return;
    const Prize& p = s.prizes[c];
    auto turn = std::find_if(s.turns.begin(), s.turns.end(), [&](const Turn& t) { return static_cast<std::size_t>(t.card) == c; });
    gfx::Point at = cardHome(c, false);
    if (turn != s.turns.end() && turn->climax) {
        s.freeze = n("climax-freeze-s");
        play(sound("climax-sound"));
        // The climax card has come forward by now, so its sparks start at climax-y and not at its
        // place in the row.
        sparks(60, {at.x, screen_.y + screen_.h * f(n("climax-y"))}, 1.2 * n("spark-speed-px"), p.shine);
        jolt(n("climax-jolt-px"));
        s.zoom = std::max(s.zoom, 0.04);
        return;
    }
    bool first = std::none_of(s.turned.begin(), s.turned.end(), [&, i = std::size_t(0)](bool t) mutable { return t && i++ != c; });
    if (!s.o.together || first) {
        // Cards that turn together share one sound, pitched by the best rank in the row.
        int rank = p.rank;
        if (s.o.together)
            for (const Prize& q : s.prizes) rank = std::max(rank, q.rank);
        // The pitch climbs by a fixed factor per rank: with a step of 1.1, rank 0 plays at 1 and
        // rank 2 at 1.21.
        play(sound("reveal-sound"), std::pow(n("reveal-pitch-step"), rank));
    }
    sparks(10 + 8 * p.rank, at, n("spark-speed-px"), p.shine);
    jolt(2 + p.rank);
}

// ---- The player ----

void OpenerScene::tap(gfx::Point at) {
    if (!show_) return;
    Show& s = *show_;
    switch (s.phase) {
        case OpenerPhase::wait:
        {
            // Measured on the wall clock: a slow page draws few frames, and taps between them still count.
            double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
            // A dropped tap doesn't move lastTap, so the gap is measured from the last tap that
            // counted.
            if (s.lastTap >= 0 && now - s.lastTap < TAP_GAP_S) return;
            s.lastTap = now;
        }
            hit(s.taps++);
            return;
        case OpenerPhase::prizes: skipTurns(); return;
        case OpenerPhase::collect: break;
        default: return;
    }
    // Swallows a tap that comes right after the last card turned, which was most likely meant for
    // the turning.
    if (s.clock - s.collectAt < COLLECT_TAP_S) return;
    for (const Button& b : s.buttons) {
        // Buttons take taps up to 8 units outside their drawn edge.
        gfx::Rect hit{b.box.x - 8, b.box.y - 8, b.box.w + 16, b.box.h + 16};
        if (!hit.contains(at)) continue;
        // A tap on the greyed take button ends here too: take() does nothing without a pick, and
        // the return keeps the tap from reaching the cards.
        if (b.id == "skip") leave();
        else if (b.id == "take") take();
        else collectAll();
        return;
    }
    // With nothing to choose, a tap anywhere collects, even before the button has appeared.
    if (!s.o.choosing()) {
        collectAll();
        return;
    }
    for (std::size_t c = 0; c < s.cards.size(); ++c) {
        if (!s.taken[c] && s.cards[c]->hit(at)) {
            select(s.prizes[c].help);
            return;
        }
    }
    // A tap beside cards and buttons drops the current pick.
    parts_.controller.clearSelection();
}

// The pick lives in the controller's view and not here; pickedCard() reads it back from there.
void OpenerScene::select(const std::string& help) {
    if (!show_ || show_->phase != OpenerPhase::collect || !show_->o.choosing()) return;
    parts_.controller.select(help);
}

// Turns the remaining cards at once and moves the card clock to the end of the turns, so the next
// advance() goes on to collect. It works during the flight too, since the flights use the same
// shifted clock.
void OpenerScene::skipTurns() {
    Show& s = *show_;
    double pt = s.clock + s.prizeShift - s.landedAll, end = turnsEnd(s.turns, sheet_, s.o.box);
    if (pt >= end) return;
    // One sound for all: the climax's when a climax card was still face down, else the reveal at the
    // best rank left.
    bool climax = false;
    int best = -1;
    for (const Turn& t : s.turns) {
        auto c = static_cast<std::size_t>(t.card);
        if (s.turned[c]) continue;
        // Looks only at cards still face down, so a climax already seen is not sounded again.
        climax = climax || t.climax;
        best = std::max(best, s.prizes[c].rank);
        turnCard(c, true);
    }
    if (climax) play(sound("climax-sound"));
    else if (best >= 0) play(sound("reveal-sound"), std::pow(n("reveal-pitch-step"), best));
    // Solved so that pt becomes end + 0.01. With end = 2 and 0.5 s since the landing the shift is
    // 1.51, and 0.5 + 1.51 = 2.01 is just past the end.
    s.prizeShift = end + 0.01 - (s.clock - s.landedAll);
}

// Finds the picked card by matching the view's pick with the prizes' help ids. Taken cards are
// passed over, so with two equal prizes the second can be picked after the first is gone.
std::optional<std::size_t> OpenerScene::pickedCard() const {
    const std::optional<std::string>& pick = parts_.controller.view().pick;
    if (!show_ || !pick) return std::nullopt;
    for (std::size_t c = 0; c < show_->prizes.size(); ++c)
        if (!show_->taken[c] && show_->prizes[c].help == *pick) return c;
    return std::nullopt;
}

int OpenerScene::takenCount() const { return static_cast<int>(std::count(show_->taken.begin(), show_->taken.end(), true)); }
int OpenerScene::mayStillTake() const { return show_->o.take - takenCount(); }

void OpenerScene::collectAll() {
    Show& s = *show_;
    if (s.phase != OpenerPhase::collect) return;
    // Takes the first o.take cards, the same ones finish() hands over when there was no last pick.
    for (std::size_t c = 0; c < s.taken.size(); ++c) s.taken[c] = static_cast<int>(c) < s.o.take;
    play(sound("collect-sound"));
    goOut(false);
}

// Takes the picked card. If more may follow, the controller hears of it now and the show goes on;
// if it was the last, the hand-over waits for finish(), so the way out can play first.
void OpenerScene::take() {
    Show& s = *show_;
    std::optional<std::size_t> c = pickedCard();
    if (s.phase != OpenerPhase::collect || !c || mayStillTake() <= 0) return;
    s.taken[*c] = true;
    // Starts this card's drop into the bag now; goOut() leaves start times that are already set
    // alone.
    s.outStart[*c] = s.clock;
    play(sound("collect-sound"));
    parts_.controller.clearSelection();
    // Counted after the card was marked, so this asks whether another pick is left.
    if (mayStillTake() > 0) {
        // More may be taken: this one goes into the bag now.
        const std::string& key = s.o.keys[*c];
        if (s.o.use == "draft") parts_.controller.pickDraftCharm(key);
        else if (s.o.use == "vault") parts_.controller.pickVaultTrophy(key);
        else if (s.o.use == "gift") parts_.controller.takePracticeGift(key);
        else parts_.controller.chooseOffer(key);
        // Nothing more is read from the show after the controller call, which may change the state
        // the show follows.
        return;
    }
    s.lastTaken = *c;
    goOut(false);
}

void OpenerScene::leave() {
    if (!show_ || show_->phase != OpenerPhase::collect || !show_->o.leave) return;
    goOut(true);
}

// The key press does what the focus and the pick allow: leave, take the pick, or collect. In the
// other cases it acts as a tap on the box's middle, which opens the box or skips the turns.
void OpenerScene::press() {
    if (!show_) return;
    Show& s = *show_;
    int count = static_cast<int>(s.cards.size());
    if (s.phase == OpenerPhase::collect && s.o.leave && s.focus == count + 1) leave();
    else if (s.phase == OpenerPhase::collect && s.o.choosing() && pickedCard()) take();
    else if (s.phase == OpenerPhase::collect && !s.o.choosing()) collectAll();
    else tap(boxMiddle());
}

// Moves the focus along the cards and past those already taken, wrapping at the ends. When
// choosing, the card it reaches becomes the pick.
void OpenerScene::step(int by) {
    if (!show_ || show_->phase != OpenerPhase::collect) return;
    Show& s = *show_;
    int count = static_cast<int>(s.cards.size());
    // From no card the walk starts just outside the row: forward from -1 reaches card 0, backward
    // from `count` reaches the last one.
    int at = s.focus < 0 || s.focus >= count ? (by > 0 ? -1 : count) : s.focus;
    for (int i = 0; i < count; ++i) {
        // Adding count keeps the remainder from going negative: with 3 cards, from 0 by -1 gives
        // 2.
        at = (at + by + count) % count;
        if (!s.taken[static_cast<std::size_t>(at)]) break;
    }
    s.focus = at;
    if (s.o.choosing()) select(s.prizes[static_cast<std::size_t>(at)].help);
}

void OpenerScene::tab(int by) {
    if (!show_ || show_->phase != OpenerPhase::collect) return;
    Show& s = *show_;
    int count = static_cast<int>(s.cards.size());
    // The stops are the cards, the main button and, when the place can be left, the leave button.
    int stops = count + 1 + (s.o.leave ? 1 : 0);
    // With 3 cards and a leave button there are 5 stops. From no focus, forward gives 0 and
    // backward gives (0 - 1 + 5) % 5 = 4, the leave button.
    s.focus = ((s.focus < 0 ? (by > 0 ? -1 : 0) : s.focus) + by + stops) % stops;
    if (s.focus < count && s.o.choosing()) select(s.prizes[static_cast<std::size_t>(s.focus)].help);
}

void OpenerScene::blur() {
    if (show_) show_->focus = -1;
}

// Starts the way out. `skipped` means the player left without a prize: finish() then gives
// nothing, and the screen goes black whatever the opening says.
void OpenerScene::goOut(bool skipped) {
    Show& s = *show_;
    s.phase = OpenerPhase::out;
    s.t = 0;
    s.skipped = skipped;
    s.black = s.o.outBlack || skipped;
    int count = static_cast<int>(s.cards.size());
    int order = 0;
    for (std::size_t c = 0; c < s.cards.size(); ++c)
        if (s.outStart[c] < 0) s.outStart[c] = s.clock + n("collect-stagger-s") * order++;
    // Long enough for the last staggered card: three cards with out-s 0.6 and stagger 0.1 give 0.9
    // s. The linger is added only when a prize was taken and the scene ends in black.
    s.outLength = n("out-s") + n("collect-stagger-s") * count + (s.o.outBlack && !skipped ? s.o.lingerS : 0);
}

// Ends the show and hands the result to the controller. What is needed later is copied out first,
// because end() destroys the Show that `s` refers to.
void OpenerScene::finish() {
    Show& s = *show_;
    if (s.finished) return;
    s.finished = true;
    s.phase = OpenerPhase::done;
    Opening o = s.o;
    std::optional<std::size_t> last = s.lastTaken;
    bool skipped = s.skipped;
    // Read before any controller call, since those may change the run the key is made from.
    std::string arrival = parts_.controller.game().run ? arrivalKey(*parts_.controller.game().run) : std::string();
    end();
    state::Controller& c = parts_.controller;
    following_ = true;  // the box is gone: what follows is decided once, after the hand-over
    if (skipped) {
        c.leavePlaceView();
    } else if (o.use == "potion" && o.keys.front().empty()) {
        drunk_.insert(arrival);
    } else if (o.use == "booster") {
        c.unpackSaddlebag();
    } else if (o.use == "bag") {
        c.openPack();
    } else if (o.use == "potion") {
        c.closePotion();
    } else {
        std::vector<std::size_t> give;
        // Earlier picks of a choice were handed over in take(), so just the last one is left.
        // Without a pick the first o.take keys are given, but no more than there are.
        if (last) give.push_back(*last);
        else
            for (int i = 0; i < o.take && i < static_cast<int>(o.keys.size()); ++i) give.push_back(static_cast<std::size_t>(i));
        for (std::size_t i : give) {
            const std::string& key = o.keys[i];
            if (o.use == "draft") c.pickDraftCharm(key);
            else if (o.use == "vault") c.pickVaultTrophy(key);
            else if (o.use == "gift") c.takePracticeGift(key);
            else c.chooseOffer(key);
        }
    }
    // Following starts again only now, and the next opening, if there is one, begins from the
    // state after all the calls above.
    following_ = false;
    c.setUnboxing(std::nullopt);
    storesChanged();
}

// ---- Drawing ----

gfx::Point OpenerScene::cardHome(std::size_t j, bool flat) const {
    const Show& s = *show_;
    auto count = static_cast<double>(s.cards.size());
    double P = n("prize-px"), G = n("prize-gap-px");
    // Shrinks the row to fit between the margins and never enlarges it. Three cards of 100 with
    // gaps of 20 need 340; a 390 screen with margins of 40 has 310, so k is 0.91.
    double k = std::min(1.0, (screen_.w - 2 * n("prize-margin-px")) / (count * P + (count - 1) * G));
    // Distance from the middle of the row in cards: -1, 0, 1 for three, and -1.5 to 1.5 for four.
    // The fan lets the outer cards hang lower by it; a flat row ignores it.
    double c = static_cast<double>(j) - (count - 1) / 2;
    double x = screen_.x + screen_.w / 2 + c * (P + G) * k;
    double y = screen_.y + n("prize-y") * screen_.h + (flat ? 0 : std::abs(c) * n("prize-fan-drop-px"));
    return {f(x), f(y)};
}

// Paints the current moment without moving the show's time on. It needs show_, and it rolls dice
// for the shake, so two draws of one moment can differ.
void OpenerScene::draw() {
    Show& s = *show_;
    const bool calm = parts_.controller.game().settings && parts_.controller.game().settings->calm;
    float cx = screen_.x + screen_.w / 2, floor = screen_.y + screen_.h * f(n("box-y"));
    // The whole scene shakes and zooms about the box.
    float shake = calm ? 0 : f(s.shake);
    float zoom = 1 + f(s.zoom);
    // Pivot and position share the same point, so the zoom grows from the foot of the box and the
    // shake is a small offset from it.
    world_->setPivot({cx, floor});
    world_->setPosition({cx + f(roll(-1, 1)) * shake, floor + f(roll(-1, 1)) * shake});
    world_->setScale(zoom);

    double outFade = 1;
    // Without black the scene itself fades during the last quarter second. With black it stays as
    // it is, and black_ closes over it at the end of this function.
    if (s.phase == OpenerPhase::out && !s.black) outFade = clamp01((s.outLength - s.t) / 0.25);
    double scrimAlpha = s.scrim;
    if (s.phase == OpenerPhase::out && !s.black) scrimAlpha *= clamp01((s.outLength - s.t) / 0.3);
    scrim_->clear();
    scrim_->rect(screen_.x - 40, screen_.y - 40, screen_.w + 80, screen_.h + 80).fill({colour("--scrim"), f(scrimAlpha)});
    world_->setAlpha(f(outFade));

    // Rays and glow behind the box.
    gfx::Graphics& b = *back_;
    b.clear();
    if (s.rays > 0.001 && !calm) {
        float reach = std::max(screen_.w, screen_.h);
        for (int i = 0; i < 10; ++i) {
            double a = s.raysAngle + i * 2 * PI / 10, w = 0.09;
            // Each ray is drawn in three pieces from the middle outward, each fainter than the
            // last, to stand in for a gradient.
            const float bands[3][3] = {{0, 0.35f, 1}, {0.35f, 0.7f, 0.55f}, {0.7f, 1, 0.22f}};
            for (const auto& band : bands) {
                float r0 = reach * band[0], r1 = reach * band[1];
                b.poly({{cx + r0 * f(std::cos(a - w)), floor + r0 * f(std::sin(a - w))}, {cx + r1 * f(std::cos(a - w)), floor + r1 * f(std::sin(a - w))},
                        {cx + r1 * f(std::cos(a + w)), floor + r1 * f(std::sin(a + w))}, {cx + r0 * f(std::cos(a + w)), floor + r0 * f(std::sin(a + w))}})
                    .fill({s.shine, f(s.rays * band[2] * 0.6)});
            }
        }
    }
    float boxPx = f(n("box-px"));
    float mouthY = floor - boxPx * 0.55f;
    if (s.glow > 0.01) {
        float level = f(std::min(1.0, s.glow)), scale = 0.8f + 0.5f * f(s.glow);
        // Four circles of the same faint colour lie on each other, so the middle gets all four
        // layers and the rim just one.
        for (int i = 4; i >= 1; --i) b.circle(cx, mouthY, 220 * scale * f(i) / 4).fill({s.shine, level * 0.55f * 0.25f});
    }
    // Height left above the floor. Squaring gives a falling motion: halfway through the time 75%
    // of the height is still to go.
    float fallOff = s.phase == OpenerPhase::in ? f(n("enter-from-px") * (1 - s.fall * s.fall)) : 0;
    float shadowShare = s.phase == OpenerPhase::in ? 0.4f + 0.6f * f(s.fall) : 1;
    b.ellipse(cx, floor, boxPx * 0.55f * shadowShare, boxPx * 0.08f * shadowShare).fill({0, 0.55f * shadowShare});

    // The box.
    float bob = calm ? 0 : f(n("idle-bob-px") * std::sin(2 * PI * s.clock / n("idle-bob-s")));
    float jitter = s.phase == OpenerPhase::hold && !calm ? f(roll(-1.5, 1.5)) : 0;
    float rockHold = s.phase == OpenerPhase::hold ? f(n("hold-rock-deg") * PI / 180 * std::sin(s.holdPhase) * clamp01(s.t / n("burst-hold-s"))) : 0;
    float dim = 1, fade = 1, sink = 0;
    if (s.opened >= 0) {
        // The open box starts to dim, fade and sink 0.35 s after the first card leaves. Before
        // that the value is negative and easeOut() clamps it to 0.
        double since = s.clock - s.burstAt - n("prize-delay-s") - 0.35;
        double e = easeOut(since / 0.4);
        dim = f(1 - (1 - n("box-dim")) * e);
        fade = f(1 - (1 - n("box-fade")) * e);
        sink = f(n("box-sink-px") * e);
    }
    if (s.phase == OpenerPhase::out) fade *= f(clamp01(1 - s.t / 0.25));
    // The hop spring also swings below 0 height; the minimum cuts that half off, so it can't push
    // the box through the floor.
    boxNode_->setPosition({cx + jitter, floor - fallOff + std::min(0.0f, f(s.hop)) + bob + sink});
    boxNode_->setPivot({0, 0});
    boxNode_->setRotation(f(s.rock) + rockHold);
    // A positive squash makes the box wider and flatter by the same share; a negative one
    // stretches it.
    boxNode_->setScale(gfx::Point{(1 + f(s.sq)) * f(s.swell), (1 - f(s.sq)) * f(s.swell)});
    boxNode_->setAlpha(fade);
    // The same value in red, green and blue darkens the sprites evenly: dim 0.5 gives 127 in each.
    auto v = static_cast<gfx::Rgb>(dim * 255);
    boxNode_->setTint((v << 16) | (v << 8) | v);
    // Called after the node has been placed, because drawBox() reads that position for the light
    // it paints outside the node.
    drawBox();

    hint_->setPosition({cx, floor + 40});
    hint_->setAlpha(f(s.hintAlpha * (calm ? 1 : 1 + 0.08 * std::sin(7 * s.clock) - 0.08)));
    hint_->setVisible(s.hintAlpha > 0.01);
    hint_->setScale(calm ? 1.0f : f(1 + 0.04 * std::sin(7 * s.clock)));

    // Bloom, ring, particles.
    gfx::Graphics& fr = *front_;
    fr.clear();
    if (s.bloom >= 0) {
        double x = (s.clock - s.burstAt) / n("bloom-s");
        if (x < 1) {
            float size = f(2.4 * boxPx * (0.5 + 0.9 * easeOut(x)) / 2);
            fr.circle(cx, mouthY, size).fill({s.shine, f(std::pow(1 - x, 2) * n("bloom"))});
            fr.circle(cx, mouthY, size * 0.5f).fill({gfx::WHITE, f(std::pow(1 - x, 3) * n("bloom"))});
        }
        double r = (s.clock - s.burstAt) / 0.5;
        if (r < 1) {
            float radius = f(20 + n("ring-px") * easeOut(r));
            fr.circle(cx, mouthY, radius).stroke({f(n("ring-width-px") * (1 - r) + 4), colour("--ink"), f(0.6 * (1 - r))});
            fr.circle(cx, mouthY, radius).stroke({std::max(1.0f, f(n("ring-width-px") * (1 - r) + 1)), s.shine, f(1 - r)});
        }
    }
    for (const Spark& p : s.sparks) {
        // Dust swells as it ages: with grow 3.2 a puff of radius 10 ends near 32. Other particles
        // keep their radius.
        float a = f(1 - p.age / p.life), r = f(p.r * (p.grow > 0 ? 1 + (p.grow - 1) * p.age / p.life : 1));
        if (p.dust) {
            fr.circle(f(p.x), f(p.y), r).fill({p.colour, a * 0.8f});
            fr.circle(f(p.x) - r * 0.3f, f(p.y) - r * 0.3f, r * 0.35f).fill({gfx::WHITE, a * 0.6f});
        } else if (p.points == 0) {
            // The changing width makes the coin look as if it spins; it never gets thinner than
            // 15%, so it doesn't vanish edge-on.
            float spin = f(std::abs(std::cos(16 * p.age)));
            fr.ellipse(f(p.x), f(p.y), r * std::max(0.15f, spin), r).fill({p.colour, std::min(1.0f, a / 0.3f)}).stroke({1.5f, colour("--ink"), a});
        } else {
            std::vector<gfx::Point> pts;
            int k = p.points;
            for (int i = 0; i < 2 * k; ++i) {
                // Corners alternate between the full radius and 42% of it, starting at the top, so
                // k points need 2k corners.
                double ang = -PI / 2 + i * PI / k, rr = i % 2 == 0 ? r : r * 0.42;
                pts.push_back({f(p.x + rr * std::cos(ang)), f(p.y + rr * std::sin(ang))});
            }
            fr.poly(pts).fill({p.colour, a});
            if (k == 5) fr.poly(pts).stroke({2.5f, colour("--ink"), a});
        }
    }
    // A climax card may throw new sparks in here. The particles are painted already, so those show
    // from the next draw.
    drawCards();

    flash_->clear();
    if (s.flash > 0.001) flash_->rect(screen_.x, screen_.y, screen_.w, screen_.h).fill({colour("--bulb"), f(s.flash)});
    drawButtons();
    black_->clear();
    if (s.phase == OpenerPhase::out && s.black) {
        // Counted back from the end, so the cover is fully black just as finish() runs.
        double a = clamp01(1 - (s.outLength - s.t) / n("out-black-s"));
        black_->rect(screen_.x - 40, screen_.y - 40, screen_.w + 80, screen_.h + 80).fill({colour("--scene-black"), f(a)});
    }
}

// Poses the box's sprites for the taps so far and for how far it has opened. Sprite positions are
// relative to the foot of the box, with up negative. boxFx_ is not a child of boxNode_, so light
// painted there adds the node's position itself.
void OpenerScene::drawBox() {
    Show& s = *show_;
    const std::string& box = s.o.box;
    float P = f(n("box-px"));
    // 0 while closed, then up to 1 over the time this kind of box needs to open.
    float open = s.opened >= 0 ? f(clamp01((s.clock - s.burstAt) / (box == "safe" ? n("door-swing-s") : box == "saddlebag" ? n("flap-fly-s") : box == "strongbox" ? n("lid-fly-s") : 0.3))) : 0;
    float glow = f(std::min(1.3, s.glow));
    gfx::Graphics& fx = *boxFx_;
    fx.clear();
    gfx::Point at = boxNode_->position();
    auto size = [](gfx::Sprite* sp, float w, float h) {
        if (sp) sp->setSize(gfx::Size{w, h});
    };
    if (box == "safe") {
        size(s.body, P, P);
        s.body->setPosition({0, -P / 2});
        // The door swings round its hinge (its left edge) and shows its back once past side-on.
        float swing = f(flyEase(open) * n("door-open-deg") * PI / 180);
        // The cosine gives the door's visible width with a sign: 1 closed, 0 side-on, below 0 with
        // its back showing. flyEase() runs about 10% past the target and back, and the cap at PI
        // keeps a wide door-open-deg from folding the door in again.
        float across = std::cos(std::min(swing, f(PI)));
        float bulge = s.phase == OpenerPhase::hold ? 1 + f(n("door-bulge")) : 1;
        s.lid->setPicture(getPicture(across < 0 ? "ui-safe-door-back" : "ui-safe-door"));
        size(s.lid, P * 0.62f * std::max(0.04f, std::abs(across)) * bulge, P * 0.62f * bulge);
        // Keeps the left edge on the hinge at -0.31 P. Closed, the centre is at 0; at 120 degrees
        // the cosine is -0.5 and the centre moves to -0.465 P, left of the hinge.
        s.lid->setPosition({-P * 0.31f + P * 0.31f * across, -P * 0.52f});
        size(s.dial, P * 0.24f, P * 0.24f);
        s.dial->setRotation(f(s.dialAngle));
        s.dial->setPosition({-P * 0.31f + P * 0.31f * across, -P * 0.52f});
        s.dial->setVisible(across > 0.2f);
        if (open <= 0 && glow > 0.01f)
            fx.roundRect(at.x - P * 0.32f, at.y - P * 0.84f, P * 0.64f, P * 0.64f, 6).stroke({2 + 4 * glow, colour("--bulb"), std::min(1.0f, glow)});
        else if (open > 0) fx.ellipse(at.x, at.y - P * 0.45f, P * 0.3f, P * 0.2f).fill({colour("--bulb"), 0.45f});
    } else if (box == "saddlebag") {
        size(s.body, P, P * 0.7f);
        s.body->setPosition({0, -P * 0.35f});
        for (int side = 0; side < 2; ++side) {
            gfx::Sprite* flap = side == 0 ? s.lid : s.lid2;
            gfx::Sprite* buckle = side == 0 ? s.dial : s.shackle;
            // The first tap undoes the left side, the second the right.
            bool undone = s.taps > side;
            float lift = undone ? 0.25f : 0;
            float back = f(open * (1 + n("flap-back")));
            // The flap's height with a sign. It shrinks as it lifts and turns negative once thrown
            // back over the top, down to -0.24 P at the cap of 1.8. The size takes the absolute
            // value plus 1, so it is never 0.
            float h = P * 0.3f * (1 - std::min(1.8f, lift + back));
            size(flap, P * 0.4f, std::abs(h) + 1);
            float x = (side == 0 ? -1 : 1) * P * 0.24f;
            // Half the signed height is added to the hinge line, so that edge stays put while the
            // flap shrinks and flips.
            flap->setPosition({x, -P * 0.62f + h / 2});
            flap->setTint(h < 0 ? 0x886655 : gfx::WHITE);
            size(buckle, P * 0.1f, P * 0.1f);
            buckle->setPosition({x, -P * 0.5f - (undone ? f(n("buckle-hop-px")) * f(std::max(0.0, 1 - s.t * 3)) : 0)});
            buckle->setVisible(!undone || s.t < 0.3);
            if (undone && open <= 0) fx.rect(at.x + x - P * 0.18f, at.y - P * 0.64f, P * 0.36f, 4).fill({colour("--bulb"), std::min(1.0f, 0.4f + glow)});
        }
        float breathe = 1 + f(n("bulge")) * 0.4f * f(std::min(3, s.taps + 1)) * f(std::sin(s.clock * 5) * 0.5 + 0.5);
        s.body->setScale(breathe);
    } else if (box == "strongbox") {
        size(s.body, P, P * 0.7f);
        s.body->setPosition({0, -P * 0.35f});
        float back = f(open * (1 + n("lid-back")));
        // The same signed height as for the flaps; below 0 the lid is over and gets the darker
        // tint.
        float h = P * 0.28f * (1 - std::min(1.8f, back));
        size(s.lid, P, std::abs(h) + 1);
        s.lid->setPosition({0, -P * 0.7f + h / 2 * (h < 0 ? -1 : 1) - std::abs(h) / 2 + P * 0.14f});
        s.lid->setTint(h < 0 ? 0x886655 : gfx::WHITE);
        // The padlock: sprung at the first tap, knocked off at the second.
        size(s.dial, P * 0.22f, P * 0.22f);
        size(s.shackle, P * 0.16f, P * 0.16f);
        // Hangs at its fixed place for the first two poses; from the second tap on it follows the
        // thrown part that advance() moves.
        float lockX = s.taps >= 2 ? f(s.partX) : 0, lockY = s.taps >= 2 ? f(s.partY) + P * 0.28f - P * 0.5f : -P * 0.5f;
        if (s.taps >= 2) lockX += (s.partVX >= 0 ? 1 : -1) * 0.0f;
        s.dial->setPosition({lockX, lockY});
        s.dial->setRotation(s.taps >= 2 ? f(s.partSpin) : 0);
        s.shackle->setPosition({lockX, lockY - P * 0.12f - (s.taps >= 1 ? P * 0.05f : 0)});
        s.shackle->setRotation(s.taps >= 1 ? 0.4f : 0);
        if (open <= 0 && glow > 0.01f) fx.rect(at.x - P * 0.48f, at.y - P * 0.57f, P * 0.96f, 3 + 3 * glow).fill({colour("--bulb"), std::min(1.0f, glow)});
    } else {
        // The potion: the brew in the round flask under the glass.
        size(s.body, P, P);
        s.body->setPosition({0, -P / 2});
        size(s.lid, P, P);
        s.lid->setPosition({0, -P / 2});
        // This sprite is held invisible; the brew that shows is the polygon below, which can
        // follow the level.
        s.lid->setAlpha(0.0f);
        size(s.dial, P * 0.16f, P * 0.16f);
        s.dial->setPosition({f(s.partX), -P * 0.98f + f(s.partY)});
        s.dial->setRotation(f(s.partSpin));
        // Visible in place, visible while it flies, and gone once it has come to rest after the
        // first tap.
        s.dial->setAlpha(s.partLoose ? 1.0f : (s.taps >= 1 ? 0.0f : 1.0f));
        gfx::Rgb brew = colour(s.o.brew.empty() ? "--art-toxic" : s.o.brew);
        float r = P * 0.34f, fcx = at.x, fcy = at.y - P * 0.36f;
        // The surface height: level 1 is the top of the flask, 0.5 its middle and 0 its bottom.
        float top = fcy + r - 2 * r * f(s.level);
        if (s.level > 0.01) {
            float tilt = f(std::sin(s.clock * n("swig-slosh") * 2) * 0.06 * (s.levelT < 1 ? 1 : 0.3));
            std::vector<gfx::Point> pts;
            // Outline of the brew in two passes. This one follows the lower half of the glass from
            // right to left, held at the surface where the glass is above it.
            for (int i = 0; i <= 24; ++i) {
                double a = i * PI / 24;
                float x = fcx + r * f(std::cos(a)), y = fcy + r * f(std::sin(a));
                pts.push_back({x, std::max(y, top)});
            }
            for (int i = 24; i >= 0; --i) {
                double a = i * PI / 24;
                float x = fcx + r * f(std::cos(a));
                // The way back from left to right is the tilted surface, held inside the glass's
                // upper arc. The maximum under the root guards against a tiny negative from
                // rounding.
                float y = std::max(top + tilt * (x - fcx), fcy - std::sqrt(std::max(0.0f, r * r - (x - fcx) * (x - fcx))));
                pts.push_back({x, y});
            }
            fx.poly(pts).fill({brew, 0.85f + 0.15f * glow});
            for (int i = 0; i < 9; ++i) {
                // Bubbles rise at different speeds and wrap round within the height of the brew.
                // The level test above keeps the divisor of fmod() from being 0.
                float bx = fcx + r * 0.7f * f(std::sin(i * 2.3)), by = fcy + r - f(std::fmod(s.clock * (30 + 5 * i) + i * 17, 2 * r * s.level));
                fx.circle(bx, by, 2.5f).fill({gfx::WHITE, 0.5f});
            }
        }
        if (open > 0) fx.ellipse(fcx, fcy - r * 1.4f, r * 0.5f, r * 0.9f * open).fill({colour("--bulb"), 0.5f * (1 - open * 0.5f)});
    }
}

// Works out each card's pose from the clock alone, in layers: flight from the box to its place,
// the flip, the climax move or stepping aside for it, and last the drop into the bag. Later layers
// change what the earlier ones set, so their order counts.
void OpenerScene::drawCards() {
    Show& s = *show_;
    const bool calm = parts_.controller.game().settings && parts_.controller.game().settings->calm;
    std::size_t count = s.cards.size();
    if (s.burstAt < 0) {
        for (auto& c : s.cards) c->node().setVisible(false);
        return;
    }
    double P = n("prize-px"), G = n("prize-gap-px");
    // The same shrink factor as in cardHome(); the two must stay equal or the cards won't fit
    // their places.
    double k = std::min(1.0, (screen_.w - 2 * n("prize-margin-px")) / (static_cast<double>(count) * P + static_cast<double>(count - 1) * G));
    double vc = s.clock + s.prizeShift;
    double pt = vc - s.landedAll, flip = n("prize-flip-s");
    float cx = screen_.x + screen_.w / 2, floor = screen_.y + screen_.h * f(n("box-y"));
    gfx::Point mouth{cx, floor - f(n("box-px")) * 0.55f};
    double flat = s.collectAt >= 0 ? easeInOut((s.clock - s.collectAt) / n("settle-flat-s")) : 0;
    // How far the others step aside for a climax card coming forward.
    double aside = 0;
    for (const Turn& t : s.turns) {
        if (!t.climax) continue;
        // Rises over 0.25 s as the climax card comes forward and falls again after its hold. The
        // largest value counts if there are several.
        double forward = clamp01((pt - t.forwardAt) / 0.25), back = clamp01((pt - (t.at + flip / 2 + n("climax-hold-s"))) / 0.25);
        aside = std::max(aside, forward * (1 - back));
    }
    std::optional<std::size_t> picked = pickedCard();
    for (std::size_t j = 0; j < count; ++j) {
        CardPose pose;
        const Turn& t = *std::find_if(s.turns.begin(), s.turns.end(), [&](const Turn& x) { return static_cast<std::size_t>(x.card) == j; });
        double c = static_cast<double>(j) - (static_cast<double>(count) - 1) / 2;
        gfx::Point fan = cardHome(j, false), row = cardHome(j, true);
        gfx::Point home{f(fan.x + (row.x - fan.x) * flat), f(fan.y + (row.y - fan.y) * flat)};
        double angle = c * n("prize-fan-deg") * PI / 180 * (1 - flat);
        // Cards leave the box one after another. landedAll in burst() is built from the same three
        // sheet values.
        double leave = s.burstAt + n("prize-delay-s") + static_cast<double>(j) * n("prize-stagger-s");
        double fly = clamp01((vc - leave) / n("prize-fly-s"));
        gfx::Point from = mouth;
        if (s.o.box == "saddlebag") from.x += (j % 2 == 0 ? -1 : 1) * f(n("box-px")) * 0.24f;
        // Overshoots to about 1.1 at 58% of the flight, so a card slips a little past its place
        // and settles back.
        double e = flyEase(fly);
        pose.at = {f(from.x + (home.x - from.x) * e), f(from.y + (home.y - from.y) * e - n("prize-arc-px") * std::sin(PI * fly))};
        pose.angle = f((c < 0 ? -1.2 : 1.2) * (1 - e) + angle * e);
        pose.scale = f((0.2 * k + (k - 0.2 * k) * e) * (1 + n("prize-launch-grow") * std::sin(PI * fly)));
        pose.alpha = f(std::min(1.0, fly * 6));
        pose.width = f(P);
        pose.turn = f(clamp01((pt - t.at) / flip + 0.0));
        // Once marked as turned the card shows at least side-on, even if the clock lags by a
        // rounding error. A faint card goes straight to fully turned, without a flip.
        if (s.turned[j]) pose.turn = std::max(pose.turn, 0.5f + (s.faint[j] ? 0.5f : 0));
        double turnedFor = pt - (t.at + flip / 2);
        if (s.turned[j] && !s.faint[j] && turnedFor < 0.15) pose.flash = f(0.55 * (1 - turnedFor / 0.15));
        if (s.faint[j] && s.phase == OpenerPhase::prizes) pose.flash = 0.15f;
        if (t.climax) {
            double share = clamp01((pt - t.forwardAt) / n("climax-s"));
            // Gets the card fully forward after 62.5% of climax-s; the remaining time builds up
            // the shaking in front.
            double forward = easeOut(std::min(1.0, 1.6 * share));
            double returnAt = t.at + flip / 2 + n("climax-hold-s");
            if (pt > returnAt) forward = 1 - easeInOut((pt - returnAt) / n("climax-return-s"));
            // A skipped climax card doesn't come forward at all and stays in its row.
            if (s.faint[j]) forward = 0;
            gfx::Point mid{cx, screen_.y + screen_.h * f(n("climax-y"))};
            pose.at = {f(pose.at.x + (mid.x - pose.at.x) * forward), f(pose.at.y + (mid.y - pose.at.y) * forward)};
            double rest = s.turned[j] ? n("climax-rest-scale") : 1;
            pose.scale = f(pose.scale * (rest + (n("climax-scale") - rest) * forward));
            if (!s.turned[j] && share > 0 && !calm) {
                pose.angle += f(n("climax-shake-deg") * PI / 180 * share * std::sin(45 * pt));
                pose.scale *= f(1 + 0.03 * std::sin(2 * PI * (5 + 5 * share) * pt));
                pose.at.x += f(roll(-8, 8) * share);
                pose.aura = f(0.4 + 0.6 * share);
                // Throws sparks when the build-up has entered a new sixteenth within the last 0.02
                // s. This uses a fixed look-back and not the real step, so the number of bursts
                // depends somewhat on the frame rate.
                if (static_cast<int>(share * 16) != static_cast<int>(clamp01((pt - 0.02 - t.forwardAt) / n("climax-s")) * 16))
                    sparks(6, pose.at, 200, s.prizes[j].shine, PI);
            }
            if (s.turned[j] && !s.faint[j]) {
                double after = std::max(0.0, turnedFor);
                // A jump in size of 18% that swings out quickly after the turn.
                pose.scale *= f(1 + 0.18 * std::exp(-8 * after) * std::cos(18 * after));
                pose.rays = f(std::max(0.0, 1 - 0.7 * std::max(0.0, pt - returnAt)));
                pose.angle *= f(1 - forward);
            }
        } else if (aside > 0) {
            // Cards left of the middle step left, the others right; an exact middle card has c = 0
            // and goes right.
            double side = c < 0 ? -1 : 1;
            pose.at.x += f(side * n("climax-room-px") * aside);
            pose.at.y += f(0.6 * n("climax-room-px") * aside);
            pose.brightness = f(1 - 0.55 * aside);
        }
        pose.raysAngle = f(calm ? 0 : s.raysAngle);
        bool collect = s.phase >= OpenerPhase::collect;
        pose.caption = collect && s.turned[j];
        pose.captionPx = f(n("caption-px"));
        pose.shimmer = calm ? -1 : f(std::fmod(s.clock, 1.78) / 1.78);
        if (picked == j && s.phase == OpenerPhase::collect) {
            double breathe = calm ? 1 : 0.75 + 0.25 * (0.5 + 0.5 * std::sin(2 * PI * n("picked-pulse-hz") * s.picked));
            pose.picked = f(std::min(1.0, n("picked-glow") * breathe));
            pose.check = true;
        }
        pose.focus = s.focus == static_cast<int>(j) && s.phase == OpenerPhase::collect;
        // Out: into the bag, or sinking away when not taken.
        if (s.outStart[j] >= 0) {
            double u = clamp01((s.clock - s.outStart[j]) / n("out-s"));
            if (s.taken[j] || !s.o.choosing()) {
                // First a small hop up to 18, then a fall that speeds up. Both halves give -18 at
                // u = 0.4, so they join without a jump.
                double hop = u < 0.4 ? -18 * std::sin(PI * u / 0.4 / 2) : -18 + std::pow(u - 0.4, 2) * 1.6 * screen_.h;
                pose.at = {f(pose.at.x + (cx - pose.at.x) * u), f(pose.at.y + hop)};
                pose.scale = f(pose.scale * (1 - 0.7 * u));
                pose.alpha = f(1 - std::max(0.0, u - 0.7) / 0.3);
            } else {
                pose.at.y += f(30 * u);
                pose.alpha = f(1 - u);
            }
            // The caption goes early, so the text doesn't travel along into the bag.
            pose.caption = pose.caption && u < 0.2;
        } else if (s.phase == OpenerPhase::out) {
            pose.at.y += f(30 * clamp01(s.t / n("out-s")));
            pose.alpha = f(1 - clamp01(s.t / n("out-s")));
        }
        s.cards[j]->draw(pose);
    }
}

// Rebuilds the buttons at each draw. Clearing the list first means tap() can't hit a button that
// is no longer shown, as in the out phase or before prompt-delay-s has passed.
void OpenerScene::drawButtons() {
    Show& s = *show_;
    const bool calm = parts_.controller.game().settings && parts_.controller.game().settings->calm;
    buttons_->destroyChildren();
    s.buttons.clear();
    if (s.phase != OpenerPhase::collect) return;
    double since = s.clock - s.collectAt - n("prompt-delay-s");
    if (since < 0) return;
    const float height = f(sizeOr("button-height-px", 48)), minWidth = f(sizeOr("footer-width-px", 280)), gap = f(sizeOr("footer-gap-px", 10));
    const float font = f(sizeOr("button-font-px", 17)), radius = f(sizeOr("button-radius-px", 14)), border = f(sizeOr("button-border-px", 3));
    float cx = screen_.x + screen_.w / 2, y = screen_.y + screen_.h * 0.9f;
    std::vector<Button> list;
    if (s.o.choosing()) {
        bool picked = pickedCard().has_value();
        int untaken = static_cast<int>(std::count(s.taken.begin(), s.taken.end(), false));
        // Counts what is left and not the original offer: with five cards, three to take and one
        // taken, it reads CHOOSE 2 OF 4.
        std::string words = picked ? s.o.takeWords : fmt::format("CHOOSE {} OF {}", mayStillTake(), untaken);
        list.push_back({"take", words, {}, true, !picked});
        if (s.o.leave) list.push_back({"skip", *s.o.leave, {}, false, false});
    } else {
        list.push_back({"collect", s.o.collectWords, {}, true, false});
    }
    // The row sits under the cards' captions, however low a wrapped name brings them, and on the screen.
    float captions = screen_.y;
    for (std::size_t j = 0; j < s.cards.size(); ++j) {
        if (s.taken[j] || !s.cards[j]->node().visible()) continue;
        float low = s.cards[j]->bottom();
        // The cards live in world_, which may be zoomed or shaken, so their lower edge is
        // converted to root_, where the buttons are placed.
        captions = std::max(captions, root_->toLocal(cards_->toGlobal({cx, low})).y);
    }
    float above = list.size() > 1 ? height + gap : 0;
    // y is the middle of the lowest button. It moves below the captions, but the screen's edge
    // wins: with a height of 800, captions at 700, buttons of 48, gap 10 and two buttons, 792 is
    // cut to 800 - 24 - 8 = 768.
    y = std::min(std::max(y, captions + gap + above + height / 2), screen_.y + screen_.h - height / 2 - 8);
    float spring = calm ? 1 : f(1 + 0.25 * std::exp(-9 * since) * std::cos(22 * since));
    for (std::size_t i = 0; i < list.size(); ++i) {
        Button& b = list[i];
        gfx::TextStyle ts;
        ts.family = "Bungee";
        ts.size = font;
        ts.colour = colour("--ink");
        ts.align = gfx::TextAlign::Center;
        gfx::Text& text = buttons_->add<gfx::Text>(parts_.renderer.measurer(), b.words, ts);
        text.setAnchor({0.5f, 0.5f});
        gfx::Rect tb = text.contentBounds();
        // Grows with the text beyond the minimum, but leaves 16 free on either side of the screen.
        float w = std::min(std::max(minWidth, tb.w + 36), screen_.w - 32), h = std::max(height, tb.h + 16);
        // With two buttons, take sits above and leave keeps the lower place.
        float by = list.size() > 1 && b.id == "take" ? y - h - gap : y;
        b.box = {cx - w / 2, by - h / 2, w, h};
        float scale = spring * (b.id == "collect" && !calm ? f(1 + 0.03 * std::sin(4 * since)) : 1);
        gfx::Graphics& g = buttons_->add<gfx::Graphics>();
        // The plate can be made only once the text has been measured, so it is added second and
        // then moved to just before the text, which keeps the words on top.
        buttons_->setChildIndex(g, buttons_->children().size() - 2);
        g.setPosition({cx, by});
        g.setScale(scale);
        text.setPosition({cx, by});
        text.setScale(scale);
        float alpha = b.off ? f(sizeOr("button-off-alpha", 0.3)) : 1;
        g.roundRect(-w / 2, -h / 2, w, h, radius).fill({b.primary ? colour("--gold") : colour("--parchment"), b.off ? std::max(alpha, 0.55f) : 1})
            .stroke({border, colour("--ink"), b.off ? 0.6f : 1});
        // The same numbering as in tab() and press(): count for the main button, count + 1 for
        // leave.
        int focusAt = static_cast<int>(s.cards.size()) + (b.id == "skip" ? 1 : 0);
        if (s.focus == focusAt) g.roundRect(-w / 2 - 5, -h / 2 - 5, w + 10, h + 10, radius + 4).stroke({3, colour("--turquoise")});
        text.setAlpha(b.off ? 0.75f : 1);
        s.buttons.push_back(b);
    }
}

// ---- What the tests read ----

nlohmann::json OpenerScene::facts() const {
    if (!show_) return {{"open", false}};
    const Show& s = *show_;
    auto global = [&](gfx::Rect r) {
        // Both corners are converted, so the size follows the stage's scale as well as the
        // position.
        gfx::Point a = root_->toGlobal({r.x, r.y}), b = root_->toGlobal({r.x + r.w, r.y + r.h});
        return nlohmann::json{{"x", a.x}, {"y", a.y}, {"w", b.x - a.x}, {"h", b.y - a.y}};
    };
    nlohmann::json cards = nlohmann::json::array();
    for (std::size_t j = 0; j < s.cards.size(); ++j) {
        const CardPose& pose = s.cards[j]->pose();
        // Taken from the pose last drawn. The card's tilt is left out, so for a fanned card this
        // is the upright box round its centre.
        float w = pose.width * pose.scale, h = w * f(CARD_H);
        gfx::Point a = cards_->toGlobal({pose.at.x - w / 2, pose.at.y - h / 2}), b = cards_->toGlobal({pose.at.x + w / 2, pose.at.y + h / 2});
        gfx::Rect box{a.x, a.y, b.x - a.x, b.y - a.y};
        cards.push_back({{"help", s.prizes[j].help},
                         {"rank", s.prizes[j].rank},
                         {"turned", static_cast<bool>(s.turned[j])},
                         {"taken", static_cast<bool>(s.taken[j])},
                         {"box", {{"x", box.x}, {"y", box.y}, {"w", box.w}, {"h", box.h}}}});
    }
    nlohmann::json buttons = nlohmann::json::array();
    for (const Button& b : s.buttons) buttons.push_back({{"id", b.id}, {"words", b.words}, {"off", b.off}, {"box", global(b.box)}});
    gfx::Point middle = root_->toGlobal(boxMiddle());
    std::vector<int> order;
    for (const Turn& t : s.turns) order.push_back(t.card);
    return {{"open", true},
            {"use", s.o.use},
            {"box", s.o.box},
            {"phase", std::string(openerPhaseName(s.phase))},
            {"taps", s.taps},
            {"clock", s.clock},
            {"take", s.o.take},
            {"choosing", s.o.choosing()},
            {"order", order},
            {"cards", cards},
            {"buttons", buttons},
            {"middle", {{"x", middle.x}, {"y", middle.y}}}};
}

}  // namespace view
