#include <gtest/gtest.h>

#include "src/state/state.h"

namespace state {
namespace {

struct MetaCase {
    const char* stored;
    Meta expected;
};

Meta meta(int runs, int wins, int furthest, int bestHit, bool tutored, std::vector<std::string> downed = {},
          std::vector<std::string> seen = {}, std::vector<std::string> won = {}, int heat = 0, std::vector<std::string> noticed = {}) {
    return Meta{runs, wins, furthest, bestHit, tutored, std::move(downed), std::move(seen), std::move(won), heat, std::move(noticed)};
}

TEST(Meta, StoredRecordsLoadByTheirRules) {
    const int levels = 3;
    const MetaCase cases[] = {
        // A record from before the tutorial counts as tutored; nothing old shows as new.
        {R"({"runs":2,"wins":1,"furthest":3,"bestHit":40,"downed":["sloth"],"seen":["dust","sloth"],"won":["cowboy"]})",
         meta(2, 1, 3, 40, true, {"sloth"}, {"dust", "sloth"}, {"cowboy"}, 0, {"dust", "sloth", "cowboy"})},
        {R"({"runs":0,"wins":0,"furthest":0,"bestHit":0,"tutored":false,"noticed":[]})", meta(0, 0, 0, 0, false)},
        // The heat is lowered to the levels there are; unknown fields are dropped.
        {R"({"runs":5,"wins":5,"furthest":8,"bestHit":1,"heat":7,"noticed":["x"],"gold":12})", meta(5, 5, 8, 1, true, {}, {}, {}, 3, {"x"})},
        // Any broken type gives the empty record.
        {R"({"runs":1,"wins":0,"furthest":0})", Meta{}},
        {R"({"runs":-1,"wins":0,"furthest":0,"bestHit":0})", Meta{}},
        {R"({"runs":1.5,"wins":0,"furthest":0,"bestHit":0})", Meta{}},
        {R"({"runs":1,"wins":0,"furthest":0,"bestHit":0,"seen":"dust"})", Meta{}},
        {R"({"runs":1,"wins":0,"furthest":0,"bestHit":0,"downed":[1]})", Meta{}},
        {R"({"runs":1,"wins":0,"furthest":0,"bestHit":0,"tutored":"yes"})", Meta{}},
        {R"([])", Meta{}},
    };
    for (const MetaCase& c : cases) {
        EXPECT_EQ(loadMeta(Json::parse(c.stored), levels), c.expected) << c.stored;
    }
}

TEST(Meta, TheEmptyRecordIsNotTutored) {
    EXPECT_FALSE(Meta{}.tutored);
    EXPECT_EQ(loadMeta(Json::parse(storedMetaText(Meta{})), 3), Meta{});
}

TEST(Score, AWonRunScoresItsCoinsTimesTheSpinsToSpare) {
    struct Case {
        rules::Phase phase;
        int coins, spins;
        std::optional<int> total;
        int badges;
    };
    const Case cases[] = {
        {rules::Phase::Won, 50, 0, 5000, 2},    // exactly 5000: two badges
        {rules::Phase::Won, 100, 0, 10000, 3},  // exactly 10000: three
        {rules::Phase::Won, 49, 0, 4900, 1},
        {rules::Phase::Won, 70, 99, 70, 1},     // 99 spins: coins × 1
        {rules::Phase::Won, 70, 100, 0, 1},     // 100 or more: nothing to spare, one badge
        {rules::Phase::Won, 70, 140, 0, 1},
        {rules::Phase::Lost, 999, 0, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        rules::Run run = *rules::newRun(1);
        run.phase = c.phase;
        run.coins = c.coins;
        run.spins = c.spins;
        auto s = score(run);
        ASSERT_EQ(s.has_value(), c.total.has_value()) << c.phase;
        if (s) {
            EXPECT_EQ(s->total, *c.total) << c.coins << " coins, " << c.spins << " spins";
            EXPECT_EQ(s->badges, c.badges) << c.coins << " coins, " << c.spins << " spins";
        }
    }
}

}  // namespace
}  // namespace state
