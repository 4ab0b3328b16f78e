// Many thousands of random actions from random seeds: after every action the stored-run checks hold,
// coins stay in range, and a refused action hands back the very same run.
#include <gtest/gtest.h>

#include "src/rules/bot.h"
#include "src/rules/events.h"
#include "src/rules/rules.h"
#include "src/rules/testing/fixture.h"

namespace rules {
namespace {

// A failed ASSERT returns from this helper only, so the test itself carries on. The message
// carries the whole run as text, to show the state that broke.
void expectSound(const Run& run, const std::string& where) {
    auto broken = checkRun(run);
    ASSERT_FALSE(broken.has_value()) << where << ": " << *broken << "\n" << canonical(run);
    ASSERT_GE(run.coins, 0) << where;
    ASSERT_LE(run.coins, RULES.MAX_COINS) << where;
    ASSERT_GE(run.fight->hp, 0) << where;
    ASSERT_LE(run.fight->hp, run.fight->maxHp) << where;
    ASSERT_GE(run.charge, 0) << where;
    ASSERT_LE(run.charge, chargeMax(run)) << where;
    for (const SymbolInstance& s : *run.bag) ASSERT_GT(s.uid, 0) << where;
}

// Each game sets up a random machine, enters a fight and plays up to 120 random steps; each
// accepted step is checked before it becomes the current run.
TEST(Property, RandomActionsKeepTheRunSound) {
    testing::useFixture();
    // The null entry leaves the new run's trophy as it is.
    const char* trophies[] = {nullptr, "croupiers-thumb", "hitching-post", "detonator", "last-rites", "twelve-gauge",
                              "loaded-dice", "willies-deck", "gamblers-chip", "golden-spike"};
    const std::vector<std::vector<std::string>> charmSets = {
        {}, {"gang-colors", "homestead"}, {"adobe-walls", "quick-draw"}, {"ghost-town", "sinners-tithe", "lantern"},
        {"hall-of-mirrors", "glass-spurs"}, {"branding-iron", "dead-mans-switch"}, {"silver-bullet"}, {"royal-flush", "whirlwind"}};
    // All choices come from this one generator with a fixed seed, so a failure repeats exactly.
    // Adding or removing a draw changes everything after it.
    Rng pick{20240601};
    int actions = 0;
    for (int game = 0; game < 120; ++game) {
        std::int32_t seed = static_cast<std::int32_t>(pick.integer(1 << 30));
        RunPtr run = newRun(seed, pick.integer(4));
        const char* trophy = trophies[pick.integer(static_cast<int>(std::size(trophies)))];
        const auto& charms = charmSets[static_cast<std::size_t>(pick.integer(static_cast<int>(charmSets.size())))];
        run = testing::edited(run, [&](rules::Run& r, Fight&) {
            if (trophy) r.trophy = trophy;
            r.charms = share(charms);
            r.reels = 3 + pick.integer(3);
            r.rows = 3 + pick.integer(3);
            // The grid is rebuilt for the size just drawn, 3 to 5 each way: 4 reels of 5 rows need
            // 20 cells.
            r.grid = share(Grid(static_cast<std::size_t>(r.reels * r.rows)));
            // Every rider's bonus round, and a charge meter that often calls the herd.
            const char* riders[] = {"cowboy", "scout", "trapper", "powderman", "croupier", "prospector", "sheriff", "rancher", "vaquero"};
            r.gunslinger = riders[pick.integer(9)];
            // Draws run from 0 to 5, so three of the six end up at 3.
            r.charge = std::min(pick.integer(6), 3);
        });
        run = enterFightAt(run, pick.integer(8));
        expectSound(*run, "enter");
        for (int step = 0; step < 120 && run->phase != Phase::Lost && run->phase != Phase::Won && run->phase != Phase::Wheel; ++step) {
            int cells = static_cast<int>(run->grid->size());
            RunPtr next;
            std::string what;
            // Ordinary actions are not tried during a bonus round; they wait until the round is
            // over.
            if (inBonusRound(*run)) {
                // In a bonus round: the bot's steps, and taps of every kind that the round may refuse.
                switch (pick.integer(4)) {
                    case 0: next = bonusStep(run, Policy::Random, pick)->run; what = "bonus step"; break;
                    case 1: next = advanceBonus(run); what = "advance"; break;
                    // Picks reach one past each end: with 9 cells they run from -1 to 9, and both
                    // ends lie outside the grid.
                    case 2: next = pick.integer(2) ? huntShoot(run, pick.integer(cells + 2) - 1) : blastChoose(run, pick.integer(cells + 2) - 1); what = "pick"; break;
                    default:
                        next = pick.integer(3) == 0 ? duelDraw(run, pick.next() * 3 - 1.5) : pick.integer(2) ? dropBall(run, pick.integer(9) - 1) : huntBank(run);
                        what = "tap";
                        break;
                }
            } else switch (pick.integer(12)) {
                // Spinning and firing take three cases of twelve each, so that games get somewhere
                // between the rarer actions.
                case 0: case 1: case 2: next = spin(run); what = "spin"; break;
                case 3: case 4: case 5: {
                    const auto& paths = allPaths(run->reels, run->rows);
                    Path p = paths[static_cast<std::size_t>(pick.integer(static_cast<int>(paths.size())))];
                    // One shot in eight gets a random last cell, from -2 to cells + 1. It may lie
                    // outside the grid or break the path's shape, which fireLine has to cope with.
                    if (pick.integer(8) == 0) p.back() = pick.integer(cells + 4) - 2;
                    next = fireLine(run, p);
                    what = "fire";
                    break;
                }
                // The highest draw equals the number of reels, one past the last reel; the nudge
                // below also tries -1.
                case 6: next = holdReel(run, pick.integer(run->reels + 1) - 0); what = "hold"; break;
                case 7: next = nudgeReel(run, pick.integer(run->reels + 2) - 1); what = "nudge"; break;
                case 8: next = rerollReel(run, pick.integer(run->reels)); what = "reroll"; break;
                case 9: next = pick.integer(2) ? respin(run) : dropWildCard(run, pick.integer(cells + 2) - 1); what = "respin/wild"; break;
                case 10: next = pick.integer(2) ? fireGauge(run) : gaugeNext(run); what = "gauge"; break;
                default: next = pick.integer(2) ? startBonus(run, bonusOf(*run)) : switchBet(run, 1 + pick.integer(3)); what = "bonus/bet"; break;
            }
            // Counted before the check for refusal, so refused actions are included.
            ++actions;
            // The same pointer means the action was refused. The run is unchanged and was checked
            // before, so only the step is used up.
            if (next == run) {
                ASSERT_EQ(next->events, run->events) << what;
                continue;
            }
            // A run back on the map goes straight into its next fight, so no places are visited
            // here and the steps stay on fights and bonus rounds.
            if (next->phase == Phase::Map) next = enterFightAt(next, next->beaten);
            expectSound(*next, what + " in game " + std::to_string(game));
            run = next;
        }
    }
    // 120 games of 120 steps give at most 14400 actions; the lower bound fails the test if games
    // end so early that little was tried.
    EXPECT_GT(actions, 5000);
}

}  // namespace
}  // namespace rules
