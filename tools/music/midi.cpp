#include "tools/music/midi.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tools/midi/smf.h"

namespace music::smf {

namespace {

constexpr int TICKS = 960;               // per quarter note, at the file's default 120 beats a minute
constexpr double TICK_S = 0.5 / TICKS;   // so a tick is about half a millisecond

}  // namespace

std::string file(const std::vector<Channel>& channels, const std::vector<Note>& notes) {
    std::vector<::smf::Event> events;
    auto tick = [](double s) { return long(std::lround(std::max(0.0, s) / TICK_S)); };
    for (const Channel& c : channels) {
        auto ch = char(c.channel & 0x0f);
        if (c.channel != 9) events.push_back({0, 0, {char(0xC0 | ch), char(c.program & 0x7f)}});
        events.push_back({0, 0, {char(0xB0 | ch), char(7), char(c.volume & 0x7f)}});
        events.push_back({0, 0, {char(0xB0 | ch), char(10), char(c.pan & 0x7f)}});
    }
    for (const Note& n : notes) {
        auto ch = char(n.channel & 0x0f);
        long on = tick(n.at), off = std::max(on + 1, tick(n.at + n.seconds));
        events.push_back({on, 2, {char(0x90 | ch), char(n.key & 0x7f), char(std::clamp(n.velocity, 1, 127))}});
        events.push_back({off, 1, {char(0x80 | ch), char(n.key & 0x7f), char(0)}});
    }
    return ::smf::file(std::move(events), TICKS, TICKS * 6);  // the last notes ring out before the track ends
}

}  // namespace music::smf
