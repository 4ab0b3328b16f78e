// A busy frame: 2,000 sprites (a reel wall's worth of symbols and sparks) and 100 text nodes, with
// the game's real text measurer.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <fmt/format.h>

#include "src/gfx/gfx.h"

namespace {

class Art final : public gfx::PictureSource {
public:
    std::optional<gfx::PictureEntry> picture(std::string_view name) const override {
        return gfx::PictureEntry{{96, 96}, static_cast<int>(name.size() % 3), {0, 0, 192, 192}, 2};
    }
};

const platform::TextMeasurer& measurer() {
    static auto m = platform::openTextMeasurer();
    return *m;
}

void fill(gfx::Stage& stage, gfx::PictureBook& book) {
    auto& machine = stage.layer(gfx::Layer::machine);
    for (int reel = 0; reel < 20; ++reel) {
        auto& column = machine.add<gfx::Node>();
        column.setPosition(static_cast<float>(reel) * 20, 0);
        for (int i = 0; i < 100; ++i) {
            auto& s = column.add<gfx::Sprite>(book.get(fmt::format("symbol-{}", i % 12)));
            s.setPosition(0, static_cast<float>(i) * 8);
            s.setAnchor({0.5f, 0.5f});
            s.setScale(0.25f);
        }
    }
    auto& ui = stage.layer(gfx::Layer::ui);
    gfx::TextStyle style;
    style.size = 14;
    style.strokeWidth = 2;
    for (int i = 0; i < 100; ++i) {
        auto& t = ui.add<gfx::Text>(measurer(), fmt::format("{} COINS", i * 7), style);
        t.setPosition(static_cast<float>(i % 5) * 78, static_cast<float>(i / 5) * 40);
    }
}

void BM_BuildScene(benchmark::State& state) {
    Art art;
    gfx::PictureBook book(art);
    for (auto _ : state) {
        gfx::Stage stage;
        fill(stage, book);
        benchmark::DoNotOptimize(stage.root().childCount());
    }
}
BENCHMARK(BM_BuildScene)->Unit(benchmark::kMicrosecond);

// Every frame a reel moves (as while spinning), so no frame is the same as the last.
void BM_RecordFrame(benchmark::State& state) {
    Art art;
    gfx::PictureBook book(art);
    gfx::Stage stage;
    fill(stage, book);
    gfx::NullBackend backend;
    auto& reel = stage.layer(gfx::Layer::machine).child(3);
    float y = 0;
    for (auto _ : state) {
        reel.setPosition(60, y += 0.5f);
        stage.render(backend);
    }
    state.counters["commands"] = static_cast<double>(stage.commands().size());
}
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMicrosecond);

// The same frame with the text of every command written out, as the tests' backend does.
void BM_RecordFrameDescribed(benchmark::State& state) {
    Art art;
    gfx::PictureBook book(art);
    gfx::Stage stage;
    fill(stage, book);
    gfx::RecordingBackend backend;
    for (auto _ : state) stage.render(backend);
}
BENCHMARK(BM_RecordFrameDescribed)->Unit(benchmark::kMicrosecond);

// A whole frame of new nodes: building them, measuring the texts and recording the frame.
void BM_BuildAndRecord(benchmark::State& state) {
    Art art;
    gfx::PictureBook book(art);
    gfx::NullBackend backend;
    for (auto _ : state) {
        gfx::Stage stage;
        fill(stage, book);
        stage.render(backend);
    }
}
BENCHMARK(BM_BuildAndRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
