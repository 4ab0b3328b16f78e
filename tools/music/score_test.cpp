// Reading a score: note names, the patterned parts over their chords, and the messages for scores that
// would drift out of their loop.
#include <gtest/gtest.h>

#include "tools/music/score.h"

namespace music {
namespace {

// An octave number is needed and may be negative: C-1 is key 0, and each octave adds 12, so C4 is
// 60 and Bb2 is 36 + 10 = 46. A bare number such as 36 is taken as the key itself, while H4, C and
// C44 give no key.
TEST(Score, NoteNames) {
    struct Case { const char* name; std::optional<int> key; };
    for (Case c : {Case{"C4", 60}, Case{"A4", 69}, Case{"F#3", 54}, Case{"Bb2", 46}, Case{"C-1", 0}, Case{"36", 36},
                   Case{"H4", std::nullopt}, Case{"C", std::nullopt}, Case{"C44", std::nullopt}}) {
        EXPECT_EQ(noteKey(c.name), c.key) << c.name;
    }
}

TEST(Score, PartsFollowTheChords) {
    std::vector<std::string> errors;
    auto s = readScore(R"(
track "map" meter=4 intro=1 loop=2
phrase "call" "E5:1 G5:1"
chords "intro" "Am"
chords "loop" "C | F G"
bass "bass" octave=2 rhythm="r-------f-------" in="loop"
line "lead" {
    intro "@call r:2"
    loop "C5:4 | D5:2 E5:2"
}
drums "kit" in="intro" {
    hit 36 "x---"
}
)", errors);
    ASSERT_TRUE(s) << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(s->introBars, 1);
    EXPECT_EQ(s->channels.size(), 3u);
    EXPECT_EQ(s->channels[2].channel, 9);
    // The rhythm's 16 steps fill a four-beat bar, so r falls on beat 0 and f on beat 2. In the
    // second bar the f lands in the G half: G2 is 43 and its fifth is 50, written 38 + 12.
    std::vector<std::pair<double, int>> bass;
    for (const ScoreNote& n : s->loop) {
        if (n.channel == 0) bass.emplace_back(n.beat, n.key);
    }
    // C: root and fifth; then F's root on the third beat... the half-bar chords each take their own root.
    std::vector<std::pair<double, int>> want = {{0, 36}, {2, 43}, {4, 41}, {6, 38 + 12}};
    EXPECT_EQ(bass, want);
    int kicks = 0, calls = 0;
    // The four-step drum pattern lasts one beat and repeats through the bar, giving four hits; the
    // two notes of @call count on channel 1, while r:2 adds no note.
    for (const ScoreNote& n : s->intro) kicks += n.channel == 9, calls += n.channel == 1;
    EXPECT_EQ(kicks, 4);
    EXPECT_EQ(calls, 2);
}

TEST(Score, Messages) {
    struct Case { const char* body; const char* error; };
    for (Case c : {
             Case{"chords \"loop\" \"C | F\"", "score: line 3: chords for 2 bars, but the section has 1"},
             Case{"line \"lead\" {\n loop \"C5:3\"\n}", "score: line 4: the line lasts 3 beats, but the section has 4"},
             Case{"line \"lead\" {\n loop \"C5:2 Q5:2\"\n}", "score: line 4: \"Q5\" isn't a note like A2 or F#4"},
             Case{"line \"lead\" {\n loop \"@nothing\"\n}", "score: line 4: no phrase \"nothing\""},
             Case{"chords \"loop\" \"Cx\"", "score: line 3: \"Cx\" isn't a chord like C, Am, G7, Fmaj7 or D5"},
         }) {
        std::vector<std::string> errors;
        auto s = readScore(std::string("\ntrack \"t\" loop=1\n") + c.body, errors);
        EXPECT_FALSE(s) << c.body;
        ASSERT_FALSE(errors.empty()) << c.body;
        // Messages open with the track's id, so the five letters of "score" are swapped for "t"
        // before comparing.
        EXPECT_EQ(errors.front(), std::string(c.error).replace(0, 5, "t")) << c.body;
    }
}

}  // namespace
}  // namespace music
