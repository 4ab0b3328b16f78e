// Making a track loop without a click or a drift, and measuring the seam in what the encoder gave back.
#pragma once

#include <cstddef>
#include <vector>

#include "src/audio/render.h"

namespace music {

// Where the loop lies in the file, in frames; a track that loops whole has start 0 and end its length.
struct LoopFrames {
    std::size_t start = 0, end = 0, tail = 0;  // `tail` frames after the end repeat the loop's opening
};

// `played` is one performance of the intro followed by at least three turns of the loop, the first
// turn starting at the loop's start. The file takes its loop from the third turn, where every ringing
// note of the turn before has been heard the same way the seam will hear it, and blends the last
// `blend` frames before the end into the second turn's, which runs on exactly into the loop's start.
audio::Pcm loopFile(const audio::Pcm& played, LoopFrames loop, std::size_t blend);

// What the seam sounds like: `jump` is the largest step between the frame before the end and the loop's
// start, `step` the largest step between neighbouring frames just before the end and just after the start, `tail` how far the
// frames after the end stray from the loop's opening (as a share of their level; 0 when no tail).
struct Seam {
    double jump = 0, step = 0, tail = 0;
    bool clean() const { return jump <= 2 * step + 0.01 && tail < 0.2; }
};
Seam measureSeam(const audio::Pcm& file, LoopFrames loop);

}  // namespace music
