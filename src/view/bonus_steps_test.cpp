/*
 * Plays bonus rounds through the rules with fixed seeds and checks that the steps, plates and
 * texts the view derives agree with what the rules did. Most tests go the same way: bonusRun puts
 * a run at the door of a bonus, playRound lets the bot finish the round and keeps the run and its
 * steps after each move, and the test compares step counts, times and texts with that run's events
 * and banked totals. The later tests skip the bot and call single helpers, such as the wheel's
 * plates, the duel's tap and marker, the dynamite's hops and the drop's flight. Expected values
 * come from the rules' own state where possible, so they hold for any seed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "src/rules/bot.h"
#include "src/rules/testing/fixture.h"
#include "src/view/bonus_steps.h"
#include "src/view/wheel_scene_plan.h"

namespace view {
namespace {

using rules::EventType;
using rules::Phase;
using rules::RunPtr;
using K = BonusStepKind;

// A run in phase "bonus" after a real spin of the first fight, riding with `gunslinger`.
RunPtr bonusRun(const std::string& gunslinger, std::int32_t seed) {
    // The phase and the rider are written straight into the run rather than earned by play, so a
    // test can open the round it wants from any seed.
    rules::testing::useFixture();
    RunPtr run = rules::spin(rules::enterFightAt(rules::newRun(seed), 0));
    return rules::testing::edited(run, [&](rules::Run& r, rules::Fight&) {
        r.phase = Phase::Bonus;
        r.gunslinger = gunslinger;
    });
}

// Every reveal of a round played out by the bot: the run after each step and its steps.
struct Reveal {
    RunPtr run;
    std::vector<BonusStep> steps;
};
// Records the opening first, with the intro flag on, then lets the greedy bot move until the run
// is back in phase Line. The result holds at least that opening reveal, so callers may use front()
// and back().
std::vector<Reveal> playRound(const std::string& gunslinger, const std::string& id, std::int32_t seed) {
    RunPtr run = rules::startBonus(bonusRun(gunslinger, seed), id);
    const BonusTimings t = BonusTimings::shipped();
    std::vector<Reveal> out{{run, bonusSteps(*run, *run->events, t, true)}};
    // The bot's choices are drawn from the same seed as the run, so a failing seed plays out the
    // same way again.
    rules::Rng choices{seed};
    for (int i = 0; i < 200 && run->phase != Phase::Line; ++i) {
        auto step = rules::bonusStep(run, rules::Policy::Greedy, choices);
        // The same pointer coming back means the move changed nothing. Stopping here leaves the
        // phase short of Line, and the check after the loop then reports the round by its id.
        if (!step || step->run == run) break;
        run = step->run;
        // A move without events has nothing to show and leaves no entry, so there can be fewer
        // reveals than moves. The tests rely on this when they demand steps in each reveal.
        if (!run->events->empty()) out.push_back({run, bonusSteps(*run, *run->events, t, false)});
    }
    // An EXPECT, because gtest's ASSERT macros return without a value and so can't be used in a
    // function that returns one.
    EXPECT_EQ(run->phase, Phase::Line) << id;
    return out;
}

int countOf(const std::vector<BonusStep>& steps, K kind) {
    return static_cast<int>(std::count_if(steps.begin(), steps.end(), [&](const BonusStep& s) { return s.kind == kind; }));
}

int countEvents(const rules::Run& run, EventType type) {
    return static_cast<int>(std::count_if(run.events->begin(), run.events->end(), [&](const rules::RunEvent& e) { return e.type == type; }));
}

// Runs nine rounds with three seeds each, twenty-seven in all, against the frame they share: dark,
// title and lift at the start, one celebration, and an end step closing each reveal.
TEST(BonusSteps, EveryRoundOpensWithTheIntroAndClosesWithItsCelebration) {
    struct Case {
        std::string gunslinger, id, title, word;
    };
    const Case cases[] = {
        {"cowboy", "stampede", "STAMPEDE!", "STAMPEDE!"},   {"scout", "buffalo-jump", "JUMP!", "JUMP!"},
        {"trapper", "buffalo-hunt", "HUNT!", "HUNT!"},      {"powderman", "buffalo-blast", "BLAST!", "BLAST!"},
        {"croupier", "buffalo-spin", "SPIN!", "SPIN!"},     {"prospector", "gold-rush", "RUSH!", "RUSH!"},
        {"sheriff", "quick-draw", "SHOWDOWN!", "SHOWDOWN!"}, {"rancher", "big-sky", "STARGAZE!", "STARGAZE!"},
        {"vaquero", "drop", "DROP!", "DROP!"},
    };
    for (const Case& c : cases) {
        for (std::int32_t seed : {3, 77, 901}) {
            // The trace adds round and seed to each failure below, which otherwise could not be
            // told apart inside the two loops.
            SCOPED_TRACE(c.id + " seed " + std::to_string(seed));
            std::vector<Reveal> reveals = playRound(c.gunslinger, c.id, seed);
            ASSERT_FALSE(reveals.empty());
            const std::vector<BonusStep>& first = reveals.front().steps;
            // Fatal on failure, since the fixed indexes below would read past a shorter list. Four
            // is the three intro steps plus the end.
            ASSERT_GE(first.size(), 4u);
            EXPECT_EQ(first[0].kind, K::Dark);
            EXPECT_EQ(first[0].sound, "bonus-whip");
            EXPECT_EQ(first[1].kind, K::Title);
            EXPECT_EQ(first[1].text, c.title);
            EXPECT_EQ(first[2].kind, K::Lift);
            int finales = 0;
            for (const Reveal& r : reveals) {
                ASSERT_FALSE(r.steps.empty());
                EXPECT_EQ(r.steps.back().kind, K::End);
                // Steps may share a time, since the comparison is strict: a coin's flight starts
                // at the very moment its cell stops.
                EXPECT_TRUE(std::is_sorted(r.steps.begin(), r.steps.end(), [](const BonusStep& a, const BonusStep& b) { return a.at < b.at; }));
                finales += countOf(r.steps, K::Finale);
                if (countOf(r.steps, K::Finale) == 1) {
                    // The celebration is the last thing before the end, and the round is banked.
                    EXPECT_EQ(r.steps[r.steps.size() - 2].kind, K::Finale);
                    EXPECT_EQ(r.steps[r.steps.size() - 2].text, c.word);
                    EXPECT_EQ(r.run->phase, Phase::Line);
                }
            }
            // Summed over the whole round, so both a round that ends without its celebration and
            // one that celebrates twice fail here.
            EXPECT_EQ(finales, 1) << "one celebration a round";
        }
    }
}

// Compares the steps of five rounds with their events. The counts are taken over a whole reveal,
// so they hold as long as a reveal carries no more than one respin or wave.
TEST(BonusSteps, EachRoundShowsItsOwnStepsForItsEvents) {
    for (std::int32_t seed : {3, 77, 901}) {
        SCOPED_TRACE(seed);
        // The stampede stops every open cell of each respin, one at a time, a semitone higher each.
        for (const Reveal& r : playRound("cowboy", "stampede", seed)) {
            for (const rules::RunEvent& e : *r.run->events) {
                if (e.type != EventType::StampedeSpin) continue;
                // Locked cells stay put, so the rest must stop: five reels of three rows with 4
                // locked leave 15 - 4 = 11 stops.
                int open = r.run->reels * r.run->rows - static_cast<int>(e.as<rules::StampedeSpinFields>().locked.size());
                EXPECT_EQ(countOf(r.steps, K::Stop), open);
                auto stop = std::find_if(r.steps.begin(), r.steps.end(), [](const BonusStep& s) { return s.kind == K::Stop; });
                auto whirl = std::find_if(r.steps.begin(), r.steps.end(), [](const BonusStep& s) { return s.kind == K::Whirl; });
                ASSERT_NE(whirl, r.steps.end());
                // The last cell of the last respin crawls in longer, with less to wait for when few are open.
                const BonusTimings t = BonusTimings::shipped();
                // The first stop is what gets timed, so the longer crawl shows up in it only if
                // that stop is also the last one, with a single cell open. With two or more open
                // the crawl belongs to a later stop, and the plain spin time is expected.
                bool crawls = e.as<rules::StampedeSpinFields>().remaining == 0 && open == 1;
                EXPECT_NEAR(stop->at - whirl->at, t.herdSpinS + (crawls ? 0.6 * t.herdTeaseS : 0), 1e-9);
            }
        }
        // The hunt shows one card a shot.
        for (const Reveal& r : playRound("trapper", "buffalo-hunt", seed)) {
            EXPECT_EQ(countOf(r.steps, K::Card), countEvents(*r.run, EventType::HuntShot));
            // Zero until the hunt is over: a reveal without HuntEnd must show no Turn, and the one
            // with it shows one for each row, so 1 * 3 = 3 on three rows.
            EXPECT_EQ(countOf(r.steps, K::Turn), countEvents(*r.run, EventType::HuntEnd) * r.run->rows);
        }
        // The blast bursts the rest of the chosen row and reel, farthest first, then the chosen cell.
        for (const Reveal& r : playRound("powderman", "buffalo-blast", seed)) {
            // Reveals without a choice are passed over before `chosen` is read, as it is an
            // optional that is dereferenced below.
            if (!countEvents(*r.run, EventType::BlastChoice)) continue;
            const rules::BlastRound& b = *r.run->blastRound;
            std::vector<int> bursts;
            for (const BonusStep& s : r.steps) {
                if (s.kind == K::Burst) bursts.push_back(s.cells.front());
                // Collecting ends at the explosion, so bursts that come after it, for instance
                // from a chain, don't count towards the chosen row and reel.
                if (s.kind == K::Explode) break;
            }
            // The chosen cell lies on both lines and is left out of both: (reels - 1) + (rows -
            // 1), which is 4 + 2 = 6 for five reels of three rows.
            EXPECT_EQ(static_cast<int>(bursts.size()), r.run->reels + r.run->rows - 2);
            const int rows = r.run->rows, chosen = *b.chosen;
            // Cells are numbered down one reel after another, so c / rows is the reel and c % rows
            // the row. With three rows and cell 7 chosen (reel 2, row 1), cell 1 (reel 0, row 1)
            // is 2 away and cell 8 is 1 away.
            auto distance = [&](int c) { return std::abs(c / rows - chosen / rows) + std::abs(c % rows - chosen % rows); };
            // Sorted by falling distance. Cells equally far from the chosen one may burst in
            // either order.
            EXPECT_TRUE(std::is_sorted(bursts.begin(), bursts.end(), [&](int a, int c) { return distance(a) > distance(c); }));
            EXPECT_EQ(countOf(r.steps, K::Explode), 1);
            // The acts come from three places, the row, the column and the lines of the chain, and
            // the steps must show the sum of them all.
            std::size_t acts = b.rowLine.acts.size() + b.columnLine.acts.size();
            for (const rules::BlastLine& l : b.chain) acts += l.acts.size();
            EXPECT_EQ(countOf(r.steps, K::Act), static_cast<int>(acts));
        }
        // Every free spin of the rush draws its best line.
        for (const Reveal& r : playRound("prospector", "gold-rush", seed)) {
            EXPECT_EQ(countOf(r.steps, K::Line), countEvents(*r.run, EventType::RushSpin));
        }
        // Each jump wave lights, shatters and refills what it cleared.
        for (const Reveal& r : playRound("scout", "buffalo-jump", seed)) {
            for (const rules::RunEvent& e : *r.run->events) {
                // Compares with the cells the wave itself reports as cleared, so a reveal with no
                // wave in it is not checked.
                if (e.type == EventType::BuffaloWave) EXPECT_EQ(countOf(r.steps, K::Shatter), static_cast<int>(e.as<rules::BuffaloWaveFields>().cleared.size()));
            }
        }
    }
}

// The whole round's flights to the tally, summed per box ("+n" texts; "+n×" in the multiplier box).
std::map<std::string, int> flown(const std::vector<Reveal>& reveals) {
    std::map<std::string, int> sums;
    for (const Reveal& r : reveals) {
        for (const BonusStep& s : r.steps) {
            // Cutting the first character drops the plus sign, and stoi stops at the first
            // character that is no digit, so "+2×" adds 2. A box seen for the first time starts
            // from 0.
            if (s.kind == K::Fly) sums[s.box] += std::stoi(s.text.substr(1));
        }
    }
    return sums;
}

// Reads the newest bonus from the draft of the round's last run. With no bonus there it gives zero
// amounts, so a round that banked nothing can be compared like the others.
rules::Amounts bankedOf(const Reveal& last) {
    const auto& bonuses = last.run->fight->draft->bonuses;
    return bonuses.empty() ? rules::Amounts{} : bonuses.back().totals;
}

// Rebuilds each round's bank from what the player saw fly: box sums from flown, times the
// multiplier where the round has one, against the totals in bankedOf.
TEST(BonusSteps, RewardsFlyToTheTallyAsTheRoundsWinThem) {
    for (std::int32_t seed : {3, 77, 901}) {
        SCOPED_TRACE(seed);
        // The stampede's coins fly as they lock and its spurs raise the multiplier: what is banked
        // is what flew, times the multiplier the spurs built.
        std::vector<Reveal> herd = playRound("cowboy", "stampede", seed);
        std::map<std::string, int> f = flown(herd);
        // Without this the comparisons below could pass with nothing but zeros on both sides.
        EXPECT_GT(f["attack"] + f["block"] + f["coins"], 0) << "the herd lands coins";
        // The multiplier starts at 1 and the flights hold just what was added. With no spur the
        // box is missing and reads 0, leaving x at 1; with +2 flown, an attack of 6 must bank 6 *
        // 3 = 18.
        const int x = 1 + f["multiplier"];
        const rules::Amounts banked = bankedOf(herd.back());
        EXPECT_EQ(banked.shoot, f["attack"] * x);
        EXPECT_EQ(banked.guard, f["block"] * x);
        EXPECT_EQ(banked.pays, f["coins"] * x);
        for (const Reveal& r : herd) {
            for (std::size_t k = 0; k < r.steps.size(); ++k) {
                if (r.steps[k].kind != K::Fly) continue;
                // Stops the test before k - 1 can wrap round, as k is unsigned.
                ASSERT_GT(k, 0u);
                EXPECT_EQ(r.steps[k - 1].kind, K::Stop) << "a coin flies as it locks";
                // Same cells and same time, directly after the stop: a coin's flight belongs to
                // the cell that has just come to rest, with no other step in between.
                EXPECT_EQ(r.steps[k - 1].cells, r.steps[k].cells);
                EXPECT_DOUBLE_EQ(r.steps[k - 1].at, r.steps[k].at);
            }
        }
        // A hunt card's value flies 0.56 s after it shows; the bank is the flown totals times the
        // multiplier the golden heads raised, or nothing when spooked.
        std::vector<Reveal> hunt = playRound("trapper", "buffalo-hunt", seed);
        for (const Reveal& r : hunt) {
            for (std::size_t k = 0; k < r.steps.size(); ++k) {
                if (r.steps[k].kind != K::Fly) continue;
                // Looks only among the steps before the flight, so a card that shows its cell
                // after the value has flown counts as not found and fails the next check.
                auto card = std::find_if(r.steps.begin(), r.steps.begin() + static_cast<long>(k),
                                         [&](const BonusStep& s) { return s.kind == K::Card && s.cells == r.steps[k].cells; });
                ASSERT_NE(card, r.steps.begin() + static_cast<long>(k));
                EXPECT_NEAR(r.steps[k].at - card->at, 0.56, 1e-9);
            }
        }
        f = flown(hunt);
        const rules::Amounts huntBanked = bankedOf(hunt.back());
        // The order of the two tests matters: the last event is read as the end of a hunt only
        // once the reveal is known to have a Call step.
        const bool spooked = countOf(hunt.back().steps, K::Call) && hunt.back().run->events->back().as<rules::HuntEndFields>().spooked;
        // The hunt's multiplier starts from the number of rows, not from 1 as in the stampede:
        // three rows and +2 flown make 5.
        const int m = hunt.back().run->rows + f["multiplier"];
        EXPECT_EQ(huntBanked.shoot, spooked ? 0 : f["attack"] * m);
        EXPECT_EQ(huntBanked.guard, spooked ? 0 : f["block"] * m);
        EXPECT_EQ(huntBanked.pays, spooked ? 0 : f["coins"] * m);
        // The rush's wins fly whole: together they are the round's totals.
        std::vector<Reveal> rush = playRound("prospector", "gold-rush", seed);
        f = flown(rush);
        EXPECT_GT(f["attack"] + f["block"] + f["coins"], 0) << "the rush pays a line";
        const rules::Amounts rushBanked = bankedOf(rush.back());
        // No multiplier here: the flights must already carry the full winnings.
        EXPECT_EQ(rushBanked.shoot, f["attack"]);
        EXPECT_EQ(rushBanked.guard, f["block"]);
        EXPECT_EQ(rushBanked.pays, f["coins"]);
    }
}

// First checks the pace on bare runs with given counts of open cells and respins, then adds up the
// whirl times of a round played on a large board.
TEST(BonusSteps, ALongStampedeIsPlayedFasterToFitItsCap) {
    const BonusTimings t = BonusTimings::shipped();
    rules::Run small, big;
    small.reels = small.rows = 3;
    big.reels = 9;
    big.rows = 5;
    // Three reels' respins fit the cap as they are; nine reels of forty-five open cells do not.
    EXPECT_DOUBLE_EQ(herdPace(small, 9, 2, t), 1.0);
    EXPECT_DOUBLE_EQ(herdPace(big, 1, 3, t), 1.0);
    // The longest a respin can take at normal speed: the spin, the stops at their own limit, and
    // the settling.
    const double length = t.herdSpinS + t.herdStopsMaxS + t.herdSettleS;
    // Eight respins remain after the current one, which makes nine. The pace is the time they
    // would need over the time allowed, so a need of twice the cap gives 2.
    EXPECT_NEAR(herdPace(big, 45, 8, t), length * 9 / t.herdMaxS, 1e-9);
    // Played out by the rules on a big machine, every respin together lasts at most the cap.
    for (std::int32_t seed : {3, 77}) {
        RunPtr run = rules::testing::edited(bonusRun("cowboy", seed), [](rules::Run& r, rules::Fight&) {
            r.reels = 9;
            r.rows = 5;
            // The grid has to be replaced together with the size, as its length must match 9 * 5 =
            // 45 cells. This is done before the bonus starts, so the round is set up on the big
            // board.
            r.grid = rules::share(rules::Grid(45));
        });
        run = rules::startBonus(run, "stampede");
        double respins = 0;
        rules::Rng choices{seed};
        for (int i = 0; i < 40 && run->phase != Phase::Line; ++i) {
            // Built without the intro, and before the bot moves, from the events of the run as it
            // stands.
            std::vector<BonusStep> steps = bonusSteps(*run, *run->events, t, false);
            auto whirl = std::find_if(steps.begin(), steps.end(), [](const BonusStep& s) { return s.kind == K::Whirl; });
            if (whirl != steps.end()) {
                // A respin lasts from its whirl to the first step that is neither a stop nor a
                // flight. Flights are passed over because coins take off between the stops.
                auto after = std::find_if(whirl + 1, steps.end(), [](const BonusStep& s) { return s.kind != K::Stop && s.kind != K::Fly; });
                respins += after->at - whirl->at;
            }
            auto step = rules::bonusStep(run, rules::Policy::Greedy, choices);
            if (!step || step->run == run) break;
            run = step->run;
        }
        // Guards the upper bound below, which a sum of 0 would satisfy without a single whirl
        // having been found.
        EXPECT_GT(respins, 0);
        EXPECT_LE(respins, t.herdMaxS + 1e-9) << seed;
    }
}

// Spins the wheel to the end of the round and compares the plate shown before a spin with what the
// landing then did to the totals.
TEST(BonusSteps, TheWheelsPlatesReadWhatTheRulesBank) {
    for (std::int32_t seed : {3, 77, 901}) {
        SCOPED_TRACE(seed);
        RunPtr run = rules::startBonus(bonusRun("croupier", seed), "buffalo-spin");
        for (int i = 0; i < 40 && run->phase == Phase::BuffaloSpin; ++i) {
            RunPtr next = rules::spinBuffaloWheel(run);
            ASSERT_NE(next, run);
            // A spin and its landing are separate moves, so the comparison is made just on the
            // move where `landed` goes from empty to set while the round is still on.
            if (next->phase == Phase::BuffaloSpin && next->spinRound->landed && !run->spinRound->landed) {
                // The wedge it landed on promised, before the spin, exactly what the totals grew by.
                const rules::SpinRound& was = *run->spinRound;
                const rules::SpinRound& now = *next->spinRound;
                const std::string& w = now.wedges[static_cast<std::size_t>(*now.landed)];
                // Taken from the run before the landing: the plate is a promise, and reading it
                // from `next` would test it against totals and a multiplier that had already
                // moved.
                const std::string plate = wedgePlate(*run, w);
                // A plate holds one number while the totals are kept in three, so their growth is
                // added up. The multiplier is left out and is checked in the wild branch.
                const int grew = (now.totals.shoot - was.totals.shoot) + (now.totals.guard - was.totals.guard) + (now.totals.pays - was.totals.pays);
                if (w == "wild") {
                    // The plate names the multiplier as it was before landing, and the landing
                    // raises it by one: with 2 on the plate, the round goes on at 3.
                    EXPECT_EQ(plate, "×" + std::to_string(was.multiplier));
                    EXPECT_EQ(now.multiplier, was.multiplier + 1);
                } else if (w == "sin") {
                    EXPECT_EQ(plate, "");
                    EXPECT_EQ(grew, 0);
                } else {
                    EXPECT_EQ(plate, std::to_string(grew)) << w;
                }
                const WheelPlates p = wheelPlates(now);
                EXPECT_EQ(p.attack, now.totals.shoot);
                EXPECT_EQ(p.guard, now.totals.guard);
                EXPECT_EQ(p.coins, now.totals.pays);
                EXPECT_EQ(p.spinsLeft, now.remaining);
                EXPECT_EQ(p.multiplier, now.multiplier);
            }
            run = next;
        }
        EXPECT_EQ(run->phase, Phase::Line);
    }
    // Under the bell a plate shows the halved value, rounded as the rules round it.
    RunPtr belled = rules::testing::edited(rules::startBonus(bonusRun("croupier", 3), "buffalo-spin"), [](rules::Run& r, rules::Fight&) {
        r.charms = rules::share(std::vector<std::string>{"stampede-bell"});
        // The round is held through a shared pointer, so it is copied, changed and put back as a
        // new one instead of being edited in place.
        rules::SpinRound s = *r.spinRound;
        // Times 3 these give 21, 15 and 9, which all halve to something and a half: 10.5, 7.5 and
        // 4.5. Cutting off would give 10, 7 and 4, and rounding halves to even would give 10, 8
        // and 4, so the three plates together pin rounding up.
        s.base = {7, 5, 3};
        s.multiplier = 3;
        r.spinRound = rules::share(s);
    });
    // The plates below are worked out for half value, so a different percentage ends the test here
    // instead of showing up as wrong plates.
    ASSERT_EQ(rules::mods(*belled).bellPct, 50);
    EXPECT_EQ(wedgePlate(*belled, "cowboy"), "11");  // 21 at half, rounded up
    EXPECT_EQ(wedgePlate(*belled, "desert"), "8");   // 7.5
    EXPECT_EQ(wedgePlate(*belled, "gold"), "5");     // 4.5
    // A wild shows the multiplier itself, which the bell does not halve.
    EXPECT_EQ(wedgePlate(*belled, "wild"), "×3");
}

// Checks the celebration's text alone, from a round's id and amounts, without playing anything.
TEST(BonusSteps, TheCelebrationNamesWhatWasBanked) {
    BonusFinale won = bonusFinale("big-sky", {12, 30, 4});
    EXPECT_EQ(won.title, "STARGAZE!");
    ASSERT_EQ(won.lines.size(), 3u);
    // The block leads although it is the second of the amounts passed in; attack and coins follow.
    EXPECT_EQ(won.lines[0], (std::pair<int, std::string>{30, "BLOCK FOR YOUR NEXT LINE"}));
    EXPECT_EQ(won.lines[1], (std::pair<int, std::string>{12, "ATTACK BANKED"}));
    EXPECT_EQ(won.lines[2], (std::pair<int, std::string>{4, "COINS BANKED"}));
    struct Case {
        std::string id, guard, nothing;
    };
    // The wording differs by round: the same guard of 5 is called guard in one, block in others,
    // and block for the next line in the rest.
    for (const Case& c : {Case{"stampede", "GUARD BANKED", "ROUND COMPLETE"}, Case{"buffalo-spin", "BLOCK BANKED", "SPIN COMPLETE"},
                          Case{"quick-draw", "BLOCK FOR YOUR NEXT LINE", "OUTDRAWN"}, Case{"drop", "BLOCK FOR YOUR NEXT LINE", "NO DICE"},
                          Case{"gold-rush", "BLOCK FOR YOUR NEXT LINE", "PANNED OUT"}, Case{"buffalo-hunt", "BLOCK BANKED", "HUNT COMPLETE"}}) {
        EXPECT_EQ(bonusFinale(c.id, {0, 5, 0}).lines.at(0).second, c.guard) << c.id;
        // With all amounts at zero there are no lines, and the round's own phrase in `nothing`
        // stands in for them.
        BonusFinale none = bonusFinale(c.id, {});
        EXPECT_TRUE(none.lines.empty());
        EXPECT_EQ(none.nothing, c.nothing);
    }
}

// Follows a tap from its place on the bar to an offset, and from the offset through the rules to
// the words called out.
TEST(BonusSteps, TheDuelJudgesATapAcrossTheZone) {
    // The zone's edge is a hit; just past it a miss.
    const double zone = 0.5;
    struct Case {
        double p;
        std::optional<double> offset;
    };
    // The zone is centred on 0.5 and half its width counts as 1, so 0.5375 is 0.0375 / 0.25 =
    // 0.15. The edges 0.25 and 0.75 are exact in binary, which lets them be tested as hits without
    // any slack.
    for (const Case& c : {Case{0.5, 0.0}, Case{0.25, -1.0}, Case{0.75, 1.0}, Case{0.2499, std::nullopt}, Case{0.7501, std::nullopt},
                          Case{0.5375, 0.15}}) {
        std::optional<double> got = duelOffset(c.p, zone);
        ASSERT_EQ(got.has_value(), c.offset.has_value()) << c.p;
        if (got) EXPECT_NEAR(*got, *c.offset, 1e-9) << c.p;
    }
    // The call follows the rules' judgement: within the centre band it is both.
    RunPtr duel = rules::startBonus(bonusRun("sheriff", 5), "quick-draw");
    // The first entry spells out its type so that the bare pairs after it can take it over. Each
    // draw starts from the same `duel`, so no case builds on the one before.
    for (auto [offset, call] : {std::pair<std::optional<double>, std::string>{0.15, "BOTH ×2"}, {-0.6, "ATTACK ×1"}, {0.6, "GUARD ×1"},
                                {std::nullopt, "MISSED"}}) {
        RunPtr drawn = rules::duelDraw(duel, offset);
        ASSERT_NE(drawn, duel);
        EXPECT_EQ(duelCall(drawn->events->front()), call);
    }
    // The marker bounces between the bar's ends, faster on later draws.
    for (double t = 0; t < 6; t += 0.05) {
        EXPECT_GE(duelMarker(t, 0), 0);
        EXPECT_LE(duelMarker(t, 0), 1);
    }
    EXPECT_EQ(duelMarker(0, 0), 0);
    // Speed is judged by how far the marker has come at the same moment, which needs a time so
    // early that neither has turned back yet.
    EXPECT_GT(duelMarker(0.3, 4), duelMarker(0.3, 0));
}

// Walks the whole list of hops once for timing and coverage, then asks for it again to see that it
// repeats.
TEST(BonusSteps, TheDynamiteHopsOverEveryCellTheSameWayEachTime) {
    RunPtr blast = rules::startBonus(bonusRun("powderman", 11), "buffalo-blast");
    const int cells = blast->reels * blast->rows;
    DynamiteHops hops = dynamiteHops(*blast, cells, 30);
    // At gaps of at most 0.24 a span of 30 holds about 125 hops, so more than 100 must come back.
    // That also gives the walk room to reach all cells.
    ASSERT_GT(hops.hops.size(), 100u);
    std::vector<bool> visited(static_cast<std::size_t>(cells), false);
    for (std::size_t k = 0; k < hops.hops.size(); ++k) {
        // Marked before the first hop is skipped below, so the starting cell counts as visited
        // too.
        visited[static_cast<std::size_t>(hops.hops[k].second)] = true;
        if (k == 0) continue;
        double gap = hops.hops[k].first - hops.hops[k - 1].first;
        // The small slack is for rounding, as a gap is the difference of two floating-point times.
        EXPECT_GE(gap, 0.18 - 1e-9);
        EXPECT_LE(gap, 0.24 + 1e-9);
        EXPECT_NE(hops.hops[k].second, hops.hops[k - 1].second) << "each hop goes to another cell";
    }
    EXPECT_TRUE(std::all_of(visited.begin(), visited.end(), [](bool v) { return v; })) << "the ×10 cell can be stopped on too";
    // Compared exactly, times included: the hops must follow from the run alone, with no fresh
    // chance in them.
    EXPECT_EQ(dynamiteHops(*blast, cells, 30).hops, hops.hops);
    ASSERT_TRUE(blastTenCell(*blast).has_value());
    EXPECT_EQ((*blast->blastRound->grid)[static_cast<std::size_t>(*blastTenCell(*blast))]->kind(), "blast-multiplier");
}

TEST(BonusSteps, TheDropBallIsSeenWhereTheRulesLandIt) {
    RunPtr drop = rules::startBonus(bonusRun("vaquero", 8), "drop");
    for (double aim : {-3.0, 0.0, 2.5, 6.0, 11.9, 30.0}) {
        // The view's flight and the rules' landing are worked out by separate calls from the same
        // run and aim. -3.0 lies left of the board, whose columns start at 0.
        rules::DropFlight flight = dropFlightFor(*drop, aim);
        RunPtr landed = rules::dropAim(drop, aim);
        ASSERT_NE(landed, drop) << aim;
        // The flight's end is turned into a bucket by the rules' own function, so both sides use
        // the same borders between buckets.
        EXPECT_EQ(rules::dropBucketAt(drop->dropRound->buckets, flight.landX), landed->dropRound->landed.back()) << aim;
        // A ball aimed at a wall stays on the board.
        for (const auto& p : flight.path) ASSERT_TRUE(p[0] >= 0 && p[0] <= rules::RULES.DROP_COLUMNS) << aim;
    }
}

TEST(BonusSteps, TheTuningSheetsAreReadWithTheirMessages) {
    const BonusTimings t = BonusTimings::shipped();
    // These are the shipped values themselves, so a change to the tuning has to be made here as
    // well.
    EXPECT_DOUBLE_EQ(t.wheel.spinS, 1.65);
    EXPECT_DOUBLE_EQ(t.duel.resultHoldS, 1.1);
    EXPECT_DOUBLE_EQ(t.drop.cooldownS, 0.08);
    EXPECT_DOUBLE_EQ(t.sky.autoFirstS, 2.6);
    // The wheel's landing sounds by wedge kind, and its roll.
    const BonusWheelLook& wheel = BonusWheelLook::shipped();
    for (auto [wedge, sound] : {std::pair<std::string, std::string>{"wild", "bonus-mult"}, {"cowboy", "wheel-land"}, {"desert", "wheel-land"},
                                {"gold", "wheel-land"}, {"sin", "bonus-empty"}}) {
        EXPECT_EQ(wheel.landingSound(wedge), sound) << wedge;
    }
    EXPECT_EQ(wheel.fallSound, "spin-ball-roll");
    EXPECT_EQ(wheel.landSound, "spin-ball-drop");
    EXPECT_EQ(wheel.stopSound, "none");
    try {
        DuelLook::read(".duel { --dark: 0.6; --fade-s: soon; }");
        // Reached only if the bad sheet was accepted. By default FAIL records the failure and
        // returns without throwing, so the handler below does not swallow it.
        FAIL() << "a word where a number belongs";
    } catch (const std::exception& e) {
        // The message has to name both the sheet and the property, so that whoever edits the sheet
        // can find the bad value.
        EXPECT_NE(std::string(e.what()).find("duel.css"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("fade-s"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace view
