/*
 * Turns the layers of a sound into planar float audio by adding every layer into one zeroed
 * buffer. renderSound sizes the buffer, seeds a generator from seed and variant, and passes each
 * layer through renderLayer to the tone, noise or sample renderer. Noise layers draw from that one
 * generator, so their order decides which stretch of noise each gets. renderLoop asks renderSound
 * for a longer buffer and folds the surplus over the head. Apart from this path, impulse fills a
 * stereo buffer with decaying noise.
 */
#include "src/audio/render.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

constexpr double PI = 3.14159265358979323846;
// An exponential curve can't start from or reach zero, so envelopes run to and from this small
// level instead.
constexpr double FLOOR = 0.0001;       // where envelopes start and end: -80 dB
// At 48 kHz this is an update about every 0.67 ms, which saves a sine and cosine on the frames
// between. The renderers count from their first frame, so a filter is tuned before its first step.
constexpr int COEFF_EVERY = 32;        // frames between filter updates while a cutoff glides

using content::LayerKind;
using content::SoundLayer;

// A biquad of the usual cookbook shapes, recomputed while its frequency glides.
class Biquad {
public:
    enum class Shape { Lowpass, Bandpass, Highpass };
    Biquad(Shape shape, double q, double rate) : shape_(shape), q_(q), rate_(rate) {}

    // Replaces the coefficients but leaves z1_ and z2_ alone: the filter's memory has to carry on
    // through a glide, or each update would click. The clamp keeps the frequency under half the
    // sample rate, 23520 Hz at 48 kHz.
    void tune(double hz) {
        double f = std::clamp(hz, 10.0, rate_ * 0.49);
        double w = 2 * PI * f / rate_, cw = std::cos(w), alpha = std::sin(w) / (2 * std::max(q_, 0.0001));
        double b0 = 0, b1 = 0, b2 = 0;
        switch (shape_) {
            case Shape::Lowpass: b0 = (1 - cw) / 2; b1 = 1 - cw; b2 = b0; break;
            case Shape::Highpass: b0 = (1 + cw) / 2; b1 = -(1 + cw); b2 = b0; break;
            case Shape::Bandpass: b0 = alpha; b1 = 0; b2 = -alpha; break;
        }
        double a0 = 1 + alpha;
        // Dividing by a0 here spares step a division on every frame.
        b0_ = b0 / a0; b1_ = b1 / a0; b2_ = b2 / a0; a1_ = -2 * cw / a0; a2_ = (1 - alpha) / a0;
    }
    // z1_ takes the old z2_, so it has to be updated before z2_ is overwritten.
    double step(double x) {
        double y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }

private:
    Shape shape_;
    double q_, rate_;
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

Biquad::Shape shapeOf(const std::string& filter) {
    if (filter == "lowpass") return Biquad::Shape::Lowpass;
    if (filter == "highpass") return Biquad::Shape::Highpass;
    return Biquad::Shape::Bandpass;
}

// An exponential glide from a to b over d seconds, held after.
double glide(double a, std::optional<double> b, double t, double d) {
    // Without a target, or with no time to move in, the start value holds; this also avoids
    // dividing by a zero d.
    if (!b || d <= 0) return a;
    // Equal times give equal ratios: from 200 to 800 over 1 s, the value at 0.5 s is 200 * 4^0.5 =
    // 400. Both ends have to be positive.
    return a * std::pow(*b / a, std::clamp(t / d, 0.0, 1.0));
}

// The tone and noise envelope: up from the floor over the attack, then down to the floor at d.
double envelope(double t, double attack, double volume, double d) {
    if (t < 0 || volume <= 0) return 0;
    // The attack may take at most nine tenths of the length, so some decay remains: an attack of
    // 0.2 s in a 0.1 s layer becomes 0.09 s.
    double a = std::min(attack, 0.9 * d);
    if (t < a) return FLOOR + (volume - FLOOR) * t / a;
    // Past d the remaining level dies away instead of stopping dead; the 0.05 s the renderers add
    // after d take it down by a factor of e^10.
    if (t >= d) return FLOOR * std::exp(-(t - d) * 200);
    double span = d - a;
    // The exponent runs from 0 at the peak to 1 at d. With volume 1 the level halfway down is
    // 0.01.
    return volume * std::pow(FLOOR / volume, span > 0 ? (t - a) / span : 1);
}

// Only ever lowers the level: a depth of 0.4 swings the factor between 0.6 and 1.
double tremolo(const SoundLayer& l, double t) {
    if (l.tremoloHz <= 0 || l.tremoloDepth <= 0) return 1;
    return 1 - l.tremoloDepth / 2 + l.tremoloDepth / 2 * std::sin(2 * PI * l.tremoloHz * t);
}

// The phase counts whole cycles, so only its fraction matters. A name not listed here gives a
// sine.
double wave(const std::string& shape, double phase) {
    double p = phase - std::floor(phase);
    if (shape == "square") return p < 0.5 ? 1 : -1;
    if (shape == "sawtooth") return 2 * p - 1;
    if (shape == "triangle") return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    return std::sin(2 * PI * p);
}

// Adds `value` at frame i of every channel of out (a mono layer into a stereo sound lands in both).
void add(Pcm& out, std::size_t i, double value) {
    for (auto& ch : out.channels) ch[i] += float(value);
}

// Each oscillator keeps a running phase, which the pitch glide and vibrato merely speed up or slow
// down.
void renderTone(const SoundLayer& l, double start, const RenderAsk& ask, Pcm& out) {
    double rate = out.rate, d = l.ms / 1000, P = ask.pitch;
    // Rounding up keeps t from going below 0 at the first frame, and the max stops a negative
    // start from becoming a huge index.
    auto first = std::size_t(std::max(0.0, std::ceil(start * rate)));
    std::size_t last = std::min(out.frames(), std::size_t((start + d + 0.05) * rate));
    // detune is the whole distance between two oscillators: 10 gives one 5 cents flat and one 5
    // cents sharp. Each then plays at half gain so the pair stays within -1..1.
    std::vector<double> cents = l.detune > 0 ? std::vector<double>{-l.detune / 2, l.detune / 2} : std::vector<double>{0};
    double oscGain = cents.size() > 1 ? 0.5 : 1;
    std::vector<double> phases(cents.size(), 0);
    // A drive of 1 gives k = 10. Dividing by tanh(k) brings a full-scale input back to full scale,
    // so drive changes the shape and not the peak.
    double k = 1 + 9 * l.drive, tanhK = std::tanh(k);
    std::optional<Biquad> lowpass;
    if (l.cutoff) lowpass.emplace(Biquad::Shape::Lowpass, l.q, rate);
    for (std::size_t i = first; i < last; ++i) {
        double t = double(i) / rate - start;
        double hz = glide(l.hz * P, l.to ? std::optional<double>(*l.to * P) : std::nullopt, t, d);
        double vibrato = l.vibratoHz > 0 && l.vibratoCents > 0 ? l.vibratoCents * std::sin(2 * PI * l.vibratoHz * t) : 0;
        double x = 0;
        for (std::size_t o = 0; o < cents.size(); ++o) {
            // Adding up small steps keeps the wave continuous while hz changes; computing hz * t
            // afresh would jump. 1200 cents double the frequency.
            phases[o] += hz * std::pow(2.0, (cents[o] + vibrato) / 1200) / rate;
            x += oscGain * wave(l.wave, phases[o]);
        }
        if (l.drive > 0) x = std::tanh(k * std::clamp(x, -1.0, 1.0)) / tanhK;
        if (lowpass) {
            // The cutoff isn't multiplied by the pitch, whereas the noise filter's frequency is.
            if ((i - first) % COEFF_EVERY == 0) lowpass->tune(glide(*l.cutoff, l.cutoffTo, t, d));
            x = lowpass->step(x);
        }
        add(out, i, x * tremolo(l, t) * envelope(t, l.attack / 1000, l.volume, d));
    }
}

// Takes exactly one draw from random, for the place in the shared noise where this layer starts
// reading.
void renderNoise(const SoundLayer& l, double start, const RenderAsk& ask, Pcm& out, Random& random) {
    const std::vector<float>& noise = noiseBuffer();
    double rate = out.rate, d = l.ms / 1000, P = ask.pitch;
    auto first = std::size_t(std::max(0.0, std::ceil(start * rate)));
    std::size_t last = std::min(out.frames(), std::size_t((start + d + 0.05) * rate));
    // The noise is 2 s long at 48 kHz; other rates read it at their own pace, which is white all the same.
    auto offset = std::size_t(random.between(0, 1.5) * 48000);
    Biquad filter(shapeOf(l.filter), l.q, rate);
    for (std::size_t i = first; i < last; ++i) {
        double t = double(i) / rate - start;
        if ((i - first) % COEFF_EVERY == 0) {
            filter.tune(glide(l.hz * P, l.to ? std::optional<double>(*l.to * P) : std::nullopt, t, d));
        }
        // The start can lie up to 1.5 s into the 2 s of noise, so a longer read wraps round to the
        // beginning.
        double x = filter.step(noise[(offset + i - first) % noise.size()]);
        add(out, i, x * tremolo(l, t) * envelope(t, l.attack / 1000, l.volume, d));
    }
}

void renderSample(const SoundLayer& l, double start, const RenderAsk& ask, const SampleLookup& samples, Pcm& out) {
    if (l.files.empty()) return;
    // Variants step through the files and strike shifts the choice: with 3 files, variant 2 and
    // strike 2 pick index 4 % 3 = 1.
    const std::string& name = l.files[std::size_t(ask.variant + l.strike) % l.files.size()];
    const Pcm* pcm = samples ? samples(name) : nullptr;
    if (!pcm || pcm->frames() == 0) return;
    double rate = out.rate, d = l.ms / 1000;
    // Untuned samples ignore the key: they keep their pitch whatever the music's key.
    double factor = ask.pitch / (l.tuned ? 1 : ask.keyRatio);
    // An untuned layer has the key ratio divided out: a pitch of 1.5 with a keyRatio of 1.25
    // leaves a factor of 1.2.
    double from = l.rate * factor;
    std::optional<double> to = l.rateTo ? std::optional<double>(*l.rateTo * factor) : std::nullopt;
    auto first = std::size_t(std::max(0.0, std::ceil(start * rate)));
    // In a loop the sample plays on past its end so that the seam has something to fold back.
    double end = ask.loop ? d + LOOP_SEAM_S : d + 0.01;
    std::size_t last = std::min(out.frames(), std::size_t((start + end) * rate));
    std::optional<Biquad> lowpass;
    if (l.cutoff) {
        lowpass.emplace(Biquad::Shape::Lowpass, 1, rate);
        lowpass->tune(*l.cutoff);
    }
    std::size_t n = pcm->frames();
    // Source frames per output frame: a 44100 Hz sample in a 48000 Hz buffer advances 0.91875 at
    // normal speed.
    double pos = 0, step = pcm->rate / rate;
    bool stereoOut = out.channels.size() > 1, stereoIn = pcm->channels.size() > 1;
    std::vector<Biquad> right;
    // The right channel needs a filter memory of its own. The copy is taken after tuning and
    // before the first step, so it has the coefficients and a clear state.
    if (lowpass && stereoOut) right.push_back(*lowpass);
    for (std::size_t i = first; i < last; ++i) {
        double t = double(i) / rate - start;
        // read also uses the frame after pos, so pos has to stay below n - 1.
        if (pos >= double(n - 1)) {
            if (!ask.loop) break;
            pos = std::fmod(pos, double(n - 1));
        }
        auto j = std::size_t(pos);
        double frac = pos - double(j);
        auto read = [&](std::size_t c) {
            const auto& ch = pcm->channels[std::min(c, pcm->channels.size() - 1)];
            return ch[j] + (ch[j + 1] - ch[j]) * frac;
        };
        double gain = l.volume;
        // The last 30 ms fade in a straight line to zero at d, half gain at 15 ms before it. Loops
        // skip this because renderLoop cross-fades the seam.
        if (!ask.loop && t > d - 0.03) gain *= std::max(0.0, (d - t) / 0.03);
        double left = stereoIn && !stereoOut ? (read(0) + read(1)) / 2 : read(0);
        if (lowpass) left = lowpass->step(left);
        out.channels[0][i] += float(left * gain);
        if (stereoOut) {
            double r = stereoIn ? read(1) : read(0);
            if (!right.empty()) r = right[0].step(r);
            out.channels[1][i] += float(r * gain);
        }
        pos += glide(from, to, t, d) * step;
    }
}

}  // namespace

// The state wraps at 32 bits by design of unsigned arithmetic. Dividing by 2^32 keeps the largest
// result just under 1.
double Random::next() {
    std::uint32_t t = (state_ += 0x6D2B79F5u);
    t = (t ^ (t >> 15)) * (t | 1u);
    t ^= t + (t ^ (t >> 7)) * (t | 61u);
    return double(t ^ (t >> 14)) / 4294967296.0;
}

// A sound with no layers passes as well, since all_of holds for an empty range.
bool playsDirect(const content::SoundDef& s) {
    return s.layers.size() <= 4 && std::all_of(s.layers.begin(), s.layers.end(),
                                               [](const content::SoundLayer& l) { return l.kind == content::LayerKind::Sample; });
}

const std::vector<float>& noiseBuffer() {
    // Built on first use from a generator of its own, so it takes no draws from a caller's and is
    // the same in every run.
    static const std::vector<float> NOISE = [] {
        Random random(0x5eed);
        std::vector<float> n(2 * 48000);
        for (float& x : n) x = float(random.between(-1, 1));
        return n;
    }();
    return NOISE;
}

void renderLayer(const SoundLayer& layer, double start, const RenderAsk& ask, const SampleLookup& samples, Pcm& out,
                 Random& random) {
    switch (layer.kind) {
        case LayerKind::Tone: renderTone(layer, start, ask, out); break;
        case LayerKind::Noise: renderNoise(layer, start, ask, out, random); break;
        case LayerKind::Sample: renderSample(layer, start, ask, samples, out); break;
    }
}

Pcm renderSound(const content::SoundDef& sound, const RenderAsk& ask, const SampleLookup& samples) {
    double end = 0;
    for (const SoundLayer& l : sound.layers) end = std::max(end, l.at + l.ms);
    // The 0.055 s leave room for the 0.05 s that tones and noise ring on: a layer at 100 ms
    // lasting 400 ms gives 0.555 s.
    double seconds = ask.seconds >= 0 ? ask.seconds : end / 1000 + 0.055;
    Pcm out;
    out.rate = ask.rate;
    out.channels.assign(sound.stereo ? 2 : 1, std::vector<float>(std::size_t(std::ceil(seconds * ask.rate)), 0.0f));
    Random random(ask.seed * 2654435761u + std::uint32_t(ask.variant));
    for (const SoundLayer& l : sound.layers) renderLayer(l, l.at / 1000, ask, samples, out, random);
    return out;
}

Pcm impulse(double seconds, double preDelay, double brightness, double rate, Random& random) {
    Pcm out;
    out.rate = rate;
    auto frames = std::size_t(seconds * rate);
    out.channels.assign(2, std::vector<float>(frames, 0.0f));
    // Both channels go on drawing from the same generator, so left and right get different noise.
    for (auto& ch : out.channels) {
        double s = 0;
        for (auto i = std::size_t(preDelay * rate); i < frames; ++i) {
            double x = double(i) / double(frames);
            // A one-pole lowpass whose coefficient shrinks with time, so the tail grows duller: a
            // brightness of 0.9 falls towards 0.2.
            s += (random.between(-1, 1) - s) * (brightness - 0.7 * x);
            ch[i] = float(s * std::pow(1 - x, 2.6));
        }
        // Early reflections: a few hard bounces off the near walls before the wash.
        for (int e = 0; e < 6; ++e) {
            auto at = std::size_t((preDelay + 0.006 + random.between(0, 0.064)) * rate);
            // The strengths fall from 0.9 to 0.3 over the six bounces, each with a random sign.
            if (at < frames) ch[at] += float((random.next() < 0.5 ? -1 : 1) * (0.9 - 0.12 * e));
        }
    }
    return out;
}

Pcm renderLoop(const content::SoundDef& sound, RenderAsk ask, const SampleLookup& samples) {
    constexpr double FADE_S = LOOP_SEAM_S;
    double end = 0;
    for (const SoundLayer& l : sound.layers) end = std::max(end, l.at + l.ms);
    // The loop is the layers' own length; the extra tail is folded back over its head.
    double body = std::max(FADE_S, end / 1000);
    // ask is a copy, so the caller's stays as it was. Only sample layers look at this flag.
    ask.loop = true;
    ask.seconds = body + FADE_S;
    Pcm out = renderSound(sound, ask, samples);
    // body is at least as long as the fade, which keeps the frames read from the tail clear of the
    // head being overwritten.
    auto n = std::size_t(FADE_S * out.rate), keep = out.frames() - n;
    for (auto& ch : out.channels) {
        for (std::size_t j = 0; j < n; ++j) {
            // At j = 0 the head is purely frame keep, which follows the last retained frame, so
            // the jump back is continuous; by the end of the fade it is the original head again.
            double w = double(j) / double(n);
            ch[j] = float(ch[keep + j] * (1 - w) + ch[j] * w);
        }
        ch.resize(keep);
    }
    return out;
}

}  // namespace audio
