/*
 * Renders one recipe into samples: `synthesise` looks up the recipe's kind and calls its maker
 * with the recipe, the rate and a random source seeded from the sample's name. A maker reads its
 * settings, with a default for each one left out, then fills an Out frame by frame, mostly from
 * noise through an Svf or from sines with a running phase. The makers share no state with each
 * other. They do not hold their output within -1 to 1; `finish` in main.cpp sets the level
 * afterwards.
 */
#include "tools/audio/synth.h"

#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

#include <fmt/format.h>

namespace samples {

namespace {

constexpr double PI = 3.14159265358979323846;

// In these three readers a property of the wrong kind counts as missing.
double num(const kdl::Node& n, std::string_view key, double fallback) {
    const kdl::Value* v = n.property(key);
    return v && v->isNumber() ? v->number : fallback;
}
bool flag(const kdl::Node& n, std::string_view key) {
    const kdl::Value* v = n.property(key);
    return v && v->kind == kdl::Value::Kind::Boolean && v->boolean;
}
std::string text(const kdl::Node& n, std::string_view key, std::string fallback) {
    const kdl::Value* v = n.property(key);
    return v && v->isString() ? v->string : fallback;
}

// A state-variable filter: one step gives low, band and high at once.
struct Svf {
    // Carried from one step to the next, so each separate sound needs its own filter, starting at
    // rest.
    double low = 0, band = 0;
    double step(double x, double hz, double q, double rate) {
        // Holding hz to a sixth of the rate, 8000 Hz at 48000, keeps f no higher than 1; this kind
        // of filter turns unstable as f grows.
        double f = 2 * std::sin(PI * std::min(hz, rate / 6) / rate);
        double high = x - low - band / q;
        band += f * high;
        low += f * band;
        return high;
    }
};

// Any shape but lowpass and highpass gives the band output. The step runs first, since it updates
// low and band.
double filtered(Svf& f, const std::string& shape, double x, double hz, double q, double rate) {
    double high = f.step(x, hz, q, rate);
    if (shape == "lowpass") return f.low;
    if (shape == "highpass") return high;
    return f.band;
}

struct Out {
    audio::Pcm pcm;
    Out(double rate, double seconds, int channels = 1) {
        pcm.rate = rate;
        // Frames start at zero, so makers can add overlapping strikes, grains or gulps.
        pcm.channels.assign(std::size_t(channels), std::vector<float>(std::size_t(seconds * rate)));
    }
    std::size_t frames() const { return pcm.frames(); }
    float& at(std::size_t i, std::size_t c = 0) { return pcm.channels[c][i]; }
};

// Struck objects: a few inharmonic partials decaying at their own rates, a click of noise on the
// strike, and for a dropped or rattled object a few bounces, each softer and sooner.
audio::Pcm modal(const kdl::Node& n, double rate, audio::Random& random) {
    double hz = num(n, "hz", 400), spread = num(n, "spread", 2), decay = num(n, "decay", 0.1);
    int partials = int(num(n, "partials", 4)), bounces = int(num(n, "bounces", 1));
    double click = num(n, "click", 0.5), seconds = num(n, "ms", 300) / 1000;
    bool metal = flag(n, "metal"), pop = flag(n, "pop");
    Out out(rate, seconds);
    std::vector<double> ratios, gains, decays;
    for (int p = 0; p < partials; ++p) {
        // With spread 2 the partials lie near 1, 2, 4 and 8 times hz, each but the first up to 3%
        // off; metal packs them closer, near 1, 1.78 and 3.16. Higher partials are weaker and die
        // sooner, less so for metal.
        double r = p == 0 ? 1 : std::pow(spread, p * (metal ? 0.83 : 1.0)) * random.between(0.97, 1.03);
        ratios.push_back(r);
        gains.push_back(std::pow(metal ? 0.75 : 0.55, p));
        decays.push_back(decay / (metal ? 1 + 0.35 * p : 1 + 0.9 * p));
    }
    double strikeAt = 0, level = 1;
    for (int b = 0; b < bounces; ++b) {
        auto first = std::size_t(strikeAt * rate);
        Svf clickFilter;
        // Each strike rings on to the end of the sample over those before it; one that would start
        // past the end adds nothing.
        for (std::size_t i = first; i < out.frames(); ++i) {
            double t = double(i - first) / rate;
            double x = 0;
            for (int p = 0; p < partials; ++p) {
                // pop multiplies f by 3 at the strike and by only about 1.1 after 50 ms.
                double f = hz * ratios[std::size_t(p)] * (pop ? 1 + 2 * std::exp(-t * 60) : 1);
                x += gains[std::size_t(p)] * std::sin(2 * PI * f * t) * std::exp(-t / decays[std::size_t(p)]);
            }
            double noise = random.between(-1, 1) * std::exp(-t * 400) * click;
            x += filtered(clickFilter, "bandpass", noise, hz * 4, 0.8, rate);
            out.at(i) += float(level * x);
        }
        // The gaps shrink from about 90 to 63 to 44 ms, each varied by up to 20%, while the level
        // halves.
        strikeAt += 0.09 * std::pow(0.7, b) * random.between(0.8, 1.2);
        level *= 0.5;
    }
    return out.pcm;
}

// Noise shaped by a gliding filter and an attack-decay envelope, over an optional low thump and a
// sharp crack: shots, punches, dust, whooshes, paper and hisses.
audio::Pcm burst(const kdl::Node& n, double rate, audio::Random& random) {
    double seconds = num(n, "ms", 400) / 1000, hz = num(n, "hz", 1000), to = num(n, "to", hz);
    double decay = num(n, "decay", 0.1), attack = num(n, "attack", 0.002), q = num(n, "q", 0.9);
    double thump = num(n, "thump", 0), thumpTo = num(n, "thump-to", thump), thumpGain = num(n, "thump-gain", 0);
    double crack = num(n, "crack", 0);
    std::string shape = text(n, "filter", "bandpass");
    Out out(rate, seconds);
    Svf f;
    double phase = 0;
    for (std::size_t i = 0; i < out.frames(); ++i) {
        double t = double(i) / rate;
        // Rises in a line over `attack`, then falls by a factor of e every `decay` seconds. With
        // attack 0 the first case is not taken, so nothing is divided by zero.
        double env = (t < attack ? t / attack : std::exp(-(t - attack) / decay));
        // A glide by equal ratios: from 1000 to 250 Hz it passes 500 halfway. Without `to` the
        // frequency stays put.
        double fhz = hz * std::pow(to / hz, std::min(1.0, t / seconds));
        double x = filtered(f, shape, random.between(-1, 1), fhz, q, rate) * env;
        if (thump > 0) {
            // The phase is summed frame by frame so that the wave stays continuous while its pitch
            // glides. The glide takes 0.25 s whatever the sample's length, then holds thumpTo.
            phase += thump * std::pow(thumpTo / thump, std::min(1.0, t / 0.25)) / rate;
            x += thumpGain * std::sin(2 * PI * phase) * std::exp(-t / (decay * 1.5)) * std::min(1.0, t / 0.002);
        }
        if (crack > 0) x += crack * random.between(-1, 1) * std::exp(-t * 250);
        out.at(i) += float(x);
    }
    return out.pcm;
}

// Many tiny filtered clicks scattered across the length: gravel, fuses, sizzles, shuffles, wings.
audio::Pcm grains(const kdl::Node& n, double rate, audio::Random& random) {
    double seconds = num(n, "ms", 300) / 1000, hz = num(n, "hz", 2000), grainS = num(n, "grain-ms", 8) / 1000;
    int count = int(num(n, "grains", 10));
    std::string shape = text(n, "filter", "bandpass");
    Out out(rate, seconds);
    for (int g = 0; g < count; ++g) {
        double start = random.between(0, seconds - grainS), level = random.between(0.3, 1);
        double ghz = hz * random.between(0.7, 1.4);
        Svf f;
        // A grain runs for four times grainS, by when its envelope is down to about 2%; at the
        // default 8 ms that is 32 ms, cut off at the sample's end.
        auto first = std::size_t(start * rate), last = std::min(out.frames(), std::size_t((start + grainS * 4) * rate));
        for (std::size_t i = first; i < last; ++i) {
            double t = double(i - first) / rate;
            double env = std::min(1.0, t / 0.0005) * std::exp(-t / grainS);
            out.at(i) += float(level * env * filtered(f, shape, random.between(-1, 1), ghz, 1.2, rate));
        }
    }
    return out.pcm;
}

// Two channels of low-passed noise whose colour and level drift slowly, faded in and out.
audio::Pcm wind(const kdl::Node& n, double rate, audio::Random& random) {
    double seconds = num(n, "ms", 6000) / 1000, hz = num(n, "hz", 400);
    Out out(rate, seconds, 2);
    // Each channel has its own filter, noise and drift, so the two sides differ.
    for (std::size_t c = 0; c < 2; ++c) {
        Svf f;
        double drift = random.between(0, 2 * PI);
        for (std::size_t i = 0; i < out.frames(); ++i) {
            double t = double(i) / rate;
            // The level stays between 0.2 and 1, and the filter's centre below between 0.5 and 1.5
            // times hz, which is 200 to 600 Hz at the default.
            double gust = 0.6 + 0.4 * std::sin(2 * PI * 0.17 * t + drift) * std::sin(2 * PI * 0.071 * t + c);
            double fhz = hz * (1 + 0.5 * std::sin(2 * PI * 0.11 * t + drift + double(c)));
            double edge = std::min({1.0, t / 0.8, (seconds - t) / 0.8});
            out.at(i, c) = float(2.5 * edge * gust * filtered(f, "bandpass", random.between(-1, 1), fhz, 0.7, rate));
        }
    }
    return out.pcm;
}

// A creak: a buzzy tone whose pitch stutters upward, as wood rubbing on wood.
audio::Pcm creak(const kdl::Node& n, double rate, audio::Random& random) {
    double seconds = num(n, "ms", 900) / 1000, hz = num(n, "hz", 300), to = num(n, "to", hz * 1.5);
    Out out(rate, seconds);
    double phase = 0;
    Svf f;
    for (std::size_t i = 0; i < out.frames(); ++i) {
        double t = double(i) / rate, x = t / seconds;
        // An 11 Hz wobble whose depth is drawn anew for each frame. The factor stays between 0.75
        // and 1.25, so the phase keeps moving forward.
        double stutter = 1 + 0.25 * std::sin(2 * PI * 11 * t) * random.between(0.5, 1);
        phase += hz * std::pow(to / hz, x) * stutter / rate;
        double saw = 2 * (phase - std::floor(phase)) - 1;
        double env = std::min(1.0, t / 0.05) * std::min(1.0, (seconds - t) / 0.1);
        out.at(i) = float(env * filtered(f, "bandpass", saw, 1400, 2, rate));
    }
    return out.pcm;
}

// Gulps: sine bubbles rising in pitch, one after another.
audio::Pcm bubble(const kdl::Node& n, double rate, audio::Random& random) {
    double seconds = num(n, "ms", 450) / 1000, hz = num(n, "hz", 200), to = num(n, "to", hz * 2);
    Out out(rate, seconds);
    // Gulps last 90 ms but start 70 to 130 ms apart, so neighbours may overlap and are added. None
    // starts in the last 80 ms.
    for (double start = 0; start < seconds - 0.08; start += random.between(0.07, 0.13)) {
        double f0 = hz * random.between(0.9, 1.1), phase = 0;
        auto first = std::size_t(start * rate), last = std::min(out.frames(), std::size_t((start + 0.09) * rate));
        for (std::size_t i = first; i < last; ++i) {
            double t = double(i - first) / rate;
            phase += f0 * std::pow(to / hz, t / 0.09) / rate;
            out.at(i) += float(std::sin(2 * PI * phase) * std::sin(PI * t / 0.09));
        }
    }
    return out.pcm;
}

// A bird's cry: a falling whistle with a fast warble and a breath of noise.
audio::Pcm cry(const kdl::Node& n, double rate, audio::Random& random) {
    double seconds = num(n, "ms", 1200) / 1000, hz = num(n, "hz", 2500), to = num(n, "to", hz * 0.7);
    double warble = num(n, "vibrato", 8);
    Out out(rate, seconds);
    double phase = 0;
    Svf f;
    for (std::size_t i = 0; i < out.frames(); ++i) {
        double t = double(i) / rate, x = t / seconds;
        // The pitch glides from hz to `to` by equal ratios and swings 3% either way, `vibrato`
        // times a second.
        phase += hz * std::pow(to / hz, x) * (1 + 0.03 * std::sin(2 * PI * warble * t)) / rate;
        // Up in 40 ms, then down to nothing at the end; halfway through about 0.35 is left.
        double env = std::min(1.0, t / 0.04) * std::pow(1 - x, 1.5);
        double tone = std::sin(2 * PI * phase) + 0.3 * std::sin(4 * PI * phase);
        out.at(i) = float(env * (tone + 0.2 * filtered(f, "bandpass", random.between(-1, 1), hz, 3, rate)));
    }
    return out.pcm;
}

// Several reedy tones together, breathy at the start: the train's whistle.
audio::Pcm chord(const kdl::Node& n, double rate, audio::Random& random) {
    double seconds = num(n, "ms", 1500) / 1000, hz = num(n, "hz", 440), breath = num(n, "breath", 0.2);
    std::vector<double> ratios;
    std::string list = text(n, "ratios", "1");
    // Splits the list at single spaces: "1 1.25 1.5" at 440 Hz sounds 440, 550 and 660. A piece
    // that is not a number makes stod throw, which ends the run.
    for (std::size_t at = 0; at < list.size();) {
        std::size_t sp = list.find(' ', at);
        ratios.push_back(std::stod(list.substr(at, sp == std::string::npos ? std::string::npos : sp - at)));
        at = sp == std::string::npos ? list.size() : sp + 1;
    }
    Out out(rate, seconds);
    std::vector<double> phases(ratios.size(), 0);
    Svf f;
    for (std::size_t i = 0; i < out.frames(); ++i) {
        double t = double(i) / rate;
        double env = std::min(1.0, t / 0.15) * std::min(1.0, (seconds - t) / 0.3);
        // Starts 4% flat and comes up to pitch within about half a second.
        double bend = 1 - 0.04 * std::exp(-t * 6);
        double x = 0;
        for (std::size_t r = 0; r < ratios.size(); ++r) {
            phases[r] += hz * ratios[r] * bend / rate;
            double p = phases[r] - std::floor(phases[r]);
            x += (p < 0.5 ? 1 : -1) * 0.3 + std::sin(2 * PI * p) * 0.7;
        }
        // The breath starts at 1.3 times its level and settles at 0.3.
        x += breath * filtered(f, "highpass", random.between(-1, 1), 3000, 0.7, rate) * (0.3 + std::exp(-t * 3));
        out.at(i) = float(env * x);
    }
    return out.pcm;
}

}  // namespace

audio::Pcm synthesise(const kdl::Node& recipe, double rate) {
    using Maker = audio::Pcm (*)(const kdl::Node&, double, audio::Random&);
    static const std::map<std::string, Maker, std::less<>> MAKERS = {
        {"modal", modal}, {"burst", burst}, {"grains", grains}, {"wind", wind},
        {"creak", creak}, {"bubble", bubble}, {"cry", cry},       {"chord", chord},
    };
    auto it = MAKERS.find(recipe.name);
    if (it == MAKERS.end()) {
        throw std::invalid_argument(fmt::format("synthesise: no recipe kind \"{}\"; use one of modal, burst, grains, "
                                                "wind, creak, bubble, cry, chord, gm, drum or voice", recipe.name));
    }
    std::string name = recipe.values.empty() ? "" : recipe.values[0].string;
    // The seed depends on the name alone, so a sample keeps its noise from run to run with the
    // same standard library, and a renamed one gets other noise. An extra draw in a maker shifts
    // all the draws after it.
    audio::Random random(std::uint32_t(std::hash<std::string>{}(name)));
    return it->second(recipe, rate, random);
}

}  // namespace samples
