// Whole runs ridden by the greedy bot, from the gunslinger choice to the Devil or a bust: the unit of
// work of the balance tool (and, like it, a fight that stands still is given up by the bot, and a run
// is cut off after 4000 actions).
//
// January 2027, the first 50 seeds: heat 0 25.9 M -> 20.9 M instructions a run (560-610 -> 700-790 runs
// a second on one core at load 60-75), heat 3 13.6 M -> 11.7 M. About half of what is left is the
// previews of the greedy bot's lines.
// Then the events' fields as records instead of JSON (the bot's steps of `scorvane-sim run --seed 1..50
// --gunslinger cowboy`, callgrind): heat 0 18.0 M -> 14.0 M instructions a run, heat 3 9.5 M -> 6.8 M;
// here 1.31 -> 0.97 ms CPU a run at heat 0, 0.92 -> 0.64 ms at heat 3 (one core at load 60).
#include <benchmark/benchmark.h>

#include "src/rules/bot.h"
#include "src/rules/rules.h"

namespace {

void BM_BotPlayedWholeRun(benchmark::State& state) {
    rules::tables();
    std::int32_t seed = 1;
    long long actions = 0, beaten = 0, gaveUp = 0;
    for (auto _ : state) {
        rules::RunPtr run = rules::chooseGunslinger(rules::newGunslingerRun(seed), "cowboy", static_cast<int>(state.range(0)));
        rules::Rng choices{seed++};
        for (int i = 0; i < 4000 && run->phase != rules::Phase::Won && run->phase != rules::Phase::Lost; ++i) {
            rules::BotStep s = rules::botStep(run, rules::Policy::Greedy, choices);
            if (s.run == run) break;
            run = std::move(s.run);
            ++actions;
        }
        beaten += run->beaten;
        gaveUp += run->abandoned;
        benchmark::DoNotOptimize(run);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["runs/s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["actions/run"] = static_cast<double>(actions) / n;
    state.counters["beaten/run"] = static_cast<double>(beaten) / n;
    state.counters["gave up/run"] = static_cast<double>(gaveUp) / n;
}
BENCHMARK(BM_BotPlayedWholeRun)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
