/*
 * Renders small node trees into a RecordingBackend and compares the described commands line by
 * line, so order, brackets and carried state are all checked as text. Scene supplies the larger
 * tree for the first two tests, the second of which renders it repeatedly to follow one cached
 * node. The remaining tests check carried state on a tree of their own, and nine-slice patches,
 * colour matrices and filter padding directly from tables of cases.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/gfx/gfx.h"
#include "src/gfx/test_support.h"

namespace gfx {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A tree with a node of each drawable kind, spread over the layers. The order of members matters:
// book is built on art, and the stage with its nodes is destroyed before the book, art and
// measurer declared above it.
struct Scene {
    testing::FixedMeasurer measurer;
    testing::FixedArt art;
    PictureBook book{art};
    Stage stage;
    RecordingBackend backend;
    // Owned by the stage's top layer; kept here so that a test can move the cached node.
    Node* card = nullptr;

    Scene() {
        book.pageLoaded(0, 7);  // the symbols' page is in; the brass plaque's is not

        auto& bell = stage.layer(Layer::backdrop).add<Sprite>(book.get("symbol-bell"));
        bell.setLabel("bell");
        bell.setPosition(10, 20);
        // Centred, so the 96 x 96 box starts at -48,-48 in the expected line while the node stays
        // at 10,20.
        bell.setAnchor({0.5f, 0.5f});

        // Its page is never loaded, yet the draw is still expected, marked as empty: a missing
        // page does not remove a node from the list.
        auto& plaque = stage.layer(Layer::machine).add<NineSlice>(book.get("ui-hud-brass"), Insets{5, 5, 5, 5}, Size{100, 50});
        plaque.setLabel("plaque");
        plaque.setPosition(0, 100);
        plaque.setAlpha(0.5f);

        auto& ui = stage.layer(Layer::ui);
        TextStyle title;
        title.family = "Bungee";
        title.size = 20;
        title.colour = 0xffd34a;
        title.strokeColour = 0x1e0f0a;
        title.strokeWidth = 2;
        ui.add<Text>(measurer, "SPIN", title).setLabel("label");

        // The face is only planned, never drawn, so its texture stays 0. Layout works all the
        // same: three digits of advance 8 give a box 24 wide.
        auto face = std::make_shared<BitmapFace>(planBitmapFace(measurer, TextStyle{}, U"0123456789"));
        auto& figures = ui.add<BitmapText>(face, "120");
        figures.setLabel("figures");
        figures.setPosition(0, 30);
        figures.setTint(0xff0000);

        auto& shape = ui.add<Graphics>();
        shape.setLabel("shape");
        // Fill and stroke belong to one Graphics node and so make one command, described on a
        // single line.
        shape.roundRect(0, 0, 20, 10, 4).fill({0x2a2e5c}).stroke({2, 0xc98a2a});
        shape.setPosition(0, 50);
        shape.setBlend(BlendMode::Add);

        auto& glow = stage.layer(Layer::fx).add<Node>();
        glow.setLabel("glow");
        glow.setPosition(200, 200);
        glow.setFilters({Filter::glow(0xffffff, 6)});
        auto& spark = glow.add<Graphics>();
        spark.setLabel("spark");
        spark.circle(0, 0, 5).fill({});
        auto& window = glow.add<Graphics>();
        window.setLabel("window");
        window.rect(-2, -2, 4, 4).fill({});
        // The window is a child of the glow as well as its mask. It must appear once, between
        // begin-mask and masked, and not again after the spark.
        glow.setMask(&window);

        card = &stage.layer(Layer::top).add<Node>();
        card->setLabel("card");
        card->setPosition(50, 60);
        card->setCached(true);
        card->add<Sprite>(book.get("symbol-horseshoe")).setLabel("face");

        // Nothing of what cannot show is drawn.
        auto& cover = stage.layer(Layer::cover);
        // Each of these nodes has a single reason not to show, so a check that stops working adds
        // a line of its own to the expected list.
        cover.add<Sprite>(book.get("symbol-bell")).setVisible(false);
        cover.add<Sprite>(book.get("symbol-bell")).setAlpha(0);
        cover.add<Sprite>(book.get("symbol-bell")).setRenderable(false);
        cover.add<Sprite>();  // the empty picture
        cover.add<Text>(measurer, "");
    }
};

TEST(DrawList, ASceneOfEveryKindInLayerOrder) {
    Scene s;
    s.stage.render(s.backend);
    // The window covers 4 x 4 from 198,198 on the screen. Grown by 6 on each side, it gives the
    // filter area 192,192 16x16.
    EXPECT_THAT(s.backend.lines(),
                ElementsAre("bell: sprite symbol-bell box -48,-48 96x96 at 10,20",
                            "plaque: nine-slice ui-hud-brass (empty) insets 5 5 5 5 box 0,0 100x50 at 0,100 alpha 0.5",
                            "label: text \"SPIN\" Bungee 20 w400 #ffd34a stroke 2 #1e0f0a lines 1 box 0,0 42x22 at 0,0",
                            "figures: bitmap-text \"120\" face Barlow Semi Condensed|16|400 (empty) box 0,0 24x16 at 0,30 tint #ff0000",
                            "shape: graphics round-rect fill #2a2e5c; round-rect stroke 2 #c98a2a at 0,50 blend add",
                            // The glow's area is the spark clipped by the window, grown by the glow's reach.
                            "glow: begin-filter glow(#ffffff 6) area 192,192 16x16",
                            "glow: begin-mask",
                            "window: graphics rect fill #ffffff at 200,200",
                            "glow: masked",
                            "spark: graphics ellipse fill #ffffff at 200,200",
                            "glow: end-mask",
                            "glow: end-filter",
                            // The cached card is drawn in its own space, then placed.
                            "card: begin-cache area 0,0 96x96",
                            "face: sprite symbol-horseshoe box 0,0 96x96 at 0,0",
                            "card: end-cache",
                            "card: draw-cache at 50,60"));
}

// The steps build on each other: each render starts from the caches and the clean or dirty state
// that the one before left behind.
TEST(DrawList, CachedDrawingsAreRedrawnOnlyWhenNeeded) {
    Scene s;
    s.stage.render(s.backend);
    // Picks out the lines of the card and its face from the last frame. rfind() with position 0
    // tests only the start of the line.
    auto tail = [&] {
        auto& lines = s.backend.lines();
        std::vector<std::string> out;
        for (auto it = lines.begin(); it != lines.end(); ++it)
            if (it->rfind("card:", 0) == 0 || it->rfind("face:", 0) == 0) out.push_back(*it);
        return out;
    };
    const std::vector<std::string> redrawn = {"card: begin-cache area 0,0 96x96", "face: sprite symbol-horseshoe box 0,0 96x96 at 0,0",
                                              "card: end-cache", "card: draw-cache at 50,60"};

    s.stage.render(s.backend);
    EXPECT_THAT(tail(), ElementsAre("card: draw-cache at 50,60")) << "unchanged";

    // The position belongs to DrawCache and not to the cached drawing, so only that one line may
    // change.
    s.card->setPosition(70, 60);
    s.stage.render(s.backend);
    EXPECT_THAT(tail(), ElementsAre("card: draw-cache at 70,60")) << "moved, not redrawn";
    // Back to the first position, because the redrawn list used below expects 50,60.
    s.card->setPosition(50, 60);

    s.backend.loseCaches();
    s.stage.render(s.backend);
    EXPECT_THAT(tail(), ElementsAreArray(redrawn)) << "the backend lost it";

    // The symbols' page goes: the card shows the picture as empty, and again once the page is back.
    s.book.pageUnloaded(0);
    s.stage.render(s.backend);
    EXPECT_THAT(tail(), ElementsAre("card: begin-cache area 0,0 96x96", "face: sprite symbol-horseshoe (empty) box 0,0 96x96 at 0,0",
                                    "card: end-cache", "card: draw-cache at 50,60"));
    // The page comes back under another texture, 9 instead of 7. The card itself has not changed,
    // so the redraw has to come from the texture epoch.
    s.book.pageLoaded(0, 9);
    s.stage.render(s.backend);
    EXPECT_THAT(tail(), ElementsAreArray(redrawn));
}

TEST(DrawList, TransformAlphaTintAndBlendCarryDown) {
    Stage stage;
    // Scale 2 and an offset of 10,0 put the group's 5,5 at 2 * 5 + 10 = 20 and 2 * 5 = 10 on the
    // screen.
    stage.place(2, {10, 0});
    auto& group = stage.layer(Layer::ui).add<Node>();
    group.setPosition(5, 5);
    group.setAlpha(0.5f);
    group.setTint(0xff8000);
    group.setBlend(BlendMode::Screen);
    auto& g = group.add<Graphics>();
    g.rect(0, 0, 1, 1).fill({});
    g.setAlpha(0.5f);
    // Tints multiply channel by channel: ff8000 with 808080 gives 804000. The two alphas of 0.5
    // likewise make 0.25.
    g.setTint(0x808080);
    auto& snapped = stage.layer(Layer::ui).add<Sprite>();
    snapped.setPicture(PictureHandle(std::make_shared<Picture>("ui-dot", PictureEntry{{2, 2}, -1, {}, 1})));
    snapped.setPosition(0.3f, 0.2f);
    // Rounding applies to the final screen position, not to 0.3 and 0.2 in the node's own units,
    // which would lose the offset before scaling.
    snapped.setRoundPixels(true);

    RecordingBackend backend;
    stage.render(backend);
    EXPECT_THAT(backend.lines(), ElementsAre("graphics rect fill #ffffff at 20,10 matrix 2,0,0,2 alpha 0.25 tint #804000 blend screen",
                                             // 10.6, 0.4 on the screen, drawn on whole pixels.
                                             "sprite ui-dot (empty) box 0,0 2x2 at 11,0 matrix 2,0,0,2"));
    // The inverse of place(): (30 - 10) / 2 = 10 and (20 - 0) / 2 = 10.
    EXPECT_EQ(stage.toDesign({30, 20}), (Point{10, 10}));
    // A scale of 0 cannot be inverted, so place() has to refuse it.
    EXPECT_THROW(stage.place(0, {}), std::invalid_argument);
}

TEST(NineSlice, CornersKeepTheirSizeAndShrinkOnlyWhenTheyMust) {
    struct Case {
        const char* name;
        Size target;
        Rect topLeftDest, middleDest, bottomRightDest;
    };
    // A 40 x 40 picture with corners of 10 (left, top) and 5 (right, bottom).
    const Case cases[] = {
        {"stretched", {100, 60}, {0, 0, 10, 10}, {10, 10, 85, 45}, {95, 55, 5, 5}},
        {"exact", {40, 40}, {0, 0, 10, 10}, {10, 10, 25, 25}, {35, 35, 5, 5}},
        // Narrower than its corners: they shrink in proportion and the middle column goes.
        {"squeezed", {6, 60}, {0, 0, 4, 10}, {}, {4, 55, 2, 5}},
    };
    // The patches run row by row, so 0 is the top left, 4 the middle and 8 the bottom right. In
    // the squeezed case the corners need 15 but get 6, a factor of 0.4, so 10 and 5 become 4 and
    // 2. The height has room and keeps 10 and 5. The source areas are the same in every case,
    // since only the destination shrinks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = nineSlicePatches({40, 40}, Insets{10, 5, 5, 10}, c.target);
        EXPECT_EQ(p[0].dest, c.topLeftDest);
        EXPECT_EQ(p[4].dest, c.middleDest);
        EXPECT_EQ(p[8].dest, c.bottomRightDest);
        EXPECT_EQ(p[0].source, (Rect{0, 0, 10, 10}));
        EXPECT_EQ(p[8].source, (Rect{35, 35, 5, 5}));
    }
}

TEST(Filters, ColourMatricesDoWhatTheirNamesSay) {
    struct Case {
        const char* name;
        ColourMatrix matrix;
        std::array<float, 4> in, out;
    };
    // Inputs and outputs are red, green, blue and alpha from 0 to 1. Pure red shows the red weight
    // of the grayscale directly, and white drives sepia past 1 in red and green, where the result
    // must stop.
    const Case cases[] = {
        {"identity", identityMatrix(), {0.2f, 0.4f, 0.6f, 0.5f}, {0.2f, 0.4f, 0.6f, 0.5f}},
        {"silhouette keeps alpha", silhouetteMatrix(0xff0000), {0.2f, 0.4f, 0.6f, 0.5f}, {1, 0, 0, 0.5f}},
        {"grayscale evens the channels", grayscaleMatrix(1), {1, 0, 0, 1}, {0.2126f, 0.2126f, 0.2126f, 1}},
        {"no sepia is no change", sepiaMatrix(0), {0.2f, 0.4f, 0.6f, 1}, {0.2f, 0.4f, 0.6f, 1}},
        {"sepia of white is clamped", sepiaMatrix(1), {1, 1, 1, 1}, {1, 1, 0.937f, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = applyColourMatrix(c.matrix, c.in);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.out[i], 1e-3);
    }
    // The draw list adds up these paddings to grow filter and cache areas, so too small a value
    // would cut an effect off at the edge. A colour matrix changes pixels in place and needs no
    // room.
    EXPECT_EQ(Filter::blur(4).padding(), 6);
    EXPECT_EQ(Filter::dropShadow(0, 1, 2, {3, -5}).padding(), 8);
    EXPECT_EQ(Filter::colourMatrix(identityMatrix()).padding(), 0);
}

}  // namespace
}  // namespace gfx
