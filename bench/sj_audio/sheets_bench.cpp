// What the baked sheets save and cost: rendering the longest jingle they hold (the work a play from a
// sheet skips), and checking every entry's fingerprint against the sounds when the engine starts.
#include <cmath>

#include <benchmark/benchmark.h>

#include "src/audio/render.h"
#include "src/audio/sheets.h"
#include "src/content/content.h"

namespace {

void BM_RenderJingleWon(benchmark::State& state) {
    auto content = content::load();
    const content::SoundDef& sound = *content->sounds.find("won");
    audio::Pcm sample;
    sample.rate = 16000;
    sample.channels.assign(1, std::vector<float>(16000, 0.3f));
    audio::SampleLookup samples = [&sample](std::string_view) { return &sample; };
    audio::RenderAsk ask;
    ask.pitch = std::pow(2.0, 2 / 12.0);
    for (auto _ : state) {
        audio::Pcm pcm = renderSound(sound, ask, samples);
        benchmark::DoNotOptimize(pcm.channels[0].data());
    }
}
BENCHMARK(BM_RenderJingleWon)->Unit(benchmark::kMillisecond);

// As many entries as the shipped sheets hold, each against its sound.
void BM_CheckSheetFingerprints(benchmark::State& state) {
    auto content = content::load();
    audio::SheetIndex index;
    index.sheets.emplace_back();
    for (const content::SoundDef& s : content->sounds) {
        if (index.sheets[0].entries.size() >= 40) break;
        index.sheets[0].entries.push_back({s.id, 0, 0, 1, 0, 4800, 1, audio::soundHash(&s, 0, 0)});
    }
    for (auto _ : state) {
        audio::SheetFinder finder(index, *content);
        benchmark::DoNotOptimize(finder.stale());
    }
}
BENCHMARK(BM_CheckSheetFingerprints)->Unit(benchmark::kMicrosecond);

}  // namespace
