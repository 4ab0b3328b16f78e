// The loop made from a performance joins without a click, and the seam measure catches a join that
// does not.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/music/loop.h"

namespace music {
namespace {

// An intro of one tone, then a loop of another whose turns last `turn` frames, one note struck each turn
// that rings over into the next (as a real loop's last chord does).
audio::Pcm performance(std::size_t start, std::size_t turn) {
    audio::Pcm p;
    p.rate = 44100;
    std::vector<float> ch(start + 4 * turn, 0);
    for (std::size_t i = 0; i < start; ++i) ch[i] = float(0.3 * std::sin(double(i) * 0.05));
    for (std::size_t k = 0; k < 4; ++k) {
        for (std::size_t i = 0; i < turn * 2 && start + k * turn + i < ch.size(); ++i) {
            double decay = std::exp(-double(i) / double(turn) * 1.5);
            ch[start + k * turn + i] += float(0.5 * decay * std::sin(double(i) * 0.037));
        }
    }
    p.channels = {ch, ch};
    return p;
}

TEST(Loop, TheSeamJoinsAndTheTailRepeatsTheOpening) {
    struct Case { std::size_t start, turn, tail; };
    for (Case c : {Case{3000, 20000, 4000}, Case{0, 15000, 0}}) {
        audio::Pcm played = performance(c.start, c.turn);
        LoopFrames loop{c.start, c.start + c.turn, c.tail};
        audio::Pcm file = loopFile(played, loop, 512);
        ASSERT_EQ(file.frames(), c.start + c.turn + c.tail);
        Seam seam = measureSeam(file, loop);
        EXPECT_TRUE(seam.clean()) << c.start << ": jump " << seam.jump << " step " << seam.step << " tail " << seam.tail;

        // The first turn alone, cut at the loop's end, jumps: its start lacks the last turn's ringing.
        audio::Pcm cut = played;
        for (auto& ch : cut.channels) ch.resize(c.start + c.turn);
        EXPECT_FALSE(measureSeam(cut, {c.start, c.start + c.turn, 0}).clean()) << c.start;
    }
}

}  // namespace
}  // namespace music
