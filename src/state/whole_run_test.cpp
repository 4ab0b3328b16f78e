// Whole runs ridden by the bot through their stored form: after every action the run is stored, loaded
// back as the same run, and the next action taken from the loaded run does what it would have done.
// Each rider rides until its own bonus round has been saved in, so every phase a player can save in is
// reached, the trail's places and the wheel included.
#include <set>

#include <gtest/gtest.h>

#include "src/rules/bonus.h"
#include "src/rules/bot.h"
#include "src/state/state.h"

namespace state {
namespace {

// Rides one run, checking every action; the phases it stood in go into `phases`.
void rideStored(rules::RunPtr run, rules::Policy policy, std::int32_t seed, std::set<rules::Phase>& phases) {
    rules::Rng choices{seed};
    for (int i = 0; i < 4000 && run->phase != rules::Phase::Won && run->phase != rules::Phase::Lost; ++i) {
        phases.insert(run->phase);
        const std::string text = storedRunText(*run, true);
        GameState loaded = loadGameState(text, std::nullopt, std::nullopt);
        ASSERT_TRUE(loaded.active) << "refused in phase " << run->phase << ": " << loadRun(Json::parse(text)["run"]).problem;
        ASSERT_EQ(storedRunText(*loaded.run, true), text) << "in phase " << run->phase;
        rules::Rng a = choices, b = choices;
        rules::BotStep next = rules::botStep(run, policy, a);
        rules::BotStep again = rules::botStep(loaded.run, policy, b);
        ASSERT_EQ(next.did, again.did) << "in phase " << run->phase;
        ASSERT_EQ(storedRunText(*next.run, true), storedRunText(*again.run, true)) << "after " << next.did;
        if (next.run == run) return;
        run = next.run;
        choices = a;
    }
}

TEST(StoredWholeRuns, EveryActionOfARunStoresAndPlaysOnFromItsStoredForm) {
    std::set<rules::Phase> phases;
    std::int32_t seed = 100;
    for (const content::GunslingerDef& rider : rules::tables().content->gunslingers) {
        const auto bonus = rules::bonusRoundPhase(rider.bonus);
        ASSERT_TRUE(bonus) << rider.id << " rides to no bonus round";
        // Greedy rides at heat 0 last longest; every third ride is at the top heat, played at random.
        for (int ride = 0; ride < 6 && !phases.count(*bonus); ++ride, ++seed) {
            bool wild = seed % 3 == 0;
            SCOPED_TRACE(rider.id + " from seed " + std::to_string(seed));
            rules::RunPtr run = rules::chooseGunslinger(rules::newGunslingerRun(seed), rider.id, wild ? 3 : 0);
            rideStored(run, wild ? rules::Policy::Random : rules::Policy::Greedy, seed, phases);
            if (::testing::Test::HasFatalFailure()) return;
        }
        EXPECT_TRUE(phases.count(*bonus)) << rider.id << "'s round \"" << rider.bonus << "\" was never reached";
    }
    using rules::Phase;
    for (Phase phase : {Phase::Booster, Phase::Draft, Phase::Map, Phase::Place, Phase::Spin, Phase::Line, Phase::Bonus}) {
        EXPECT_TRUE(phases.count(phase)) << phase;
    }
}

}  // namespace
}  // namespace state
