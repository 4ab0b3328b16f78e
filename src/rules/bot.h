// A simple player for the simulator, the benchmarks and the determinism check: it plays a run through
// actions alone. Its own choices draw from its own generator, never from the run's.
#pragma once

#include <string>

#include "src/rules/rules.h"

namespace rules {

enum class Policy { Greedy, Random };

struct BotStep {
    RunPtr run;
    std::string did;    // "spin", "fire 0,4,8", "bonus stampede", "enter 2"; empty when stuck
    Path line;          // the line fired, if any
};

// The line a greedy player fires: the best previewed line (attack, flat damage, shots and coins, and
// guard as far as the outlaw's steal reaches); ties go to the first in line order.
std::optional<Path> greedyLine(const Run& run);

// One action of the bot. From "map" it enters the next fight (directly while the trail has no route).
BotStep botStep(const RunPtr& run, Policy policy, Rng& choices);

}  // namespace rules
