/*
 * Drives the clock, the scheduler's rule, the frame cap and the resolution rule with times passed
 * in by hand, so no test waits on a real clock. The fault count is shared by the whole process, so
 * it is compared with its value before the test.
 */
#include "src/view/frame_clock.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace view {
namespace {

// One callback declares due times and moves only on steps above 0.02 s, while the other loops
// without moving, so each field of the report can be told apart.
TEST(FrameClock, StepsAreCappedAndCallbacksReportMotionLoopsAndDueTimes) {
    FrameClock clock;
    std::vector<double> steps;
    auto stop = clock.onFrame([&](double step) {
        steps.push_back(step);
        clock.dueIn(0.4);
        clock.dueIn(0.25);
        return step > 0.02;
    });
    clock.onFrame([&](double) {
        clock.keepLooping();
        return false;
    });

    // A two-second stall advances animations by 0.05 s only.
    FrameClock::Report r = clock.frame(2.0);
    EXPECT_DOUBLE_EQ(steps.back(), 0.05);
    EXPECT_TRUE(r.moved);
    EXPECT_TRUE(r.looped);
    EXPECT_DOUBLE_EQ(*r.due, 0.25);
    r = clock.frame(0.016);
    EXPECT_FALSE(r.moved);
    // A wake-up after a due time advances by the whole wait.
    clock.advance(0.3);
    EXPECT_NEAR(clock.gameTime(), 0.05 + 0.016 + 0.3, 1e-9);

    stop();
    r = clock.frame(0.016);
    // Three steps in all, from the stall, the short frame and the wake-up; the frame after stop()
    // adds none.
    EXPECT_EQ(steps.size(), 3u);
    EXPECT_TRUE(r.looped);
    EXPECT_FALSE(r.due);  // declarations are cleared every frame
}

TEST(FrameClock, ACallbackMayUnregisterItselfWhileTheFrameRuns) {
    FrameClock clock;
    int runs = 0;
    // Declared first and captured by reference, because the callback needs the function that
    // onFrame() returns only after registering it.
    std::function<void()> stop;
    stop = clock.onFrame([&](double) {
        ++runs;
        stop();
        return false;
    });
    clock.frame(0.01);
    clock.frame(0.01);
    EXPECT_EQ(runs, 1);
}

TEST(FrameClock, ACallbackThatThrowsIsReportedAndTheOthersAndLaterFramesRun) {
    FrameClock clock;
    int before = 0, after = 0, throws = 0;
    clock.onFrame([&](double) { ++before; return false; });
    clock.onFrame([&](double) -> bool {
        // Only the first call throws, so the second frame shows that a fault does not unregister
        // the callback.
        if (throws++ == 0) throw std::runtime_error("a scene's fault");
        return true;
    });
    clock.onFrame([&](double) { ++after; return false; });
    long faults = frameFaults();
    // The callback that would have reported motion threw before returning, so the frame counts as
    // still.
    EXPECT_FALSE(clock.frame(0.016).moved);
    EXPECT_EQ(frameFaults(), faults + 1);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1) << "the callbacks after the fault still ran";
    EXPECT_TRUE(clock.frame(0.016).moved) << "the faulty callback runs again on the next frame";
    EXPECT_EQ(after, 2);
    EXPECT_EQ(frameFaults(), faults + 1);
}

TEST(Scheduler, StatesFollowMotionInputSceneAndPage) {
    struct Case {
        const char* what;
        ScheduleFacts facts;
        DrawState state;
        std::optional<double> wake;
    };
    FrameClock::Report moved{true, false, {}}, still{}, looped{false, true, {}}, due{false, false, 0.01}, dueLater{false, false, 2.0};
    // The facts are filled by position: last report, ms since input, hidden, art loading, battery
    // saver, wall or runs, quiet scene. A new field in the middle of ScheduleFacts would shift
    // these rows. The idle row sits exactly on 1500 ms, where input no longer counts as recent.
    const Case cases[] = {
        {"moving", {moved, 1e9}, DrawState::active, {}},
        {"recent input", {still, 1000}, DrawState::active, {}},
        {"idle", {still, 1500}, DrawState::idle, {}},
        {"quiet scene", {still, 1500, false, false, false, false, true}, DrawState::stopped, {}},
        {"quiet but looping", {looped, 1500, false, false, false, false, true}, DrawState::idle, {}},
        {"quiet with a due time", {dueLater, 1500, false, false, false, false, true}, DrawState::stopped, 2.0},
        {"due soon waits at least 0.05", {due, 1500, false, false, false, false, true}, DrawState::stopped, 0.05},
        {"battery saver", {looped, 1500, false, false, true}, DrawState::stopped, {}},
        {"wall open", {still, 1500, false, false, false, true}, DrawState::stopped, {}},
        {"hidden", {moved, 0, true}, DrawState::stopped, {}},
        {"art loading", {moved, 0, false, true}, DrawState::stopped, {}},
    };
    for (const Case& c : cases) {
        Schedule s = schedule(c.facts);
        EXPECT_EQ(s.state, c.state) << c.what;
        EXPECT_EQ(s.wakeIn, c.wake) << c.what;
    }
    EXPECT_TRUE(isQuietScene("map", false));
    EXPECT_TRUE(isQuietScene("fight", true));
    EXPECT_FALSE(isQuietScene("fight", false));
    EXPECT_FALSE(isQuietScene("title", true));
}

TEST(FrameCap, CoarsePointersDrawAtMostSixtyFramesASecond) {
    FrameCap cap(true), free(false);
    int drawn = 0, freeDrawn = 0;
    // A 120 Hz display for one second.
    for (int i = 0; i < 120; ++i) {
        // Frames come 8.33 ms apart, half a slot, so the capped display draws every second one.
        double now = 1000 + i * (1000.0 / 120);
        drawn += cap.take(now);
        freeDrawn += free.take(now);
    }
    EXPECT_EQ(drawn, 60);
    EXPECT_EQ(freeDrawn, 120);
}

TEST(Resolution, AtMostTwoAndOneAndAHalfOnCoarsePointers) {
    struct Case {
        float dpr;
        bool coarse;
        float res;
    };
    // A ratio of 0 stands for a device that reports none and gives 1. A ratio of 1.25 stays as it
    // is even on a coarse pointer, since the caps only lower it.
    const Case cases[] = {{1, false, 1}, {3, false, 2}, {3, true, 1.5f}, {1.25f, true, 1.25f}, {0, false, 1}, {2, false, 2}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(rendererResolution(c.dpr, c.coarse), c.res) << c.dpr << " " << c.coarse;
}

}  // namespace
}  // namespace view
