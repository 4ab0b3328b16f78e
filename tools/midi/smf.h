// A Standard MIDI File of one track, written from timed channel messages: what the sample and
// soundtrack tools hand FluidSynth to play.
#pragma once

#include <string>
#include <vector>

namespace smf {

struct Event {
    long tick;
    int order;          // among events at the same tick, lower first (set-up, then note-offs, then note-ons)
    std::string bytes;  // the channel message
};

// The file: a format-0 header at `ticksPerQuarter` (the default tempo of 120 beats a minute), the
// events in time order and, `tailTicks` after the last one, the end of the track.
std::string file(std::vector<Event> events, int ticksPerQuarter, long tailTicks);

}  // namespace smf
