// Layout as the draw list shows it: where the boxes land for the flexbox subset, text and picture
// measures, the root's offsets, edges under the insets, and layout skipped when nothing moved.
#include "decl/engine/testing.h"

namespace engine {
namespace {

// The rectangle a background drawing fills, as "x,y wxh".
std::string fillOf(const testing::Screen& s, std::string_view label) {
    // A missing node, one that is no Graphics, or one with no shapes gives "none", which is how a
    // hidden panel shows up. The first path entry holds x, y, width and height; only the corner
    // goes through the world transform. Fractions are cut off, so a width of 97.5 reads as 97.
    const auto* g = dynamic_cast<const gfx::Graphics*>(s.nodeOf(label));
    if (!g || g->shapes().empty()) return "none";
    const auto& v = g->shapes().front().path.front().v;
    gfx::Point at = g->worldTransform().apply({v[0], v[1]});
    return std::to_string(int(at.x)) + "," + std::to_string(int(at.y)) + " " + std::to_string(int(v[2])) + "x" +
           std::to_string(int(v[3]));
}

// Each case lays out the same three panels in a new screen, so no layout state carries over from
// one sheet to the next.
TEST(Layout, PlacesBoxesByTheFlexboxSubset) {
    const char* docs = R"~(
        prefab "p" {
            panel class="root" {
                panel class="a"
                panel class="b"
                panel class="c"
            }
        }
    )~";
    // A panel is found by its background drawing, so each one needs a colour even though the
    // colours themselves are not checked.
    const char* fills = ".a { background-color: #ff0000; } .b { background-color: #00ff00; } .c { background-color: #0000ff; } ";
    struct Case {
        const char* what;
        std::string sheet;
        std::vector<std::string> boxes;  // a, b, c
    };
    // Some of the sums: growing shares 100 - 20 = 80 as 1 to 3, giving 20 and 60. Space-between
    // splits 100 - 30 = 70 into two gaps of 35, so the second box starts at 45. Half of the 390 px
    // viewport is 195, and half of that is 97.5, shown as 97. A 25% basis of 300 is 75. Two
    // wrapped boxes take 40 + 10 + 40 = 90; a third would need 140, so it drops to y = 10 + 10 =
    // 20.
    const Case cases[] = {
        {"a column stretches its children across",
         ".root { width: 100px; padding: 10px; gap: 5px; } .a, .b, .c { height: 20px; }",
         {"10,10 80x20", "10,35 80x20", "10,60 80x20"}},
        {"a row with gap, centred across",
         ".root { flex-direction: row; width: 200px; height: 50px; gap: 4px; align-items: center; } .a, .b, .c { width: 30px; height: 10px; }",
         {"0,20 30x10", "34,20 30x10", "68,20 30x10"}},
        {"grow shares the free space; shrink is 0 unless declared",
         ".root { flex-direction: row; width: 100px; height: 10px; } .a { flex-grow: 1; } .b { flex-grow: 3; } .c { width: 20px; }",
         {"0,0 20x10", "20,0 60x10", "80,0 20x10"}},
        {"space-between and flex-end",
         ".root { flex-direction: row; width: 100px; height: 40px; justify-content: space-between; align-items: flex-end; } "
         ".a, .b, .c { width: 10px; height: 10px; }",
         {"0,30 10x10", "45,30 10x10", "90,30 10x10"}},
        {"percentages of the parent; the root's of the viewport",
         ".root { width: 50%; height: 100%; } .a { height: 25%; } .b { width: 50%; height: 10px; } .c { display: none; }",
         {"0,0 195x211", "0,211 97x10", "none"}},
        {"an absolute child stands out of the flow at left and top",
         ".root { width: 100px; } .a { position: absolute; left: 7px; top: 9px; width: 5px; height: 5px; } .b, .c { height: 10px; }",
         {"7,9 5x5", "0,0 100x10", "0,10 100x10"}},
        {"max-width caps a stretched child; basis starts the main size",
         ".root { flex-direction: row; width: 300px; height: 10px; } .a { flex-basis: 50px; } .b { flex-grow: 1; max-width: 40px; } "
         ".c { flex-basis: 25%; }",
         {"0,0 50x10", "50,0 40x10", "90,0 75x10"}},
        {"wrapping rows",
         ".root { flex-direction: row; flex-wrap: wrap; width: 100px; gap: 10px; } .a, .b, .c { width: 40px; height: 10px; }",
         {"0,0 40x10", "50,0 40x10", "0,20 40x10"}},
    };
    for (const auto& c : cases) {
        testing::Screen s(docs, fills + c.sheet);
        s.show(use("p"));
        // Labels count an element among its siblings, so the root would be panel0 as well; the
        // sheets give it no background, leaving panel0.bg to the first child.
        EXPECT_EQ((std::vector<std::string>{fillOf(s, "panel0.bg"), fillOf(s, "panel1.bg"), fillOf(s, "panel2.bg")}), c.boxes)
            << c.what;
    }
}

// Each case checks the text's own draw line and then the panel below, whose position proves the
// heights of both text and picture.
TEST(Layout, MeasuresTextsAndPictures) {
    const char* docs = R"~(
        prefab "p" {
            panel class="root" {
                text class="t" bind="words"
                sprite class="s" bind="pic"
                panel class="after"
            }
        }
    )~";
    // At 20px a letter is 10 wide, so HELLO is 50x20 and the panel starts at 20 + 96 = 116, as
    // wide as the picture because the root has no width. ONE TWO needs 70, so a 60 px root breaks
    // it into two lines, 30x40. Unwrapped at scale 0.5, the panel starts at 20 + 48 = 68. Centred,
    // ABCD at 10px is 20 wide and starts at (100 - 20) / 2 = 40.
    struct Case {
        const char* what;
        std::string sheet;
        std::string words;
        std::string text;   // the text's draw line from "lines"
        std::string after;  // where the panel after them starts
    };
    // The fixed measurer: each letter half the size wide, lines as tall as the size.
    const Case cases[] = {
        {"a text takes its measured size", ".t { font-size: 20px; } .s { image-scale: 1; }", "HELLO",
         "lines 1 box 0,0 50x20 at 0,0", "0,116 96x10"},
        {"a wrapping text wraps at the width it is given", ".root { width: 60px; } .t { font-size: 20px; text-wrap: wrap; } .s { image-scale: 1; }",
         "ONE TWO", "lines 2 box 0,0 30x40 at 0,0", "0,136 60x10"},
        {"a text that does not wrap runs past its box", ".root { width: 60px; } .t { font-size: 20px; } .s { image-scale: 0.5; }",
         "ONE TWO", "lines 1 box 0,0 70x20 at 0,0", "0,68 60x10"},
        {"centred text sits in the middle of its box", ".root { width: 100px; } .t { font-size: 10px; text-align: center; } .s { image-scale: 1; }",
         "ABCD", "lines 1 box 0,0 20x10 at 40,0", "0,106 100x10"},
    };
    for (const auto& c : cases) {
        // The last panel needs a height and a colour of its own, or there would be no fill to
        // locate.
        testing::Screen s(docs, c.sheet + " .after { height: 10px; background-color: #ffffff; }");
        s.show(use("p", record({{"words", c.words}, {"pic", "symbol-bell"}})));
        std::string line = s.lineOf("text0");
        // Only the part from "lines" on is compared. If the word were absent, substr would throw
        // out_of_range and so fail the test.
        EXPECT_EQ(line.substr(line.find("lines")), c.text) << c.what;
        // The index counts all siblings whatever their type: text0, sprite1, panel2.
        EXPECT_EQ(fillOf(s, "panel2.bg"), c.after) << c.what << " (the sprite is 96 px tall at scale 1)";
    }
}

// Covers both sides of the rule: px offsets move the root, a percent is refused with an error.
TEST(Layout, TheRootIsOffsetInPxOnly) {
    const char* docs = R"~(prefab "p" { panel class="root" })~";
    // The absolute position is there on purpose: the root must land at its offsets through
    // layout() and not through Yoga's absolute placement.
    testing::Screen s(docs, ".root { left: 12px; top: 30px; width: 10px; height: 10px; background-color: #ffffff; position: absolute; }");
    s.show(use("p"));
    EXPECT_EQ(fillOf(s, "panel0.bg"), "12,30 10x10") << "the root is never absolute; its left and top offset it after layout";

    testing::Screen bad(docs, ".root { left: 10%; }");
    // The error comes out of show itself, since that is where the layout runs. FAIL is reached
    // only when nothing was thrown.
    try {
        bad.show(use("p"));
        FAIL() << "a percent left on the root";
    } catch (const Error& e) {
        // The whole message is compared, including the element's type and classes joined as
        // panel.root, so rewording it in layout() means changing it here.
        EXPECT_STREQ(e.what(), "root panel.root: its left/top can't be a percent; the root's left/top are px offsets; position a "
                               "panel inside it instead");
    }
}

// The bar has a key because, as a first child, it would otherwise share the label panel0 with the
// root.
TEST(Layout, EdgePanelsReachUnderTheInsets) {
    testing::Screen s(R"~(prefab "p" { panel class="root" { panel class="bar" key="bar" { text "TOP" } } })~",
                      ".root { width: 100%; height: 100%; background-color: #222222; } "
                      ".bar { width: 100px; height: 30px; background-color: #ff0000; }");
    // Coordinates start at the safe area's corner, so the window's top edge is y = -47. The safe
    // height is 844 - 47 - 34 = 763, and reaching under both insets makes the root's fill 844
    // again. The bar touches only the top one: 30 + 47 = 77.
    s.viewport = designSpace(390, 844, {47, 0, 34, 0});
    s.show(use("p"));
    EXPECT_EQ(fillOf(s, "panel0.bg"), "0,-47 390x844") << "a full-screen panel's background reaches the window's edges";
    EXPECT_EQ(fillOf(s, "bar.bg"), "0,-47 100x77") << "a panel on the top and left edges reaches under the top inset";
    EXPECT_NE(s.lineOf("text0").find("at 0,0"), std::string::npos) << "its content stays in the safe area";
}

// Counts layouts through the engine's running total, taking the difference around each step.
TEST(Layout, RunsOnlyWhenSomethingThatMovesBoxesChanged) {
    testing::Screen s(R"~(prefab "p" { panel class="root" bind-class="state" { text bind="label" } })~",
                      ".root { width: 100px; } .hot { background-color: #ff0000; } .wide { width: 200px; }");
    auto data = [](const char* state, const char* label) { return use("p", record({{"state", state}, {"label", label}})); };
    s.show(data("", "A"));
    struct Step {
        const char* what;
        Descriptor descriptor;
        int layouts;  // layouts run by this step
    };
    // The steps build on one another, so their order matters: each is compared with the data shown
    // just before it. The first repeats the data of the opening show, and "hot" changes the style
    // without touching a length.
    const Step steps[] = {
        {"the same data", data("", "A"), 0},
        {"a colour is painting only", data("hot", "A"), 0},
        {"a changed text lays out", data("hot", "B"), 1},
        {"a changed width lays out", data("wide", "B"), 1},
    };
    for (const auto& step : steps) {
        int before = s.ui->work().layouts;
        s.show(step.descriptor);
        EXPECT_EQ(s.ui->work().layouts - before, step.layouts) << step.what;
    }
    int before = s.ui->work().layouts;
    // No new data is shown here: the frame alone must notice the changed viewport and lay out
    // once.
    s.viewport = designSpace(1280, 720);
    s.frame();
    EXPECT_EQ(s.ui->work().layouts - before, 1) << "a resized viewport lays out";
}

}  // namespace
}  // namespace engine
