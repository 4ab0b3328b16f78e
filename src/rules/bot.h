// A simple player for the simulator, the benchmarks and the determinism check: it plays a run through
// actions alone. Its own choices draw from its own generator, never from the run's.
#pragma once

#include <string>

#include "src/rules/rules.h"

namespace rules {

enum class Policy { Greedy, Random };

struct BotStep {
    RunPtr run;
    std::string did;    // "spin", "fire 0,4,8", "bonus stampede", "enter 2", "abandon"; empty when stuck
    Path line;          // the line fired, if any
};

// The line a greedy player fires: the best previewed line (attack, flat damage, shots and coins, and
// guard as far as the outlaw's steal reaches); ties go to the first in line order.
std::optional<Path> greedyLine(const Run& run);

// The turns a fight may go on without bringing the outlaw to a new low before the bot gives it up.
// Fights are won in a few dozen turns; one that stands still this long is a stalemate, such as a bag
// whose every gun is bitten or spent while the Sinner's Tithe keeps paying for the spins.
constexpr int STALE_TURNS = 100;

// Whether the fight under way is one the bot gives up: its last STALE_TURNS logged turns all left the
// outlaw at least as healthy as the lowest it had been before them.
bool hopelessFight(const Run& run);

// The run as a player who gives it up leaves it: marked abandoned and over (phase "lost").
RunPtr giveUpRun(const RunPtr& run);

// The bot's action on the trail, in the opening and at the wheel; nothing in a fight's phases.
std::optional<BotStep> trailStep(const RunPtr& run, Policy policy, Rng& choices);

// The bot's action in phase "bonus" and in every bonus round; nothing elsewhere.
std::optional<BotStep> bonusStep(const RunPtr& run, Policy policy, Rng& choices);

// Rides the run with the bot until it is won or lost, or `maxSteps` actions were taken, or the bot is
// stuck (every action refused).
RunPtr rideRun(RunPtr run, Policy policy, Rng& choices, int maxSteps = 50000);

// One action of the bot. Off the fight it rides the trail (`trailStep`).
BotStep botStep(const RunPtr& run, Policy policy, Rng& choices);

}  // namespace rules
