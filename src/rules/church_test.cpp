// The opening of a run, riding at random, whole runs through actions alone, and what a finished run
// teaches the record kept between runs.
#include <gtest/gtest.h>

#include <set>

#include <fmt/format.h>

#include "src/rules/bot.h"
#include "src/rules/events.h"
#include "src/rules/rules.h"
#include "src/rules/testing/fixture.h"

namespace rules {
namespace {

// Heat 0 and heat 1 are both walked because they part after the vault: heat 1 has a curse and
// stops at the potion, heat 0 goes directly to the map.
TEST(Church, TheOpeningLeadsFromTheGunslingerToTheMap) {
    const testing::WithShipped shipped;
    for (int heat : {0, 1}) {
        RunPtr run = chooseGunslinger(newGunslingerRun(21), "scout", heat);
        ASSERT_EQ(run->phase, Phase::Church);
        EXPECT_EQ(run->gunslinger, "scout");
        EXPECT_EQ(run->heat, heat);
        std::vector<std::string> pack = offerKeys(*run);
        ASSERT_EQ(pack.size(), 3u);
        run = leaveChurch(run, true);
        ASSERT_EQ(run->phase, Phase::Booster);
        // Counted before the pack is opened, so that the growth by three can be told from what the
        // bag already held.
        std::size_t bag = run->bag->size();
        run = openBooster(run);
        ASSERT_EQ(run->phase, Phase::Draft);
        EXPECT_EQ(run->bag->size(), bag + 3);
        EXPECT_EQ(picksLeft(*run), 3);
        // Compares pointers, not contents: a refused action must return the run it was given.
        EXPECT_EQ(draftCharm(run, "not-offered"), run);
        for (int pick = 0; pick < 3; ++pick) {
            ASSERT_EQ(run->phase, Phase::Draft);
            // Taking the front key three times works because a drafted charm leaves the offer,
            // which brings another to the front.
            run = draftCharm(run, offerKeys(*run).front());
            // The front event is the draft and not the earlier Opened, so the list tells of the
            // latest action alone.
            EXPECT_EQ(run->events->front().type, EventType::Drafted);
        }
        EXPECT_EQ(run->charms->size(), 3u);
        ASSERT_EQ(run->phase, Phase::Vault);
        EXPECT_EQ(offerKeys(*run).size(), 3u);
        run = takeTrophy(run, offerKeys(*run).front());
        ASSERT_TRUE(run->trophy.has_value());
        if (heat > 0) {
            ASSERT_EQ(run->phase, Phase::Potion);
            EXPECT_EQ(offerKeys(*run).size(), 1u);
            run = passPotion(run);
        }
        EXPECT_EQ(run->phase, Phase::Map);
        EXPECT_TRUE(gapDone(*run));  // before the first outlaw the map only rides out
        EXPECT_EQ(enterFight(run)->phase, Phase::Spin);
    }
    // Declining in the church skips pack, draft, vault and potion, and must leave no offer behind
    // on the map.
    RunPtr declined = leaveChurch(chooseGunslinger(newGunslingerRun(21), "cowboy", 0), false);
    EXPECT_EQ(declined->phase, Phase::Map);
    EXPECT_TRUE(offerKeys(*declined).empty());
}

TEST(Church, RidingAtRandomPlaysTheOpeningAndSkipsTheChurch) {
    const testing::WithShipped shipped;
    std::set<std::string> riders;
    for (std::int32_t seed = 1; seed <= 60; ++seed) {
        RunPtr run = chooseRandomGunslinger(newGunslingerRun(seed), 1);
        ASSERT_EQ(run->phase, Phase::Map);
        EXPECT_EQ(run->heat, 1);
        EXPECT_EQ(run->charms->size(), 3u);
        EXPECT_TRUE(run->trophy.has_value());
        // Opened has to come first, since the whole random opening is one action and the pack is
        // opened before any charm is drafted.
        EXPECT_EQ(run->events->front().type, EventType::Opened);
        EXPECT_EQ(run->events->front().as<OpenedFields>().pack.size(), 3u);
        riders.insert(run->gunslinger);
        EXPECT_EQ(chooseRandomGunslinger(newGunslingerRun(seed), 1)->seed, run->seed);
    }
    // Sixty seeds must bring up at least six different riders, which a choice stuck on a few of
    // them would not.
    EXPECT_GE(riders.size(), 6u);
}

// The rules a run must keep after any action. A failed ASSERT leaves this helper but not the test
// that called it, so the caller goes on to its next step.
void expectSound(const Run& run, const std::string& where) {
    auto broken = checkRun(run);
    ASSERT_FALSE(broken.has_value()) << where << ": " << *broken;
    ASSERT_GE(run.coins, 0) << where;
    ASSERT_LE(run.coins, RULES.MAX_COINS) << where;
    ASSERT_GE(run.reels, RULES.START_REELS) << where;
    ASSERT_LE(run.reels, RULES.MAX_REELS) << where;
    ASSERT_LE(run.rows, RULES.MAX_ROWS) << where;
    ASSERT_FALSE(run.bag->empty()) << where;
    // The larger of the two limits applies, so a run whose own limit lies below the common one is
    // still allowed the common number.
    ASSERT_LE(static_cast<int>(run.charms->size()), std::max(maxCharms(run), RULES.MAX_CHARMS)) << where;
    // The place is set exactly while the phase is Place; a place left over afterwards fails as
    // surely as a missing one.
    ASSERT_EQ(run.place.has_value(), run.phase == Phase::Place) << where;
    std::set<int> uids;
    for (const SymbolInstance& s : *run.bag) ASSERT_TRUE(uids.insert(s.uid).second) << where << ": uid " << s.uid << " twice";
}

TEST(Church, WholeRunsThroughActionsAloneStaySoundAndReplayAlike) {
    const testing::WithShipped shipped;
    std::set<Phase> phases;
    const char* riders[] = {"cowboy", "scout", "trapper", "powderman", "croupier", "prospector", "sheriff", "rancher", "vaquero"};
    int ended = 0;
    // Nine riders and four heats share no factor, so 36 seeds pair each rider with each heat once.
    // Every third seed plays at random, which falls to the riders at indexes 0, 3 and 6.
    for (std::int32_t seed = 1; seed <= 36; ++seed) {
        Policy policy = seed % 3 == 0 ? Policy::Random : Policy::Greedy;
        RunPtr first = chooseGunslinger(newGunslingerRun(seed), riders[seed % 9], seed % 4);
        RunPtr run = first;
        Rng choices{seed};
        std::vector<std::string> did;
        // The bound equals the default maxSteps of rideRun, so this loop and the replay below stop
        // at the same point.
        for (int i = 0; i < 50000 && run->phase != Phase::Won && run->phase != Phase::Lost; ++i) {
            phases.insert(run->phase);
            BotStep s = botStep(run, policy, choices);
            // The same pointer back means the bot found no action that was accepted; the count of
            // ended runs below then comes up short.
            if (s.run == run) break;
            expectSound(*s.run, fmt::format("seed {} step {} ({} in {})", seed, i, s.did, phaseName(run->phase)));
            did.push_back(s.did);
            run = s.run;
        }
        // The loop notes a phase before acting, so the phase a run ends in has to be added here.
        phases.insert(run->phase);
        ended += run->phase == Phase::Won || run->phase == Phase::Lost;
        // The first generator has been drawn from by now; the replay needs a new one from the same
        // seed to make the same choices.
        Rng again{seed};
        RunPtr replay = rideRun(first, policy, again);
        EXPECT_EQ(digest(*replay), digest(*run)) << seed;
    }
    EXPECT_EQ(ended, 36);
    for (Phase phase : {Phase::Church, Phase::Booster, Phase::Draft, Phase::Vault, Phase::Potion, Phase::Map, Phase::Place,
                        Phase::Spin, Phase::Line, Phase::Lost}) {
        EXPECT_TRUE(phases.count(phase)) << phase;
    }
}

TEST(Church, AFinishedRunTeachesTheRecord) {
    const testing::WithShipped shipped;
    // A won run is built by hand from a new one, so the outcome rests on the values set here and
    // not on how a fight goes.
    rules::Run won = *newRun(4, 2);
    won.phase = Phase::Won;
    won.beaten = 8;
    won.coins = 100;
    won.spins = 50;
    won.bestHit = 70;
    won.charms = share(std::vector<std::string>{"lantern"});
    won.trophy = "detonator";
    RunOutcome outcome = runOutcome(won);
    ASSERT_TRUE(outcome.score);
    EXPECT_EQ(*outcome.score, 5000);
    EXPECT_EQ(outcome.badges, 2);
    EXPECT_EQ(outcome.downed.size(), 8u);

    struct Case {
        int metaHeat, runHeat, after;
    };
    // A win below the record's heat leaves it at 2, a win at that heat raises 2 to 3, and at 3 it
    // stays.
    for (const Case& c : {Case{2, 0, 2}, Case{2, 2, 3}, Case{3, 3, 3}}) {
        MetaCounts meta;
        meta.heat = c.metaHeat;
        outcome.heat = c.runHeat;
        MetaCounts next = learnRun(meta, outcome);
        EXPECT_EQ(next.heat, c.after);
        EXPECT_EQ(next.runs, 1);
        EXPECT_EQ(next.wins, 1);
        EXPECT_EQ(next.furthest, 8);
    }
    MetaCounts taught = learnRun({}, outcome);
    EXPECT_EQ(newlyStarred(taught.won, outcome), std::vector<std::string>{});
    // With the lantern already known, the trophy alone is new: charms and trophies share one list
    // of what has won.
    EXPECT_EQ(newlyStarred({"lantern"}, outcome), std::vector<std::string>{"detonator"});

    // A copy of the won run with a new phase and count, so the missing score and win come from the
    // loss itself. The run is still counted.
    rules::Run lost = won;
    lost.phase = Phase::Lost;
    lost.beaten = 3;
    RunOutcome loss = runOutcome(lost);
    EXPECT_FALSE(loss.score);
    MetaCounts afterLoss = learnRun({}, loss);
    EXPECT_EQ(afterLoss.runs, 1);
    EXPECT_EQ(afterLoss.wins, 0);
    EXPECT_TRUE(afterLoss.won.empty());
    EXPECT_EQ(afterLoss.heat, 0);

    struct ScoreCase {
        int coins, spins, total, badges;
    };
    // The totals equal coins times (100 minus spins): 7 × 1 = 7, 50 × 0 = 0 and 100 × 100 = 10000,
    // as the 5000 above is 100 × 50.
    for (const ScoreCase& c : {ScoreCase{7, 99, 7, 1}, ScoreCase{50, 100, 0, 1}, ScoreCase{100, 0, 10000, 3}}) {
        rules::Run r = won;
        r.coins = c.coins;
        r.spins = c.spins;
        auto s = runScore(r);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->total, c.total);
        EXPECT_EQ(s->badges, c.badges);
    }
    rules::Run practice = won;
    practice.practice = true;
    // Practice teaches nothing: even the count of runs stays at 0.
    EXPECT_EQ(learnRun({}, runOutcome(practice)).runs, 0);
    EXPECT_TRUE(lockedTrophies({}).empty());  // no shipped trophy waits on an outlaw
}

}  // namespace
}  // namespace rules
