// The platform's text measurer on the game's real font files.
#include <gtest/gtest.h>

#include "src/gfx/text.h"
#include "src/platform/text.h"

namespace gfx {
namespace {

class RealFonts : public ::testing::Test {
protected:
    static void SetUpTestSuite() { measurer = platform::openTextMeasurer().release(); }
    static void TearDownTestSuite() {
        delete measurer;
        measurer = nullptr;
    }
    static platform::TextMeasurer* measurer;

    static platform::FontSpec font(const char* family, float size, int weight = 400) { return {family, size, weight, 0}; }
};
platform::TextMeasurer* RealFonts::measurer = nullptr;

TEST_F(RealFonts, TheTitleFaceIsWiderThanTheBodyFace) {
    const char* texts[] = {"SPIN", "HIT THE OUTLAW", "×3 BONUS", "Gave up against Greed"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        float bungee = measurer->advance(font("Bungee", 20), text);
        float barlow = measurer->advance(font("Barlow Semi Condensed", 20), text);
        EXPECT_GT(barlow, 0);
        EXPECT_GT(bungee, barlow * 1.3f);
    }
}

TEST_F(RealFonts, WidthsScaleWithSizeAndEmptyIsNothing) {
    for (const char* family : {"Bungee", "Barlow Semi Condensed", "Yellowtail"}) {
        SCOPED_TRACE(family);
        float at10 = measurer->advance(font(family, 10), "Sixty coins");
        float at30 = measurer->advance(font(family, 30), "Sixty coins");
        EXPECT_NEAR(at30, 3 * at10, 1e-3);
        EXPECT_EQ(measurer->advance(font(family, 30), ""), 0);
        auto m = measurer->metrics(font(family, 20));
        EXPECT_GT(m.ascent, 10);
        EXPECT_GT(m.descent, 0);
        EXPECT_FLOAT_EQ(m.lineHeight, m.ascent + m.descent);
    }
}

TEST_F(RealFonts, FaceChoiceFollowsTheFontListWeightAndSpacing) {
    float regular = measurer->advance(font("Barlow Semi Condensed", 20, 400), "WANTED DEAD OR ALIVE");
    float bold = measurer->advance(font("Barlow Semi Condensed", 20, 700), "WANTED DEAD OR ALIVE");
    EXPECT_GT(bold, regular);
    // The palette's font lists: the first face the game knows is used; unknown names fall to the body face.
    EXPECT_EQ(measurer->advance(font("Bungee, Impact, sans-serif", 20), "SPIN"), measurer->advance(font("Bungee", 20), "SPIN"));
    EXPECT_EQ(measurer->advance(font("Comic Sans, serif", 20), "SPIN"),
              measurer->advance(font("Barlow Semi Condensed", 20), "SPIN"));
    // The page ships the body face at 400 and 700; a weight between takes the one the browser would:
    // 450 -> 400 (lighter first up to 500), 600 -> 700.
    EXPECT_EQ(measurer->advance(font("barlow semi condensed", 20, 450), "SPIN"),
              measurer->advance(font("Barlow Semi Condensed", 20, 400), "SPIN"));
    EXPECT_EQ(measurer->advance(font("Barlow Semi Condensed", 20, 600), "SPIN"),
              measurer->advance(font("Barlow Semi Condensed", 20, 700), "SPIN"));
    // Letter spacing goes between letters: three gaps in four letters.
    platform::FontSpec spaced = font("Bungee", 20);
    spaced.letterSpacing = 2;
    EXPECT_NEAR(measurer->advance(spaced, "SPIN"), measurer->advance(font("Bungee", 20), "SPIN") + 6, 1e-3);
    // Letters of the other subsets and broken UTF-8 still measure.
    EXPECT_GT(measurer->advance(font("Barlow Semi Condensed", 20), "Łódź"), 0);
    EXPECT_GT(measurer->advance(font("Barlow Semi Condensed", 20), std::string("a\xff" "b")), 0);
}

TEST_F(RealFonts, TextWrapsLikeThePage) {
    TextStyle style;
    style.size = 14;
    style.wrapWidth = 120;
    auto layout = layoutText(*measurer, style, "Every Cowboy symbol on the line deals one more damage for each charm you carry.");
    EXPECT_GE(layout.lines.size(), 3u);
    for (const auto& line : layout.lines) EXPECT_LE(line.width, 120);
    // Laid out again at its own width, a text keeps its lines.
    TextStyle fitted = style;
    fitted.wrapWidth = layout.width;
    EXPECT_EQ(layoutText(*measurer, fitted, "Every Cowboy symbol on the line deals one more damage for each charm you carry.").lines.size(),
              layout.lines.size());
}

}  // namespace
}  // namespace gfx
