/*
 * Drives a Stage through its public pointer calls and checks which nodes answer. Hit tests compare
 * node addresses, while routing tests send a run of inputs and compare the lines their listeners
 * wrote, in exact order. The router keeps state for each pointer id between calls, so the steps of
 * a test build on each other: a hover or press left by one step changes what the next one logs.
 * Clearing a log drops its lines but not that state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/gfx/gfx.h"

namespace gfx {
namespace {

using ::testing::ElementsAre;

// The rectangle goes into the node's own drawing and the node is not moved, so under an unmoved
// parent r reads directly as design px. Static by default makes the box a target; callers pass
// another mode for boxes that must not be one.
Graphics& box(Node& parent, const char* label, Rect r, PointerMode mode = PointerMode::Static) {
    auto& g = parent.add<Graphics>();
    g.setLabel(label);
    g.rect(r.x, r.y, r.w, r.h).fill({});
    g.setPointerMode(mode);
    return g;
}

// Calls that leave out the id share pointer 1, so they continue one another's hover and press.
PointerInput at(float x, float y, PointerType type = PointerType::Mouse, int id = 1) { return {id, {x, y}, type, 0}; }

// Every event each listened node receives, as "<node> <event> <phase>".
struct Log {
    std::vector<std::string> lines;
    // The listeners hold this log and the node by reference, so both must be alive whenever an
    // event reaches them.
    void listen(Node& n) {
        const std::pair<PointerEventType, const char*> names[] = {
            {PointerEventType::Down, "down"},     {PointerEventType::Move, "move"},   {PointerEventType::Up, "up"},
            {PointerEventType::UpOutside, "up-outside"}, {PointerEventType::Cancel, "cancel"}, {PointerEventType::Enter, "enter"},
            {PointerEventType::Leave, "leave"}};
        for (auto [type, name] : names) {
            std::string what = name;
            // The phase goes into the line so that a bubble listener run on the way down would
            // show up as an unexpected " capture".
            n.on(type, [this, &n, what](PointerEvent& e) { lines.push_back(n.label() + " " + what + (e.phase() == Phase::Capture ? " capture" : "")); },
                 Phase::Bubble);
        }
        // Down is listened for in both phases, so one press logs the way down the branch and the
        // way back up.
        n.on(PointerEventType::Down, [this, &n](PointerEvent&) { lines.push_back(n.label() + " down capture"); }, Phase::Capture);
    }
};

TEST(HitTest, FindsTheTopmostTargetThatAsksForThePointer) {
    Stage stage;
    auto& ui = stage.layer(Layer::ui);
    auto& low = box(ui, "low", {0, 0, 100, 100});
    auto& high = box(ui, "high", {50, 0, 100, 100});
    box(stage.layer(Layer::fx), "decoration", {0, 0, 200, 200}, PointerMode::Passive);  // never steals a tap
    // In the highest layer used here, this box covers most of the points below, so it would win
    // them if its mode were ignored.
    auto& off = box(stage.layer(Layer::top), "off", {0, 0, 200, 200}, PointerMode::None);

    // A button: a static container over its text; without a hit area it takes its children's drawing.
    auto& button = ui.add<Node>();
    button.setLabel("button");
    button.setPointerMode(PointerMode::Static);
    button.setPosition(0, 300);
    box(button, "button-text", {0, 0, 40, 20}, PointerMode::Passive);

    // A round hit area, reaching past the drawing.
    auto& dot = box(ui, "dot", {200, 0, 10, 10});
    // (220, 5) is 15 from the centre and hits, though the drawing ends at x 210; (226, 26) is
    // about 29.7 away and misses.
    dot.setHitArea(HitArea::circle({205, 5}, 20));

    // A clipped list: children outside the clip take no taps.
    auto& list = ui.add<Node>();
    list.setPosition(0, 500);
    auto& row = box(list, "row", {0, 0, 100, 200});
    auto& clip = list.add<Graphics>();
    clip.rect(0, 0, 100, 50).fill({});
    // The row is 200 high but the clip shows 50: (10, 520) is 20 down the list and hits, (10, 580)
    // is 80 down and misses.
    list.setMask(&clip);

    // A turned and scaled target.
    auto& turned = box(ui, "turned", {0, 0, 10, 10});
    turned.setPosition(400, 400);
    turned.setScale(3);
    // Without the half turn the box would cover 400..430, so (405, 405) must miss and (380, 380)
    // must hit.
    turned.setRotation(3.14159265f);  // covers 370..400 on both axes

    struct Case {
        Point at;
        const Node* expected;
    };
    const Case cases[] = {
        {{10, 10}, &low},  {{60, 10}, &high},  {{160, 10}, nullptr}, {{10, 305}, &button}, {{45, 305}, nullptr},
        {{220, 5}, &dot},  {{226, 26}, nullptr}, {{10, 520}, &row},  {{10, 580}, nullptr}, {{380, 380}, &turned},
        {{405, 405}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at.x << "," << c.at.y);
        EXPECT_EQ(stage.hitTest(c.at), c.expected);
    }
    off.setPointerMode(PointerMode::Static);
    EXPECT_EQ(stage.hitTest({10, 10}), &off);
    off.setVisible(false);
    EXPECT_EQ(stage.hitTest({10, 10}), &low);
    // At scale 2 the screen point (120, 10) is (60, 5) in design px, where high lies over low.
    stage.place(2, {0, 0});
    EXPECT_EQ(stage.hitTest({120, 10}), &high);
}

TEST(PointerRouting, DownMoveUpTravelDownThenUpTheBranch) {
    Stage stage;
    auto& panel = stage.layer(Layer::ui).add<Node>();
    panel.setLabel("panel");
    auto& button = box(panel, "button", {0, 0, 50, 50});
    Log log;
    log.listen(panel);
    log.listen(button);

    // No move came first, so the press itself enters the branch, outermost node first, before any
    // down is sent.
    stage.pointerDown(at(10, 10));
    stage.pointerMove(at(20, 10));
    stage.pointerUp(at(20, 10));
    EXPECT_THAT(log.lines, ElementsAre("panel enter", "button enter",  //
                                       "panel down capture", "button down capture", "button down", "panel down",  //
                                       "button move", "panel move", "button up", "panel up"));

    // Released elsewhere: the pressed node hears of it.
    log.lines.clear();
    // The last release left the pointer over the button, so this press logs no enter lines.
    stage.pointerDown(at(10, 10));
    stage.pointerUp(at(300, 300));
    EXPECT_THAT(log.lines, ElementsAre("panel down capture", "button down capture", "button down", "panel down",
                                       "button up-outside", "panel up-outside"));

    // A listener that stops the event keeps it from the rest of the branch.
    log.lines.clear();
    // The button's own line is still logged, but the event no longer bubbles to the panel.
    button.on(PointerEventType::Down, [](PointerEvent& e) { e.stopPropagation(); });
    stage.pointerDown(at(10, 10));
    EXPECT_THAT(log.lines, ElementsAre("panel down capture", "button down capture", "button down"));
}

TEST(PointerRouting, HoverEntersAndLeavesBranchesAndATouchLeavesOnRelease) {
    Stage stage;
    auto& card = box(stage.layer(Layer::ui), "card", {0, 0, 100, 100});
    auto& badge = box(card, "badge", {0, 0, 20, 20});
    card.setCursor("pointer");
    Log log;
    log.listen(card);
    log.listen(badge);

    stage.pointerMove(at(50, 50));
    stage.pointerMove(at(10, 10));  // onto the badge: still inside the card, which hears nothing
    EXPECT_EQ(stage.cursor(), "pointer");
    // Leaves run from the badge outwards, the reverse of entering. No node is under the point, so
    // no move is logged.
    stage.pointerMove(at(300, 300));
    EXPECT_EQ(stage.cursor(), "default");
    EXPECT_THAT(log.lines, ElementsAre("card enter", "card move", "badge enter", "badge move", "card move", "badge leave",
                                       "card leave"));

    log.lines.clear();
    // Id 7 is a pointer of its own with no hover yet, so the card is entered afresh. Its release
    // also ends the hover, since a lifted touch is over nothing.
    stage.pointerDown(at(50, 50, PointerType::Touch, 7));
    EXPECT_EQ(stage.hovered(7), &card);
    stage.pointerUp(at(50, 50, PointerType::Touch, 7));
    EXPECT_EQ(stage.hovered(7), nullptr);
    EXPECT_THAT(log.lines, ElementsAre("card enter", "card down capture", "card down", "card up", "card leave"));
}

TEST(PointerRouting, ACapturedPointerGoesToItsCaptorUntilReleased) {
    Stage stage;
    auto& slider = box(stage.layer(Layer::ui), "slider", {0, 0, 100, 20});
    auto& other = box(stage.layer(Layer::ui), "other", {0, 100, 100, 100});
    std::vector<std::string> got;
    slider.on(PointerEventType::Down, [&](PointerEvent& e) { e.stage()->capture(e.pointerId(), slider); });
    slider.on(PointerEventType::Move, [&](PointerEvent& e) { got.push_back("slide " + std::to_string(int(e.localIn(slider).x))); });
    slider.on(PointerEventType::Up, [&](PointerEvent& e) { got.push_back("release"); });
    other.on(PointerEventType::Move, [&](PointerEvent&) { got.push_back("other move"); });
    other.on(PointerEventType::Up, [&](PointerEvent&) { got.push_back("other up"); });

    stage.pointerDown(at(10, 10));
    EXPECT_EQ(stage.captured(1), &slider);
    stage.pointerMove(at(50, 150));  // over the other node, still the slider's
    stage.pointerMove(at(-30, 150));
    // The captor gets a plain up although the point is outside it, and the release also ends the
    // capture.
    stage.pointerUp(at(-30, 150));
    EXPECT_EQ(stage.captured(1), nullptr);
    stage.pointerMove(at(50, 150));
    EXPECT_THAT(got, ElementsAre("slide 50", "slide -30", "release", "other move"));

    // A captor destroyed mid-drag lets go; the pointer goes back to what it is over.
    got.clear();
    stage.pointerDown(at(10, 10));
    // The slider was both captor and pressed node, so the router must notice that it is gone
    // before sending the next move and up.
    stage.layer(Layer::ui).destroyChild(slider);
    stage.pointerMove(at(50, 150));
    stage.pointerUp(at(50, 150));
    EXPECT_THAT(got, ElementsAre("other move", "other up"));
}

TEST(PointerRouting, AListenerMayDestroyItsOwnBranch) {
    Stage stage;
    auto& sheet = stage.layer(Layer::top).add<Node>();
    auto& close = box(sheet, "close", {0, 0, 20, 20});
    int after = 0;
    // This runs while the up is still travelling from close to sheet to layer, so the dispatch
    // must survive losing the first two nodes midway.
    close.on(PointerEventType::Up, [&](PointerEvent&) { stage.layer(Layer::top).destroyChild(sheet); });
    stage.layer(Layer::top).on(PointerEventType::Up, [&](PointerEvent&) { ++after; });
    stage.pointerDown(at(5, 5));
    stage.pointerUp(at(5, 5));
    EXPECT_EQ(stage.layer(Layer::top).childCount(), 0u);
    EXPECT_EQ(after, 1);  // the layer still hears the release
    // The point lies where close used to be; neither the old hover nor a new hit may return it.
    stage.pointerMove(at(6, 6));
    EXPECT_EQ(stage.hovered(1), nullptr);
}

}  // namespace
}  // namespace gfx
