/*
 * Turns the notes into timed channel messages and hands them to smf::file, which sorts and encodes
 * them.
 */
#include "tools/audio/midi.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tools/midi/smf.h"

namespace midi {

namespace {

constexpr int TICKS = 480;             // per quarter note
constexpr double TICK_S = 0.5 / TICKS;  // at the default 120 beats a minute

}  // namespace

std::string file(const std::vector<Note>& notes) {
    std::vector<smf::Event> events;
    auto tick = [](double s) { return long(std::lround(s / TICK_S)); };
    for (const Note& n : notes) {
        auto ch = char(n.channel & 0x0f);
        if (n.channel != 9) events.push_back({tick(n.at), 0, {char(0xC0 | ch), char(n.program & 0x7f)}});
        // Without a roll the step is the whole length, giving one stroke. One second rolled every
        // 0.3 gives four, the last 0.1 long; the 1e-9 below keeps rounding from adding an empty
        // one.
        double step = n.roll > 0 ? n.roll : n.seconds;
        for (double t = 0; t < n.seconds - 1e-9; t += step) {
            double len = std::min(step, n.seconds - t);
            events.push_back({tick(n.at + t), 2, {char(0x90 | ch), char(n.key), char(n.velocity)}});
            events.push_back({tick(n.at + t + len), 1, {char(0x80 | ch), char(n.key), char(0)}});
        }
    }
    return smf::file(std::move(events), TICKS, TICKS * 8);  // a little silence after the last note
}

}  // namespace midi
