// One drawing pass of the fight HUD: the controller builds its descriptor from both stores and the
// screen view renders what differs and draws a frame. The pass after one changed binding (the line
// being picked grows and shrinks by a cell, so the rail, the button's sub line and the yields change)
// and the pass with nothing changed, which must cost one comparison.
#include <benchmark/benchmark.h>

#include "src/gfx/test_support.h"
#include "src/rules/tables.h"
#include "src/screens/screens.h"

namespace {

struct Game {
    std::unique_ptr<platform::storage::Local> local = platform::storage::memoryLocal();
    state::GameStore store{*local};
    state::Archive archive{platform::storage::memoryDatabase()};
    state::PlayClock clock;
    state::RunKeeper keeper{store, clock, &archive};
    state::ViewStore view;
    state::RecordedSounds sounds;
    state::ManualPage page;
    state::Controller controller{state::Controller::Parts{*rules::tables().content, store, view, keeper, &archive, nullptr, sounds, page}};
    gfx::testing::FixedMeasurer measurer;
    gfx::testing::FixedArt art;
    gfx::PictureBook book{art};
    gfx::Stage stage;
    gfx::NullBackend backend;
    std::unique_ptr<screens::ScreenHost> host;

    Game() {
        state::Meta meta = *store.get().meta;
        meta.tutored = true;
        state::GamePatch patch;
        patch.meta = std::make_shared<const state::Meta>(meta);
        store.set(std::move(patch));
        controller.startRun(777);
        controller.rideAs("cowboy");
        controller.leaveChurch(false);
        controller.rideOut();
        controller.spinView();
        for (int i = 0; i < 20 && view.get().revealing; ++i) controller.revealDone();
        book.pageLoaded(0, 7);
        engine::Options o;
        o.measurer = &measurer;
        o.texture = [this](std::string_view name) { return book.find(name); };
        host = std::make_unique<screens::ScreenHost>(stage, screens::Context{*rules::tables().content, controller}, o);
        pass();
    }
    void pass() {
        controller.drawIfDue();
        host->tick(0.016);
        stage.render(backend);
    }
};

void BM_HudPassAfterOneChange(benchmark::State& state) {
    Game g;
    const rules::Run& run = *g.store.get().run;
    rules::Path one{run.rows / 2}, two{run.rows / 2, run.rows + run.rows / 2};
    bool flip = false;
    for (auto _ : state) {
        g.controller.setLine(flip ? one : two);
        g.pass();
        flip = !flip;
    }
}
BENCHMARK(BM_HudPassAfterOneChange);

void BM_HudPassUnchanged(benchmark::State& state) {
    Game g;
    for (auto _ : state) {
        g.controller.resized();
        g.pass();
    }
}
BENCHMARK(BM_HudPassUnchanged);

}  // namespace
