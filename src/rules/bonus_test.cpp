/*
 * Drives the bonus rounds through the run functions, from a start in phase Bonus to the banking
 * that puts the run back in phase Line. Runs are shared and not changed in place: a step returns a
 * new run, and a refused step returns the pointer it was given, so comparing pointers tells the
 * two apart. The helpers build a run riding with a chosen gunslinger, swap its bag, or play a
 * round out with the bot. Where a test needs known numbers it edits a copy of the bag, grid, deck
 * or board before the next step.
 */
#include <gtest/gtest.h>

#include "src/rules/bot.h"
#include "src/rules/events.h"
#include "src/rules/rules.h"
#include "src/rules/testing/fixture.h"

namespace rules {
namespace {

using testing::edited;

int count(const Run& run, EventType type) {
    int n = 0;
    for (const RunEvent& e : *run.events) n += e.type == type ? 1 : 0;
    return n;
}

// Gives the first event of the type, or null when there is none. The pointer reaches into the
// run's own events, so the run has to outlive it.
const RunEvent* event(const Run& run, EventType type) {
    for (const RunEvent& e : *run.events) {
        if (e.type == type) return &e;
    }
    return nullptr;
}

// Numbers the symbols from 1 in the order given, which is what lets withBag work out the next free
// uid. An id must be in the tables, since the lookup is dereferenced unchecked.
Bag bagOf(const std::vector<std::string>& ids) {
    Bag bag;
    int uid = 1;
    for (const auto& id : ids) {
        SymbolInstance s;
        s.uid = uid++;
        s.def = tables().find(id)->def;
        bag.push_back(s);
    }
    return bag;
}

// A run in phase "bonus" after a real spin of the first fight, riding with `gunslinger`.
RunPtr bonusRun(const std::string& gunslinger, std::int32_t seed, int reels = 3, int rows = 3) {
    testing::useFixture();
    // The grid is resized together with reels and rows, so the spin below meets a grid of matching
    // size: 5 x 5 needs 25 cells, not the 9 of the default.
    RunPtr run = edited(newRun(seed), [&](rules::Run& r, Fight&) {
        r.reels = reels;
        r.rows = rows;
        r.grid = share(Grid(static_cast<std::size_t>(reels * rows)));
    });
    run = spin(enterFightAt(run, 0));
    // The phase is set by hand after the spin, so a test gets its bonus whatever that spin landed
    // on.
    return edited(run, [&](rules::Run& r, Fight&) {
        r.phase = Phase::Bonus;
        r.gunslinger = gunslinger;
    });
}

RunPtr withBag(const RunPtr& run, const std::vector<std::string>& ids) {
    return edited(run, [&](rules::Run& r, Fight&) {
        r.bag = share(bagOf(ids));
        // Keeps new symbols from sharing a uid with the bag: two ids take uids 1 and 2, so the
        // next is 3.
        r.nextUid = static_cast<int>(ids.size()) + 1;
    });
}

struct Played {
    RunPtr run;
    std::vector<EventType> events;
    int steps = 0;
};

// Plays the round to its end with the bot, checking the stored-run rules after every step.
Played playOut(RunPtr run, std::int32_t choicesSeed, Policy policy = Policy::Greedy) {
    // The bot's choices draw from their own generator, so the same run and the same seed replay
    // the same round.
    Rng choices{choicesSeed};
    Played out;
    // The cap of 200 steps turns a round that never reaches phase Line into a failed assertion in
    // the caller instead of a hang.
    for (int i = 0; i < 200 && run->phase != Phase::Line; ++i) {
        auto step = bonusStep(run, policy, choices);
        EXPECT_TRUE(step.has_value()) << run->phase;
        // EXPECT_TRUE only records the failure and goes on, so the loop has to leave by itself
        // before the empty step is read.
        if (!step) break;
        EXPECT_NE(step->run, run) << "stuck in " << run->phase << " after " << step->did;
        if (step->run == run) break;
        run = step->run;
        auto broken = checkRun(*run);
        EXPECT_FALSE(broken.has_value()) << *broken << " after " << step->did;
        // Gathers the events of the steps made here. Those of the round's start are not among
        // them, because the caller made the start before the loop.
        for (const RunEvent& e : *run->events) out.events.push_back(e.type);
        ++out.steps;
    }
    out.run = run;
    return out;
}

TEST(Bonus, EveryGunslingersRoundPlaysToItsEndAndBanksIntoTheNextLine) {
    struct Case {
        std::string gunslinger, phase;
        EventType startEvent, endEvent;
    };
    const Case cases[] = {
        {"cowboy", "stampede", EventType::StampedeSpin, EventType::StampedeFinish}, {"scout", "buffalo-jump", EventType::BuffaloStart, EventType::BuffaloEnd},
        {"trapper", "buffalo-hunt", EventType::HuntStart, EventType::HuntEnd},      {"powderman", "buffalo-blast", EventType::BlastStart, EventType::BlastEnd},
        {"croupier", "buffalo-spin", EventType::SpinStart, EventType::SpinEnd},     {"prospector", "gold-rush", EventType::RushStart, EventType::RushEnd},
        {"sheriff", "quick-draw", EventType::DuelStart, EventType::DuelEnd},        {"rancher", "big-sky", EventType::SkyStart, EventType::SkyEnd},
        {"vaquero", "drop", EventType::DropStart, EventType::DropEnd},
    };
    for (const Case& c : cases) {
        for (std::int32_t seed : {3, 77, 901}) {
            SCOPED_TRACE(c.gunslinger + " seed " + std::to_string(seed));
            RunPtr run = bonusRun(c.gunslinger, seed);
            // The gunslinger decides the round: another's is refused.
            EXPECT_EQ(startBonus(run, c.gunslinger == "cowboy" ? "drop" : "stampede"), run);
            RunPtr started = startBonus(run, c.phase);
            ASSERT_NE(started, run);
            EXPECT_EQ(count(*started, c.startEvent), 1);
            EXPECT_FALSE(checkRun(*started).has_value());
            // A round may be over as soon as it starts, as a stampede is when its first spin locks
            // all cells. It is then in phase Line already and has no progress to show.
            if (started->phase != Phase::Line) {
                EXPECT_EQ(phaseName(started->phase), c.phase);
                ASSERT_TRUE(bonusProgress(*started).has_value());
                EXPECT_EQ(bonusProgress(*started)->id, c.phase);
            }
            Played played = playOut(started, seed);
            ASSERT_EQ(played.run->phase, Phase::Line);
            const rules::Run& end = *played.run;
            EXPECT_FALSE(bonusProgress(end).has_value());
            // The end event must come exactly once: among the played steps, or in the start itself
            // when the round ended there.
            EXPECT_TRUE(std::count(played.events.begin(), played.events.end(), c.endEvent) == 1 ||
                        (started->phase == Phase::Line && count(*started, c.endEvent) == 1));
            // The winnings sit in the combo and the turn record, and join the line fired next.
            ASSERT_TRUE(end.fight->draft);
            ASSERT_EQ(end.fight->draft->bonuses.size(), 1u);
            const BonusWin& won = end.fight->draft->bonuses[0];
            EXPECT_EQ(won.id, c.phase);
            EXPECT_EQ(end.fight->combo.attack, won.totals.shoot);
            // Guard alone is compared through the cap of 99; attack and coins must arrive in the
            // combo in full.
            EXPECT_EQ(end.fight->combo.guard, std::min(99, won.totals.guard));
            EXPECT_EQ(end.fight->combo.coins, won.totals.pays);
            auto line = greedyLine(end);
            ASSERT_TRUE(line.has_value());
            RunPtr fired = fireLine(played.run, *line);
            // A new pointer means that the line was accepted; a refused one would hand back the
            // run as it was.
            ASSERT_NE(fired, played.run);
            const RunEvent* block = event(*fired, EventType::BonusBlock);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(block->as<BonusBlockFields>().attack, won.totals.shoot);
            // The same seed and choices play the same round.
            EXPECT_EQ(digest(*playOut(startBonus(run, c.phase), seed).run), digest(end));
        }
    }
}

TEST(Bonus, WorthOfTheBag) {
    testing::useFixture();
    RunPtr run = newRun(1);
    struct Case {
        std::vector<std::string> charms;
        Amounts worth, belledWorth;
    };
    // The halves round 5.5, 4.5 and 2.5 up to 6, 5 and 3. The last case fixes the order of the two
    // charms: 22, 18 and 10 are doubled first and halve to 11, 9 and 5, while rounding before
    // doubling would give 12, 10 and 6.
    const Case cases[] = {
        {{}, {11, 9, 5}, {11, 9, 5}},                               // Pickaxe is a rare Money symbol: 3
        {{"assayers-scales"}, {22, 18, 10}, {22, 18, 10}},          // worth x2
        {{"adobe-walls"}, {11, 6, 5}, {11, 6, 5}},                  // guard cut to 75%: floor(6.75)
        {{"stampede-bell"}, {11, 9, 5}, {6, 5, 3}},                 // halves, rounded half up
        {{"stampede-bell", "assayers-scales"}, {22, 18, 10}, {11, 9, 5}},
    };
    for (const Case& c : cases) {
        // Each case edits a fresh copy of the charmless run, so charms do not pile up and the odds
        // below still see none.
        RunPtr r = edited(run, [&](rules::Run& x, Fight&) { x.charms = share(c.charms); });
        EXPECT_EQ(bagWorth(*r), c.worth) << c.charms.size();
        EXPECT_EQ(belled(mods(*r), bagWorth(*r)), c.belledWorth);
    }
    // The bag panel shows the same worth per suit.
    BagOdds odds = bagOdds(*run);
    ASSERT_EQ(odds.suits.size(), 3u);
    EXPECT_EQ(odds.suits[0].worth, 9);   // Desert: guard
    EXPECT_EQ(odds.suits[1].worth, 11);  // Cowboy: attack
    EXPECT_EQ(odds.suits[2].worth, 5);   // Money: coins
    // An upgraded Prickly Pear is worth twice; Sin and wilds nothing.
    SymbolInstance pear{1, tables().find("prickly-pear")->def, 0, 0, 1};
    // The last 1 in the pear's initialiser is its upgrade, which doubles the plain worth of 3 to
    // 6.
    EXPECT_EQ(symbolWorth(pear, mods(*run)), 6);
    SymbolInstance buffalo{2, tables().find("golden-buffalo")->def};
    SymbolInstance dust{3, tables().find("dust")->def};
    EXPECT_EQ(symbolWorth(buffalo, mods(*run)), 0);
    EXPECT_EQ(symbolWorth(dust, mods(*run)), 0);
}

TEST(Bonus, BankedGuardIsCappedWithTheComboGuard) {
    RunPtr run = bonusRun("sheriff", 5);
    // Leaves room for only 9 more guard below the cap. The duel's base guard is 9, so three hits
    // that pay guard are bound to go over it.
    run = edited(run, [](rules::Run&, Fight& f) { f.combo.guard = 90; });
    RunPtr duel = startBonus(run, "quick-draw");
    // Three dead-centre taps, each made on the run the one before returned; a dead-centre hit pays
    // attack and guard together.
    for (double offset : {0.0, 0.0, 0.0}) duel = duelDraw(duel, offset);
    RunPtr end = duelEnd(duel);
    ASSERT_EQ(end->phase, Phase::Line);
    EXPECT_EQ(end->fight->combo.guard, 99);
}

TEST(Stampede, EveryCellLockedEndsTheRoundAtOnce) {
    // A bag of two Six-Shooters: every cell locks a nugget worth 3 on the first spin.
    RunPtr run = withBag(bonusRun("cowboy", 9), {"six-shooter", "six-shooter"});
    RunPtr after = startBonus(run, "stampede");
    EXPECT_EQ(after->phase, Phase::Line);
    EXPECT_EQ(count(*after, EventType::StampedeSpin), 1);
    const RunEvent* finish = event(*after, EventType::StampedeFinish);
    ASSERT_NE(finish, nullptr);
    // Nine cells of 3 make 27, and with no multiplier raised the same 27 reaches the combo.
    EXPECT_EQ(finish->as<StampedeFinishFields>().damage, 27);
    EXPECT_EQ(after->fight->combo.attack, 27);
    // Banking removes the board, so a run back in phase Line carries no finished round along.
    EXPECT_EQ(after->stampedeRound, nullptr);
    // Horseshoes only: nothing locks, the multiplier climbs a cell at a time, three spins in all.
    RunPtr spurs = startBonus(withBag(bonusRun("cowboy", 9), {"golden-buffalo"}), "stampede");
    ASSERT_EQ(spurs->phase, Phase::Stampede);
    // The first spin belongs to the start. Its nine cells raise the multiplier from 1 to 10, and
    // the two steps that follow bring it to 19 and then 28.
    EXPECT_EQ(spurs->stampedeRound->x, 10);
    spurs = advanceBonus(advanceBonus(spurs));
    EXPECT_EQ(spurs->phase, Phase::Line);
    EXPECT_EQ(event(*spurs, EventType::StampedeFinish)->as<StampedeFinishFields>().multiplier, 28);
    // The multiplier works on what was locked, so even x28 pays nothing on a board without
    // nuggets.
    EXPECT_EQ(spurs->fight->combo.attack, 0);
}

TEST(Jump, GroupsPayAndAMachineWithoutThemEndsAtOnce) {
    RunPtr base = startBonus(bonusRun("scout", 4), "buffalo-jump");
    ASSERT_EQ(base->phase, Phase::BuffaloJump);
    // Puts a chosen grid into the started round. Cells run reel by reel from the top, so on this
    // machine a cell's index is reel x 3 + row.
    auto at = [&](std::vector<std::string> cells) {
        return edited(base, [&](rules::Run& r, Fight&) {
            Grid g;
            int uid = 100;
            for (const auto& id : cells) {
                if (id == "-") g.push_back(std::nullopt);
                else g.push_back(SymbolInstance{uid++, tables().find(id)->def});
            }
            r.grid = share(std::move(g));
        });
    };
    // Reel by reel: no three touching of one suit, no wild.
    RunPtr none = advanceBonus(at({"prickly-pear", "six-shooter", "gold-nugget", "six-shooter", "gold-nugget", "prickly-pear",
                                   "gold-nugget", "prickly-pear", "six-shooter"}));
    EXPECT_EQ(none->phase, Phase::Line);
    // The step that finds no group closes the round itself; no further step is needed to bank.
    EXPECT_EQ(count(*none, EventType::BuffaloEnd), 1);
    EXPECT_EQ(none->fight->combo.guard, 0);
    // Three Prickly Pears down the first reel guard 3 x 3; a Golden Buffalo on the last reel clears the
    // curse in its row and raises the multiplier of this wave to 2.
    RunPtr wave = advanceBonus(at({"prickly-pear", "prickly-pear", "prickly-pear", "six-shooter", "gold-nugget", "black-cat",
                                   "gold-nugget", "six-shooter", "golden-buffalo"}));
    ASSERT_EQ(wave->phase, Phase::BuffaloJump);
    const RunEvent* w = event(*wave, EventType::BuffaloWave);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->as<BuffaloWaveFields>().x, 2);
    // Three pears of 3 make 9, and the buffalo raises the multiplier from 1 to 2 before the wave
    // is paid, so the total is 18.
    EXPECT_EQ(w->as<BuffaloWaveFields>().totals.guard, 18);
    // Cells 0 to 2 are the pears and 8 is the buffalo. The curse on 5 shares its row, since both
    // indexes leave 2 when divided by 3.
    EXPECT_EQ(w->as<BuffaloWaveFields>().cleared, (std::vector<int>{0, 1, 2, 5, 8}));
    // The raise is stored on the round, so it is still there when the next wave is stepped.
    EXPECT_EQ(wave->buffaloRound->extra, 1);
    // The reels fell: the Six-Shooter and Gold Nugget of reel 1 now sit at its bottom.
    EXPECT_EQ((*wave->grid)[4]->kind(), "six-shooter");
    EXPECT_EQ((*wave->grid)[5]->kind(), "gold-nugget");
}

TEST(Hunt, ASpookTakesTheHaulUnlessItWasBanked) {
    RunPtr started = startBonus(bonusRun("trapper", 6), "buffalo-hunt");
    ASSERT_EQ(started->phase, Phase::BuffaloHunt);
    RunPtr run = edited(started, [](rules::Run& r, Fight&) {
        // The stored round is shared, so it is copied, changed and shared anew; the started run
        // keeps its own deck.
        HuntRound h = *r.huntRound;
        // A fixed deck of nine cards puts attack on cell 0, the spook on 1 and an empty card on 2,
        // the one that carries the golden head.
        h.deck = {std::string("shoot"), std::string("spooked"), std::nullopt, std::string("guard"), std::string("pays"),
                  std::string("shoot"), std::string("shoot"), std::string("shoot"), std::string("shoot")};
        h.golden = {0, 0, 2, 0, 0, 0, 0, 0, 0};
        r.huntRound = share(std::move(h));
    });
    EXPECT_EQ(huntBank(run), run);  // nothing picked yet
    RunPtr shot = huntShoot(run, 0);
    EXPECT_EQ(huntShoot(shot, 0), shot);  // picked already
    EXPECT_EQ(event(*shot, EventType::HuntShot)->as<HuntShotFields>().value, 11);
    // Spooked: nothing banked.
    RunPtr spooked = huntShoot(shot, 1);
    // A spook takes away the remaining shots, which is why the next shot is refused. The round
    // still needs one more step to end and report the loss.
    EXPECT_EQ(event(*spooked, EventType::HuntShot)->as<HuntShotFields>().remaining, 0);
    EXPECT_EQ(huntShoot(spooked, 3), spooked);  // over
    RunPtr lost = advanceBonus(spooked);
    EXPECT_EQ(lost->phase, Phase::Line);
    EXPECT_TRUE(event(*lost, EventType::HuntEnd)->as<HuntEndFields>().spooked);
    EXPECT_EQ(lost->fight->combo.attack, 0);
    // Banked first: the haul times the rows (3) and the golden head picked (2).
    RunPtr golden = huntShoot(shot, 2);
    // The golden head is added to the rows, not multiplied with them: 3 + 2 = 5. It counts for the
    // shot made before it too, so the haul of 11 banks as 55.
    EXPECT_EQ(event(*golden, EventType::HuntShot)->as<HuntShotFields>().multiplier, 5);
    RunPtr banked = huntBank(golden);
    ASSERT_NE(banked, golden);
    // Banking closes the hunt to further shots, but the winnings reach the combo only with the
    // automatic step below.
    EXPECT_EQ(huntShoot(banked, 3), banked);
    RunPtr kept = advanceBonus(banked);
    EXPECT_EQ(kept->phase, Phase::Line);
    EXPECT_EQ(kept->fight->combo.attack, 55);
}

TEST(Blast, TheChosenRowAndReelAndTheirChainAddUp) {
    RunPtr started = startBonus(bonusRun("powderman", 21), "buffalo-blast");
    ASSERT_EQ(started->phase, Phase::BuffaloBlast);
    EXPECT_EQ(advanceBonus(started), started);  // nothing chosen yet
    // Cells of a 3 x 3 board run from 0 to 8, so 9 is the first index out of range.
    EXPECT_EQ(blastChoose(started, 9), started);
    // A machine of Six-Shooters with a Golden Buffalo on cell 3 (reel 1, top row), the x10 on cell 8.
    RunPtr run = edited(started, [](rules::Run& r, Fight&) {
        BlastRound b = *r.blastRound;
        Grid g;
        for (int c = 0; c < 9; ++c) {
            const char* id = c == 3 ? "golden-buffalo" : c == 8 ? "blast-multiplier" : "six-shooter";
            g.push_back(SymbolInstance{200 + c, tables().find(id)->def});
        }
        b.grid = share(std::move(g));
        r.blastRound = share(std::move(b));
    });
    RunPtr chosen = blastChoose(run, 4);  // reel 1, middle row
    ASSERT_NE(chosen, run);
    // The choice is made once; a second one is refused and leaves the first in place.
    EXPECT_EQ(blastChoose(chosen, 0), chosen);
    // The reference reaches into the chosen run, which stays unchanged, so the totals can still be
    // read after the round has ended and its own board is gone.
    const BlastRound& b = *chosen->blastRound;
    // Row 1 is cells 1, 4 and 7, and reel 1 is cells 3, 4 and 5. The buffalo on 3 is hit through
    // the reel and blows row 0, cells 0, 3 and 6; cell 8 lies outside all three.
    EXPECT_EQ(b.row, 1);
    EXPECT_EQ(b.column, 1);
    // The buffalo on the chosen reel blows its row (the top one); the x10 sets off nothing.
    ASSERT_EQ(b.chain.size(), 1u);
    EXPECT_EQ(b.chain[0].kind, "row");
    EXPECT_EQ(b.chain[0].index, 0);
    EXPECT_EQ(b.chain[0].from, 3);
    EXPECT_GT(b.totals.shoot, 0);
    EXPECT_FALSE(checkRun(*chosen).has_value());
    RunPtr end = advanceBonus(chosen);
    EXPECT_EQ(end->phase, Phase::Line);
    EXPECT_EQ(end->fight->combo.attack, b.totals.shoot);
    EXPECT_EQ(end->blastRound, nullptr);
    // A board whose totals do not add up is refused when stored.
    RunPtr forged = edited(chosen, [](rules::Run& r, Fight&) {
        BlastRound x = *r.blastRound;
        x.totals.shoot += 1;
        r.blastRound = share(std::move(x));
    });
    // One extra attack is enough: the stored totals must agree with what the board itself pays.
    EXPECT_EQ(checkRun(*forged), "Invalid blast board or rewards");
}

TEST(Spin, TheWheelSpreadsTheCommonestSuitAndPaysByTheMultiplier) {
    RunPtr run = startBonus(bonusRun("croupier", 2), "buffalo-spin");
    ASSERT_EQ(run->phase, Phase::BuffaloSpin);
    // The starting bag: ten Dust open ten buckets; Cowboy, Desert, Money (3 each) and the buffalo deal round.
    const std::vector<std::string> wedges = {"sin", "cowboy", "sin", "cowboy", "sin", "cowboy", "sin", "desert", "sin", "desert",
                                             "sin", "desert", "sin", "gold",   "sin", "gold",   "sin", "gold",   "sin", "wild"};
    EXPECT_EQ(run->spinRound->wedges, wedges);
    EXPECT_EQ(run->spinRound->multiplier, 3);
    EXPECT_EQ(run->spinRound->base, (Amounts{11, 9, 5}));
    int spins = 0;
    // Spins and clears both go through spinBuffaloWheel, and the last call banks. The limit of 20
    // ends the loop if the phase never changes.
    while (run->phase == Phase::BuffaloSpin && spins < 20) {
        RunPtr next = spinBuffaloWheel(run);
        ASSERT_NE(next, run);
        // Only a spin leaves a landed wedge. After a clear there is none, and after the closing
        // tap the round itself is gone, so both skip the payout check.
        if (next->spinRound && next->spinRound->landed) {
            const std::string& w = next->spinRound->wedges[static_cast<std::size_t>(*next->spinRound->landed)];
            // The multiplier is read from the run before the spin. Landing on a wild pays nothing
            // and raises it for later spins only.
            int x = run->spinRound->multiplier;
            // The totals add up over the round, so this spin's gain is the difference: Cowboy at
            // x3 adds 33 attack.
            Amounts gain{next->spinRound->totals.shoot - run->spinRound->totals.shoot,
                         next->spinRound->totals.guard - run->spinRound->totals.guard,
                         next->spinRound->totals.pays - run->spinRound->totals.pays};
            Amounts want = w == "cowboy" ? Amounts{11 * x, 0, 0} : w == "desert" ? Amounts{0, 9 * x, 0} : w == "gold" ? Amounts{0, 0, 5 * x} : Amounts{};
            EXPECT_EQ(gain, want) << w;
            EXPECT_EQ(next->spinRound->multiplier, x + (w == "wild" ? 1 : 0));
        }
        run = next;
        ++spins;
    }
    EXPECT_EQ(run->phase, Phase::Line);
    EXPECT_EQ(spins, 6);  // three spins, two clears and the closing tap
    EXPECT_EQ(count(*run, EventType::SpinEnd), 1);
}

TEST(Rush, StickyWildsRaiseTheMultiplierAndStayPut) {
    RunPtr run = withBag(bonusRun("prospector", 13), {"golden-buffalo", "six-shooter", "prickly-pear", "gold-nugget", "dust"});
    run = startBonus(run, "gold-rush");
    ASSERT_EQ(run->phase, Phase::GoldRush);
    std::vector<int> sticky;
    int multiplier = 1;
    // Three spins leave the round open, and the fourth step, after the loop, banks it.
    for (int i = 0; i < 3; ++i) {
        run = advanceBonus(run);
        ASSERT_EQ(run->phase, Phase::GoldRush);
        const RushRound& r = *run->rushRound;
        for (int c : sticky) EXPECT_TRUE(std::count(r.sticky.begin(), r.sticky.end(), c)) << c;
        // Only newly stuck wilds count: going from none to two takes the multiplier from 1 to 3.
        // The subtraction is unsigned and relies on the list not shrinking, which the line above
        // checks cell by cell.
        multiplier += static_cast<int>(r.sticky.size() - sticky.size());
        EXPECT_EQ(r.multiplier, multiplier);
        sticky = r.sticky;
        const RunEvent* e = event(*run, EventType::RushSpin);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->as<RushSpinFields>().line.size(), 3u);
    }
    EXPECT_GT(multiplier, 1);  // one buffalo in a five-symbol bag lands on some reel of three spins
    RunPtr end = advanceBonus(run);
    EXPECT_EQ(end->phase, Phase::Line);
    EXPECT_EQ(end->fight->combo.attack, run->rushRound->totals.shoot);
}

TEST(Duel, HitsRaiseTheMultiplierAndAMissEndsIt) {
    RunPtr run = startBonus(bonusRun("sheriff", 8), "quick-draw");
    ASSERT_EQ(run->phase, Phase::QuickDraw);
    // The duel plays for attack and guard only, so the bag's 5 coins are left out of its base.
    EXPECT_EQ(run->duelRound->base, (Amounts{11, 9, 0}));
    EXPECT_DOUBLE_EQ(run->duelRound->zoneX, 0.5);  // ten Dust in twenty symbols
    EXPECT_DOUBLE_EQ(duelZonePct(*run), 34);
    EXPECT_EQ(duelEnd(run), run);  // not over
    // Left of centre (x1: attack 11), dead centre at the edge of the band (x3: both), right (x4: guard).
    RunPtr a = duelDraw(run, -0.5);
    RunPtr b = duelDraw(a, 0.15);
    RunPtr c = duelDraw(b, 0.5);
    EXPECT_EQ(event(*b, EventType::DuelDraw)->as<DuelDrawFields>().hit, "both");
    // The multipliers run 1, 3, 4: the dead-centre hit skips 2. Attack takes the first two hits
    // and guard the last two, which makes 44 and 63.
    EXPECT_EQ(c->duelRound->won, (Amounts{11 + 33, 27 + 36, 0}));
    EXPECT_TRUE(c->duelRound->over);
    EXPECT_EQ(c->duelRound->clean, 3);
    EXPECT_EQ(duelDraw(c, 0.0), c);
    RunPtr end = duelEnd(c);
    EXPECT_EQ(end->fight->combo.attack, 44);
    EXPECT_EQ(end->fight->combo.guard, 63);
    // The first miss ends the duel with what was won before; a tap at the zone's very edge is a hit.
    RunPtr missed = duelDraw(duelDraw(run, -1.0), std::nullopt);
    // An empty offset means that no tap was made. It counts as a miss, and the 11 won by the first
    // hit stays.
    EXPECT_TRUE(missed->duelRound->over);
    EXPECT_EQ(missed->duelRound->won, (Amounts{11, 0, 0}));
    EXPECT_EQ(event(*missed, EventType::DuelDraw)->as<DuelDrawFields>().hit, std::nullopt);
    EXPECT_TRUE(duelDraw(run, 1.2)->duelRound->over);  // outside the zone
    // An offset that is not a number is refused rather than counted as a miss, so the duel stays
    // open.
    EXPECT_EQ(duelDraw(run, std::nan("")), run);
}

TEST(Sky, TallReelsPlayOneSuitAndEveryWildRaisesTheMultiplier) {
    RunPtr run = startBonus(bonusRun("rancher", 31, 5, 5), "big-sky");
    ASSERT_EQ(run->phase, Phase::BigSky);
    // All five spins stay in phase Big Sky; the round is banked by a sixth step.
    for (int spin = 0; spin < 5; ++spin) {
        RunPtr next = advanceBonus(run);
        ASSERT_EQ(next->phase, Phase::BigSky);
        const SkyRound& s = *next->skyRound;
        ASSERT_EQ(s.reels.size(), 5u);
        int wilds = 0;
        for (const auto& tower : s.reels) {
            EXPECT_GE(tower.size(), 3u);   // rows - 2
            EXPECT_LE(tower.size(), 11u);  // 3 x rows - 4
            // A cell may be empty, so it is tested before its symbol is looked up.
            for (const Cell& c : tower) wilds += c && tables().info(c->def).wild ? 1 : 0;
        }
        // Only the wilds now on the reels count, on top of the spin's number: the third spin with
        // one wild stands at 4, whatever earlier spins showed.
        EXPECT_EQ(s.mult, spin + 1 + wilds);
        EXPECT_EQ(s.spins, spin + 1);
        run = next;
    }
    RunPtr end = advanceBonus(run);
    EXPECT_EQ(end->phase, Phase::Line);
    EXPECT_EQ(count(*end, EventType::SkyEnd), 1);
}

TEST(Drop, BucketsShareTheBoardAndBallsPayByTheMultiplier) {
    RunPtr run = startBonus(bonusRun("vaquero", 17), "drop");
    ASSERT_EQ(run->phase, Phase::Drop);
    struct Want {
        std::string kind;
        double width;
        int value;
    };
    // The starting bag: 3 Money, 10 Dust, 3 Cowboy, 1 wild, 3 Desert (no curse: no reducers).
    const Want want[] = {{"coins", 0.9, 5}, {"empty", 3, 0},  {"attack", 1.8, 11}, {"multiplier", 0.6, 1},
                         {"guard", 1.8, 9}, {"empty", 3, 0}, {"coins", 0.9, 5}};
    // The twenty symbols share a width of 12, or 0.6 each. Three Cowboys get 1.8 in one bucket,
    // while the ten Dust get 6, split into two buckets of 3, and the three Money 1.8, split into
    // two of 0.9.
    const DropRound& d = *run->dropRound;
    ASSERT_EQ(d.buckets.size(), std::size(want));
    for (std::size_t i = 0; i < d.buckets.size(); ++i) {
        EXPECT_EQ(d.buckets[i].kind, want[i].kind) << i;
        EXPECT_NEAR(d.buckets[i].width, want[i].width, 1e-9) << i;
        EXPECT_EQ(d.buckets[i].value, want[i].value) << i;
    }
    EXPECT_EQ(d.balls, 9);
    // The seven buckets are numbered 0 to 6, so 7 is refused and costs no ball.
    EXPECT_EQ(dropBall(run, 7), run);
    RunPtr x2 = dropBall(run, 3);
    // The multiplier bucket adds its value of 1 to the starting 1. The attack bucket hit next then
    // pays 11 x 2 = 22.
    EXPECT_EQ(x2->dropRound->mult, 2);
    RunPtr hit = dropBall(x2, 2);
    EXPECT_EQ(event(*hit, EventType::DropBall)->as<DropBallFields>().paid, 22);
    EXPECT_EQ(dropEnd(hit), hit);  // balls left
    // The same aim from the same run lands in the same bucket.
    EXPECT_EQ(digest(*dropAim(hit, 6.3)), digest(*dropAim(hit, 6.3)));
    RunPtr all = hit;
    // Two of the nine balls are gone already, so seven more use up the rest, aimed from 1.0 to
    // 10.0.
    for (int i = 0; i < 7; ++i) all = dropAim(all, 1.0 + i * 1.5);
    EXPECT_EQ(all->dropRound->landed.size(), 9u);
    EXPECT_EQ(dropAim(all, 5), all);
    RunPtr end = dropEnd(all);
    EXPECT_EQ(end->phase, Phase::Line);
    EXPECT_EQ(end->fight->combo.attack, all->dropRound->sums.shoot);
}

TEST(Drop, ABallStaysOnTheBoardAndReachesTheBuckets) {
    const double r = RULES.DROP_BALL_R, floorY = (RULES.DROP_ROWS - 1) * RULES.DROP_ROW_GAP + 0.7;
    // The first and last aims lie off the board. Their balls must still keep within the walls, at
    // least a ball's radius away from either side.
    for (double aim : {-5.0, 0.0, 0.5, 6.0, 11.7, 40.0}) {
        for (double speed : {1.0, 2.5, 4.0}) {
            for (double angle : {-8.0, 0.0, 8.0}) {
                DropFlight f = dropFlight(aim, speed, angle);
                EXPECT_GE(f.landX, r - 1e-9) << aim;
                EXPECT_LE(f.landX, RULES.DROP_COLUMNS - r + 1e-9) << aim;
                // The path has to end at or below this depth, so a ball that hangs on the pegs
                // fails here.
                EXPECT_GE(f.path.back()[1], floorY) << aim << " " << speed << " " << angle;
                // ASSERT leaves the test at the first stray point, where EXPECT would report the
                // rest of the path as well.
                for (const auto& p : f.path) ASSERT_TRUE(p[0] >= r - 1e-9 && p[0] <= RULES.DROP_COLUMNS - r + 1e-9);
            }
        }
    }
    // Balls spread: aims across the board land in more than one place.
    double lo = 99, hi = -1;
    for (int i = 0; i < 24; ++i) {
        double x = dropFlight(0.25 + i * 0.5, 2, 0).landX;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    EXPECT_GT(hi - lo, 6);
}

TEST(Bonus, StepsOutsideTheirRoundChangeNothing) {
    RunPtr line = spin(enterFightAt(newRun(3), 0));
    ASSERT_EQ(line->phase, Phase::Line);
    // Each call must hand back the very same pointer; an equal copy would fail.
    const RunPtr refused[] = {startBonus(line, "stampede"), advanceBonus(line), spinBuffaloWheel(line), blastChoose(line, 0),
                              huntShoot(line, 0), huntBank(line), duelDraw(line, 0.0), duelEnd(line), dropBall(line, 0),
                              dropEnd(line), dropAim(line, 3)};
    for (const RunPtr& r : refused) EXPECT_EQ(r, line);
    // The practice run's bonus is skipped, never played.
    RunPtr practice = edited(newPracticeRun(4), [](rules::Run& r, Fight&) { r.phase = Phase::Bonus; });
    // Refused even in phase Bonus, so the refusal comes from the practice run and not from its
    // phase.
    EXPECT_EQ(startBonus(practice, "stampede"), practice);
    EXPECT_EQ(practiceBonus(practice)->phase, Phase::Line);
}

}  // namespace
}  // namespace rules
