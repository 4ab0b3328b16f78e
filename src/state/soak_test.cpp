// A short soak: random operations with reloads and refused writes never break the save, the random
// player gets about the whole game, and a break found replays from its list of steps.
#include <gtest/gtest.h>

#include "src/state/soak.h"

namespace state::soak {
namespace {

TEST(Soak, ShortRunFindsNoBreakAndGetsAbout) {
    Options options;
    options.ops = 12'000;
    options.episode = 2000;
    Report report = run(options);
    for (const Break& b : report.breaks) {
        ADD_FAILURE() << b.what << " (seed " << b.seed << ", step " << b.at << "): " << stepsJson(b.steps).dump();
    }
    EXPECT_EQ(report.ops, options.ops);
    EXPECT_GT(report.reloads, 0);
    EXPECT_GT(report.refusedWrites, 0);
    EXPECT_GT(report.runsArchived, 0);
    for (const char* where : {"title", "gunslinger", "church", "map", "place", "spin", "line", "lost", "panel:runs", "replay"}) {
        EXPECT_GT(report.reached[where], 0) << "never reached " << where << "; reached " << reportJson(report)["reached"].dump();
    }
}

TEST(Soak, StepsReplayAsWritten) {
    // Starting a run, then a reload while storage refuses writes: the reload finds what was stored.
    std::vector<Step> steps = {{"newGame"}, {"refuse"}, {"rideAtRandom"}, {"reload"}, {"accept"}, {"continueRun"}};
    EXPECT_FALSE(replay(steps));
    auto read = readSteps(stepsJson(steps));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, steps);
    EXPECT_FALSE(readSteps(Json::parse(R"([["newGame"]])")));
    EXPECT_FALSE(readSteps(Json::parse(R"({"steps": 1})")));
}

// The breaks the soak has found, each as the shortest list of steps that showed it.
TEST(Soak, BreaksFoundStayMended) {
    struct Case {
        const char* what;
        const char* steps;
    };
    const Case cases[] = {
        {"the history opened from the title", R"([["pressNewGame",[]],["spinView",[]],["revealDone",[]],["setLine",[[1,4,7]]],
            ["fireView",[]],["revealDone",[]],["leaveToTitle",[]],["openHistory",[null]]])"},
    };
    for (const Case& c : cases) {
        auto steps = readSteps(Json::parse(c.steps));
        ASSERT_TRUE(steps) << c.what;
        auto broken = replay(*steps);
        EXPECT_FALSE(broken) << c.what << ": " << (broken ? broken->second : "");
    }
}

}  // namespace
}  // namespace state::soak
