// Pointer input through the stage: presses that show for their least time, taps, holds, swipes,
// slides and hovers, as the handlers and the drawn press look see them.
#include "decl/engine/testing.h"

namespace engine {
namespace {

using testing::Spy;

// The inner button is nested in b, so a press on it lies inside both, while the slider s is b's
// sibling and sees none of b's presses.
const char* DOCS = R"~(
    prefab "pad" {
        panel class="root" {
            button class="b" key="b" tap="tap" hold=(bind)"holdName" swipe="swipe" {
                button class="inner" key="inner" tap="innerTap"
            }
            panel class="s" key="s" slide="slide" hover="hover"
        }
    }
)~";
// The tests' coordinates come from these sizes: b covers 0..200 by 0..100, inner its top-left 20
// by 20, and s the strip from 100 to 150 down. Each state has its own colour, so the draw list
// tells which look is shown.
const char* SHEET = R"~(
    .root { width: 390px; height: 400px; }
    .b { width: 200px; height: 100px; background-color: #ffffff; tap-sound: coin; }
    .b:pressed { background-color: #ff0000; }
    .inner { width: 20px; height: 20px; background-color: #00ff00; }
    .s { width: 100px; height: 50px; background-color: #0000ff; }
    .s:hover { background-color: #00ffff; }
    .slow { hold-delay: 1.2s; }
)~";

// The handlers point at the spies inside this object, so they may only be called while the Pad is
// alive and in place.
struct Pad {
    testing::Screen s{DOCS, SHEET};
    Spy tap, innerTap, hold, swipe, slide, hover;

    explicit Pad(bool holds = false) {
        // Without holds the name is still present in the record but holds nothing, so a long press
        // on this pad has no hold handler to call.
        s.show(use("pad", record({{"tap", tap.handler()}, {"innerTap", innerTap.handler()}, {"holdName", holds ? hold.handler() : Value()},
                                  {"swipe", swipe.handler()}, {"slide", slide.handler()}, {"hover", hover.handler()}})));
    }
    // Reads the last drawn frame, so an input shows here only after another frame has run. A node
    // that was not drawn gives an empty line and counts as not pressed.
    bool pressedLook() { return s.lineOf("b.bg").find("#ff0000") != std::string::npos; }
};

TEST(Input, AQuickTapStillShowsItsPress) {
    Pad p;
    p.s.down(100, 50);
    p.s.frame(0.05);
    EXPECT_TRUE(p.pressedLook());
    p.s.up(100, 50);
    // The tap is counted straight after the release, with no frame between: only the look waits,
    // not the handler.
    EXPECT_EQ(p.tap.calls, 1);
    EXPECT_EQ(p.s.taps, (std::vector<std::string>{"coin"})) << "the node's tap sound";
    struct Step {
        double dt;
        bool pressed;
    };
    // Released 0.05 s after the press, the look stays until 0.13 s after it.
    const Step steps[] = {{0.05, true}, {0.02, true}, {0.02, false}};
    // The press is 0.05 s old at the release, so these frames bring it to 0.10, 0.12 and 0.14 s,
    // and the last is the first past 0.13.
    for (const auto& step : steps) {
        p.s.frame(step.dt);
        EXPECT_EQ(p.pressedLook(), step.pressed) << "at " << step.dt;
    }
    EXPECT_FALSE(p.s.ui->busy());
}

TEST(Input, TheInnermostTapWinsAndReleasingElsewhereTapsNothing) {
    Pad p;
    p.s.down(10, 10);
    p.s.up(10, 10);
    EXPECT_EQ(p.innerTap.calls, 1);
    EXPECT_EQ(p.tap.calls, 0);
    EXPECT_EQ(p.s.taps, (std::vector<std::string>{"tap"})) << "no tap-sound plays the ordinary tap";
    // Longer than the least press time, so the first press's look is over before the second press
    // begins.
    p.s.frame(0.2);
    p.s.down(100, 50);
    // 200 across against 250 down is too steep for a swipe, which would need 312.5 across, so this
    // gesture ends as neither swipe nor tap.
    p.s.up(300, 300);
    EXPECT_EQ(p.tap.calls, 0) << "a release outside the node is no tap";
    p.s.frame(0.2);
    EXPECT_FALSE(p.pressedLook()) << "and its press is let go";
}

TEST(Input, AHoldFiresOnceAtItsDelayAndSwallowsTheTap) {
    struct Case {
        const char* what;
        const char* extraClass;
        double fireAt;
    };
    const Case cases[] = {{"the default delay", "", 0.6}, {"a longer hold-delay", "slow", 1.2}};
    for (const auto& c : cases) {
        testing::Screen s(R"~(prefab "t" { button class="tile" bind-class="cls" tap="tap" hold="hold" })~",
                          std::string(SHEET).append(" .tile { width: 50px; height: 50px; } .tile.slow { hold-delay: 1.2s; }"));
        Spy tap, hold;
        s.show(use("t", record({{"cls", c.extraClass}, {"tap", tap.handler()}, {"hold", hold.handler()}})));
        s.down(10, 10);
        double t = 0;
        // Stops one step short of the delay: at 0.5 for 0.6 and at 1.1 for 1.2. The small margin
        // absorbs the rounding of the summed tenths, which could otherwise let in one step more
        // and fire the hold before the check below.
        while (t + 0.1 < c.fireAt - 1e-6) {
            s.frame(0.1);
            t += 0.1;
        }
        EXPECT_EQ(hold.calls, 0) << c.what << " not yet at " << t;
        EXPECT_TRUE(s.ui->busy()) << c.what << ": a pending hold keeps the screen busy";
        s.frame(0.1);
        EXPECT_EQ(hold.calls, 1) << c.what;
        // The pointer is still down for this whole second, so a hold that repeated would be
        // counted again.
        s.frame(1);
        EXPECT_EQ(hold.calls, 1) << c.what << ": once";
        s.up(10, 10);
        EXPECT_EQ(tap.calls, 0) << c.what << ": the release after a hold does not tap";
        s.frame(0.2);
        // The swallowed tap must belong to the finished gesture alone. This press lasts 0.1 s,
        // short of either delay, so it can only end as a tap.
        s.down(10, 10);
        s.frame(0.1);
        s.up(10, 10);
        EXPECT_EQ(tap.calls, 1) << c.what << ": the next press taps again";
    }
}

TEST(Input, SwipesNeedDistanceMostlySideways) {
    struct Case {
        const char* what;
        float dx, dy;
        std::string swipe;  // empty: none
        int taps;
    };
    // A swipe needs 36 px across and 1.25 times the vertical travel: 20 down asks for 25, which 40
    // meets, but 33 down asks for 41.25, which it misses. All the releases stay inside b, so a
    // failed swipe still taps.
    const Case cases[] = {
        {"40 left and 20 down is a swipe left", -40, 20, "left", 0},
        {"40 right is a swipe right", 40, 0, "right", 0},
        {"30 left is a tap", -30, 0, "", 1},
        {"too steep: 40 left and 33 down", -40, 33, "", 1},
    };
    for (const auto& c : cases) {
        Pad p;
        p.s.down(100, 50);
        p.s.move(100 + c.dx, 50 + c.dy);
        p.s.up(100 + c.dx, 50 + c.dy);
        EXPECT_EQ(p.swipe.calls, c.swipe.empty() ? 0 : 1) << c.what;
        if (!c.swipe.empty()) {
            EXPECT_EQ(p.swipe.last.text(), c.swipe) << c.what;
        }
        EXPECT_EQ(p.tap.calls, c.taps) << c.what;
    }
    Pad p;
    p.s.down(10, 10);  // on the inner button: the swipe still sees the press
    p.s.up(60, 10);
    EXPECT_EQ(p.swipe.calls, 1);
    EXPECT_EQ(p.innerTap.calls, 0) << "a swipe swallows the child's tap too";
}

TEST(Input, SlidesReportTheFractionAcrossAndHoversTheirState) {
    Pad p;
    // The slider sits under the button: 0..100 across, 100..150 down.
    struct Step {
        char what;  // d(own), m(ove), u(p)
        float x;
        double fraction;
    };
    // The fraction is x over the slider's 100 px, held to 0..1: 300 gives 1 and -40 gives 0. The
    // pointer leaves the box in both, yet the slide goes on while it is down.
    const Step steps[] = {{'d', 25, 0.25}, {'m', 60, 0.6}, {'m', 300, 1}, {'m', -40, 0}, {'u', 50, 0}};
    int expected = 0;
    for (const auto& step : steps) {
        if (step.what == 'd') p.s.down(step.x, 120);
        if (step.what == 'm') p.s.move(step.x, 120);
        if (step.what == 'u') {
            p.s.up(step.x, 120);
            // Leaves before the count is raised, so the check after the loop also proves that the
            // release itself reports no slide; the fraction in the last row is not read.
            break;
        }
        ++expected;
        EXPECT_EQ(p.slide.calls, expected);
        EXPECT_NEAR(p.slide.last.number(), step.fraction, 1e-6) << "at " << step.x;
    }
    p.s.move(200, 300, gfx::PointerType::Touch);
    EXPECT_EQ(p.slide.calls, expected) << "no slide after the release";

    p.s.move(50, 120, gfx::PointerType::Mouse);
    // The new look reaches the draw list only with a frame.
    p.s.frame();
    EXPECT_EQ(p.hover.last, Value(true));
    EXPECT_NE(p.s.lineOf("s.bg").find("#00ffff"), std::string::npos) << ":hover restyles";
    EXPECT_EQ(p.s.stage.cursor(), "help") << "a hover without a tap shows the help cursor";
    p.s.move(300, 300, gfx::PointerType::Mouse);
    p.s.frame();
    EXPECT_EQ(p.hover.last, Value(false));
    EXPECT_NE(p.s.lineOf("s.bg").find("#0000ff"), std::string::npos);
    p.s.move(100, 50, gfx::PointerType::Mouse);
    EXPECT_EQ(p.s.stage.cursor(), "pointer");
}

// The big button of a fight is re-rendered as a reveal ends, often between the press and the release
// of one click: its words, its look and its handler change, and the click still taps it once.
TEST(Input, AClickStraddlingARenderOfItsButtonStillTaps) {
    const char* docs = R"~(
        prefab "big" {
            panel class="root" {
                button class="big" key="big" bind-class="look" tap="tap" {
                    text class="label" bind="label"
                }
            }
        }
    )~";
    const char* sheet = R"~(
        .root { width: 390px; height: 400px; }
        .big { width: 200px; height: 100px; background-color: #ffffff; }
        .big.ready { background-color: #ffd84a; }
        .label { font-size: 20px; }
    )~";
    struct Case {
        const char* what;
        const char* label;
        const char* look;
        bool newHandler;
    };
    const Case cases[] = {
        {"nothing changed", "SLAM!", "busy", false},
        {"its words", "SPIN", "busy", false},
        {"its look", "SLAM!", "ready", false},
        {"its handler", "SLAM!", "busy", true},
        {"all of them", "SPIN", "ready", true},
    };
    for (const Case& c : cases) {
        testing::Screen s{docs, sheet};
        Spy first, second;
        s.show(use("big", record({{"label", "SLAM!"}, {"look", "busy"}, {"tap", first.handler()}})));
        s.down(100, 50, gfx::PointerType::Mouse);
        s.frame(0.016);
        // Renders again while the pointer is down. Calling first.handler() a second time builds a
        // new handler value, so even the unchanged case passes a different handler object that
        // counts into the same spy.
        s.show(use("big", record({{"label", c.label}, {"look", c.look}, {"tap", c.newHandler ? second.handler() : first.handler()}})), 0.016);
        s.up(100, 50, gfx::PointerType::Mouse);
        // The sum catches both a lost tap and a doubled one, whichever handler got it.
        EXPECT_EQ(first.calls + second.calls, 1) << c.what;
        EXPECT_EQ(second.calls, c.newHandler ? 1 : 0) << c.what << ": the handler shown at the release";
    }
}

}  // namespace
}  // namespace engine
