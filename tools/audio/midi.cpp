/*
 * Turns notes into the bytes of a one-track MIDI file. Each note becomes events at absolute ticks,
 * which are sorted and then written with the gap from the event before. The sort has to come
 * first, since a gap cannot be negative.
 */
#include "tools/audio/midi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace midi {

namespace {

constexpr int TICKS = 480;             // per quarter note
constexpr double TICK_S = 0.5 / TICKS;  // at the default 120 beats a minute

struct Event {
    long tick;
    int order;  // note-offs before note-ons at the same tick
    std::string bytes;
};

// Seven bits a byte, high bits first, with 0x80 set on all but the last byte: 3840 becomes 9E 00.
void varint(std::string& s, std::uint32_t v) {
    std::string b(1, char(v & 0x7f));
    while (v >>= 7) b.insert(b.begin(), char((v & 0x7f) | 0x80));
    s += b;
}

void be32(std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(char((v >> (8 * i)) & 0xff));
}

}  // namespace

std::string file(const std::vector<Note>& notes) {
    std::vector<Event> events;
    auto tick = [](double s) { return long(std::lround(s / TICK_S)); };
    for (const Note& n : notes) {
        auto ch = char(n.channel & 0x0f);
        // Order 0 puts this ahead of the note at the same tick, so the note already sounds with
        // its program.
        if (n.channel != 9) events.push_back({tick(n.at), 0, {char(0xC0 | ch), char(n.program & 0x7f)}});
        double step = n.roll > 0 ? n.roll : n.seconds;
        // A 1 s note with roll 0.3 is struck at 0, 0.3, 0.6 and 0.9, the last for 0.1 s. The 1e-9
        // stops rounding from adding an empty strike.
        for (double t = 0; t < n.seconds - 1e-9; t += step) {
            double len = std::min(step, n.seconds - t);
            events.push_back({tick(n.at + t), 2, {char(0x90 | ch), char(n.key), char(n.velocity)}});
            events.push_back({tick(n.at + t + len), 1, {char(0x80 | ch), char(n.key), char(0)}});
        }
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
    varint(track, TICKS * 8);  // a little silence after the last note, then the end of the track
    track += std::string("\xFF\x2F\x00", 3);
    std::string out = "MThd";
    be32(out, 6);
    out += std::string("\x00\x00\x00\x01", 4);
    out.push_back(char(TICKS >> 8));
    out.push_back(char(TICKS & 0xff));
    out += "MTrk";
    be32(out, std::uint32_t(track.size()));
    return out + track;
}

}  // namespace midi
