/*
 * Reads the wheel's looks from its style sheet and does the sums for a spin without drawing or
 * keeping time. planSpin turns an already chosen wedge into target rotations and a duration:
 * teaseFor picks the kind of ending, endsOf says where it stops and rests, and wedgeUnder is the
 * inverse, from a rotation back to a wedge. Positions are counted in wedges and equal minus the
 * rotation over one wedge's angle, so a growing rotation brings lower wedge numbers under the
 * pointer. PegPointer holds the one state that changes from frame to frame, shared by its turned
 * and spring.
 */
#include "src/view/wheel_scene_plan.h"

#include <algorithm>
#include <cmath>

#include "decl/css/css.h"

namespace view {

std::string_view wheelSheetText();

namespace {

// Rotations are in radians while the sheet's angles are in degrees, so DEG is applied where a
// sheet angle meets a rotation.
constexpr double PI = 3.141592653589793, TWO_PI = 2 * PI, DEG = PI / 180;
// The space the titles and the pointer take above the wheel's top edge, at full scale.
constexpr float TITLES_PX = 96;

// Where a spin ending in `tease` stops before its last move, and where it rests, in wedge positions.
struct Ends {
    // Wedge k covers k up to k + 1, so k + 0.5 is its middle; going from a higher position to a
    // lower one is a forward turn.
    double spinEnd, rest;
};

// Every rest lies inside wedge k, which keeps the promised result whatever the ending.
Ends endsOf(Tease tease, int k) {
    switch (tease) {
        // Stops just short of the edge at k + 1, still on the neighbour, then moves 0.34 of a
        // wedge forward into k.
        case Tease::Tip: return {k + 1.04, k + 0.7};
        // Almost runs out of k at its far edge, then rolls back 0.26 of a wedge.
        case Tease::Back: return {k + 0.04, k + 0.3};
        case Tease::Land: break;
    }
    // Rests between k + 0.35 and k + 0.7, clear of both edges; the hash varies the spot by wedge
    // yet repeats it for the same k.
    double into = k + 1 - (0.3 + 0.35 * sceneHash(k + 3));
    return {into, into};
}

}  // namespace

WheelSceneLook WheelSceneLook::read(std::string_view text) {
    css::TokenReader r("wheel.css", text, ".wheel");
    auto c = [&r](std::string_view name) { return static_cast<gfx::Rgb>(r.hue(name)); };
    auto n = [&r](std::string_view name) { return r.n(name); };
    auto w = [&r](std::string_view name) { return r.word(name); };
    WheelSceneLook l;
    l.doomSound = w("doom-sound");
    l.choirSound = w("choir-sound");
    l.landSound = w("land-sound");
    l.fadeS = n("fade-s"), l.doomS = n("doom-s"), l.dark = n("dark"), l.sourcePx = n("source-px"), l.sourceAlpha = n("source-alpha");
    l.beamPx = n("beam-px"), l.beamAlpha = n("beam-alpha"), l.beamInS = n("beam-in-s"), l.raysFromDeg = n("rays-from-deg");
    l.raysToDeg = n("rays-to-deg"), l.rayBeams = n("ray-beams"), l.rayBeamPx = n("ray-beam-px"), l.motes = n("motes");
    l.sizePx = n("size-px"), l.marginPx = n("margin-px"), l.y = n("y"), l.fallDelayS = n("fall-delay-s"), l.fallS = n("fall-s");
    l.swayDeg = n("sway-deg"), l.swayS = n("sway-s"), l.landSinkPx = n("land-sink-px"), l.landSettleS = n("land-settle-s");
    l.landFlare = n("land-flare"), l.landRingPx = n("land-ring-px"), l.beamOutS = n("beam-out-s"), l.beamRest = n("beam-rest");
    l.scrim = c("scrim"), l.beamColor = c("beam-color");
    l.whyWord = w("why-word"), l.titleSmall = w("title-small"), l.titleWord = w("title-word");
    l.oddsWord = w("odds-word"), l.stakesWord = w("stakes-word");
    l.titlePx = n("title-px"), l.oddsPx = n("odds-px"), l.stakesPx = n("stakes-px");
    l.whyColor = c("why-color"), l.titleColor = c("title-color"), l.dim = c("dim");
    l.coinGapS = n("coin-gap-s"), l.coinFlyS = n("coin-fly-s"), l.coinArcPx = n("coin-arc-px"), l.coinSound = w("coin-sound");
    l.glowColor = c("glow-color");
    l.glowPx = n("glow-px"), l.glowAlpha = n("glow-alpha"), l.glowPulse = n("glow-pulse"), l.glowPulseS = n("glow-pulse-s");
    l.rays = n("rays"), l.rayReach = n("ray-reach"), l.rayWide = n("ray-wide"), l.rayAlpha = n("ray-alpha");
    l.rayTurnS = n("ray-turn-s"), l.raySpinBoost = n("ray-spin-boost");
    l.luckyColor = c("lucky-color"), l.luckyColorAlt = c("lucky-color-alt"), l.luckyInk = c("lucky-ink");
    l.bustColor = c("bust-color"), l.bustColorAlt = c("bust-color-alt"), l.bustInk = c("bust-ink");
    l.rimColor = c("rim-color"), l.rimShine = c("rim-shine"), l.pegColor = c("peg-color"), l.lineColor = c("line-color");
    l.luckyWord = w("lucky-word"), l.bustWord = w("bust-word");
    l.wordPx = n("word-px"), l.iconPx = n("icon-px"), l.rimPx = n("rim-px"), l.pegsMax = n("pegs-max"), l.pegPx = n("peg-px");
    l.hubPx = n("hub-px"), l.linePx = n("line-px");
    l.pointerColor = c("pointer-color");
    l.pointerPx = n("pointer-px"), l.pointerWidePx = n("pointer-wide-px"), l.pointerKickDeg = n("pointer-kick-deg");
    l.contact = n("contact"), l.pointerStiffness = n("pointer-stiffness"), l.pointerDamping = n("pointer-damping");
    l.pointerRockDeg = n("pointer-rock-deg"), l.pointerRockS = n("pointer-rock-s");
    l.promptWord = w("prompt-word");
    l.promptPx = n("prompt-px"), l.promptPulse = n("prompt-pulse"), l.promptPulseS = n("prompt-pulse-s"), l.shineS = n("shine-s");
    l.idleRockDeg = n("idle-rock-deg"), l.idleRockS = n("idle-rock-s");
    // Filled by position, so the order must match SpinLook's fields; two swapped numbers would
    // still compile.
    l.spin = {n("wind-deg"), n("wind-s"), n("turns"), n("spin-s"), n("spin-ease"), n("tease-ease"), n("tease-chance"),
              n("tease-hang-s"), n("tease-tip-s"), n("rock-deg"), n("rock-s")};
    l.blur = n("blur"), l.launchPunch = n("launch-punch"), l.launchS = n("launch-s"), l.crawlTurnS = n("crawl-turn-s");
    l.crawlInS = n("crawl-in-s"), l.crawlPush = n("crawl-push"), l.crawlDark = n("crawl-dark"), l.crawlBeam = n("crawl-beam");
    l.crawlOutS = n("crawl-out-s"), l.pegGapS = n("peg-gap-s"), l.pegPitchDrop = n("peg-pitch-drop");
    l.spinSound = w("spin-sound"), l.pegSound = w("peg-sound"), l.stopSound = w("stop-sound");
    l.spent = c("spent");
    l.settleS = n("settle-s"), l.shade = n("shade"), l.shadeLost = n("shade-lost"), l.stopOvershootDeg = n("stop-overshoot-deg");
    l.punch = n("punch"), l.punchS = n("punch-s"), l.flashes = n("flashes"), l.flashS = n("flash-s");
    l.headlinePx = n("headline-px"), l.winHeadlinePx = n("win-headline-px"), l.headlineBelowPx = n("headline-below-px");
    l.headlineAtS = n("headline-at-s"), l.flash = n("flash"), l.sparkles = n("sparkles"), l.holdS = n("hold-s");
    l.winHoldS = n("win-hold-s"), l.winRays = n("win-rays"), l.fountain = n("fountain"), l.winBeam = n("win-beam");
    l.winBeamS = n("win-beam-s"), l.winLiftPx = n("win-lift-px");
    l.winHeadline = w("win-headline"), l.loseHeadline = w("lose-headline"), l.winSound = w("win-sound"), l.loseSound = w("lose-sound");
    l.payS = n("pay-s"), l.payGapS = n("pay-gap-s"), l.payFlyS = n("pay-fly-s"), l.paySwell = n("pay-swell"), l.riseS = n("rise-s");
    l.dropS = n("drop-s"), l.darkShots = n("dark-shots"), l.darkHoldS = n("dark-hold-s"), l.darkOutS = n("dark-out-s");
    return l;
}

// Parsed on the first call and kept for the whole run, so callers may hold the reference.
const WheelSceneLook& WheelSceneLook::shipped() {
    static const WheelSceneLook look = read(wheelSheetText());
    return look;
}

BonusWheelLook BonusWheelLook::read(std::string_view text) {
    css::TokenReader r("wheel.css", text, ".wheel");
    auto c = [&r](std::string_view name) { return static_cast<gfx::Rgb>(r.hue(name)); };
    auto w = [&r](std::string_view name) { return r.word(name); };
    // Also positional: colours first, then the turn time, then the sounds in field order.
    return {c("bonus-body-color"), c("bonus-body-color-alt"), c("bonus-dead-color"), c("bonus-dead-color-alt"), c("bonus-blank-color"),
            r.n("bonus-fast-turn-s"), w("bonus-fall-sound"), w("bonus-land-sound"), w("bonus-stop-sound"), w("bonus-wild-sound"),
            w("bonus-attack-sound"), w("bonus-guard-sound"), w("bonus-coin-sound"), w("bonus-sin-sound")};
}

// Any name not listed gets sinSound. The reference points into this look and must not outlive it.
const std::string& BonusWheelLook::landingSound(std::string_view wedge) const {
    if (wedge == "wild") return wildSound;
    if (wedge == "cowboy") return attackSound;
    if (wedge == "desert") return guardSound;
    if (wedge == "gold") return coinSound;
    return sinSound;
}

const BonusWheelLook& BonusWheelLook::shipped() {
    static const BonusWheelLook look = read(wheelSheetText());
    return look;
}

double sceneHash(double x) {
    double v = std::sin(12.9898 * x + 4.1) * 43758.5453;
    return v - std::floor(v);
}

int wedgeUnder(double rotation, int wedges) {
    if (wedges <= 0) return 0;
    double h = TWO_PI / wedges;
    // fmod keeps the sign of its input, hence the added turn below. With 8 wedges and a rotation
    // of 10°, p is -0.22, becomes 7.78 and gives wedge 7.
    double p = std::fmod(-rotation / h, static_cast<double>(wedges));
    if (p < 0) p += wedges;
    // A tiny negative p can round up to exactly wedges after the addition; the min keeps the index
    // in range.
    return std::min(wedges - 1, static_cast<int>(std::floor(p)));
}

// With pegsMax 24, 10 wedges get 2 pegs each and 6 get the cap of 3. At least one remains even
// when that exceeds pegsMax in total.
int pegsPerWedge(int wedges, double pegsMax) {
    return std::max(1, std::min(3, static_cast<int>(std::floor(pegsMax / std::max(1, wedges)))));
}

// A tease works best against a neighbour of the other kind, so k + 1 is tried first, then k - 1;
// if both match k it tips anyway. One wedge or none has no neighbour and just lands.
Tease teaseFor(int k, const std::vector<bool>& saved, double teaseChance) {
    int n = static_cast<int>(saved.size());
    if (n <= 1 || sceneHash(13.0 * k + 7.0 * n) >= teaseChance) return Tease::Land;
    // Wraps both ways, so -1 reads the last wedge and n the first.
    auto at = [&](int i) { return saved[static_cast<std::size_t>(((i % n) + n) % n)]; };
    bool mine = at(k);
    if (at(k + 1) != mine) return Tease::Tip;
    if (at(k - 1) != mine) return Tease::Back;
    return Tease::Tip;
}

// An empty saved list is treated as a single wedge.
SpinPlan planSpin(double rotation, int k, const std::vector<bool>& saved, bool teaseAllowed, const SpinLook& look) {
    int n = std::max(1, static_cast<int>(saved.size()));
    double h = TWO_PI / n;
    SpinPlan plan;
    plan.tease = teaseAllowed ? teaseFor(k, saved, look.teaseChance) : Tease::Land;
    Ends ends = endsOf(plan.tease, k);
    plan.windTo = rotation - look.windDeg * DEG;
    // The first rotation at least the whole turns beyond the wound-back one with the end position
    // under the pointer.
    double least = plan.windTo + look.turns * TWO_PI;
    // With 8 wedges, k = 2, a Tip, rotation 0, a 10° wind and 4 turns, least is 1430° and end
    // -136.8°. That takes 5 turns, so spinTo is 1663.2° and finalTo 1678.5°, where wedgeUnder
    // finds position 2.7, wedge 2.
    double end = -ends.spinEnd * h;
    plan.spinTo = end + std::ceil((least - end) / TWO_PI) * TWO_PI;
    plan.finalTo = plan.spinTo + (ends.spinEnd - ends.rest) * h;
    bool land = plan.tease == Tease::Land;
    // The closing rock, or the hang and tip, is taken out of spin-s so both endings fit the same
    // total; spin-s must be longer than either.
    plan.spinS = look.spinS - (land ? look.rockS : look.teaseHangS + look.teaseTipS);
    plan.ease = land ? look.spinEase : look.teaseEase;
    return plan;
}

// Returns a pitch only when a peg sound is due. The pointer is pushed against the wheel's turn, so
// its angle is negative while the rotation grows.
std::optional<double> PegPointer::turned(double before, double after, double turnSpeed, int wedges, const WheelSceneLook& look,
                                        bool pressing) {
    const double kick = look.pointerKickDeg * DEG;
    const double gap = TWO_PI / std::max(1, wedges) / pegsPerWedge(wedges, look.pegsMax);
    const bool forward = after >= before;
    const double side = forward ? -1 : 1;
    double was = std::floor(before / gap), now = std::floor(after / gap);
    std::optional<double> pitch;
    if (was != now) {
        // One frame may pass several pegs; all are counted, though at most one sounds.
        ticks += static_cast<int>(std::abs(now - was));
        // A pointer already bent further the same way is left alone, so a fast run of pegs doesn't
        // pull it back.
        if (std::abs(angle) < kick || (angle < 0) != (side < 0)) {
            angle = side * kick;
            speed = 0;
        }
        // sinceTick only grows in spring, so that must run each frame or the ticks fall silent.
        // Pitch is 1 from a speed of 12 up and drops by half of pegPitchDrop at 6.
        if (sinceTick >= look.pegGapS) {
            pitch = 1 - look.pegPitchDrop * (1 - std::min(1.0, std::abs(turnSpeed) / 12));
            sinceTick = 0;
        }
    }
    if (!pressing) return pitch;
    double share = after / gap - now;
    // The next peg touches over the last contact share of a gap going forward, or the first share
    // going backward. With contact 0.2 and share 0.9 forward, into is 0.5 and the pointer is held
    // at half its kick. contact must not be zero.
    double into = forward ? (share - (1 - look.contact)) / look.contact : (look.contact - share) / look.contact;
    if (into > 0 && std::min(1.0, into) * kick > std::abs(angle)) {
        angle = side * kick * std::min(1.0, into);
        speed = 0;
    }
    return pitch;
}

// Speed is updated before the angle that uses it, which keeps the swing steadier than the reverse
// order; large steps can still make it grow.
void PegPointer::spring(double dt, const WheelSceneLook& look) {
    sinceTick += dt;
    speed += (-look.pointerStiffness * angle - look.pointerDamping * speed) * dt;
    angle += speed * dt;
}

// Only the height is fitted. y0 is the wheel's centre, with above and under both measured from it
// and including the radius.
WheelLayout layoutWheel(float height, const WheelSceneLook& look, float below) {
    float m = static_cast<float>(look.sizePx / 2);
    float margin = static_cast<float>(look.marginPx);
    float above = m * static_cast<float>(1 + 2 * look.crawlPush) + TITLES_PX + static_cast<float>(look.titlePx) + margin;
    float under = m + below + margin;
    WheelLayout l;
    l.scale = std::min(1.0f, height / (above + under));
    // The scale guarantees the two limits don't cross. With above 320, under 260 and height 464,
    // the scale is 0.8 and both limits are 256, so a shrunken wheel has one possible place and
    // look.y no longer matters.
    l.y0 = std::min(std::max(height * static_cast<float>(look.y), above * l.scale), height - under * l.scale);
    l.radius = m * l.scale;
    return l;
}

}  // namespace view
