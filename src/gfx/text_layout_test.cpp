/*
 * Checks text layout with a measurer whose letters are all half the font size wide, so the
 * expected sizes and positions can be worked out by hand. The first tests call layoutText and
 * parseColourTags directly, for line breaks, stroke, spacing, alignment and colour runs. The last
 * two go through the Text and BitmapText nodes, which must measure and place their letters anew
 * when text, style or alignment changes. Each test builds its own measurer and shares no state
 * with the others.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/gfx/gfx.h"
#include "src/gfx/test_support.h"

namespace gfx {
namespace {

using ::testing::ElementsAreArray;

// Joins the runs of each line and leaves out colours and positions, so a case compares only where
// the lines break.
std::vector<std::string> lineTexts(const TextLayout& layout) {
    std::vector<std::string> out;
    for (const auto& line : layout.lines) {
        std::string s;
        for (const auto& run : line.runs) s += run.text;
        out.push_back(s);
    }
    return out;
}

TEST(TextLayout, BreaksLinesAtFeedsAndBetweenWordsWithinTheWidth) {
    testing::FixedMeasurer m;  // size 10: every letter 5 wide
    struct Case {
        const char* name;
        std::string text;
        float wrap;
        std::vector<std::string> lines;
        float width;
    };
    const Case cases[] = {
        {"one line", "HIT THE OUTLAW", 0, {"HIT THE OUTLAW"}, 70},
        {"line feeds always break", "SPIN\nFIRE", 0, {"SPIN", "FIRE"}, 20},
        {"wraps between words", "HIT THE OUTLAW", 40, {"HIT THE", "OUTLAW"}, 35},
        {"exactly the width stays on one line", "HIT THE", 35, {"HIT THE"}, 35},
        {"a long word stands alone", "A SHARPSHOOTER B", 20, {"A", "SHARPSHOOTER", "B"}, 60},
        {"spaces at a break are dropped", "AB    CD", 12, {"AB", "CD"}, 10},
        {"blank lines keep their place", "A\n\nB", 0, {"A", "", "B"}, 5},
        {"carriage returns are ignored", "A\r\nB", 0, {"A", "B"}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextStyle style;
        style.size = 10;
        style.wrapWidth = c.wrap;
        auto layout = layoutText(m, style, c.text);
        EXPECT_THAT(lineTexts(layout), ElementsAreArray(c.lines));
        EXPECT_FLOAT_EQ(layout.width, c.width);
        // With no stroke and no set line height a line is 10 high, so this counts the lines, blank
        // ones too: "A\n\nB" is 30.
        EXPECT_FLOAT_EQ(layout.height, 10.0f * static_cast<float>(c.lines.size()));
    }
    // Empty text has no line at all, unlike a blank line, which keeps its height.
    EXPECT_EQ(layoutText(m, TextStyle{}, "").width, 0);
    EXPECT_EQ(layoutText(m, TextStyle{}, "").height, 0);
}

TEST(TextLayout, StrokeSpacingAlignmentAndLineHeight) {
    testing::FixedMeasurer m;
    TextStyle style;
    style.size = 10;
    style.strokeWidth = 4;
    style.letterSpacing = 1;
    style.align = TextAlign::Center;
    auto layout = layoutText(m, style, "ABCD\nAB");
    // 4 letters of 5 with 3 gaps of 1, plus half a stroke each side; lines of 10 + the stroke.
    EXPECT_FLOAT_EQ(layout.width, 23 + 4);
    EXPECT_FLOAT_EQ(layout.lineHeight, 14);
    EXPECT_FLOAT_EQ(layout.height, 28);
    ASSERT_EQ(layout.lines.size(), 2u);
    // The widest line has no spare room and starts half a stroke in.
    EXPECT_FLOAT_EQ(layout.lines[0].x, 2);
    // "AB" is 11 wide against 23; half of the spare 12 is 6, so it starts at 8.
    EXPECT_FLOAT_EQ(layout.lines[1].x, 2 + (23 - 11) / 2.0f);
    // The letters sit in the middle of the line box: ascent 8 below a half-leading of 2.
    EXPECT_FLOAT_EQ(layout.lines[0].baseline, 10);
    // One line height of 14 below the first baseline.
    EXPECT_FLOAT_EQ(layout.lines[1].baseline, 24);

    // A set line height is taken as it is, with no stroke added: two lines make 60.
    style.lineHeight = 30;
    style.align = TextAlign::Right;
    layout = layoutText(m, style, "ABCD\nAB");
    EXPECT_FLOAT_EQ(layout.height, 60);
    // Right alignment puts all 12 of the spare room on the left.
    EXPECT_FLOAT_EQ(layout.lines[1].x, 2 + 12);
}

TEST(TextLayout, ColourTagsMakeRunsThatWrapLikeWords) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<TextRun> runs;
    };
    // x and width keep their defaults, since parseColourTags does not place the runs.
    auto run = [](std::string text, Rgb colour, bool tagged) {
        TextRun r;
        r.text = std::move(text);
        r.colour = colour;
        r.tagged = tagged;
        return r;
    };
    const Rgb base = 0xfff6e0;
    const Case cases[] = {
        {"plain", "deal 3", {run("deal 3", base, false)}},
        {"a span", "deal <#FF5FA8>Cowboy</#ff5fa8> damage",
         {run("deal ", base, false), run("Cowboy", 0xff5fa8, true), run(" damage", base, false)}},
        {"nested, closed by the short tag", "<#111111>a<#222222>b</>c</>",
         {run("a", 0x111111, true), run("b", 0x222222, true), run("c", 0x111111, true)}},
        {"unclosed runs to the end", "x <#00ff00>y", {run("x ", base, false), run("y", 0x00ff00, true)}},
        {"not tags stay text", "a <b> </#123456> <#12345g> c", {run("a <b> </#123456> <#12345g> c", base, false)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(parseColourTags(c.text, base), ElementsAreArray(c.runs));
    }

    testing::FixedMeasurer m;
    TextStyle style;
    style.size = 10;
    style.colour = base;
    style.colourTags = true;
    style.wrapWidth = 50;
    // "deal" is 20 and " Cowboys" 40, together over the wrap of 50, so each word gets its own
    // line. The "s" has another colour but no blank before it, so it must stay with "Cowboy".
    auto layout = layoutText(m, style, "deal <#ff5fa8>Cowboy</#ff5fa8>s damage");
    EXPECT_THAT(lineTexts(layout), ElementsAreArray({"deal", "Cowboys", "damage"}));
    ASSERT_EQ(layout.lines[1].runs.size(), 2u);
    EXPECT_EQ(layout.lines[1].runs[0].colour, 0xff5fa8u);
    // The "s" starts after six letters of 5.
    EXPECT_FLOAT_EQ(layout.lines[1].runs[1].x, 30);
    EXPECT_FLOAT_EQ(layout.lines[1].width, 35);
}

TEST(TextNode, RemeasuresWhenItsTextOrStyleChanges) {
    testing::FixedMeasurer m;
    Text t(m, "SPIN");
    // Four letters of 8, half the default size of 16.
    EXPECT_EQ(t.size(), (Size{32, 16}));
    t.setText("FIRE!");
    EXPECT_EQ(t.size(), (Size{40, 16}));
    TextStyle bigger;
    bigger.size = 20;
    t.setStyle(bigger);
    t.setAnchor({0.5f, 1});
    // "FIRE!" at size 20 is 50 by 20. The anchor at half the width and the full height moves the
    // box's corner to -25, -20.
    EXPECT_EQ(t.contentBounds(), (Rect{-25, -20, 50, 20}));
}

TEST(BitmapText, LaysOutLettersFromItsFace) {
    testing::FixedMeasurer m;
    TextStyle style;
    style.size = 10;
    style.strokeWidth = 2;
    style.letterSpacing = 1;
    auto face = std::make_shared<BitmapFace>(planBitmapFace(m, style, U"0123456789×", 2));
    EXPECT_EQ(face->key, "Barlow Semi Condensed|10|400|stroke 000000 2");
    ASSERT_NE(face->glyph(U'×'), nullptr);
    // Glyphs are found by exact code point: the letter x does not stand in for the multiplication
    // sign.
    EXPECT_EQ(face->glyph(U'x'), nullptr);
    // Cells hold the advance, the stroke and a pixel of room each side, at the sheet's resolution.
    EXPECT_EQ(face->glyph(U'0')->frame, (Rect{0, 0, 18, 28}));
    // A cell is (5 + 2 + 2) * 2 = 18 wide and (10 + 2 + 2) * 2 = 28 high, and each starts where
    // the one before it ends.
    EXPECT_EQ(face->glyph(U'1')->frame, (Rect{18, 0, 18, 28}));

    BitmapText t(face, "×12\n3");
    t.setAlign(TextAlign::Right);
    const auto& letters = t.placements();
    // The line feed gets no placement.
    ASSERT_EQ(letters.size(), 4u);
    EXPECT_EQ(t.size(), (Size{5 * 3 + 2 + 2, 24}));  // three letters and two gaps, plus the stroke
    EXPECT_EQ(letters[0].glyph->code, U'×');
    EXPECT_EQ(letters[0].at, (Point{-1, -1}));  // the cell starts a stroke's half and a pixel early
    // One letter and one gap further on: -1 + 5 + 1.
    EXPECT_EQ(letters[1].at, (Point{5, -1}));
    // "3" is 5 wide against 17, so it moves right by 12 from -1. The second line is also 12 down,
    // 10 plus the stroke.
    EXPECT_EQ(letters[3].at, (Point{11, 11}));  // the short line pushed right

    t.setText("1a2");  // a letter the face lacks takes no room
    EXPECT_EQ(t.placements().size(), 2u);
    // The missing letter leaves no gap behind either: two letters, one gap and the stroke make 13.
    EXPECT_EQ(t.size().width, 5 + 1 + 5 + 2);
}

}  // namespace
}  // namespace gfx
