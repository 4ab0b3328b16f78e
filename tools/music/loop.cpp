/*
 * Builds a loopable track from a longer recording and measures how well the loop joins. loopFile
 * copies the intro, takes the loop from two lengths further on, cross-fades into both joins and
 * then appends the repeated opening. measureSeam takes the same frame positions and works on the
 * result or on a decoded copy of it.
 */
#include "tools/music/loop.h"

#include <algorithm>
#include <cmath>

namespace music {

audio::Pcm loopFile(const audio::Pcm& played, LoopFrames loop, std::size_t blend) {
    std::size_t length = loop.end - loop.start;
    audio::Pcm out;
    out.rate = played.rate;
    // Frames past the end of the recording read as silence, so a short performance gives zeros.
    auto at = [&](const std::vector<float>& ch, std::size_t i) { return i < ch.size() ? ch[i] : 0.0f; };
    for (const auto& ch : played.channels) {
        std::vector<float> o(loop.end + loop.tail, 0);
        for (std::size_t i = 0; i < loop.start; ++i) o[i] = at(ch, i);
        // With start 3000 and length 20000, frame 3000 comes from 43000, where the third turn
        // starts.
        for (std::size_t i = loop.start; i < loop.end; ++i) o[i] = at(ch, i + 2 * length);
        // Into the loop the first time: from the intro's own ringing to the loop's.
        for (std::size_t k = 0; k < blend && k < loop.start; ++k) {
            std::size_t i = loop.start - blend + k;
            float w = float(k + 1) / float(blend + 1);
            o[i] = at(ch, i) * (1 - w) + at(ch, i + 2 * length) * w;
        }
        // Out of the loop: towards the turn that runs on into the loop's start.
        for (std::size_t k = 0; k < blend && k < length; ++k) {
            std::size_t i = loop.end - blend + k;
            float w = float(k + 1) / float(blend + 1);
            o[i] = at(ch, i + 2 * length) * (1 - w) + at(ch, i + length) * w;
        }
        // The modulo lets a tail longer than the loop go round again.
        for (std::size_t k = 0; k < loop.tail; ++k) o[loop.end + k] = o[loop.start + k % length];
        out.channels.push_back(std::move(o));
    }
    return out;
}

Seam measureSeam(const audio::Pcm& file, LoopFrames loop) {
    Seam s;
    constexpr std::size_t NEAR = 256;
    double tailDiff = 0, tailLevel = 0;
    for (const auto& ch : file.channels) {
        // A channel too short for the loop gives values that clean() rejects.
        if (loop.end == 0 || loop.end > ch.size() || loop.start >= ch.size()) return {1, 0, 1};
        s.jump = std::max(s.jump, double(std::abs(ch[loop.end - 1] - ch[loop.start])));
        // Stopping at loop.end - 1 steps back keeps ch[i - 1] inside the channel.
        for (std::size_t i = loop.end - std::min(NEAR, loop.end - 1); i < loop.end; ++i) {
            s.step = std::max(s.step, double(std::abs(ch[i] - ch[i - 1])));
        }
        for (std::size_t i = loop.start + 1; i < std::min(ch.size(), loop.start + NEAR); ++i) {
            s.step = std::max(s.step, double(std::abs(ch[i] - ch[i - 1])));
        }
        for (std::size_t k = 0; k < loop.tail && loop.end + k < ch.size(); ++k) {
            double d = ch[loop.end + k] - ch[loop.start + k];
            tailDiff += d * d;
            tailLevel += double(ch[loop.start + k]) * ch[loop.start + k];
        }
    }
    s.tail = tailLevel > 0 ? std::sqrt(tailDiff / tailLevel) : 0;
    return s;
}

}  // namespace music
