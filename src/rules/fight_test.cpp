/*
 * Fires lines and enters fights on prepared runs, then checks coins, hp, phase and events against
 * numbers worked by hand. lineRun gives a run ready to fire, edited gives one with a few fields
 * changed, and fireLine gives the run after the turn. A test of several turns has to set the phase
 * back to Line and lay a new grid between shots, since a finished turn moves on to the next spin.
 */
#include <gtest/gtest.h>

#include "src/rules/events.h"
#include "src/rules/rules.h"
#include "src/rules/testing/fixture.h"

namespace rules {
namespace {

using testing::edited;
using testing::LineSetup;
using testing::lineRun;

// Cells are numbered reel * rows + row, so on a one-row grid these are the first three reels'
// cells, left to right.
const Path LINE{0, 1, 2};

// The event list is dereferenced unchecked, so the run must have one.
bool hasEvent(const Run& run, EventType type) {
    for (const auto& e : *run.events) {
        if (e.type == type) return true;
    }
    return false;
}

// Gives the first event of the type, or null. The pointer leads into the run's own list, so the
// run must outlive it.
const RunEvent* event(const Run& run, EventType type) {
    for (const auto& e : *run.events) {
        if (e.type == type) return &e;
    }
    return nullptr;
}

TEST(Fight, SlothDozesOpenOnHisFirstAndThirdTurns) {
    // Turn 0 dozes: open, the line's attack x1.5 rounded, nothing stolen. 5 attack -> 8 damage.
    RunPtr run = lineRun({{"gatling-gun", "dust", "prickly-pear"}});
    RunPtr after = fireLine(run, LINE);
    // fireLine hands back the same pointer when it refuses a line, so a different one shows that
    // the line was played.
    ASSERT_NE(after, run);
    EXPECT_EQ(after->fight->hp, 100 - 8);
    EXPECT_EQ(after->coins, 100);
    const RunEvent* o = event(*after, EventType::Outlaw);
    ASSERT_NE(o, nullptr);
    // A doze is still told as an Outlaw event, with nothing stolen.
    EXPECT_EQ(o->as<OutlawFields>().stole, 0);
    EXPECT_EQ(after->fight->turn, 1);
    // Turn 1 steals 13; 6 guard blocks 6 of it.
    RunPtr second = fireLine(edited(after, [](rules::Run& r, Fight&) {
        // The first turn ended in another phase, and fireLine refuses a line outside Phase::Line.
        r.phase = Phase::Line;
        r.grid = share(Grid(*lineRun({{"gatling-gun", "dust", "prickly-pear"}})->grid));
    }), LINE);
    // The first turn left 92. This move is not open, so the 5 attack lands as 5, without the extra
    // half.
    EXPECT_EQ(second->fight->hp, 92 - 5);
    EXPECT_EQ(second->coins, 100 - 7);
}

TEST(Fight, ATurnLoggedIsSharedByEveryLaterLogAndNeverChanges) {
    auto again = [](const RunPtr& r) {
        return edited(r, [](rules::Run& run, Fight&) {
            run.phase = Phase::Line;
            run.grid = share(Grid(*lineRun({{"gatling-gun", "dust", "prickly-pear"}})->grid));
        });
    };
    RunPtr first = fireLine(lineRun({{"gatling-gun", "dust", "prickly-pear"}}), LINE);
    ASSERT_EQ(first->fight->log->size(), 1u);
    // Copied by value, so a later change to the shared record would show in the comparison below.
    const TurnRecord logged = (*first->fight->log)[0];
    RunPtr second = fireLine(again(first), LINE);
    RunPtr third = fireLine(again(second), LINE);
    ASSERT_EQ(third->fight->log->size(), 3u);
    // The earlier runs keep their logs as they were; the later logs hold the very same records.
    EXPECT_EQ(first->fight->log->size(), 1u);
    EXPECT_EQ(second->fight->log->size(), 2u);
    EXPECT_EQ(second->fight->log->entry(0), first->fight->log->entry(0));
    EXPECT_EQ(third->fight->log->entry(0), first->fight->log->entry(0));
    EXPECT_EQ(third->fight->log->entry(1), second->fight->log->entry(1));
    EXPECT_EQ((*third->fight->log)[0], logged);
    // A turn's number is the length of the log before it plus one: 2 + 1.
    EXPECT_EQ((*third->fight->log)[2].turn, 3);
    // Closing the turn moves its draft into the log. A draft left behind would take in the next
    // turn's plays.
    EXPECT_EQ(third->fight->draft, nullptr);
}

TEST(Fight, AKillingLinePaysItsCoinsAndTheOutlawNeitherStealsNorHeals) {
    // Hp 3 is within the line's reach. Turn 1 is a stealing move, so the missing steal comes from
    // the kill and not from a doze, and the income of 5 would show in the coins if it were paid.
    RunPtr run = edited(lineRun({{"gold-nugget", "gold-nugget", "six-shooter"}, 3, 1, {"prospectors-pan"}}),
                        [](rules::Run& r, Fight& f) { f.hp = 3; f.turn = 1; r.deals.income = 5; });
    RunPtr after = fireLine(run, LINE);
    EXPECT_TRUE(hasEvent(*after, EventType::Defeated));
    EXPECT_FALSE(hasEvent(*after, EventType::Outlaw));
    // 3 + 3 coins from the nuggets, 20 reward, 20 bounty (first spin), 3 from the pan, no income.
    EXPECT_EQ(after->coins, 100 + 6 + 3 + 20 + 20);
    EXPECT_EQ(after->phase, Phase::Map);
    EXPECT_EQ(after->beaten, 1);
    ASSERT_EQ(after->fights->size(), 1u);
    const TurnRecord& t = after->fights->front().turns->back();
    // The outlaw falls before his answer is worked out, so the turn is logged without a reply.
    EXPECT_FALSE(t.reply.has_value());
}

TEST(Fight, WrathRampageDoublesUpTo99) {
    RunPtr run = lineRun({{"dust", "dust", "dust"}, 3, 1, {}, {}, 5, 999});
    std::vector<int> steals;
    for (int turn = 0; turn < 7; ++turn) {
        RunPtr after = fireLine(run, LINE);
        ASSERT_NE(after, run);
        steals.push_back(event(*after, EventType::Outlaw)->as<OutlawFields>().stole);
        run = edited(after, [&](rules::Run& r, Fight&) {
            r.phase = Phase::Line;
            // A steal can't take more than the coins held, so they are refilled to keep the purse
            // from hiding the doubling.
            r.coins = 999;
            r.grid = lineRun({{"dust", "dust", "dust"}})->grid;
        });
    }
    EXPECT_EQ(steals, (std::vector<int>{5, 10, 20, 40, 80, 99, 99}));
    // The count rises while 5 x 2^enraged is under the limit of 99: at 5, 10, 20, 40 and 80. The
    // next would be 160, so the steal stays at 99 and the count at 5.
    EXPECT_EQ(run->fight->enraged, 5);
}

TEST(Fight, BarsLullTheOutlawAndTheListStillAdvances) {
    // Greed steals 12 on turn 0: two Bars make him doze this turn only.
    RunPtr two = fireLine(lineRun({{"bar", "bar", "dust"}, 3, 1, {}, {}, 2}), LINE);
    EXPECT_TRUE(hasEvent(*two, EventType::Lulled));
    EXPECT_EQ(two->coins, 100);
    // The doze uses up the turn's move rather than putting it off.
    EXPECT_EQ(two->fight->turn, 1);
    EXPECT_EQ(two->fight->dozing, 0);
    RunPtr three = fireLine(lineRun({{"bar", "bar", "bar"}, 3, 1, {}, {}, 2}), LINE);
    // Two Bars leave this at 0; three set it to 1, which makes the next move a doze as well.
    EXPECT_EQ(three->fight->dozing, 1);
    EXPECT_EQ(currentMove(*three).word, content::OutlawWordId::Doze);
}

TEST(Fight, TheDevilTurnsToFuryAtHalfHealth) {
    // Two Lucky 7s deal 77 flat through his guard; 999 x 50% puts the line at 499.
    struct Case {
        int hp;
        bool fury;
    };
    // The limit is compared as 499.5 and includes equality: 577 - 77 = 500 stays above it, 576 -
    // 77 = 499 falls under it.
    for (const Case& c : {Case{577, false}, Case{576, true}}) {
        RunPtr run = edited(lineRun({{"lucky-seven", "lucky-seven", "dust"}, 3, 1, {}, {}, 7}), [&](rules::Run&, Fight& f) { f.hp = c.hp; });
        RunPtr after = fireLine(run, LINE);
        EXPECT_EQ(after->fight->hp, c.hp - 77);
        // The turn's move is picked before the flag is set, so the flag can't change the answer to
        // this line.
        EXPECT_EQ(after->fight->fury, c.fury) << c.hp;
        EXPECT_EQ(hasEvent(*after, EventType::Fury), c.fury);
        // This turn's move is still his normal first one; the fury list applies from the next turn.
        EXPECT_EQ(event(*after, EventType::Outlaw)->as<OutlawFields>().text, "Guards 70 and steals 33");
        if (c.fury) {
            EXPECT_EQ(currentMove(*after).steal, 52);
        }
    }
}

TEST(Fight, GuardIsCappedAt99) {
    // Pride's first move steals 29 behind 58 guard; a line of huge guard blocks at most 99.
    RunPtr run = edited(lineRun({{"prickly-pear", "golden-buffalo", "prickly-pear"}, 3, 1, {"gang-colors"}, {}, 6, 999}),
                        [](rules::Run&, Fight& f) { f.rage = 200; });
    // The rage lifts the steal to 29 + 200 = 229. A block is never more than the steal, so the
    // plain 29 would hide how much guard there is.
    RunPtr after = fireLine(run, LINE);
    const RunEvent* o = event(*after, EventType::Outlaw);
    EXPECT_EQ(o->as<OutlawFields>().blocked, 60);
    // The 80 guard already in the combo and the line's 60 make 140, which is cut to 99, so 130
    // gets through.
    run = edited(run, [](rules::Run&, Fight& f) { f.combo.guard = 80; });
    after = fireLine(run, LINE);
    EXPECT_EQ(event(*after, EventType::Outlaw)->as<OutlawFields>().blocked, 99);
    EXPECT_EQ(event(*after, EventType::Outlaw)->as<OutlawFields>().stole, 229 - 99);
}

TEST(Fight, BountyShrinksWithSpins) {
    struct Case {
        int spun;
        int bounty;
    };
    // The bounty falls by thirds of 20, rounded: 13.3 to 13, 6.7 to 7, then nothing on the fourth
    // spin.
    for (const Case& c : {Case{1, 20}, Case{2, 13}, Case{3, 7}, Case{4, 0}}) {
        RunPtr run = edited(lineRun({{"dust", "dust", "dust"}}), [&](rules::Run&, Fight& f) { f.spun = c.spun; });
        EXPECT_EQ(bountyNow(*run), c.bounty) << c.spun;
    }
}

TEST(Fight, EnteringBrokeOffersTheWheelOrLoses) {
    testing::useFixture();
    // Too few coins for a spin, but not zero: the case that gets the wheel.
    RunPtr few = edited(newRun(3), [](rules::Run& r, Fight&) { r.coins = 4; r.phase = Phase::Map; });
    RunPtr wheel = enterFightAt(few, 0);
    EXPECT_EQ(wheel->phase, Phase::Wheel);
    // The flag marks the fight's one wheel as used.
    EXPECT_TRUE(wheel->fight->wheeled);
    EXPECT_TRUE(checkRun(*wheel) == std::nullopt);
    RunPtr none = enterFightAt(edited(few, [](rules::Run& r, Fight&) { r.coins = 0; }), 0);
    EXPECT_EQ(none->phase, Phase::Lost);
    // The wheel's reprieve is told as Busted too, so it is the phase above that shows the loss.
    EXPECT_TRUE(hasEvent(*none, EventType::Busted));
}

TEST(SpinCost, ChargeAndCharms) {
    struct Case {
        std::vector<std::string> charms;
        int cost;
    };
    // The crank takes 6 to 12, and the bell beside it adds 4 more.
    const Case cases[] = {{{}, 6}, {{"gatling-crank"}, 12}, {{"gatling-crank", "dinner-bell"}, 16}};
    for (const Case& c : cases) {
        RunPtr run = lineRun({{"dust", "dust", "dust"}, 3, 1, c.charms});
        EXPECT_EQ(spinCost(*run), c.cost);
    }
}

TEST(Outlaw, WantedDeadScalesMovesAndHealth) {
    RunPtr run = edited(lineRun({{"dust", "dust", "dust"}, 3, 1, {"wanted-dead"}, {}, 1}), [](rules::Run&, Fight& f) { f.turn = 2; });
    content::Move m = currentMove(*run);
    EXPECT_EQ(m.text, "Heals 16 and steals 20");
    // The sentence and the number are checked together, since both must carry the scaled value.
    EXPECT_EQ(m.steal, 20);
    // Health is checked on a fight entered with the charm already held.
    RunPtr fresh = edited(newRun(1), [](rules::Run& r, Fight&) { r.charms = share(std::vector<std::string>{"wanted-dead"}); });
    EXPECT_EQ(enterFightAt(fresh, 1)->fight->maxHp, 63);
}

TEST(Outlaw, IntentChips) {
    RunPtr greed = lineRun({{"dust", "dust", "dust"}, 3, 1, {}, {}, 2});
    Intent steal = intent(*greed);
    ASSERT_EQ(steal.moves.size(), 1u);
    EXPECT_EQ(steal.moves[0].label, "STEAL 12");
    EXPECT_EQ(steal.tag, "attack");
    Intent sloth = intent(*lineRun({{"dust", "dust", "dust"}}));
    // One move can give several chips, here the doze first and then the opening it leaves.
    ASSERT_EQ(sloth.moves.size(), 2u);
    EXPECT_EQ(sloth.moves[0].kind, "doze");
    EXPECT_EQ(sloth.moves[1].label, "OPEN");
}

}  // namespace
}  // namespace rules
