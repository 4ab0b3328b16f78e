// The rules' hot paths: previewing every legal line of a 5 x 5 machine (each drag step), and a whole
// fight played by the greedy bot (the simulator's unit of work).
//
// The machine is shared and loaded, so compare instruction counts (valgrind --tool=callgrind with
// --toggle-collect on the call measured) before seconds. Over the 259 lines, January 2027:
//   previewLine each line     5,530 -> 4,060 instructions a line; 73-84 -> 50-58 us at load 60-75
//   one LinePreviewer         5,010 -> 3,290 instructions a line; 65-77 -> 42-44 us
//   previewSlots              2.58 M -> 1.85 M instructions a call; 135-148 -> 100-104 us
// What went: every cell of the grid read once per previewer (the symbol, its suit, whether it acts as
// wild, how the meter reads it); the word passes a symbol has no words for; the acts where nothing
// reads them; the library's floor in rounding; the guard on the tables; dividing to check a shape.
#include <benchmark/benchmark.h>

#include "src/rules/bot.h"
#include "src/rules/rules.h"
#include "src/rules/work.h"

// The tables written out as records, for a tree whose documents do not load yet.
#include "src/rules/testing/fixture.cpp"

namespace {

// The shipped tables when they load, else the records with the same numbers.
void useTables() {
    static const bool once = [] {
        try {
            rules::tables();
        } catch (const std::exception&) {
            rules::testing::useFixture();
        }
        return true;
    }();
    (void)once;
}

rules::RunPtr bigMachine() {
    useTables();
    rules::Run grown = *rules::newRun(11);
    grown.reels = 5;
    grown.rows = 5;
    grown.grid = rules::share(rules::Grid(25));
    rules::RunPtr run = rules::share(std::move(grown));
    run = rules::enterFightAt(run, 2);
    for (int i = 0; i < 50 && run->phase != rules::Phase::Line; ++i) run = rules::spin(run);
    return run;
}

void BM_PreviewEveryLine5x5(benchmark::State& state) {
    rules::RunPtr run = bigMachine();
    const auto& paths = rules::allPaths(5, 5);
    for (auto _ : state) {
        for (const rules::Path& p : paths) benchmark::DoNotOptimize(rules::previewLine(*run, p));
    }
    state.counters["paths"] = static_cast<double>(paths.size());
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(paths.size()));
}
BENCHMARK(BM_PreviewEveryLine5x5)->Unit(benchmark::kMicrosecond);

// The same lines through one previewer, as the bot and a drag over one grid preview them.
void BM_PreviewerEveryLine5x5(benchmark::State& state) {
    rules::RunPtr run = bigMachine();
    const auto& paths = rules::allPaths(5, 5);
    for (auto _ : state) {
        const rules::LinePreviewer previews(*run);
        for (const rules::Path& p : paths) benchmark::DoNotOptimize(previews.preview(p));
    }
    state.counters["paths"] = static_cast<double>(paths.size());
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(paths.size()));
}
BENCHMARK(BM_PreviewerEveryLine5x5)->Unit(benchmark::kMicrosecond);

void BM_PreviewSlots5x5(benchmark::State& state) {
    rules::RunPtr run = bigMachine();
    for (auto _ : state) benchmark::DoNotOptimize(rules::previewSlots(*run));
}
BENCHMARK(BM_PreviewSlots5x5)->Unit(benchmark::kMicrosecond);

void BM_BotPlayedFight(benchmark::State& state) {
    useTables();
    std::int32_t seed = 1;
    long long turns = 0;
    for (auto _ : state) {
        rules::RunPtr run = rules::enterFightAt(rules::newRun(seed++), 0);
        rules::Rng choices{seed};
        for (int i = 0; i < 400 && (run->phase == rules::Phase::Spin || run->phase == rules::Phase::Line || run->phase == rules::Phase::Bonus); ++i) {
            rules::BotStep s = rules::botStep(run, rules::Policy::Greedy, choices);
            if (s.run == run) break;
            run = s.run;
            ++turns;
        }
        benchmark::DoNotOptimize(run);
    }
    state.counters["actions/fight"] = static_cast<double>(turns) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BotPlayedFight)->Unit(benchmark::kMicrosecond);

}  // namespace
