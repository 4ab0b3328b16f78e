// Scroll containers driven by simulated pointer input and frames, read back from where the draw list
// puts their rows and bars.
#include <cmath>

#include "decl/engine/testing.h"

namespace engine {
namespace {

using testing::Spy;

// The row's id becomes its key, and the drawn background of a row is labelled from it, as in
// "r0.bg"; the tests find rows by that label. The bound look class lets one prefab take on each
// scroll setting below.
const char* DOCS = R"~(
    prefab "list" { panel class="root" { panel class="list" bind-class="look" key="list" slot="rows" } }
    prefab "row" { button class="row" key=(bind)"id" tap="tap" }
)~";
// Ten 30 px rows make 300 px of content in a 100 px list, so offsets run from 0 to 200. Most
// expected numbers below rest on these sizes.
const char* SHEET = R"~(
    .root { width: 390px; height: 400px; }
    .list { height: 100px; overflow: scroll; }
    .row { height: 30px; background-color: #ffffff; }
    .tall .row { height: 100.4px; }
    .home-end { scroll-home: 0; }
    .home-top { scroll-home: 100000; }
    .glide { scroll-glide: 4.5s ease-in-out; }
    .far { scroll-home: 9999; }
    .reach-1 { scroll-reach: 10; }
    .reach-2 { scroll-reach: 20; }
    .no-bar { scrollbar-color: none; }
    .static { overflow: visible; }
)~";

struct List {
    testing::Screen s{DOCS, SHEET};
    Spy tap;
    int rows;

    explicit List(int count = 10, const char* look = "") : rows(count) { show(look); }
    // Rendering again with the same keys updates the live nodes, so a test can change the look
    // midway and keep the scroll state. With dt left at 0 no time passes.
    void show(const char* look, double dt = 0) {
        std::vector<Descriptor> items;
        for (int i = 0; i < rows; ++i) items.push_back(use("row", record({{"id", std::string("r").append(std::to_string(i))}, {"tap", tap.handler()}})));
        s.show(use("list", record({{"look", look}}), {{"rows", items}}), dt);
    }
    // The scroll offset, from where the first row is drawn.
    float offset() {
        // A frame of no duration paints pending scroll changes without moving any animation on.
        s.frame();
        const gfx::Node* row = s.nodeOf("r0.bg");
        if (!row) row = s.nodeOf("r1.bg");
        // Row r0 is drawn at minus the offset and r1 30 px below it, so either gives the answer:
        // at an offset of 40, r0 sits at -40 and r1 at -10, and 30 + 10 is 40 again.
        return row == s.nodeOf("r0.bg") ? -row->worldTransform().ty : 30 - row->worldTransform().ty;
    }
    bool bar() { return !s.linesOf("list.bar").empty(); }
};

TEST(Scroll, DragsStartPastEightPx) {
    struct Case {
        const char* what;
        float drag;
        float offset;
        int taps;
    };
    // The first 8 px of a drag are spent on telling it from a tap, so 10 px scroll 2 and 48 px
    // scroll 40.
    const Case cases[] = {
        {"6 px scrolls nothing and still taps", -6, 0, 1},
        {"10 px scrolls 2 px and does not tap", -10, 2, 0},
        {"dragging the other way stops at the top", 30, 0, 0},
        {"a long drag", -48, 40, 0},
    };
    for (const auto& c : cases) {
        List l;
        l.s.down(100, 50);
        l.s.frame(0.01);
        l.s.move(100, 50 + c.drag);
        // The finger rests 0.2 s before it lifts, so no momentum is added to the offset under
        // test.
        l.s.frame(0.2);
        l.s.up(100, 50 + c.drag);
        EXPECT_FLOAT_EQ(l.offset(), c.offset) << c.what;
        EXPECT_EQ(l.tap.calls, c.taps) << c.what;
    }
}

TEST(Scroll, OnlyContentTallerByMoreThanHalfAPxScrolls) {
    List tall(1, "tall");
    EXPECT_FALSE(tall.bar()) << "0.4 px taller shows no bar";
    // The drag of 40 px is far past the 8 px threshold, but both ends lie on the single 100.4 px
    // row, so the release still counts as its tap.
    tall.s.down(100, 50);
    tall.s.move(100, 10);
    tall.s.up(100, 10);
    EXPECT_EQ(tall.offset(), 0);
    EXPECT_EQ(tall.tap.calls, 1) << "nor catches the drag";

    List full;
    EXPECT_TRUE(full.bar());
    // The thumb: 6 px wide at 7 px from the right edge, max(28, 100² / 300) long, at the top.
    const auto* bar = dynamic_cast<const gfx::Graphics*>(full.s.nodeOf("list.bar"));
    // ASSERT leaves the test here, before a null bar or a missing shape would be read.
    ASSERT_NE(bar, nullptr);
    ASSERT_GE(bar->shapes().size(), 2u);
    const auto& thumb = bar->shapes()[1].path.front().v;
    EXPECT_EQ((std::vector<float>{thumb[0], thumb[1], thumb[2], thumb[3]}), (std::vector<float>{383, 0, 6, 100.0f * 100 / 300}));
    full.s.ui->scrollPage(1);
    // 200 frames of 16 ms are 3.2 s, enough for the page scroll to come to rest.
    for (int i = 0; i < 200; ++i) full.s.frame(0.016);
    EXPECT_NEAR(full.offset(), 80, 0.5) << "a page is 0.8 of the height";
    // The path is fetched again because the bar has been redrawn since. The thumb has 100 - 33.3 =
    // 66.7 px to travel, and 80 of 200 px scrolled puts it at 26.7.
    const auto& moved = bar->shapes()[1].path.front().v;
    EXPECT_NEAR(moved[1], 80.0f / 200 * (100 - 100.0f / 3), 0.01) << "the thumb follows";

    List hidden(10, "no-bar");
    EXPECT_FALSE(hidden.bar());
}

TEST(Scroll, RestPositions) {
    struct Case {
        const char* what;
        const char* look;
        float offset;
    };
    // scroll-home counts from the content's end: 0 gives the largest offset, 300 - 100 = 200, and
    // a distance beyond the content is held at the top.
    const Case cases[] = {
        {"scroll-home 0 rests at the content's end", "home-end", 200},
        {"a large scroll-home rests at the top", "home-top", 0},
        {"no scroll-home rests where it is", "", 0},
    };
    for (const auto& c : cases) {
        List l(10, c.look);
        EXPECT_FLOAT_EQ(l.offset(), c.offset) << c.what;
    }

    List glide(10, "home-top glide");
    glide.show("home-end glide");
    struct Step {
        double dt;
        float offset;
    };
    // Glides from the top to the end in 4.5 s, eased in and out: half-way at half the time.
    const Step steps[] = {{0, 0}, {2.25, 100}, {2.25, 200}, {1, 200}};
    for (const auto& step : steps) {
        glide.s.frame(step.dt);
        EXPECT_NEAR(glide.offset(), step.offset, 0.5) << "after " << step.dt;
    }

    // The list rests at the top, since 9999 is more than the content. The drag of 70 px less the 8
    // px threshold then leaves it at 62 or beyond, clear of the limit of 50.
    List far(10, "far reach-1");
    far.s.down(100, 80);
    far.s.move(100, 10);
    far.s.up(100, 10);
    far.s.frame(1);
    EXPECT_GT(far.offset(), 50) << "dragged down the list";
    far.show("far reach-1");
    // Five seconds of frames give a return to the top time to show itself, if one had started.
    for (int i = 0; i < 100; ++i) far.s.frame(0.05);
    EXPECT_GT(far.offset(), 50) << "the same rest key applies nothing again";
    far.show("far reach-2");
    for (int i = 0; i < 100; ++i) far.s.frame(0.05);
    EXPECT_NEAR(far.offset(), 0, 0.5) << "a changed scroll-reach goes back to the top";
}

TEST(Scroll, FlicksKeepMovingOnlyWhenReleasedAtOnce) {
    struct Case {
        const char* what;
        double pause;  // between the last move and the release
        bool coasts;
    };
    const Case cases[] = {{"released at once", 0.016, true}, {"released 100 ms after the last move", 0.1, false}};
    for (const auto& c : cases) {
        List l;
        l.s.down(100, 90);
        // Four moves of 10 px, one a frame, give the release a speed to work from. The 40 px less
        // the 8 px threshold make the 32 px checked below.
        for (int i = 1; i <= 4; ++i) {
            l.s.frame(0.016);
            l.s.move(100, 90 - 10.0f * static_cast<float>(i));
        }
        l.s.frame(c.pause);
        l.s.up(100, 50);
        float released = l.offset();
        EXPECT_NEAR(released, 32, 0.01) << c.what;
        // A coasting list must gain more than 1 px within 160 ms; the 4.8 s after that let the
        // momentum die out.
        for (int i = 0; i < 10; ++i) l.s.frame(0.016);
        EXPECT_EQ(l.offset() > released + 1, c.coasts) << c.what;
        for (int i = 0; i < 300; ++i) l.s.frame(0.016);
        EXPECT_FALSE(l.s.ui->busy()) << c.what << ": momentum ends";
        EXPECT_LE(l.offset(), 200) << c.what << ": within the content";
    }
}

TEST(Scroll, TheWheelAndThumbMoveTheOffset) {
    List l;
    EXPECT_TRUE(l.s.ui->wheel(l.s.at(100, 50).at, 60));
    // No frame runs between the two turns, so the second must add to the goal of the first, 60 +
    // 60, and not start from the offset of 0.
    EXPECT_TRUE(l.s.ui->wheel(l.s.at(100, 50).at, 60)) << "a wheel goal still pending adds up";
    for (int i = 0; i < 20; ++i) l.s.frame(0.016);
    EXPECT_NEAR(l.offset(), 120, 0.5);
    EXPECT_FALSE(l.s.ui->wheel(l.s.at(100, 300).at, 60)) << "no scroll container under the pointer";
    l.s.ui->wheel(l.s.at(100, 50).at, 5000);
    for (int i = 0; i < 20; ++i) l.s.frame(0.016);
    EXPECT_NEAR(l.offset(), 200, 0.5) << "within the content";

    List thumb;
    // The press at x 386 and y 10 lands on the thumb, which spans 383 to 389 across and 0 to 33.3
    // down.
    thumb.s.down(386, 10, gfx::PointerType::Mouse);
    // Half of the 66.7 px travel stands for half of the 200 px range. No 8 px threshold is taken
    // off here, and the release at y 60 must not move the thumb further.
    thumb.s.move(386, 10 + (100 - 100.0f / 3) / 2, gfx::PointerType::Mouse);
    thumb.s.up(386, 60, gfx::PointerType::Mouse);
    EXPECT_NEAR(thumb.offset(), 100, 0.01) << "the thumb dragged half its track scrolls half the way";
    EXPECT_EQ(thumb.tap.calls, 0) << "a thumb drag taps nothing";
}

TEST(Scroll, RevealScrollsTheInnerContainerFirst) {
    testing::Screen s(R"~(
        prefab "outer" { panel class="outer" key="outer" { panel class="spacer"; panel class="inner" key="inner" slot="rows" } }
        prefab "row" { button class="row" key=(bind)"id" tap="tap" }
    )~", ".outer { width: 390px; height: 200px; overflow: scroll; } .spacer { height: 250px; } .inner { height: 100px; overflow: scroll; } "
         ".row { height: 30px; background-color: #ffffff; }");
    std::vector<Descriptor> rows;
    for (int i = 0; i < 10; ++i) rows.push_back(use("row", record({{"id", std::string("r").append(std::to_string(i))}, {"tap", Value::handler([] {})}})));
    s.show(use("outer", {}, {{"rows", rows}}));
    auto targets = s.ui->targets();
    // Rows scrolled out of sight are targets too; otherwise r5 could not be asked to reveal
    // itself.
    ASSERT_EQ(targets.size(), 10u);
    EXPECT_EQ(targets[5].id, "panel:outer/panel:inner/button:r5");
    ASSERT_TRUE(targets[5].port);
    targets[5].reveal();
    for (int i = 0; i < 300; ++i) s.frame(0.016);
    // The row's bottom (180 in the inner list) plus the margin lands at the inner list's bottom; the
    // inner list (250..350) then comes up to the outer one's bottom.
    const gfx::Node* row = s.nodeOf("r5.bg");
    ASSERT_NE(row, nullptr);
    float y = row->worldTransform().ty;
    // This is the first row's background, which shows how far both containers moved: 250 - 150 -
    // 92 = 8.
    const gfx::Node* inner = s.nodeOf("r0.bg");
    EXPECT_NEAR(inner->worldTransform().ty, 250 - 150 - 92, 0.5) << "inner scrolled by 92, outer by 150";
    // r5 starts 150 px below r0, so it lands at 158 and ends at 188, which leaves the 12 px margin
    // above the outer bottom at 200.
    EXPECT_NEAR(y, 250 - 150 - 92 + 150, 0.5);
}

TEST(Scroll, ContentStretchesAcrossTheContainer) {
    testing::Screen s(R"~(prefab "p" { panel class="outer" { panel class="spacer"; panel class="content" { button class="row" key="row" tap="tap" } } })~",
                      ".outer { width: 300px; height: 100px; overflow: scroll; } .spacer { height: 250px; } .content { height: 50px; overflow: scroll; } .row { height: 130px; }");
    s.show(use("p", record({{"tap", Value::handler([] {})}})));
    auto targets = s.ui->targets();
    ASSERT_EQ(targets.size(), 1u);
    // The row sets no width and takes the full 300 px. It also keeps its 130 px height inside a 50
    // px container, because scrolled content is not shrunk to fit.
    EXPECT_EQ(targets[0].box, (gfx::Rect{0, 250, 300, 130}));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(Scroll, ANodeThatStopsScrollingLosesItsOffsetClipAndBar) {
    List l;
    l.s.ui->scrollPage(1);
    for (int i = 0; i < 100; ++i) l.s.frame(0.016);
    EXPECT_NEAR(l.offset(), 80, 0.5);
    // Only the class changes, so the same node lives on and has to give up its scroll state
    // itself.
    l.show("static");
    EXPECT_EQ(l.offset(), 0);
    EXPECT_FALSE(l.bar());
    EXPECT_TRUE(l.s.linesOf("list.inner").empty()) << "no mask brackets the rows";
    // The earlier 80 px must not come back, which shows that the state was dropped and not just
    // left unused.
    l.show("");
    EXPECT_EQ(l.offset(), 0) << "scrolling again starts from the top";
    EXPECT_TRUE(l.bar());
}

}  // namespace
}  // namespace engine
