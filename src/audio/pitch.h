// The arithmetic of pitch, keys and lengths: which way a keyed sound moves into the music's key, the
// whole-tone steps renderings are cached in, the pentatonic rises, and how long a sound lasts.
#pragma once

#include <optional>
#include <string_view>

#include "src/content/content.h"

namespace audio {

// The note's index in C, C#, D ... B; null for anything else.
std::optional<int> noteIndex(std::string_view note);

// Semitones (-6..5) a sound written in `soundKey` moves to sound in `musicKey`, a semitone higher again
// when the Devil is furious. 0 when either key is missing.
int keyShift(const std::optional<std::string>& soundKey, const std::optional<std::string>& musicKey, bool furious);

// The rendered step for a pitch: semitones for keyed sounds, whole tones for the others.
int pitchStep(double pitch, bool keyed);

// `steps` degrees up the major pentatonic of the sound's key from its note, as a pitch factor.
double scaleStep(const content::SoundDef& sound, double steps);

// Variant v of n of an unkeyed sound spreads evenly from 14 cents flat to 14 cents sharp.
double variantSpread(int variant, int variants);

// The latest layer end, in seconds.
double layerSeconds(const content::SoundDef& sound);
// The length: layers plus 0.055 s, plus 2.6 s of reverb tail when asked and the sound has reverb.
double soundSeconds(const content::SoundDef& sound, bool withTail = true);
// When the sound counts as finished for sequencing: `said`, else its length without tail.
double saidSeconds(const content::SoundDef& sound);

// The next variant after `last` for a random draw `pick` (0..variants-1): never the same twice in a row.
int nextVariant(int pick, int last, int variants);

}  // namespace audio
