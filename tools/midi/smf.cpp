/*
 * Sorts the events, writes each as its delay since the previous one plus its bytes, then prefixes
 * the headers, since the track's length must be known first.
 */
#include "tools/midi/smf.h"

#include <algorithm>
#include <cstdint>

namespace smf {

namespace {

// Seven bits a byte, high bit set on all but the last: 480 becomes 83 60 in hex.
void varint(std::string& s, std::uint32_t v) {
    std::string b(1, char(v & 0x7f));
    while (v >>= 7) b.insert(b.begin(), char((v & 0x7f) | 0x80));
    s += b;
}

void be32(std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(char((v >> (8 * i)) & 0xff));
}

}  // namespace

std::string file(std::vector<Event> events, int ticksPerQuarter, long tailTicks) {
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
    varint(track, std::uint32_t(tailTicks));
    // The explicit length keeps the zero byte, where a plain literal would stop.
    track += std::string("\xFF\x2F\x00", 3);
    std::string out = "MThd";
    be32(out, 6);
    out += std::string("\x00\x00\x00\x01", 4);
    out.push_back(char(ticksPerQuarter >> 8));
    out.push_back(char(ticksPerQuarter & 0xff));
    out += "MTrk";
    be32(out, std::uint32_t(track.size()));
    return out + track;
}

}  // namespace smf
