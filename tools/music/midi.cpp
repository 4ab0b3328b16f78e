/*
 * Turns notes timed in seconds into the bytes of a single-track MIDI file. The notes and channel
 * settings become events at absolute ticks, which are sorted and then written as the gaps between
 * them. No tempo event is written, so the tick length rests on the format's default tempo.
 */
#include "tools/music/midi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace music::smf {

namespace {

constexpr int TICKS = 960;               // per quarter note, at the file's default 120 beats a minute
constexpr double TICK_S = 0.5 / TICKS;   // so a tick is about half a millisecond

struct Event {
    long tick;
    int order;  // set-up first, then note-offs before note-ons at the same tick
    std::string bytes;
};

// Seven bits a byte, high bits first, with the top bit set on all but the last: 200 becomes 81 48
// in hex.
void varint(std::string& s, std::uint32_t v) {
    std::string b(1, char(v & 0x7f));
    while (v >>= 7) b.insert(b.begin(), char((v & 0x7f) | 0x80));
    s += b;
}

void be32(std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(char((v >> (8 * i)) & 0xff));
}

}  // namespace

std::string file(const std::vector<Channel>& channels, const std::vector<Note>& notes) {
    std::vector<Event> events;
    auto tick = [](double s) { return long(std::lround(std::max(0.0, s) / TICK_S)); };
    for (const Channel& c : channels) {
        auto ch = char(c.channel & 0x0f);
        if (c.channel != 9) events.push_back({0, 0, {char(0xC0 | ch), char(c.program & 0x7f)}});
        events.push_back({0, 0, {char(0xB0 | ch), char(7), char(c.volume & 0x7f)}});
        events.push_back({0, 0, {char(0xB0 | ch), char(10), char(c.pan & 0x7f)}});
    }
    for (const Note& n : notes) {
        auto ch = char(n.channel & 0x0f);
        // At least one tick long, or a very short note's off would sort before its own on.
        long on = tick(n.at), off = std::max(on + 1, tick(n.at + n.seconds));
        events.push_back({on, 2, {char(0x90 | ch), char(n.key & 0x7f), char(std::clamp(n.velocity, 1, 127))}});
        events.push_back({off, 1, {char(0x80 | ch), char(n.key & 0x7f), char(0)}});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick < b.tick || (a.tick == b.tick && a.order < b.order);
    });
    std::string track;
    long last = 0;
    for (const Event& e : events) {
        varint(track, std::uint32_t(e.tick - last));
        track += e.bytes;
        last = e.tick;
    }
    // 5760 ticks, which is 3 seconds.
    varint(track, TICKS * 6);  // the last notes ring out before the track ends
    track += std::string("\xFF\x2F\x00", 3);
    std::string out = "MThd";
    be32(out, 6);
    // The explicit length keeps the zero bytes, which would otherwise end the string.
    out += std::string("\x00\x00\x00\x01", 4);
    out.push_back(char(TICKS >> 8));
    out.push_back(char(TICKS & 0xff));
    out += "MTrk";
    be32(out, std::uint32_t(track.size()));
    return out + track;
}

}  // namespace music::smf
