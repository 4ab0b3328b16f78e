// The bonus rounds as timed steps: what each round's events look and sound like on the clock, the
// celebration that closes a round, and the small judgements the interactive boards make (where the
// duel's marker stands, whether a tap hit the zone). Pure functions of the run and the tuning sheets,
// so a recorded round always plays the same.
//
//   auto steps = bonusSteps(*run, *run->events, BonusTimings::shipped(), intro);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/gfx/gfx.h"
#include "src/rules/events.h"
#include "src/rules/rules.h"

namespace view {

// The sheets compiled in (src/view/*.css).
std::string_view wheelSheetText();
std::string_view duelSheetText();
std::string_view dropSheetText();
std::string_view skySheetText();

// The buffalo spin's wheel (wheel.css).
struct WheelLook {
    double fallTurns, fallS, bouncePx, bounceDecay, inlay, spinS, teaseS, holdS, nextS, pitchStep;
    gfx::Rgb parchment, leather;
    static WheelLook read(std::string_view sheetText);
};
// The quick-draw duel (duel.css).
struct DuelLook {
    double dark, fadeS, resultHoldS, barPx, barHighPx;
    static DuelLook read(std::string_view sheetText);
};
// The drop board (drop.css).
struct DropLook {
    double dark, fadeS, cooldownS, glowS, popRisePx, popS, tickGapS, resultHoldS;
    static DropLook read(std::string_view sheetText);
};
// Big sky (sky.css).
struct SkyLook {
    double nightAlpha, autoFirstS, autoS, pickFlicks, pickS, spinS, stopGapS, dropS, bouncePx, tallRows, fireGapS, fireMaxS,
        dimAlpha, multS, multClimbMax, bigHits, hugeHits;
    static SkyLook read(std::string_view sheetText);
};

// The look numbers the rounds in the reel window play by, and the four sheets.
struct BonusTimings {
    double whipS = 0.55, voiceS = 1.1, voiceTailS = 0.2, darkInS = 0.3, darkOutS = 0.4, dark = 0.55;
    double finaleS = 2.8, receiptS = 5, rushCut = 0.5;
    double herdSpinS = 0.7, herdStopGapS = 0.35, herdStopsMaxS = 2.2, herdTeaseS = 0.8, herdSettleS = 1.1, herdMaxS = 30;
    double jumpAfterLandingS = 0.2, buffaloClearS = 0.14, buffaloRowHoldS = 0.08;
    double shatterGapS = 0.08, tumbleFallS = 0.42, tumbleGapS = 0.11, tumbleS = 0.9;
    double rushPassS = 0.6, rushPass2AtS = 0.8, rushSlamAtS = 1.7, rushLineS = 0.9;
    double actStepS = 0.32, blastTellS = 1.6, blastTellAlpha = 0.95;
    double pinataSize = 0.78, pinataFallS = 0.45, pinataConfetti = 140;
    WheelLook wheel{};
    DuelLook duel{};
    DropLook drop{};
    SkyLook sky{};
    static BonusTimings shipped();
};

enum class BonusStepKind : std::uint8_t {
    Dark,     // the board darkens, the whip cracks
    Title,    // "{TITLE}!"
    Lift,     // the dark lifts: the round's board shows
    Whirl,    // the open cells whirl
    Stop,     // one cell stops (a coin locks, a spur, a blank)
    Clear,    // a row of the old board clears
    Fill,     // the board takes the grid of `grid`
    Light,    // cells light in their suit's colour
    Rise,     // a text rises over cells
    Shatter,  // cells shatter
    Call,     // a big call over the middle of the board
    Heads,    // the hunt's buffalo run in and stand
    Ready,    // the round waits for the player
    Shot,     // a shotgun blast at a cell
    Card,     // a hunt card shows its reward
    Turn,     // a row of hidden cards or boulders turns over
    Boulders, // a row of boulders drops in
    Fuse,     // the fuse burns on the chosen cell
    Burst,    // a boulder bursts
    Explode,  // the chosen cell explodes
    Act,      // a blasted symbol's act
    Pass,     // a rush nugget flies across
    Slam,     // the big nugget lands
    Stick,    // a wild sticks
    Line,     // the rush's best line is drawn with its win
    Roll,     // the wheel rolls in
    Fly,      // a reward flies from its cells to the HUD's bonus tally
    Finale,   // the celebration with the banked amounts
    End,      // the reveal is over
};
std::string_view bonusStepName(BonusStepKind kind);

struct BonusStep {
    double at = 0;
    BonusStepKind kind = BonusStepKind::End;
    std::string text;
    std::string sound;
    double rate = 1;
    std::vector<int> cells;
    rules::Grid grid;  // Fill
    int row = -1;      // Clear, Turn, Boulders
    std::string box;   // Fly: the tally's box it lands in ("attack", "block", "coins" or "multiplier")
};

// The steps of one reveal of a bonus round: its events in order, preceded by the bonus intro when
// `intro` (the reveal that enters the round), closed by the celebration when the round ended.
std::vector<BonusStep> bonusSteps(const rules::Run& run, const rules::Events& events, const BonusTimings& t, bool intro);

// How much faster a stampede's respin plays so that the whole stampede lasts at most `herdMaxS`: each
// of its respins gets an even share of that time. 1 when the respin fits its share.
double herdPace(const rules::Run& run, int open, int remaining, const BonusTimings& t);

// Whether an event starts a round or closes one.
bool startsRound(rules::EventType type);
bool endsRound(rules::EventType type);

// The celebration: the round's word, and what was banked or the line for nothing won.
struct BonusFinale {
    std::string title;
    std::vector<std::pair<int, std::string>> lines;  // amount and label, the largest first
    std::string nothing;                             // when nothing was won
};
BonusFinale bonusFinale(std::string_view id, const rules::Amounts& banked);

// ---- The buffalo spin ----

// What the plates under the wheel read: the running totals, the spins left and the multiplier.
struct WheelPlates {
    int attack = 0, guard = 0, coins = 0, spinsLeft = 0, multiplier = 1;
};
WheelPlates wheelPlates(const rules::SpinRound& s);
// The value plate of a wedge: what landing on it would add now (belled as the rules bank it), "×" and
// the multiplier on a wild, nothing on Sin.
std::string wedgePlate(const rules::Run& run, std::string_view wedge);

// ---- The duel ----

// The marker's place on the bar (0..1) `t` seconds after "DRAW!" on draw number `draws`: it bounces
// between the ends at the draw's speed, ramping up as the seconds pass.
double duelMarker(double t, int draws);
// The bar's zone now, as a share of the bar.
double duelZone(const rules::Run& run);
// A tap at marker place p on a zone of `zone` (a share of the bar): the offset across the zone when
// it is a hit, nothing for a miss.
std::optional<double> duelOffset(double p, double zone);
// What a draw calls: "BANG!" then the kind of hit and the new multiplier, or "MISSED".
std::string duelCall(const rules::RunEvent& draw);

// ---- The blast ----

// The dynamite's hops: the cell it stands on at time t (seconds since it started hopping). It passes
// over every cell, the hidden ×10 one too, but only the player's stop settles it. A Park–Miller walk
// seeded from the run, so the same board hops the same way.
struct DynamiteHops {
    std::vector<std::pair<double, int>> hops;  // start time, cell
    int cellAt(double t) const;
};
DynamiteHops dynamiteHops(const rules::Run& run, int cells, double upTo);
// The hidden ×10 cell of a blast board.
std::optional<int> blastTenCell(const rules::Run& run);

// ---- The drop ----

// The ball's flight for an aim: the same draws the rules make next from the run's generator, read
// from a copy of it, so the ball is seen where the rules land it.
rules::DropFlight dropFlightFor(const rules::Run& run, double x);

}  // namespace view
