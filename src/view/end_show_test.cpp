#include <gtest/gtest.h>

#include "src/view/end_show.h"
#include "src/view/renderer.h"
#include "src/view/test_gpu.h"

namespace view {
namespace {

// The scene over a test renderer with facts, a plan and marks the test sets.
struct ShowOnStage {
    Renderer renderer{std::make_unique<testing::TestGpu>(), RendererOptions{}, nullptr};
    EndShowFacts facts;
    std::vector<EndFx> plan;
    int planned = 0;  // how often the plan was read
    std::unique_ptr<EndShowScene> show;

    ShowOnStage() {
        auto mark = [](std::string_view name) -> std::optional<gfx::Rect> {
            if (name == "hidden") return std::nullopt;
            return gfx::Rect{100, 200, 180, 60};
        };
        show = std::make_unique<EndShowScene>(EndShowParts{renderer, [this] { return facts; },
                                                            [this] {
                                                                ++planned;
                                                                return plan;
                                                            },
                                                            mark});
    }
    void set(EndShowFacts f) {
        facts = f;
        show->storesChanged();
    }
    // Frames of 1/20 s for that long; returns the last frame's report.
    FrameClock::Report frames(double seconds) {
        FrameClock::Report last;
        for (double t = 0; t < seconds - 1e-9; t += 0.05) last = renderer.clock().frame(0.05);
        return last;
    }
    float uiY() { return renderer.stage().layer(gfx::Layer::ui).position().y; }
};

TEST(EndShowScene, APlanThrowsAtItsMarksAsItsTimesPassThenGoesQuiet) {
    ShowOnStage s;
    s.plan = {{0.2, EndFxKind::Sparks, "end-title", 30, 0}, {0.2, EndFxKind::Flash, "", 0, 0.3}, {0.6, EndFxKind::Jolt, "", 0, 6},
              {0.6, EndFxKind::Coins, "end-total", 12, 0},  {0.6, EndFxKind::Dust, "hidden", 10, 0}, {1.0, EndFxKind::Confetti, "", 20, 0}};
    s.set({true, false, false, 5});
    EXPECT_EQ(s.planned, 1);
    s.frames(0.1);
    EXPECT_EQ(s.show->bitsInFlight(), 0u) << "nothing before its time";
    s.frames(0.15);
    EXPECT_EQ(s.show->bitsInFlight(), 30u);
    EXPECT_GT(s.show->flash(), 0.2);
    s.frames(0.4);
    // The coins join the sparks; the dust's mark is not shown, so it throws nothing.
    EXPECT_GE(s.show->bitsInFlight(), 12u);
    EXPECT_EQ(s.show->flash(), 0) << "the flash has faded";
    EXPECT_NE(s.uiY(), 0) << "the screens jolt";
    s.frames(0.5);
    EXPECT_GE(s.show->bitsInFlight(), 20u) << "the confetti falls";
    // Once everything has landed and faded the scene asks for no more frames and the screens stand still.
    FrameClock::Report last = s.frames(6);
    EXPECT_FALSE(s.show->moving());
    EXPECT_FALSE(last.moved);
    EXPECT_EQ(s.uiY(), 0);
    // A store change that keeps the show playing does not read the plan again.
    s.set({true, false, false, 5});
    EXPECT_EQ(s.planned, 1);
}

TEST(EndShowScene, ReducedMotionThrowsNothingAndAWonCardAtRestGlintsNowAndThen) {
    {
        ShowOnStage s;
        s.plan = {{0.1, EndFxKind::Sparks, "end-title", 30, 0}, {0.1, EndFxKind::Jolt, "", 0, 6}};
        s.set({true, false, true, 5});
        s.frames(1);
        EXPECT_EQ(s.show->bitsInFlight(), 0u);
        EXPECT_EQ(s.uiY(), 0);
        s.set({false, true, true, 5});
        s.frames(12);
        EXPECT_EQ(s.show->glints(), 0);
    }
    {
        ShowOnStage s;
        s.set({false, true, false, 5});
        FrameClock::Report r = s.frames(1);
        EXPECT_EQ(s.show->glints(), 0);
        ASSERT_TRUE(r.due);
        EXPECT_NEAR(*r.due, 4, 0.06) << "the next glint is declared, so the scheduler can wake for it";
        s.frames(4.5);
        EXPECT_EQ(s.show->glints(), 1);
        s.frames(5);
        EXPECT_EQ(s.show->glints(), 2);
        // The card goes: nothing more glints and nothing is left moving.
        s.set({false, false, false, 5});
        s.frames(11);
        EXPECT_EQ(s.show->glints(), 2);
        EXPECT_FALSE(s.show->moving());
    }
}

TEST(EndShowScene, ASkippedShowStopsThrowingButLetsWhatFliesFade) {
    ShowOnStage s;
    s.plan = {{0.1, EndFxKind::Sparks, "end-title", 10, 0}, {2.0, EndFxKind::Sparks, "end-total", 40, 0}};
    s.set({true, false, false, 5});
    s.frames(0.2);
    EXPECT_EQ(s.show->bitsInFlight(), 10u);
    s.set({false, true, false, 5});  // a tap finished the show
    EXPECT_EQ(s.show->bitsInFlight(), 10u);
    s.frames(3);
    EXPECT_EQ(s.show->bitsInFlight(), 0u) << "the total's sparks never come";
}

}  // namespace
}  // namespace view
