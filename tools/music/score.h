// The soundtrack's scores: a track is a few bars of intro and a loop of bars, written as chords with
// patterned parts (bass, strums, arpeggios, drums) and written-out lines (melodies, fills). Reading one
// gives its notes on a beat timeline; the renderer lays them out in seconds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/kdl/kdl.h"

namespace music {

// One note on the beat timeline: beat 0 is the first downbeat of the intro, the loop follows it.
struct ScoreNote {
    double beat = 0, beats = 1;
    int channel = 0, key = 60, velocity = 100;
};

struct Channel {
    int channel = 0, program = 0, volume = 100, pan = 64;
};

struct Score {
    std::string id;
    int meter = 4;                // beats to the bar
    int introBars = 0, loopBars = 0;
    double lead = 0.1;            // seconds of the file before the first downbeat (when the table has no beat)
    std::vector<Channel> channels;
    std::vector<ScoreNote> intro, loop;  // loop notes counted from the loop's first beat
    double introBeats() const { return double(introBars * meter); }
    double loopBeats() const { return double(loopBars * meter); }
};

// A note name ("C4", "F#3", "Bb2") as a MIDI key (C4 = 60), or a plain key number ("36").
std::optional<int> noteKey(std::string_view name);

// Reads a score document; `errors` gets every problem as "<id>: <where>: <what>".
std::optional<Score> readScore(std::string_view text, std::vector<std::string>& errors);

}  // namespace music
