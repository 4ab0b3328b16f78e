// The cost of rendering sounds offline, as the page's render lane and the baking do: one typical
// sound, and the longest set piece, at 48 kHz with every sample loaded.
#include <benchmark/benchmark.h>

#include "src/audio/render.h"
#include "src/content/content.h"

namespace {

const audio::Pcm& aSample() {
    static const audio::Pcm SAMPLE = [] {
        audio::Pcm p;
        p.rate = 16000;
        p.channels.assign(1, std::vector<float>(16000, 0.3f));
        return p;
    }();
    return SAMPLE;
}

void renderOne(benchmark::State& state, const char* name) {
    auto content = content::load();
    const content::SoundDef& sound = *content->sounds.find(name);
    audio::SampleLookup samples = [](std::string_view) { return &aSample(); };
    audio::RenderAsk ask;
    for (auto _ : state) {
        audio::Pcm pcm = renderSound(sound, ask, samples);
        benchmark::DoNotOptimize(pcm.channels[0].data());
    }
}

void BM_RenderTap(benchmark::State& state) { renderOne(state, "tap"); }
void BM_RenderStampedeGallop(benchmark::State& state) { renderOne(state, "stampede-gallop"); }
BENCHMARK(BM_RenderTap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderStampedeGallop)->Unit(benchmark::kMicrosecond);

}  // namespace
