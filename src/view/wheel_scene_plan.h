// The wheel scene's pure part: its tuning sheet, where it stands in the design area, and how a spin
// is planned so that the wedge the rules drew stops under the pointer. Rotations are radians growing
// clockwise; a "position" p in wedge units stands under the pointer at the rotations -p h + k 2 pi.
//
//   WheelSceneLook look = WheelSceneLook::shipped();
//   SpinPlan plan = planSpin(rotation, landed, saved, true, look.spin);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/gfx/gfx.h"

namespace view {

// How a spin ends: straight in, against the next peg and tipping over, or at the very edge and
// falling back.
enum class Tease : std::uint8_t { Land, Tip, Back };

struct SpinLook {
    double windDeg, windS, turns, spinS, spinEase, teaseEase, teaseChance, teaseHangS, teaseTipS, rockDeg, rockS;
};

struct WheelSceneLook {
    // The in.
    std::string doomSound, choirSound, landSound;
    double fadeS, doomS, dark, sourcePx, sourceAlpha, beamPx, beamAlpha, beamInS, raysFromDeg, raysToDeg, rayBeams, rayBeamPx,
        motes, sizePx, marginPx, y, fallDelayS, fallS, swayDeg, swayS, landSinkPx, landSettleS, landFlare, landRingPx, beamOutS,
        beamRest;
    gfx::Rgb scrim, beamColor;
    // The words.
    std::string whyWord, titleSmall, titleWord, oddsWord, stakesWord;
    double titlePx, oddsPx, stakesPx;
    gfx::Rgb whyColor, titleColor, dim;
    // The coins.
    double coinGapS, coinFlyS, coinArcPx;
    std::string coinSound;
    // The glow.
    gfx::Rgb glowColor;
    double glowPx, glowAlpha, glowPulse, glowPulseS, rays, rayReach, rayWide, rayAlpha, rayTurnS, raySpinBoost;
    // The face.
    gfx::Rgb luckyColor, luckyColorAlt, luckyInk, bustColor, bustColorAlt, bustInk, rimColor, rimShine, pegColor, lineColor;
    std::string luckyWord, bustWord;
    double wordPx, iconPx, rimPx, pegsMax, pegPx, hubPx, linePx;
    // The pointer.
    gfx::Rgb pointerColor;
    double pointerPx, pointerWidePx, pointerKickDeg, contact, pointerStiffness, pointerDamping, pointerRockDeg, pointerRockS;
    // Waiting.
    std::string promptWord;
    double promptPx, promptPulse, promptPulseS, shineS, idleRockDeg, idleRockS;
    // The spin.
    SpinLook spin;
    double blur, launchPunch, launchS, crawlTurnS, crawlInS, crawlPush, crawlDark, crawlBeam, crawlOutS, pegGapS, pegPitchDrop;
    std::string spinSound, pegSound, stopSound;
    // The stop.
    gfx::Rgb spent;
    double settleS, shade, shadeLost, stopOvershootDeg, punch, punchS, flashes, flashS, headlinePx, winHeadlinePx, headlineBelowPx,
        headlineAtS, flash, sparkles, holdS, winHoldS, winRays, fountain, winBeam, winBeamS, winLiftPx;
    std::string winHeadline, loseHeadline, winSound, loseSound;
    // The out.
    double payS, payGapS, payFlyS, paySwell, riseS, dropS, darkShots, darkHoldS, darkOutS;

    // Throws css::Error with the sheet reader's "wheel.css: ..." message on a bad value.
    static WheelSceneLook read(std::string_view sheetText);
    static const WheelSceneLook& shipped();
};

// The buffalo spin's wedges, painted by their kind.
struct BonusWheelLook {
    gfx::Rgb body, bodyAlt, dead, deadAlt, blank;
    double fastTurnS;  // a hurried spin runs straight at no less than a turn in this long
    // The sounds: the roll in, its landing, the stop ("none" for silence) and each kind's landing.
    std::string fallSound, landSound, stopSound, wildSound, attackSound, guardSound, coinSound, sinSound;
    // The landing sound of a wedge of this kind ("cowboy", "desert", "gold", "wild" or "sin").
    const std::string& landingSound(std::string_view wedge) const;
    static BonusWheelLook read(std::string_view sheetText);
    static const BonusWheelLook& shipped();
};

// The fixed pseudo-random number of an index, in 0..1.
double sceneHash(double x);

// The wedge under the pointer at a rotation.
int wedgeUnder(double rotation, int wedges);
// Pegs per wedge on a wheel of this many wedges.
int pegsPerWedge(int wedges, double pegsMax);

struct SpinPlan {
    Tease tease = Tease::Land;
    double windTo = 0;   // wound back to here first
    double spinTo = 0;   // where the spin itself ends (a land overshoots it by the rock)
    double finalTo = 0;  // where the wheel comes to rest
    double spinS = 0, ease = 2;
};

// How the tease of a spin onto wedge k goes, given which wedges are SAVED.
Tease teaseFor(int k, const std::vector<bool>& saved, double teaseChance);
// The spin from `rotation` to wedge k; `teaseAllowed` false always lands straight.
SpinPlan planSpin(double rotation, int k, const std::vector<bool>& saved, bool teaseAllowed, const SpinLook& look);

// The pointer on its spring over the pegs: each peg the rim carries past kicks it aside, near the
// next one the peg presses it back, and between them the spring brings it upright.
struct PegPointer {
    double angle = 0, speed = 0, sinceTick = 99;  // radians, radians a second, seconds
    int ticks = 0;
    // The wheel turned from `before` to `after` at `turnSpeed` (radians a second); `pressing` while
    // the rim still drives on. Answers the peg sound's pitch when one ticks.
    std::optional<double> turned(double before, double after, double turnSpeed, int wedges, const WheelSceneLook& look, bool pressing);
    void spring(double dt, const WheelSceneLook& look);
};

// Where the scene stands in the full design area: the scale, the wheel's resting centre and the
// radius at that scale.
struct WheelLayout {
    float scale = 1, y0 = 0, radius = 150;
};
WheelLayout layoutWheel(float height, const WheelSceneLook& look, float below);

}  // namespace view
