// Painting as the recording backend sees it: backgrounds, plaques, glows, texts, placement, filters,
// clips, cached branches, culling, custom elements and the laid-out screen's checks.
#include "decl/engine/testing.h"

namespace engine {
namespace {

// The smallest tree that has a styled panel with content: the sheets style .x, and the keys x and
// t name the lines to expect.
const char* ONE = R"~(prefab "p" { panel class="root" { panel class="x" key="x" { text "Hi" key="t" } } })~";

// Each case compares the complete frame in drawing order, so an extra or misplaced line fails as
// well as a wrong one.
TEST(Paint, DrawsEachLookAsTheSheetSaysIt) {
    struct Case {
        const char* what;
        std::string sheet;
        std::vector<std::string> lines;  // the frame, less the root
    };
    // The text boxes come from the test's measuring, where a letter is half the font size wide:
    // "Hi" at 18 is 18 px, and at 10 with a stroke of 2 it is 10 + 2 = 12. The plaque's "4 6"
    // expands to 4 6 4 6, and its 40x20 box at scale 2 is listed as 20x10. Scaling 40x20 by 2
    // about its centre after moving by 5,7 puts the corner at -15,-3.
    const Case cases[] = {
        {"a fill and an outline inside the box",
         ".x { width: 40px; height: 20px; background-color: #102030; border-color: #ffffff; border-width: 2px; }",
         {"x.bg: graphics rect fill #102030; rect stroke 2 #ffffff at 0,0", "t: text \"Hi\" monospace 18 w400 #ffffff lines 1 box 0,0 18x18 at 0,0"}},
        {"a radius, a fade and an opacity round the fill",
         ".x { width: 40px; height: 20px; background-color: #102030; background-fade: #000000; background-opacity: 0.5; corner-radius: 6px; }",
         {"x.bg: graphics round-rect fill gradient(2 stops)/0.5 at 0,0", "t: text \"Hi\" monospace 18 w400 #ffffff lines 1 box 0,0 18x18 at 0,0"}},
        {"a plaque tinted by the fill, at its scale",
         ".x { width: 40px; height: 20px; background-color: #ff0000; panel-art: ui-hud-brass 4 6 / 2; }",
         {"x.plaque: nine-slice ui-hud-brass (empty) insets 4 6 4 6 box 0,0 20x10 at 0,0 matrix 2,0,0,2 tint #ff0000",
          "t: text \"Hi\" monospace 18 w400 #ffffff lines 1 box 0,0 18x18 at 0,0"}},
        {"a glow: six rings under the box in the glow's colour",
         ".x { width: 40px; height: 20px; glow-color: #00ff00; glow-size: 6px; }",
         {"x.glow: graphics round-rect fill #ffffff/0.07; round-rect fill #ffffff/0.07; round-rect fill #ffffff/0.07; round-rect fill "
          "#ffffff/0.07; round-rect fill #ffffff/0.07; round-rect fill #ffffff/0.07 at 0,0 tint #00ff00",
          "t: text \"Hi\" monospace 18 w400 #ffffff lines 1 box 0,0 18x18 at 0,0"}},
        {"text from the shown style; its branch inherits",
         ".x { font-size: 10px; font-weight: bold; font-color: #ffd34a; text-stroke-color: #1e0f0a; text-stroke-width: 2px; font-family: Bungee; }",
         {"t: text \"Hi\" Bungee 10 w700 #ffd34a stroke 2 #1e0f0a lines 1 box 0,0 12x12 at 0,0"}},
        {"translate, scale, rotate, opacity and tint about the centre",
         ".x { width: 40px; height: 20px; background-color: #ffffff; translate: 5px 7px; scale: 2; opacity: 0.5; tint: #ff0000; }",
         {"x.bg: graphics rect fill #ffffff at -15,-3 matrix 2,0,0,2 alpha 0.5 tint #ff0000",
          "t: text \"Hi\" monospace 18 w400 #ffffff lines 1 box 0,0 18x18 at -15,-3 matrix 2,0,0,2 alpha 0.5 tint #ff0000"}},
        {"filters bracket the branch",
         ".x { width: 40px; height: 20px; background-color: #ffffff; blur: 3; grayscale: 1; }",
         {"x: begin-filter blur(3) colour-matrix area -5,-5 50x30", "x.bg: graphics rect fill #ffffff at 0,0",
          "t: text \"Hi\" monospace 18 w400 #ffffff lines 1 box 0,0 18x18 at 0,0", "x: end-filter"}},
        {"hidden overflow clips the children to the rounded box",
         ".x { width: 10px; height: 10px; overflow: hidden; corner-radius: 3px; }",
         {"x.inner: begin-mask", "x.cut: graphics round-rect fill #ffffff at 0,0", "x.inner: masked",
          "t: text \"Hi\" monospace 18 w400 #ffffff lines 1 box 0,0 18x18 at 0,0", "x.inner: end-mask"}},
        {"a cached branch is drawn once into a texture",
         ".x { width: 40px; height: 20px; background-color: #ffffff; render-cache: auto; }",
         {"x: begin-cache area 0,0 40x20", "x.bg: graphics rect fill #ffffff at 0,0",
          "t: text \"Hi\" monospace 18 w400 #ffffff lines 1 box 0,0 18x18 at 0,0", "x: end-cache", "x: draw-cache at 0,0"}},
        {"display none draws nothing of the branch", ".x { display: none; background-color: #ffffff; }", {}},
    };
    for (const auto& c : cases) {
        // A new screen for each case, so no drawing or key is carried over from the one before.
        testing::Screen s(ONE, c.sheet);
        EXPECT_EQ(s.show(use("p")), c.lines) << c.what;
    }
}

// These errors are raised while painting, so a screen with a bad sheet fails when it is shown, not
// when it is constructed.
TEST(Paint, RejectsBadPlaquesAndCachesUnderClips) {
    struct Case {
        const char* sheet;
        std::string message;
    };
    // In order: five insets where four is the limit, a scale that is not above zero, a negative
    // inset, and a cached panel whose parent clips.
    const Case cases[] = {
        {".x { panel-art: ui-hud-brass 1 2 3 4 5; }", "panel-art: invalid slice \"ui-hud-brass 1 2 3 4 5\"; use frame [top right bottom left] [/ positive scale]"},
        {".x { panel-art: ui-hud-brass 4 / 0; }", "panel-art: invalid slice \"ui-hud-brass 4 / 0\"; use frame [top right bottom left] [/ positive scale]"},
        {".x { panel-art: ui-hud-brass -1; }", "panel-art: invalid slice \"ui-hud-brass -1\"; use frame [top right bottom left] [/ positive scale]"},
        {".root { overflow: hidden; } .x { render-cache: auto; }",
         "render-cache: cached branches cannot be inside a clipped ancestor; cache an unclipped panel, such as the fixed map HUD"},
    };
    for (const auto& c : cases) {
        testing::Screen s(ONE, c.sheet);
        try {
            s.show(use("p"));
            // Reached only if show did not throw; without it a sheet that was wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << c.sheet;
        } catch (const Error& e) {
            // The whole message is compared, including the quoted value, so rewording the error in
            // paint.cpp needs the same change here.
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

// Two sibling panels share a look and only b has a bound class, so the second show changes one of
// them.
TEST(Paint, OnlyWhatChangedIsRepainted) {
    testing::Screen s(R"~(prefab "p" { panel class="root" { panel class="a" key="a"; panel class="b" key="b" bind-class="state" } })~",
                      ".a, .b { width: 10px; height: 10px; background-color: #ffffff; } .hot { background-color: #ff0000; }");
    s.show(use("p", record({{"state", ""}})));
    // The pointers are taken once and used after the second show, which works because an update
    // keeps the nodes and redraws into them.
    const auto* a = dynamic_cast<const gfx::Graphics*>(s.nodeOf("a.bg"));
    const auto* b = dynamic_cast<const gfx::Graphics*>(s.nodeOf("b.bg"));
    // The version tells a redraw from a skipped one even where the resulting picture would look
    // the same.
    auto aVersion = a->version(), bVersion = b->version();
    // .hot comes after .a, .b in the sheet with equal specificity, so its red wins.
    s.show(use("p", record({{"state", "hot"}})));
    EXPECT_EQ(a->version(), aVersion) << "an untouched sibling keeps its drawing";
    EXPECT_NE(b->version(), bVersion);
    EXPECT_NE(s.lineOf("b.bg").find("#ff0000"), std::string::npos);
}

// Covers both a transition and a keyframe animation, first with reduced motion and then without
// it.
TEST(Paint, ReducedMotionShowsTheEndAtOnce) {
    testing::Screen s(R"~(prefab "p" { panel class="x" bind-class="state" })~",
                      "@keyframes in { from { opacity: 0; } } "
                      ".x { width: 10px; height: 10px; background-color: #ffffff; transition: background-color 1s linear; } "
                      ".on { animation: in 1s linear; background-color: #000000; }");
    // Shown once in white first, so the change to black has a colour to start from.
    s.show(use("p", record({{"state", ""}})));
    s.calm = true;
    s.show(use("p", record({{"state", "on"}})));
    EXPECT_EQ(s.lineOf("panel0.bg"), "graphics rect fill #000000 at 0,0") << "no transition and no animation frames";
    // Nothing may be left running, or the screen would go on asking for frames.
    EXPECT_FALSE(s.ui->busy());
    s.calm = false;
    // Half of the 1 s linear transition from #000000 back to #ffffff: 127.5 per channel, rounded
    // to 128, gives #808080.
    s.show(use("p", record({{"state", ""}})), 0.5);
    EXPECT_EQ(s.lineOf("panel0.bg"), "graphics rect fill #808080 at 0,0") << "motion back on: the transition runs";
}

// The rows sit at 0 and 160 with the 150 px gap between them, in a list 100 px high.
TEST(Paint, CullsWhatLiesFarOutsideItsScrollContainer) {
    testing::Screen s(R"~(prefab "p" { panel class="list" key="list" { panel class="row" key="near"; panel class="gap"; panel class="row" key="far" } })~",
                      ".list { width: 100px; height: 100px; overflow: scroll; } .gap { height: 150px; } "
                      ".row { height: 10px; background-color: #ffffff; render-cull: auto; }");
    s.show(use("p"));
    EXPECT_NE(s.lineOf("near.bg"), "");
    // The far row starts at 160, past the limit of 100 + 32 = 132.
    EXPECT_EQ(s.lineOf("far.bg"), "") << "160 px down a 100 px list: more than 32 px outside";
    // Scrolling by 40 would put the far row at 120, within the 132 limit; 28 would be just enough.
    // The 30 frames after it come to 0.48 s.
    s.ui->wheel(s.at(50, 50).at, 40);
    for (int i = 0; i < 30; ++i) s.frame(0.016);
    EXPECT_NE(s.lineOf("far.bg"), "") << "scrolled into reach";
}

// Counts factory calls to show when a custom element is rebuilt, and checks the built-in meter's
// drawing next to it.
TEST(Paint, CustomElementsDrawFromTheirAttributesAndSize) {
    int builds = 0;
    // Registered before the screen is created from a document that uses the name.
    defineElement("test-dial", [&](ElementInput& in, Element*) {
        ++builds;
        auto& g = in.el.add<gfx::Graphics>();
        // The attribute's value goes into the label, so lineOf can tell the drawing for one turn
        // from that for another.
        g.setLabel("dial " + in.props.find("turn")->text());
        g.rect(0, 0, in.size.width, in.size.height).fill({});
        return std::make_unique<Element>();
    });
    testing::Screen s(R"~(
        prefab "p" { panel class="root" { test-dial class="d" turn=(bind)"turn"; meter class="m" value=(bind)"v" base=0 hatch=#true } }
    )~", ".d { width: 20px; height: 20px; } .m { width: 100px; height: 8px; tint: #00ff00; }");
    s.show(use("p", record({{"turn", 1}, {"v", 0.5}})));
    EXPECT_NE(s.lineOf("dial 1"), "");
    // At y 20 because the dial above it is 20 px high. The green comes from the tint, while the
    // shape itself is filled white.
    EXPECT_EQ(s.lineOf("meter"), "graphics move,line,line,line,line,cubic,line,line,cubic,close fill #ffffff at 0,20 tint #00ff00")
        << "rounded where it reaches 0, square where it stops short of 1";
    EXPECT_NE(s.lineOf("meter-hatch").find("stroke 2 #000000"), std::string::npos);
    s.show(use("p", record({{"turn", 1}, {"v", 0.5}})));
    // Equal attributes leave nothing to repaint, so the factory is not called a second time.
    EXPECT_EQ(builds, 1) << "unchanged attributes and size keep the drawing";
    // The turn changes the dial's attributes and forces a rebuild, while v falls to the meter's
    // base of 0.
    s.show(use("p", record({{"turn", 2}, {"v", 0}})));
    EXPECT_EQ(builds, 2);
    EXPECT_NE(s.lineOf("dial 2"), "");
    EXPECT_EQ(s.lineOf("dial 1"), "") << "the old drawing is gone";
    EXPECT_EQ(s.lineOf("meter"), "") << "a meter not above its base draws nothing";
}

// An element that reports moving() when built must start the frames by itself, with no further
// show to prompt them.
TEST(Paint, ACustomElementThatMovesIsSteppedEveryFrameUntilItRests) {
    struct Spinner final : Element {
        // The counter belongs to the test, so it can still be read whatever happens to the
        // element.
        int* ticks;
        explicit Spinner(int* t) : ticks(t) {}
        // Returns true on the first and second call and false on the third, which brings it to
        // rest.
        bool tick(double) override { return ++*ticks < 3; }
        bool moving() const override { return *ticks < 3; }
    };
    int ticks = 0;
    defineElement("test-spinner", [&](ElementInput& in, Element*) {
        in.el.add<gfx::Graphics>().rect(0, 0, 4, 4).fill({});
        return std::make_unique<Spinner>(&ticks);
    });
    // The element sits two panels deep, so the motion mark has to climb through several parents
    // for the frames to reach it.
    testing::Screen s(R"~(prefab "p" { panel { panel { test-spinner class="t" } } })~", ".t { width: 4px; height: 4px; }");
    s.show(use("p"));
    // Six frames are twice what it needs, so a spinner that was stepped after coming to rest would
    // show a count above 3.
    for (int i = 0; i < 6; ++i) s.frame(0.016);
    EXPECT_EQ(ticks, 3) << "stepped from the frame after it was built until it stopped moving";
    EXPECT_FALSE(s.ui->busy());
}

// One text is too wide and the other too small, so each check has to find its own and leave the
// other alone.
TEST(Paint, ChecksFindSpillingAndTinyTexts) {
    testing::Screen s(R"~(prefab "p" { panel class="root" { panel class="box" { text "WIDE WORDS" class="w"; text "ok" class="s" } } })~",
                      ".box { width: 40px; } .w { font-size: 10px; max-width: 40px; } .s { font-size: 8px; }");
    s.show(use("p"));
    auto spills = s.ui->spills();
    ASSERT_EQ(spills.size(), 1u);
    EXPECT_EQ(spills[0].path, "panel.root / panel.box / text.w");
    EXPECT_EQ(spills[0].text, "WIDE WORDS");
    // Ten letters at 5 px are 50 px wide, 10 over the 40 px limit. "ok" at font size 8 takes 8 px
    // and fits.
    EXPECT_EQ(spills[0].excess, 10);
    // The limit of 9 lies between the two font sizes: 8 is reported and 10 is not.
    auto tiny = s.ui->tiny(9);
    ASSERT_EQ(tiny.size(), 1u);
    EXPECT_EQ(tiny[0].text, "ok");
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(Paint, FiguresUseABitmapFaceWhenOneIsThere) {
    const char* docs = R"~(prefab "p" { panel class="root" { text class="n" bind="n" key="n" } })~";
    const char* sheet = ".n { text-render: bitmap; font-size: 10px; font-color: #ff0000; }";
    testing::Screen s(docs, sheet);
    // Empty at first, so the hook below returns null and the text falls back to the label.
    std::shared_ptr<const gfx::BitmapFace> face;
    auto options = s.options();
    // Captured by reference, so assigning face later changes what the hook returns without
    // building the screen's ui again.
    options.bitmapFont = [&](const gfx::TextStyle&) { return face; };
    // Replaces the ui made by the constructor with one that has the bitmap hook, on the same stage
    // layer.
    s.ui = createUi(s.stage.layer(gfx::Layer::ui), kdl::parse(docs), sheet, options);
    s.show(use("p", record({{"n", 12}})));
    EXPECT_NE(s.lineOf("n").find("text \"12\""), std::string::npos) << "ordinary text until a face is there";
    // The face is planned for the ten digits, which cover the number shown next.
    face = std::make_shared<gfx::BitmapFace>(gfx::planBitmapFace(s.measurer, s.ui ? gfx::TextStyle{} : gfx::TextStyle{}, U"0123456789"));
    // The number has to change as well: with 12 again the node would count as unchanged and paint
    // would not ask the hook for the new face.
    s.show(use("p", record({{"n", 13}})));
    EXPECT_NE(s.lineOf("n").find("bitmap-text \"13\""), std::string::npos);
    // The red arrives as a tint on the figures, since paint sets the font colour there and not in
    // the face.
    EXPECT_NE(s.lineOf("n").find("tint #ff0000"), std::string::npos) << "tinted to the font colour";
}

}  // namespace
}  // namespace engine
