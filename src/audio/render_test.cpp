/*
 * Exercises the offline renderer and the WAV code with signals whose right answer is known
 * beforehand. Plain tones stand behind the sample lookup, short KDL texts or the shipped content
 * give the sounds, and the buffers that come back are measured by peak level, zero-crossing rate
 * or energy. No reference recordings are needed, so the limits are numeric and leave room for
 * fades and rounding. Everything runs at one low rate, and the tone cache is the only state the
 * tests share.
 */
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "src/audio/pitch.h"
#include "src/audio/render.h"
#include "src/audio/wav.h"
#include "src/content/document.h"

namespace audio {
namespace {

constexpr double RATE = 24000;

// Every sample a second of a plain tone, so pitch can be read off a rendering.
Pcm tone(double hz, double seconds = 1) {
    Pcm p;
    p.rate = RATE;
    // Cut to whole frames: the default second gives 24000, and 0.1 s gives 2400.
    p.channels.assign(1, std::vector<float>(std::size_t(seconds * RATE)));
    for (std::size_t i = 0; i < p.frames(); ++i) p.channels[0][i] = float(0.5 * std::sin(2 * M_PI * hz * double(i) / RATE));
    return p;
}

SampleLookup allSamples(double hz = 440) {
    // Static, and a map, because the returned lookup keeps a bare pointer into it: map nodes stay
    // put when other pitches are added, so the pointer holds after this function returns. The
    // lookup ignores the file name, so every sample layer gets the same tone.
    static std::map<double, Pcm> tones;
    if (!tones.count(hz)) tones[hz] = tone(hz);
    const Pcm* p = &tones[hz];
    return [p](std::string_view) { return p; };
}

content::Content soundsFrom(const std::string& text) {
    content::Registry r;
    r.add("kdl:content/sounds.kdl", text);
    content::Content c;
    content::readSounds(r, c);
    return c;
}

// Takes the absolute value over all channels, so a negative swing counts too; a buffer without
// samples gives 0.
double peak(const Pcm& p) {
    double m = 0;
    for (const auto& ch : p.channels)
        for (float x : ch) m = std::max(m, double(std::fabs(x)));
    return m;
}

// Upward zero crossings per second over [from, to) seconds of channel 0.
double frequency(const Pcm& p, double from, double to) {
    // Only steps from below zero to zero or above count, so each cycle of a tone counts once. The
    // result moves in steps of one crossing per window: over 0.35 s that is about 2.9 Hz, which
    // the tolerances must allow for. The window has to begin inside the buffer, as only its end is
    // clamped.
    int crossings = 0;
    auto a = std::size_t(from * p.rate), b = std::min(p.frames(), std::size_t(to * p.rate));
    for (std::size_t i = a + 1; i < b; ++i) {
        if (p.channels[0][i - 1] < 0 && p.channels[0][i] >= 0) ++crossings;
    }
    return crossings / (double(b - a) / p.rate);
}

TEST(RenderSound, ShippedSoundsHaveTheirLengthSignalAndDistinctVariants) {
    auto c = content::load();
    for (const char* name : {"tap", "gunshot", "tease", "line-step", "coin-in", "stampede-gallop", "curse", "map-wind"}) {
        SCOPED_TRACE(name);
        const content::SoundDef& s = *c->sounds.find(name);
        RenderAsk ask;
        ask.rate = RATE;
        Pcm v0 = renderSound(s, ask, allSamples());
        // With `ask.seconds` left at -1 the buffer has the sound's length without tail, rounded up
        // so that a part frame is kept.
        EXPECT_EQ(v0.frames(), std::size_t(std::ceil(soundSeconds(s, false) * RATE)));
        EXPECT_EQ(v0.channels.size(), s.stereo ? 2u : 1u);
        EXPECT_GT(peak(v0), 0.05);
        EXPECT_LT(peak(v0), 4.0);
        if (s.variants > 1) {
            // Variants differ by their files; with one file for all, by the noise and the strike order.
            std::map<std::string, Pcm> bySample;
            ask.variant = 1;
            // Each new file name gets its own pitch: the entry is inserted before the size is
            // read, so the first is 237 Hz and the second 274 Hz. Both renderings share the map,
            // so a file sounds the same in each and a difference comes from the variant.
            SampleLookup distinct = [&](std::string_view file) {
                auto [it, fresh] = bySample.try_emplace(std::string(file));
                if (fresh) it->second = tone(200 + 37.0 * double(bySample.size()));
                return &it->second;
            };
            ask.variant = 0;
            Pcm a = renderSound(s, ask, distinct);
            ask.variant = 1;
            Pcm b = renderSound(s, ask, distinct);
            EXPECT_NE(a.channels[0], b.channels[0]);
        }
    }
}

TEST(RenderSound, TunedLayersAndTonesFollowTheKeyUntunedSamplesDoNot) {
    auto c = soundsFrom(R"(
sound "tuned" key="C" { sample file="a" volume=1 ms=500 tuned=#true; }
sound "untuned" key="C" { sample file="a" volume=1 ms=500; }
sound "tone" key="C" { tone hz=440 ms=500 volume=1 attack=0; }
)");
    double up = std::pow(2.0, 2 / 12.0);  // the fight's D from C
    struct Row { const char* sound; double expected; };
    for (Row row : {Row{"tuned", 440 * up}, Row{"untuned", 440}, Row{"tone", 440 * up}}) {
        SCOPED_TRACE(row.sound);
        RenderAsk ask;
        ask.rate = RATE;
        // `pitch` already includes the key ratio, so both are set to the same factor: with the key
        // taken out, 1 is left and the untuned sample stays at 440 Hz. The others should reach
        // about 494 Hz, far outside the tolerance of 6.
        ask.pitch = up;
        ask.keyRatio = up;
        Pcm p = renderSound(*c.sounds.find(row.sound), ask, allSamples());
        EXPECT_NEAR(frequency(p, 0.05, 0.4), row.expected, 6);
    }
}

TEST(RenderSound, LayersFollowTheirTimesRatesAndEnvelopes) {
    auto c = soundsFrom(R"(
sound "late" { sample file="a" at=200 volume=1 ms=100; }
sound "glide" { sample file="a" volume=1 ms=800 rate=1 rate-to=2; }
sound "missing" { sample file="nowhere" volume=1 ms=300; tone hz=220 ms=300 volume=0.5; }
sound "noise" { noise filter="lowpass" hz=800 ms=300 volume=1; }
)");
    RenderAsk ask;
    ask.rate = RATE;
    Pcm late = renderSound(*c.sounds.find("late"), ask, allSamples());
    // The layer starts at 200 ms, so the first 4800 frames must be exactly zero, not merely quiet.
    EXPECT_EQ(peak(Pcm{RATE, {std::vector<float>(late.channels[0].begin(), late.channels[0].begin() + int(0.2 * RATE))}}), 0);
    EXPECT_GT(peak(late), 0.4);
    // Ends faded: the last frames before the layer's end are near silence.
    EXPECT_LT(std::fabs(late.channels[0][std::size_t(0.2995 * RATE)]), 0.05);

    Pcm glide = renderSound(*c.sounds.find("glide"), ask, allSamples());
    // A straight glide from 1 to 2 over 800 ms would average about 1.06 here, or 467 Hz, and about
    // 1.59 in the later window, or 701 Hz; the limits lie between.
    EXPECT_LT(frequency(glide, 0.0, 0.1), 500);
    EXPECT_GT(frequency(glide, 0.4, 0.55), 600);  // 1 s of source is used up by 0.7 s

    SampleLookup none = [](std::string_view) -> const Pcm* { return nullptr; };
    Pcm missing = renderSound(*c.sounds.find("missing"), ask, none);
    EXPECT_GT(peak(missing), 0.1);  // the tone still sounds; the sample layer is silent
    EXPECT_NEAR(frequency(missing, 0.02, 0.25), 220, 8);

    Pcm noise = renderSound(*c.sounds.find("noise"), ask, none);
    EXPECT_GT(peak(noise), 0.05);
    // Independent random samples at 24000 a second would cross upwards about 6000 times a second,
    // so this limit fails if the filter does nothing.
    EXPECT_LT(frequency(noise, 0.0, 0.2), 1600);  // low-passed: few crossings
}

TEST(Impulse, SpacesRingForTheirLengthAndDieAway) {
    struct Row { const char* space; double seconds, preDelay, brightness; };
    for (Row row : {Row{"room", 1.1, 0.012, 0.75}, Row{"hall", 2.6, 0.028, 0.92}}) {
        SCOPED_TRACE(row.space);
        Random random(7);
        Pcm p = impulse(row.seconds, row.preDelay, row.brightness, RATE, random);
        ASSERT_EQ(p.channels.size(), 2u);
        EXPECT_EQ(p.frames(), std::size_t(row.seconds * RATE));
        auto energy = [&](double from, double to) {
            double e = 0;
            for (auto i = std::size_t(from * p.rate); i < std::size_t(to * p.rate); ++i) e += p.channels[0][i] * p.channels[0][i];
            return e;
        };
        // Stops 1 ms short of the pre-delay, so rounding its end to a frame cannot let the first
        // sound in.
        EXPECT_EQ(energy(0, row.preDelay - 0.001), 0);  // silent through the pre-delay
        // Both windows last 0.2 s, so their energies compare directly; a factor of 1e-3 is a fall
        // of 30 dB.
        double head = energy(row.preDelay, row.preDelay + 0.2), tail = energy(row.seconds - 0.2, row.seconds);
        EXPECT_GT(head, 0);
        EXPECT_LT(tail, head * 1e-3);
    }
}

TEST(RenderLoop, EndsWhereItBeginsSoItLoopsWithoutAClick) {
    auto c = soundsFrom("sound \"bed\" stereo=#true { sample file=\"a\" volume=1 ms=700; }\n");
    RenderAsk ask;
    ask.rate = RATE;
    // At 100 Hz neighbouring samples differ by at most about 0.013, so the limit of 0.05 below
    // tells a click from the wave's own slope. At 440 Hz the slope alone could reach 0.058.
    Pcm loop = renderLoop(*c.sounds.find("bed"), ask, allSamples(100));
    // Nominally 19680 frames less a seam of 2880, leaving 16800, the layer's own 0.7 s.
    EXPECT_EQ(loop.frames(), std::size_t(std::ceil((0.7 + 0.12) * RATE)) - std::size_t(0.12 * RATE));
    const auto& ch = loop.channels[1];
    EXPECT_LT(std::fabs(ch.back() - ch.front()), 0.05);
}

TEST(RenderLoop, AHeldSampleRunsOnOverTheSeamWithNoDip) {
    // A held sample shorter than its layer loops within it; across the wrap the loop must sound as it
    // does in the middle, not fade in again from silence at its head.
    auto c = soundsFrom("sound \"bed\" { sample file=\"hum\" volume=1 ms=500; }\n");
    Pcm held;
    held.rate = RATE;
    // A constant level makes a dip or bump in the cross-fade show directly in the sample values.
    held.channels.assign(1, std::vector<float>(std::size_t(0.1 * RATE), 0.5f));
    RenderAsk ask;
    ask.rate = RATE;
    Pcm loop = renderLoop(*c.sounds.find("bed"), ask, [&](std::string_view) { return &held; });
    const auto& ch = loop.channels[0];
    ASSERT_EQ(ch.size(), std::size_t(0.5 * RATE));
    // Frame 1440 is the middle of the 2880-frame seam, where fade gains that do not add up to 1
    // would show most; the first and last frames cover the wrap.
    for (std::size_t i : {std::size_t(0), std::size_t(100), std::size_t(0.06 * RATE), ch.size() / 2, ch.size() - 1}) {
        EXPECT_NEAR(ch[i], 0.5, 0.01) << i;
    }
}

TEST(Wav, WritesAndReadsBack) {
    Pcm p = tone(300, 0.1);
    p.channels.push_back(p.channels[0]);
    std::string error;
    auto back = readWav(writeWav(p), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->rate, RATE);
    EXPECT_EQ(back->channels.size(), 2u);
    // Writing scales by 32767 and reading divides by 32768, so at this level the error stays near
    // 3e-5.
    EXPECT_NEAR(back->channels[1][100], p.channels[1][100], 1e-4);
    // Passes the 12-byte header check, but the 4 bytes left cannot hold a chunk header, so the
    // reader ends without finding data.
    EXPECT_FALSE(readWav("RIFF....WAVEjunk", &error));
    EXPECT_EQ(error, "readWav: no data chunk; the samples tool writes 16-bit PCM WAV");
}

}  // namespace
}  // namespace audio
