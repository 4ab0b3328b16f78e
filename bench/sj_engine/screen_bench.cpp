// A 300-node screen: the frame after one binding changed (restyle, layout and paint of what it
// touched), and the frame after a render with nothing changed, which must skip the work.
#include <benchmark/benchmark.h>

#include "decl/engine/engine.h"
#include "src/gfx/test_support.h"

namespace {

const char* DOCS = R"~(
    prefab "screen" { panel class="screen" { panel class="list" slot="rows" } }
    prefab "row" { panel class="row" bind-class="state" key=(bind)"key" { text class="name" bind="name"; text class="count" bind="count" } }
)~";
const char* SHEET = R"~(
    .screen { width: 100%; height: 100%; padding: 8px; background-color: #2a2e5c; }
    .list { gap: 2px; overflow: scroll; flex-grow: 1; }
    .row { flex-direction: row; justify-content: space-between; height: 24px; background-color: #1f0d07; corner-radius: 4px; }
    .row.picked { background-color: #c98a2a; height: 30px; }
    .name { font-size: 14px; font-color: #fff6e0; }
    .count { font-size: 14px; font-color: #e2c8a0; text-align: right; }
)~";

// 100 rows of a panel and two texts: 300 nodes under the screen and its list.
engine::Descriptor screen(int changedCount, const char* pickedState) {
    std::vector<engine::Descriptor> rows;
    for (int i = 0; i < 100; ++i) {
        rows.push_back(engine::use("row", engine::record({{"key", i},
                                                          {"state", i == 50 ? pickedState : ""},
                                                          {"name", "Symbol " + std::to_string(i)},
                                                          {"count", i == 50 ? changedCount : i}})));
    }
    return engine::use("screen", {}, {{"rows", rows}});
}

struct Fixture {
    gfx::testing::FixedMeasurer measurer;
    gfx::Stage stage;
    gfx::NullBackend backend;
    std::unique_ptr<engine::Ui> ui;

    Fixture() {
        engine::Options o;
        o.measurer = &measurer;
        ui = engine::createUi(stage.layer(gfx::Layer::ui), kdl::parse(DOCS), SHEET, o);
        ui->render(screen(0, ""));
        ui->tick(0);
    }
};

void countWork(benchmark::State& state, const engine::Ui::Work& before, const engine::Ui::Work& after) {
    auto perFrame = [&](int n) { return benchmark::Counter(n, benchmark::Counter::kAvgIterations); };
    state.counters["restyled"] = perFrame(after.restyled - before.restyled);
    state.counters["layouts"] = perFrame(after.layouts - before.layouts);
    state.counters["painted"] = perFrame(after.painted - before.painted);
}

// Renders `a` and `b` by turns, a frame each, and counts the work the engine did.
void alternate(benchmark::State& state, Fixture& f, const engine::Descriptor& a, const engine::Descriptor& b) {
    bool flip = false;
    engine::Ui::Work before = f.ui->work();
    for (auto _ : state) {
        f.ui->render(flip ? a : b);
        f.ui->tick(0.016);
        flip = !flip;
    }
    countWork(state, before, f.ui->work());
}

// One row's `state` binding alternates: its class makes it taller and gold, so the row's branch is
// restyled, the screen laid out and what moved repainted.
void BM_OneBindingChanged(benchmark::State& state) {
    Fixture f;
    const engine::Descriptor a = screen(0, "picked"), b = screen(0, "");
    alternate(state, f, a, b);
}
BENCHMARK(BM_OneBindingChanged);

// One row's figure alternates: its text is re-measured and the screen laid out, with no restyle.
void BM_OneFigureChanged(benchmark::State& state) {
    Fixture f;
    const engine::Descriptor a = screen(1, ""), b = screen(2, "");
    alternate(state, f, a, b);
}
BENCHMARK(BM_OneFigureChanged);

// The same data again: reconciling finds nothing to do and the frame returns before any work.
void BM_NothingChanged(benchmark::State& state) {
    Fixture f;
    const engine::Descriptor same = screen(0, "");
    f.ui->render(same);
    f.ui->tick(0.016);
    engine::Ui::Work before = f.ui->work();
    for (auto _ : state) {
        f.ui->render(same);
        f.ui->tick(0.016);
    }
    engine::Ui::Work after = f.ui->work();
    countWork(state, before, after);
    if (after.layouts != before.layouts || after.restyled != before.restyled || after.painted != before.painted)
        state.SkipWithError("a frame with nothing changed did work");
}
BENCHMARK(BM_NothingChanged);

// What the screen view's JSON comparison costs when the data did not change.
void BM_ScreenViewUnchanged(benchmark::State& state) {
    gfx::testing::FixedMeasurer measurer;
    gfx::Stage stage;
    engine::Options o;
    o.measurer = &measurer;
    engine::ScreenView view(stage.layer(gfx::Layer::ui), kdl::parse(DOCS), SHEET, o);
    const engine::Descriptor same = screen(0, "");
    view.show(same);
    view.tick(0.016);
    for (auto _ : state) {
        view.show(same);
        view.tick(0.016);
    }
}
BENCHMARK(BM_ScreenViewUnchanged);

}  // namespace
