// A Standard MIDI File of the score's notes at their times in seconds, each channel with its
// instrument, level and pan set before the first note: what FluidSynth plays the track from.
#pragma once

#include <string>
#include <vector>

#include "tools/music/score.h"

namespace music::smf {

struct Note {
    double at = 0, seconds = 0.5;
    int channel = 0, key = 60, velocity = 100;
};

std::string file(const std::vector<Channel>& channels, const std::vector<Note>& notes);

}  // namespace music::smf
