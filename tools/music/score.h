// The soundtrack's scores: a track is a few bars of intro and a loop of bars, written as chords with
// patterned parts (bass, strums, arpeggios, drums) and written-out lines (melodies, fills). Reading one
// gives its notes on a beat timeline; the renderer lays them out in seconds.
//
//   track "map" meter=4 intro=6 loop=25 [lead=0.1]    the mood; bars of the intro and of the loop
//   phrase "call" "E5:1 G5:.5 r:.5"                     notes to reuse in lines as @call
//   chords "loop" "Am | Am G | F"                        a bar each between |, shared evenly within
//   bass "b" program=32 octave=2 rhythm="r---f---"       16th steps: r root, f fifth, l fifth below,
//                                                        t third, o octave, s seventh; - holds; . rests
//   strum "g" rhythm="x--x" [spread=0.03]                the chord (u: strummed upwards)
//   arp "a" rhythm="x-x-" order="1 2 3 2"                chord tones by number (4 is the octave)
//   line "lead" { intro "..."; loop "A4:1 C5+E5:2 ..." } notes with lengths in beats ("1/3" too),
//                                                        ! louder, ? softer; each section must add up
//   drums "kit" { hit 36 "x---o---X---" }                 General MIDI drum keys: x hit, o soft, X loud
// Every part takes program= (General MIDI, from 0), volume= 0..1, pan= -1..1, velocity=, gate=, step=
// (the rhythm's step in beats) and in= (the sections it plays in, "loop" unless given).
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
