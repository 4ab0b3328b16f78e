// The layer renderer: a sound's tones, noise and samples rendered offline into a buffer, the same way in
// the page (renderings, loops, beds), in the baking tool and in tests. Renderings are dry: the reverb
// send and the level jitter are added when the buffer plays.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "src/content/content.h"

namespace audio {

// Planar audio: one vector of samples per channel.
struct Pcm {
    double rate = 48000;
    std::vector<std::vector<float>> channels;
    std::size_t frames() const { return channels.empty() ? 0 : channels.front().size(); }
    double seconds() const { return rate > 0 ? double(frames()) / rate : 0; }
};

// The generator behind noise offsets and impulses (Mulberry32): seeded, so a rendering is repeatable.
class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed) {}
    double next();  // uniform in [0, 1)
    double between(double lo, double hi) { return lo + (hi - lo) * next(); }

private:
    std::uint32_t state_;
};

// Decoded samples by file name; null for a sample that is not loaded (its layers stay silent).
using SampleLookup = std::function<const Pcm*(std::string_view name)>;

struct RenderAsk {
    double pitch = 1;      // P: the playback-rate factor, the key ratio included
    double keyRatio = 1;   // K: what the key transposition contributed to `pitch`
    int variant = 0;
    bool loop = false;     // samples loop instead of fading, and run on over the loop's seam (loop buffers)
    double rate = 48000;
    double seconds = -1;   // the buffer's length; below 0 the sound's length without tail
    std::uint32_t seed = 1;
};

// Whether the sound plays straight from its samples, never rendered: at most four layers, all samples.
bool playsDirect(const content::SoundDef& sound);

// The shared noise: 2 s of white noise, uniform in -1..1.
const std::vector<float>& noiseBuffer();

// Renders every layer of `sound` into a buffer of `ask.seconds` (one channel, two for stereo sounds).
Pcm renderSound(const content::SoundDef& sound, const RenderAsk& ask, const SampleLookup& samples);

// Mixes one layer starting at `start` seconds into `out`.
void renderLayer(const content::SoundLayer& layer, double start, const RenderAsk& ask, const SampleLookup& samples,
                 Pcm& out, Random& random);

// A reverb space's impulse: L seconds, pre-delay p, brightness b (stereo).
Pcm impulse(double seconds, double preDelay, double brightness, double rate, Random& random);

// How much a loop buffer renders past its end and folds back over its head.
inline constexpr double LOOP_SEAM_S = 0.12;

// A seamless loop of the sound: rendered with looping samples, its head cross-faded with its tail.
Pcm renderLoop(const content::SoundDef& sound, RenderAsk ask, const SampleLookup& samples);

}  // namespace audio
