/*
 * Stateless arithmetic: notes become indices 0 to 11, and the differences between them become
 * semitone shifts or frequency ratios of 2 to the power of semitones / 12. Layer times come in as
 * milliseconds and leave as seconds.
 */
#include "src/audio/pitch.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

constexpr std::string_view NOTES[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr int PENTATONIC[] = {0, 2, 4, 7, 9};
constexpr double TAIL_S = 2.6;
constexpr double PAD_S = 0.055;

// Rounds toward minus infinity, where plain division gives 0 for -1 / 5. Degree -1 then falls in
// octave -1 at index 4, which is 9 - 12 = -3 semitones.
int floorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int degreeSemitones(int degree) {
    int octave = floorDiv(degree, 5);
    return PENTATONIC[degree - octave * 5] + 12 * octave;
}

}  // namespace

std::optional<int> noteIndex(std::string_view note) {
    for (int i = 0; i < 12; ++i) {
        if (NOTES[i] == note) return i;
    }
    return std::nullopt;
}

int keyShift(const std::optional<std::string>& soundKey, const std::optional<std::string>& musicKey, bool furious) {
    if (!soundKey || !musicKey) return 0;
    auto from = noteIndex(*soundKey), to = noteIndex(*musicKey);
    if (!from || !to) return 0;
    // In C++ the inner % can be negative, so 12 is added and reduced again: D to C is -2, becomes
    // 10, and returns as -2.
    int shift = ((*to + (furious ? 1 : 0) - *from) % 12 + 12) % 12;
    // The short way round: G from C is five down, not seven up.
    return shift > 5 ? shift - 12 : shift;
}

int pitchStep(double pitch, bool keyed) {
    // Written as a negation so that NaN gives 0 too.
    if (!(pitch > 0)) return 0;
    int grain = keyed ? 1 : 2;
    return grain * int(std::lround(12 * std::log2(pitch) / grain));
}

double scaleStep(const content::SoundDef& sound, double steps) {
    int key = noteIndex(sound.key.value_or("C")).value_or(0);
    int note = sound.note ? noteIndex(*sound.note).value_or(key) : key;
    int interval = ((note - key) % 12 + 12) % 12;
    int start = 0;
    // Finds the highest degree not above the note: A# over C is 10, so the rise starts at degree
    // 4.
    for (int d = 0; d < 5; ++d) {
        if (PENTATONIC[d] <= interval) start = d;
    }
    int semis = degreeSemitones(start + int(std::lround(steps))) - degreeSemitones(start);
    return std::pow(2.0, semis / 12.0);
}

double variantSpread(int variant, int variants) {
    if (variants < 2) return 1;
    double x = 2.0 * variant / (variants - 1) - 1;
    return std::pow(2.0, x * 14 / 1200);
}

double layerSeconds(const content::SoundDef& sound) {
    double end = 0;
    for (const content::SoundLayer& l : sound.layers) end = std::max(end, l.at + l.ms);
    return end / 1000;
}

double soundSeconds(const content::SoundDef& sound, bool withTail) {
    return layerSeconds(sound) + PAD_S + (withTail && sound.reverb > 0 ? TAIL_S : 0);
}

double saidSeconds(const content::SoundDef& sound) {
    return sound.said ? *sound.said / 1000 : soundSeconds(sound, false);
}

int nextVariant(int pick, int last, int variants) {
    if (variants <= 1) return 0;
    pick = std::clamp(pick, 0, variants - 1);
    return pick == last ? (pick + 1) % variants : pick;
}

}  // namespace audio
