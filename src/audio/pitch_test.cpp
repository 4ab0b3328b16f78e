/*
 * Checks the pitch and length arithmetic against tables of worked results and against sounds from
 * the loaded content, so an edit to those sounds can fail these tests just as an edit to the code
 * can.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "src/audio/pitch.h"
#include "src/content/document.h"

namespace audio {
namespace {

TEST(KeyShift, KeyedSoundsTakeTheShortWayIntoTheMusicsKey) {
    struct Row { const char* sound; const char* music; bool furious; int shift; };
    // C to G with fury is 7 + 1 = 8, folded to -4. C to F# is 6 either way and comes out as -6.
    for (Row r : {Row{"C", "D", false, 2}, Row{"C", "G", false, -5}, Row{"C", "G", true, -4}, Row{"C", "C", false, 0},
                  Row{"D", "C", false, -2}, Row{"C", "F#", false, -6}, Row{"A", "C", false, 3}}) {
        SCOPED_TRACE(std::string(r.sound) + " to " + r.music);
        EXPECT_EQ(keyShift(std::string(r.sound), std::string(r.music), r.furious), r.shift);
    }
    EXPECT_EQ(keyShift(std::nullopt, std::string("D"), false), 0);
    EXPECT_EQ(keyShift(std::string("C"), std::nullopt, true), 0);
}

TEST(PitchStep, KeyedInSemitonesOthersInWholeTones) {
    struct Row { double pitch; bool keyed; int step; };
    // Unkeyed, 3.4 semitones are 1.7 whole tones, which round to 2 and give 4. A single semitone
    // sits on the half and is expected to round up to 2.
    for (Row r : {Row{1, true, 0}, Row{std::pow(2.0, 1 / 12.0), true, 1}, Row{std::pow(2.0, 1 / 12.0), false, 2},
                  Row{std::pow(2.0, 3.4 / 12.0), false, 4}, Row{0.5, false, -12}, Row{std::pow(2.0, -5 / 12.0), true, -5}}) {
        EXPECT_EQ(pitchStep(r.pitch, r.keyed), r.step) << r.pitch << (r.keyed ? " keyed" : "");
    }
}

TEST(ScaleStep, RisesThePentatonicFromTheSoundsNote) {
    auto c = content::load();
    const content::SoundDef& lineStep = *c->sounds.find("line-step");  // key C, note G
    double expected[] = {0, 2, 5, 7, 9, 12};                            // G, A, C, D, E, G
    // G is degree 3 of C's pentatonic, so two steps reach degree 5, the C above: 12 - 7 = 5
    // semitones.
    for (int s = 0; s < 6; ++s) EXPECT_NEAR(scaleStep(lineStep, s), std::pow(2.0, expected[s] / 12), 1e-9) << s;
    EXPECT_NEAR(scaleStep(lineStep, -1), std::pow(2.0, -3 / 12.0), 1e-9);  // down to E
    const content::SoundDef& tap = *c->sounds.find("tap");                // no key: C from C
    EXPECT_NEAR(scaleStep(tap, 3), std::pow(2.0, 7 / 12.0), 1e-9);
}

TEST(Variants, NeverTheSameTwiceInARowAndSpreadAcrossFourteenCents) {
    for (int last = 0; last < 4; ++last) {
        for (int pick = 0; pick < 4; ++pick) EXPECT_NE(nextVariant(pick, last, 4), last);
    }
    EXPECT_EQ(nextVariant(0, 0, 1), 0);
    EXPECT_EQ(nextVariant(3, 3, 4), 0);  // wraps
    EXPECT_NEAR(variantSpread(0, 3), std::pow(2.0, -14 / 1200.0), 1e-12);
    EXPECT_NEAR(variantSpread(1, 3), 1, 1e-12);
    EXPECT_NEAR(variantSpread(2, 3), std::pow(2.0, 14 / 1200.0), 1e-12);
    EXPECT_EQ(variantSpread(0, 1), 1);
}

TEST(SoundSeconds, LayersPaddingTailAndTheSaidMark) {
    auto c = content::load();
    const content::SoundDef& tap = *c->sounds.find("tap");  // its punch lasts 320 ms
    EXPECT_NEAR(soundSeconds(tap, false), 0.32 + 0.055, 1e-9);
    EXPECT_NEAR(soundSeconds(tap), 0.32 + 0.055 + 2.6, 1e-9);
    const content::SoundDef& wind = *c->sounds.find("map-wind");  // no reverb, no tail
    EXPECT_NEAR(soundSeconds(wind), 6.7 + 0.055, 1e-9);
    EXPECT_NEAR(saidSeconds(*c->sounds.find("voice-stampede")), 1.18, 1e-9);
    // Without a said mark the length falls back to layers plus padding; the reverb tail is left
    // out.
    EXPECT_NEAR(saidSeconds(tap), soundSeconds(tap, false), 1e-9);
}

}  // namespace
}  // namespace audio
