// The game store's cost per action: every change of the run is noticed into the meta record and
// written to storage at once (the run without its events), so this runs after every tap in a fight.
#include <benchmark/benchmark.h>

#include "src/rules/bot.h"
#include "src/state/state.h"

namespace {

// The actions of one bot-played fight deep into a run, to replay through the store.
std::vector<rules::RunPtr> fightActions() {
    rules::RunPtr run = rules::enterFightAt(rules::chooseGunslinger(rules::newGunslingerRun(21), "cowboy", 0), 4);
    rules::Rng choices{21};
    std::vector<rules::RunPtr> steps;
    for (int i = 0; i < 200 && run->phase != rules::Phase::Won && run->phase != rules::Phase::Lost && run->phase != rules::Phase::Map; ++i) {
        rules::BotStep s = rules::botStep(run, rules::Policy::Greedy, choices);
        if (s.run == run) break;
        run = s.run;
        steps.push_back(run);
    }
    return steps;
}

void BM_StoreCommitsAnAction(benchmark::State& state) {
    const std::vector<rules::RunPtr> steps = fightActions();
    auto local = platform::storage::memoryLocal();
    state::GameStore store(*local);
    std::size_t i = 0;
    for (auto _ : state) {
        state::GamePatch patch;
        patch.run = steps[i++ % steps.size()];
        store.set(std::move(patch));
    }
    state.counters["bytes/run"] = static_cast<double>(local->read(state::RUN_KEY).value_or("").size());
}
BENCHMARK(BM_StoreCommitsAnAction)->Unit(benchmark::kMicrosecond);

void BM_NoticeRun(benchmark::State& state) {
    const std::vector<rules::RunPtr> steps = fightActions();
    state::Meta meta = state::noticeRun(state::Meta{}, *steps.back());
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(state::noticeRun(meta, *steps[i++ % steps.size()]));
}
BENCHMARK(BM_NoticeRun)->Unit(benchmark::kMicrosecond);

void BM_LoadStoredRun(benchmark::State& state) {
    const std::string text = state::storedRunText(*fightActions().back(), true);
    for (auto _ : state) benchmark::DoNotOptimize(state::loadGameState(text, std::nullopt, std::nullopt));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LoadStoredRun)->Unit(benchmark::kMicrosecond);

}  // namespace
