// A Standard MIDI File of notes laid out one per slot, for FluidSynth to play the instrument samples
// into one recording that is then cut slot by slot.
#pragma once

#include <string>
#include <vector>

namespace midi {

constexpr double SLOT_S = 4.5;  // each sample's room in the recording, release included

struct Note {
    double at = 0, seconds = 0.5;
    int channel = 0, program = 0, key = 60, velocity = 100;
    double roll = 0;  // > 0: the note is struck again every `roll` seconds (timpani and snare rolls)
};

std::string file(const std::vector<Note>& notes);

}  // namespace midi
