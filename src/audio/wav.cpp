/*
 * Converts between WAV bytes and planar float audio. Reading walks the chunks, remembers the
 * format and returns at the first data chunk, so the format must come before the data. Writing
 * emits a fixed 44-byte header and then the interleaved samples.
 */
#include "src/audio/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

namespace audio {

namespace {

// Goes through an unsigned byte because char may be signed, and 0xff would otherwise spread into
// the higher bits. The caller makes sure that four bytes are there.
std::uint32_t u32(std::string_view b, std::size_t at) {
    auto byte = [&](std::size_t i) { return std::uint32_t(std::uint8_t(b[at + i])); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}
std::uint16_t u16(std::string_view b, std::size_t at) {
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}
void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
}
void put16(std::string& s, std::uint16_t v) {
    s.push_back(char(v & 0xff));
    s.push_back(char(v >> 8));
}

}  // namespace

std::optional<Pcm> readWav(std::string_view b, std::string* error) {
    auto fail = [&](std::string what) -> std::optional<Pcm> {
        if (error) *error = fmt::format("readWav: {}; the samples tool writes 16-bit PCM WAV", what);
        return std::nullopt;
    };
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return fail("not a RIFF WAVE file");
    std::size_t at = 12;
    int channels = 0, bits = 0;
    double rate = 0;
    while (at + 8 <= b.size()) {
        std::string_view id = b.substr(at, 4);
        std::uint32_t size = u32(b, at + 4);
        std::size_t body = at + 8;
        // A chunk claiming more than is left is cut to the rest: 1000 claimed with 600 present
        // reads as 600.
        if (body + size > b.size()) size = std::uint32_t(b.size() - body);
        if (id == "fmt " && size >= 16) {
            if (u16(b, body) != 1) return fail("not PCM");
            channels = u16(b, body + 2);
            rate = u32(b, body + 4);
            bits = u16(b, body + 14);
        } else if (id == "data") {
            if (channels < 1 || channels > 2 || bits != 16 || rate <= 0) return fail("not 16-bit mono or stereo");
            Pcm pcm;
            pcm.rate = rate;
            // Whole frames only: 7 bytes of stereo give one frame.
            std::size_t frames = size / (2 * std::size_t(channels));
            pcm.channels.assign(std::size_t(channels), std::vector<float>(frames));
            for (std::size_t i = 0; i < frames; ++i) {
                for (int c = 0; c < channels; ++c) {
                    // The signed cast brings back negative values: 0x8000 becomes -32768, which
                    // reads as -1.
                    auto v = std::int16_t(u16(b, body + 2 * (i * std::size_t(channels) + std::size_t(c))));
                    pcm.channels[std::size_t(c)][i] = float(v) / 32768.0f;
                }
            }
            return pcm;
        }
        // Chunks are padded to an even length, so a size of 5 moves on by 6.
        at = body + size + (size & 1);
    }
    return fail("no data chunk");
}

std::string writeWav(const Pcm& pcm) {
    auto channels = std::uint16_t(pcm.channels.size());
    std::size_t frames = pcm.frames();
    auto bytes = std::uint32_t(frames * channels * 2);
    std::string s;
    s.reserve(44 + bytes);
    s += "RIFF";
    // The RIFF size leaves out its own 8 bytes: 44 - 8 = 36.
    put32(s, 36 + bytes);
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, channels);
    put32(s, std::uint32_t(pcm.rate));
    put32(s, std::uint32_t(pcm.rate) * channels * 2);
    put16(s, std::uint16_t(channels * 2));
    put16(s, 16);
    s += "data";
    put32(s, bytes);
    for (std::size_t i = 0; i < frames; ++i) {
        for (const auto& ch : pcm.channels) {
            double v = std::clamp(double(ch[i]), -1.0, 1.0);
            // Scaling by 32767 keeps +1 within 16 bits; 32768 would not fit.
            put16(s, std::uint16_t(std::int16_t(std::lround(v * 32767))));
        }
    }
    return s;
}

}  // namespace audio
