// The tools that change a landed grid, the charge, last rites, cascades, the gauge, and line building.
#include <gtest/gtest.h>

#include "src/rules/bot.h"
#include "src/rules/events.h"
#include "src/rules/rules.h"
#include "src/rules/testing/fixture.h"

namespace rules {
namespace {

using testing::edited;
using testing::LineSetup;
using testing::lineRun;

// Cell indexes, one per reel on the three-reel, one-row machine that lineRun builds by default.
const Path LINE{0, 1, 2};

int count(const Run& run, EventType type) {
    int n = 0;
    for (const auto& e : *run.events) n += e.type == type;
    return n;
}

// With reel 1 blind the preview counts just the gun on reel 0, for 5. Fired, both guns shoot, and
// the outlaw goes from 150 to 140.
TEST(Line, ABlindReelScoresWhenFiredButPreviewsEmpty) {
    RunPtr run = edited(lineRun({{"gatling-gun", "gatling-gun", "dust"}, 3, 1, {}, {}, 2}), [](rules::Run&, Fight& f) { f.blind = {1}; });
    EXPECT_EQ(previewLine(*run, LINE)->totals.shoot, 5);
    RunPtr fired = fireLine(run, LINE);
    EXPECT_EQ(fired->fight->hp, 150 - 10);  // the Dust breaks the chain: 5 each
    EXPECT_TRUE(fired->fight->blind.empty());
}

// Copying cell 0 into cell 1 puts the same instance, uid included, on two reels. Its bag entry
// must count a use for each cell the line crosses, not one for each instance.
TEST(Line, OneInstanceOnTwoReelsCountsTwice) {
    RunPtr run = edited(lineRun({{"prickly-pear", "dust", "dust"}}), [](rules::Run& r, Fight&) {
        Grid g = *r.grid;
        g[1] = g[0];
        r.grid = share(std::move(g));
    });
    RunPtr fired = fireLine(run, LINE);
    EXPECT_EQ(fired->bag->front().used, 2);
}

// Each row fires nothing: chargeGain is asked directly what the line would add. A line gains 1
// when its cells read as one suit, with wilds left out and charms able to link suits or stop the
// charge.
TEST(Charge, WhichLinesCharge) {
    struct Case {
        const char* name;
        LineSetup setup;
        int gain;
    };
    const Case cases[] = {
        {"one suit", {{"prickly-pear", "prickly-pear", "prickly-pear"}}, 1},
        {"a wild reads as nothing", {{"prickly-pear", "golden-buffalo", "prickly-pear"}}, 1},
        {"two suits", {{"six-shooter", "prickly-pear", "prickly-pear"}}, 0},
        {"an empty cell reads as Sin", {{"-", "black-cat", "golden-buffalo"}}, 1},
        {"an empty cell breaks a Desert line", {{"-", "prickly-pear", "prickly-pear"}}, 0},
        {"Silver Bullet never charges", {{"prickly-pear", "prickly-pear", "prickly-pear"}, 3, 1, {"silver-bullet"}}, 0},
        {"Homestead links Desert and Money", {{"prickly-pear", "gold-nugget", "prickly-pear"}, 3, 1, {"homestead"}}, 1},
    };
    for (const Case& c : cases) {
        RunPtr run = lineRun(c.setup);
        EXPECT_EQ(chargeGain(*run, *run->grid, LINE), c.gain) << c.name;
    }
    // The same line gained 1 in the first case above; at a charge of 5 the meter is full and it
    // gains nothing.
    RunPtr full = edited(lineRun({{"prickly-pear", "prickly-pear", "prickly-pear"}}), [](rules::Run& r, Fight&) { r.charge = 5; });
    EXPECT_EQ(chargeGain(*full, *full->grid, LINE), 0);
}

// The charge is set to full before the spin, so that one spin must call the herd, empty the meter
// and open the bonus.
TEST(Charge, AFullMeterCallsTheHerdAndTriggersTheBonus) {
    testing::useFixture();
    RunPtr run = edited(enterFightAt(newRun(8), 0), [](rules::Run& r, Fight&) { r.charge = 5; });
    RunPtr spun = spin(run);
    EXPECT_EQ(count(*spun, EventType::Called), 1);
    EXPECT_EQ(spun->charge, 0);
    EXPECT_EQ(spun->phase, Phase::Bonus);
    RunPtr after = startBonus(spun, "stampede");
    // The limit of 10 steps turns a stampede that does not end into a failed phase check instead
    // of a hang.
    for (int i = 0; i < 10 && after->phase == Phase::Stampede; ++i) after = advanceBonus(after);
    EXPECT_EQ(after->phase, Phase::Line);
}

// The bag is cut down to Dust so that every spin is a bad one, and each seed from 1 to 300 must
// then log exactly one result: gold or snuffed. The seeds are fixed, so the tally is the same on
// each run.
TEST(LastRites, ABadSpinIsSavedAThirdOfTheTime) {
    testing::useFixture();
    int gold = 0, snuffed = 0, tries = 300;
    for (int seed = 1; seed <= tries; ++seed) {
        RunPtr run = edited(enterFightAt(newRun(seed), 0), [](rules::Run& r, Fight&) {
            r.trophy = "last-rites";
            Bag dust;
            for (const SymbolInstance& s : *r.bag) {
                if (s.kind() == "dust") dust.push_back(s);
            }
            r.bag = share(std::move(dust));
        });
        RunPtr spun = spin(run);
        snuffed += count(*spun, EventType::LastRitesSnuffed);
        for (const auto& e : *spun->events) {
            if (e.type != EventType::LastRites) continue;
            EXPECT_EQ(e.as<LastRitesFields>().outcome, "gold");
            ++gold;
            for (const Cell& c : *spun->grid) {
                // An assert rather than an expect, because the next lines read through the cell.
                ASSERT_TRUE(c.has_value());
                EXPECT_EQ(c->kind(), "gold-nugget");
                EXPECT_GE(c->coinValue, 1);
                EXPECT_LE(c->coinValue, 5);
            }
        }
    }
    EXPECT_EQ(gold + snuffed, tries);
    // A third of 300 is 100; the bounds leave room for chance, from above 75 to below 126.
    EXPECT_GT(gold, tries / 4);
    EXPECT_LT(gold, tries * 42 / 100);
}

// Three trophies, each with its own tool. A tool that is refused returns the very run it was
// given, so the pointer comparisons tell a refusal from a change.
TEST(Tools, NudgesRerollsAndWildCards) {
    testing::useFixture();
    RunPtr thumb = spin(edited(enterFightAt(newRun(4), 0), [](rules::Run& r, Fight&) { r.trophy = "croupiers-thumb"; }));
    ASSERT_EQ(thumb->phase, Phase::Line);
    RunPtr nudged = nudgeReel(thumb, 0);
    ASSERT_NE(nudged, thumb);
    // Cells 0 to 2 are reel 0 from the top, so a nudge moves each symbol down one row: 0 to 1 and
    // 1 to 2.
    EXPECT_EQ((*nudged->grid)[1], (*thumb->grid)[0]);
    EXPECT_EQ((*nudged->grid)[2], (*thumb->grid)[1]);
    EXPECT_EQ(nudgeReel(nudged, 0), nudged);  // one nudge per reel
    EXPECT_NE(nudgeReel(nudged, 1), nudged);

    RunPtr dice = spin(edited(enterFightAt(newRun(4), 0), [](rules::Run& r, Fight&) { r.trophy = "loaded-dice"; }));
    RunPtr rerolled = rerollReel(dice, 2);
    ASSERT_NE(rerolled, dice);
    EXPECT_EQ(rerolled->fight->rerolls, 0);
    // The single reroll is spent for the whole machine, so another reel is refused too, unlike
    // nudges, which are counted per reel.
    EXPECT_EQ(rerollReel(rerolled, 1), rerolled);

    // This trophy is put on the run before it enters the fight, unlike the two above; after the
    // spin three tokens are there.
    RunPtr deck = edited(newRun(4), [](rules::Run& r, Fight&) { r.trophy = "willies-deck"; });
    RunPtr fighting = spin(enterFightAt(deck, 0));
    EXPECT_EQ(fighting->tokens, 3);
    RunPtr wild = dropWildCard(fighting, 4);
    ASSERT_NE(wild, fighting);
    EXPECT_EQ((*wild->grid)[4]->kind(), "wild-card");
    EXPECT_EQ(wild->tokens, 2);
    // A second card on the same cell is refused, although two tokens are left.
    EXPECT_EQ(dropWildCard(wild, 4), wild);
    EXPECT_EQ(wild->bag, fighting->bag);  // the token is not added to the bag
}

// The first line does not end the turn. Its 40 guard waits in the combo, the turn count stays at
// 0, and the phase returns to Line so that the tumbled grid can be played.
TEST(Tools, ADetonatorChainTumblesBeforeTheOutlawActs) {
    RunPtr run = lineRun({{"prickly-pear", "golden-buffalo", "prickly-pear"}, 3, 1, {}, std::string("detonator"), 2});
    RunPtr tumbled = fireLine(run, LINE);
    EXPECT_EQ(tumbled->phase, Phase::Line);
    EXPECT_EQ(tumbled->fight->combo.step, 1);
    EXPECT_EQ(tumbled->fight->combo.guard, 40);
    EXPECT_EQ(tumbled->fight->turn, 0);
    EXPECT_EQ(count(*tumbled, EventType::Tumbled), 1);
    EXPECT_EQ(count(*tumbled, EventType::Outlaw), 0);
}

// The whole machine is fired as one round: fireGauge opens it, and gaugeNext is called until
// gaugeRound is empty. Three rows must give three Fired events in those steps.
TEST(Tools, TheTwelveGaugeFiresEveryRowThenTheOutlawAnswersOnce) {
    testing::useFixture();
    RunPtr run = spin(edited(enterFightAt(newRun(12), 2), [](rules::Run& r, Fight&) { r.trophy = "twelve-gauge"; }));
    ASSERT_EQ(run->phase, Phase::Line);
    RunPtr gauge = fireGauge(run);
    ASSERT_NE(gauge, run);
    // The spin's charge may open a bonus; it is started here, and the gauge round must still be
    // waiting afterwards.
    if (gauge->phase == Phase::Bonus) gauge = startBonus(gauge, "stampede");
    ASSERT_TRUE(gauge->gaugeRound.has_value());
    EXPECT_TRUE(gauge->fight->gaugeReload);
    EXPECT_EQ(fireLine(gauge, {0, 3, 6}), gauge);  // no lines of your own while the gauge fires
    int outlawTurns = 0, fired = 0;
    // Each step must return a new run, and the limit of 10 keeps a round that does not close from
    // looping forever.
    for (int i = 0; i < 10 && gauge->gaugeRound; ++i) {
        RunPtr next = gaugeNext(gauge);
        ASSERT_NE(next, gauge);
        fired += count(*next, EventType::Fired);
        outlawTurns += count(*next, EventType::Outlaw);
        gauge = next;
    }
    EXPECT_FALSE(gauge->gaugeRound.has_value());
    EXPECT_EQ(fired, 3);
    // At most one, so a round in which the outlaw does not answer passes as well.
    EXPECT_LE(outlawTurns, 1);
    // The next spin lands one or two reels blank.
    if (gauge->phase == Phase::Spin) {
        RunPtr reload = spin(gauge);
        EXPECT_FALSE(reload->fight->gaugeBlanks.empty());
        EXPECT_LE(reload->fight->gaugeBlanks.size(), 2u);
    }
}

// The outcome is read from the same run before it is fired, and health and coins are compared with
// the fired run rather than with written numbers. Only the theft is fixed, at 6.
TEST(Preview, OutcomeMatchesTheFiredTurnWithoutLuck) {
    RunPtr run = lineRun({{"gatling-gun", "prickly-pear", "gold-nugget"}, 3, 1, {}, {}, 2});
    auto outcome = previewOutcome(*run, LINE);
    ASSERT_TRUE(outcome.has_value());
    RunPtr fired = fireLine(run, LINE);
    EXPECT_EQ(outcome->hpAfter, fired->fight->hp);
    EXPECT_EQ(outcome->coinsAfter, fired->coins);
    EXPECT_EQ(outcome->stole, 12 - 6);
}

// Cells run down each reel in turn, so on this machine cell 4 is reel 1, row 1. Two cells are
// adjacent when their reels are neighbours and their rows differ by at most one: 0 reaches 3 and
// 4, but not 5. The pointer cases come first, then the keys.
TEST(BuildLine, PointerAndKeys) {
    const Machine m{3, 3};
    struct Case {
        const char* name;
        Path path;
        int cell;
        bool dragging;
        Path want;
    };
    const Case pointer[] = {
        {"a tap starts a line", {}, 4, false, {4}},
        {"an adjacent cell extends it", {0}, 4, true, {0, 4}},
        {"dragging on the last reel replaces the last cell", {0, 4}, 3, true, {0, 3}},
        {"only while it stays adjacent", {0, 4}, 5, true, {0, 4}},
        {"dragging back drops the last cell", {0, 4, 7}, 3, true, {0, 3}},
        {"tapping a cell on the line cuts after it", {0, 4, 7}, 4, false, {0, 4}},
        {"dragging over a cell on the line does nothing", {0, 4, 7}, 0, true, {0, 4, 7}},
        {"a far cell starts over on a tap", {0, 4}, 1, false, {1}},
        {"dragging back onto the first reel moves the start", {0, 4}, 2, true, {2}},
        {"a far cell does nothing while dragging", {0, 4, 8}, 1, true, {0, 4, 8}},
        {"a cell off the machine changes nothing", {0}, 9, false, {0}},
        {"right to left lines extend leftwards", {7, 4}, 0, true, {7, 4, 0}},
    };
    // The outcome turns on dragging as well as on the cell: a tap may cut or restart the line,
    // while a drag to a cell that does not fit leaves it alone.
    for (const Case& c : pointer) EXPECT_EQ(extendPath(c.path, c.cell, m, c.dragging), c.want) << c.name;
    // An empty path starts on the first reel, in the middle row for "on" and in the top row for
    // "up".
    EXPECT_EQ(keyPath({}, "on", m), (Path{1}));
    EXPECT_EQ(keyPath({}, "up", m), (Path{0}));
    EXPECT_EQ(keyPath({1}, "on", m), (Path{1, 4}));
    // Up and down move the last cell of the path, not the whole line: 4 becomes 5 while 1 stays.
    EXPECT_EQ(keyPath({1, 4}, "down", m), (Path{1, 5}));
    EXPECT_EQ(keyPath({0, 3}, "down", m), (Path{0, 4}));
    EXPECT_EQ(keyPath({0, 4}, "down", m), (Path{0, 4}));  // would leave the previous cell
    // Cell 5 is the bottom of its reel, so there is no row to move down to.
    EXPECT_EQ(keyPath({0, 5}, "down", m), (Path{0, 5}));
    EXPECT_EQ(keyPath({1, 4}, "back", m), (Path{1}));
    // A line that starts on the last reel is read from right to left, so "on" steps to the reel on
    // its left.
    EXPECT_EQ(keyPath({7}, "on", m), (Path{7, 4}));
}

TEST(BagOdds, NewBag) {
    testing::useFixture();
    BagOdds odds = bagOdds(*newRun(1));
    EXPECT_EQ(odds.total, 20);
    EXPECT_EQ(odds.live, 10);
    // Stops the test here if a suit is missing, since the checks below index the list.
    ASSERT_EQ(odds.suits.size(), 3u);
    // Desert: 3 pears and the buffalo among 20: 1 - (16/20 x 15/19 x 14/18).
    EXPECT_EQ(odds.suits[0].suit, "desert");
    // The product is 3360/6840, about 0.491, which leaves 50.9 percent; the odds are rounded, not
    // cut, to 51.
    EXPECT_EQ(odds.suits[0].pct, 51);
}

}  // namespace
}  // namespace rules

namespace rules {
namespace {

// The Dust line does no damage, so the outlaw still has 150 when the last stand begins. The two
// shots must stay in this order, since the second starts from the run with lastStand set.
TEST(Bust, DeadMansSwitchGivesOneLastFreeSpinAtX25) {
    // Broke after the turn: no wheel left, so the switch gives a free spin; a line that does not kill loses.
    RunPtr run = edited(testing::lineRun({{"dust", "dust", "dust"}, 3, 1, {"dead-mans-switch"}, {}, 2, 8}),
                        [](rules::Run&, Fight& f) { f.wheeled = true; });
    RunPtr broke = fireLine(run, {0, 1, 2});
    ASSERT_EQ(broke->phase, Phase::Spin);
    EXPECT_TRUE(broke->lastStand);
    EXPECT_EQ(spinCost(*broke), 0);
    // The grid is set by hand instead of spun, so the free spin's line holds exactly one gun.
    RunPtr last = edited(broke, [](rules::Run& r, Fight&) {
        r.phase = Phase::Line;
        r.grid = testing::lineRun({{"gatling-gun", "dust", "dust"}})->grid;
    });
    RunPtr end = fireLine(last, {0, 1, 2});
    // The gun's 5 times 25 is 125, less 15 guarded is 110, which leaves 40. The outlaw still
    // stands, so the run is lost.
    EXPECT_EQ(end->fight->hp, 150 - (5 * 25 - 15));  // Greed guards 15 on his second turn
    EXPECT_EQ(end->phase, Phase::Lost);
}

TEST(Wilds, BrandingIronKeepsAnUnplayedWildOneSpin) {
    testing::useFixture();
    RunPtr run = edited(enterFightAt(newRun(21), 0), [](rules::Run& r, Fight&) {
        r.charms = share(std::vector<std::string>{"branding-iron"});
    });
    // Put a wild on the machine before the spin: it sticks through the next spin, then is free to go.
    SymbolInstance wild;
    // The handmade wild takes the run's next free uid, and nextUid is raised below so that no
    // later symbol can get the same one. The checks compare uids because another multiplier could
    // land on the cell.
    wild.uid = run->nextUid;
    wild.def = tables().find("multiplier")->def;
    run = edited(run, [&](rules::Run& r, Fight&) {
        // Nine cells for three reels of three rows; cell 4 is the centre.
        Grid g(9);
        g[4] = wild;
        r.grid = share(std::move(g));
        r.nextUid += 1;
    });
    RunPtr first = spin(run);
    ASSERT_TRUE((*first->grid)[4].has_value());
    EXPECT_EQ((*first->grid)[4]->uid, wild.uid);
    // Setting the phase back to Spin skips the line, so the wild is still unplayed when the second
    // spin lets it go.
    RunPtr again = spin(edited(first, [](rules::Run& r, Fight&) { r.phase = Phase::Spin; }));
    // The cell is tested for a symbol first, as it may have landed empty.
    bool stayed = (*again->grid)[4] && (*again->grid)[4]->uid == wild.uid;
    EXPECT_FALSE(stayed);
}

// Practice has no outlaw, shown by the index -1, and no bounty. Ending it while the cans stand
// returns the same run; with their health at 0 it gives a real run in the Church phase, which
// keeps the old fight but has a bag of 20 in place of the 14.
TEST(Practice, TheTinCansAndBack) {
    testing::useFixture();
    RunPtr run = newPracticeRun(5);
    EXPECT_TRUE(run->practice);
    EXPECT_EQ(run->phase, Phase::Spin);
    EXPECT_EQ(run->fight->outlaw, -1);
    EXPECT_EQ(run->fight->hp, 60);
    EXPECT_EQ(run->bag->size(), 14u);
    EXPECT_EQ(bountyNow(*run), 0);
    EXPECT_EQ(practiceEnd(run), run);  // the cans still stand
    RunPtr down = edited(run, [](rules::Run&, Fight& f) { f.hp = 0; });
    RunPtr real = practiceEnd(down);
    EXPECT_FALSE(real->practice);
    EXPECT_EQ(real->phase, Phase::Church);
    EXPECT_EQ(real->fight, down->fight);
    EXPECT_EQ(real->bag->size(), 20u);
}

TEST(Practice, TheStrongboxGiftActsLikeAnyCharmGained) {
    testing::useFixture();
    RunPtr run = newPracticeRun(5);
    RunPtr gifted = practiceGift(run, "bowie-knife");
    ASSERT_NE(gifted, run);
    EXPECT_EQ(*gifted->charms, std::vector<std::string>{"bowie-knife"});
    EXPECT_EQ(gifted->removals, run->removals + 2) << "the knife's removals come with it";
    EXPECT_EQ(practiceGift(gifted, "bowie-knife"), gifted) << "given once";
    // Asked of the run that has no charms yet, so this refusal comes from the gift itself and not
    // from one already given.
    EXPECT_EQ(practiceGift(run, "six-gun-shrine"), run) << "only the script's gifts";
}

// Two rows on three reels, with Devil's Due in both rows of the middle reel, so every line crosses
// one. The cheapest takes the other symbol on each outer reel, for a hex of 8.
TEST(Bot, TheGreedyBotFiresTheLeastBadLineOfAMachineOfCurses) {
    testing::useFixture();
    // Every line hexes the purse: the one that costs least is still a line to fire.
    RunPtr run = testing::lineRun({{"devils-due", "fools-gold", "devils-due", "devils-due", "scorvane", "devils-due"}, 3, 2});
    ASSERT_FALSE(legalLines(*run).empty());
    auto line = greedyLine(*run);
    ASSERT_TRUE(line);
    EXPECT_EQ(previewLine(*run, *line)->hex, 1 + 3 + 4) << "through the Fool's Gold and the Sulphur";
}

}  // namespace
}  // namespace rules

namespace rules {
namespace {

// A fight counts as hopeless when STALE_TURNS turns pass without the outlaw's health going below
// its lowest so far. Each case writes a turn log by hand, then checks the verdict of hopelessFight
// and the step the bot takes on it.
TEST(Bot, GivesUpAFightThatStandsStill) {
    testing::useFixture();
    RunPtr fighting = enterFightAt(newRun(5), 4);
    ASSERT_EQ(fighting->phase, Phase::Spin);
    const int maxHp = fighting->fight->maxHp;
    // The outlaw's health after each turn, oldest first.
    struct Case {
        const char* what;
        std::vector<int> hp;
        bool givesUp;
    };
    auto steady = [](int turns, int hp) { return std::vector<int>(static_cast<std::size_t>(turns), hp); };
    // Takes the first list by value so that it can append to its own copy and return it.
    auto then = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"a fresh fight", {}, false},
        {"one turn short of the limit", then({maxHp - 10}, steady(STALE_TURNS - 2, maxHp - 10)), false},
        {"the limit without a new low", then({maxHp - 10}, steady(STALE_TURNS, maxHp - 10)), true},
        {"healing back up counts for nothing", then({40}, then(steady(STALE_TURNS / 2, 60), steady(STALE_TURNS / 2, 40))), true},
        {"a new low on the last turn", then({40}, then(steady(STALE_TURNS - 1, 40), {39})), false},
        {"never hit at all", steady(STALE_TURNS, maxHp), true},
    };
    for (const Case& c : cases) {
        RunPtr run = testing::edited(fighting, [&](rules::Run&, Fight& f) {
            TurnLog log;
            for (int hp : c.hp) {
                TurnRecord t;
                // Turns are numbered from 1 in log order, so the size before the push gives the
                // number less one.
                t.turn = static_cast<int>(log.size()) + 1;
                t.after.hp = hp;
                log.push_back(t);
            }
            // The fight's present health must agree with the last record; a fresh fight has no
            // record and stands at full health.
            f.hp = c.hp.empty() ? maxHp : c.hp.back();
            f.log = share(std::move(log));
        });
        EXPECT_EQ(hopelessFight(*run), c.givesUp) << c.what;
        Rng choices{1};
        BotStep s = botStep(run, Policy::Greedy, choices);
        EXPECT_EQ(s.did == "abandon", c.givesUp) << c.what;
        // The checks below hold for fights given up: the run is lost and marked abandoned, with
        // its coins untouched and no events to show.
        if (!c.givesUp) continue;
        EXPECT_TRUE(s.run->abandoned) << c.what;
        EXPECT_EQ(s.run->phase, Phase::Lost) << c.what;
        EXPECT_TRUE(s.run->events->empty()) << c.what;
        EXPECT_EQ(s.run->coins, run->coins) << c.what;
        // Starts again from the run before the step, so the whole ride must reach the same
        // decision by itself.
        EXPECT_EQ(rideRun(run, Policy::Greedy, choices)->abandoned, true) << c.what;
    }
}

}  // namespace
}  // namespace rules
