// One fight turn through the controller as the player plays it: spin, the line drawn cell by cell, fire,
// and reveal done until the show ends, each operation committing to the game store (noticed into the
// meta record and written to storage) and moving the view store.
#include <benchmark/benchmark.h>

#include "src/rules/bot.h"
#include "src/state/controller.h"

namespace {

class BenchPage final : public state::Page {
public:
    std::int64_t now() const override { return 1'700'000'000'000; }
    void after(double, std::function<void()>) override {}
};

class Quiet final : public state::Sounds {
public:
    void play(std::string_view, double) override {}
};

struct Game {
    Game()
        : local(platform::storage::memoryLocal()),
          store(*local),
          keeper(store, clock, nullptr),
          controller({*rules::tables().content, store, view, keeper, nullptr, nullptr, sounds, page}) {}
    std::unique_ptr<platform::storage::Local> local;
    state::GameStore store;
    state::PlayClock clock;
    state::RunKeeper keeper;
    state::ViewStore view;
    Quiet sounds;
    BenchPage page;
    state::Controller controller;
};

// A fight deep into a run, in phase "spin", with a long log behind it.
rules::RunPtr deepFight() {
    rules::RunPtr run = rules::enterFightAt(rules::chooseGunslinger(rules::newGunslingerRun(21), "cowboy", 0), 4);
    rules::Rng choices{21};
    rules::RunPtr lastSpin = run;
    for (int i = 0; i < 60; ++i) {
        run = rules::botStep(run, rules::Policy::Greedy, choices).run;
        if (run->phase == rules::Phase::Spin) lastSpin = run;
    }
    return lastSpin;
}

void BM_FightTurnThroughTheController(benchmark::State& state) {
    const rules::RunPtr start = deepFight();
    Game g;
    state::GamePatch patch;
    patch.run = start;
    patch.active = true;
    g.store.set(std::move(patch));
    g.view.update([](state::ViewState& v) { v.screen = state::Screen::Run; });
    int turns = 0;
    for (auto _ : state) {
        if (g.store.get().run->phase != rules::Phase::Spin) {
            state.PauseTiming();
            state::GamePatch back;
            back.run = start;
            g.store.set(std::move(back));
            state.ResumeTiming();
        }
        g.controller.spinView();
        for (int i = 0; i < 20 && g.view.get().revealing; ++i) g.controller.revealDone();
        const rules::Run& r = *g.store.get().run;
        if (r.phase == rules::Phase::Line) {
            rules::Path line = rules::greedyLine(r).value_or(rules::legalLines(r).front());
            for (std::size_t n = 1; n <= line.size(); ++n) g.controller.setLine(rules::Path(line.begin(), line.begin() + static_cast<long>(n)));
            g.controller.fireIfComplete();
            for (int i = 0; i < 20 && g.view.get().revealing; ++i) g.controller.revealDone();
        }
        ++turns;
    }
    state.counters["log turns"] = static_cast<double>(start->fight->log->size());
}
BENCHMARK(BM_FightTurnThroughTheController)->Unit(benchmark::kMicrosecond);

}  // namespace
