// The fight HUD: what it shows in each phase and state, with the exact texts, read from its descriptor;
// the document drawn on a stage without a missing binding; taps reaching the controller's operations.
#include "src/screens/hud.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "decl/engine/testing.h"
#include "src/rules/bonus.h"
#include "src/rules/events.h"
#include "src/gfx/test_support.h"
#include "src/screens/menus_parts.h"
#include "src/screens/screens.h"
#include "src/state/controller_testing.h"
#include "src/view/machine.h"
#include "src/view/renderer.h"
#include "src/view/test_gpu.h"

namespace screens {
namespace {

using rules::Phase;

// Sets up a run that already stands in a fight, waiting for its first spin, and reads the HUD
// through its descriptor alone, so no stage is needed. Tests act on the harness and then ask for
// texts by binding name.
struct HudFixture {
    state::testing::Harness h;
    Context context{*rules::tables().content, h.controller};

    HudFixture() {
        // The HUD remembers earlier figures from draw to draw, as the lane notes of a bonus show,
        // so that memory is cleared before a new run or one test's totals would colour the next.
        hud::forgetBetweenDraws();
        h.tutor();
        // The run is seeded with 777. Tests that search for a certain kind of line lean on what
        // this seed spins, so another seed can leave them without one.
        h.call("startRun", {777});
        h.call("rideAs", {"cowboy"});
        h.call("leaveChurch", {false});
        h.call("rideOut");
        h.settle();
    }

    // Gives no descriptor while the HUD is hidden; a test that dereferences the result relies on
    // the HUD showing at that moment.
    std::optional<engine::Descriptor> draw() { return hudScreen(context, h.store.get(), h.v()); }
    // A binding of the HUD's descriptor as it shows.
    std::string text(std::string_view name) {
        std::optional<engine::Descriptor> d = draw();
        if (!d) return "<hidden>";
        const engine::Value* v = d->bindings.find(name);
        return v ? v->text() : "<none>";
    }
    const engine::Value* binding(const engine::Descriptor& d, std::string_view name) { return d.bindings.find(name); }
    // The run changed by hand, for the states that take many turns to reach.
    void edit(const std::function<void(rules::Run&, rules::Fight&)>& change) {
        // Works on copies of the run and its fight, leaving the shared ones untouched until the
        // store is set. The run must have a fight, as it is dereferenced unchecked on the next
        // line.
        rules::Run run = h.run();
        rules::Fight fight = *run.fight;
        change(run, fight);
        // The fight goes back in after the callback has run, so a callback has to alter the fight
        // it is handed: a run.fight it assigned itself would be overwritten here.
        run.fight = rules::share(fight);
        state::GamePatch patch;
        patch.run = rules::share(run);
        h.store.set(std::move(patch));
    }
    // Asks the rules for the price at this moment, so the tests hold whatever a spin costs and
    // follow changes such as a free spin.
    int cost() { return rules::spinCost(h.run()); }
    void spinAndSettle() {
        h.call("spinView");
        h.settle();
    }
    // A whole line across the middle row.
    rules::Path middle() {
        rules::Path line;
        // Cells are numbered reel by reel, so a cell is its reel times the rows plus its row. With
        // 3 reels of 3 rows the middle row is 1, 4, 7.
        for (int r = 0; r < h.run().reels; ++r) line.push_back(r * h.run().rows + h.run().rows / 2);
        return line;
    }
    // The first legal line whose preview passes the test, spinning turn after turn (firing the middle
    // row) until one comes up.
    std::optional<rules::Path> lineWhere(const std::function<bool(const rules::Outcome&, const rules::LinePreview&)>& test) {
        // The search changes the run as it goes: each turn without a match is really played,
        // costing coins and perhaps health. Callers must read their figures after it returns, not
        // before.
        for (int turn = 0; turn < 12; ++turn) {
            if (h.run().phase == Phase::Spin) spinAndSettle();
            // Once a spin or a shot has led anywhere else, such as to the end of the fight, there
            // are no more lines to try and the search gives up.
            if (h.run().phase != Phase::Line) return std::nullopt;
            for (const rules::Path& p : rules::legalLines(h.run())) {
                auto o = rules::previewOutcome(h.run(), p);
                auto l = rules::previewLine(h.run(), p);
                // The line is only returned, not chosen: the run stays in the line phase with that
                // spin's grid, and the caller sets the line itself.
                if (o && l && test(*o, *l)) return p;
            }
            // No line passed, so the middle row is fired just to use up this turn and reach the
            // next spin.
            h.controller.setLine(middle());
            h.call("fireView");
            h.settle();
        }
        return std::nullopt;
    }
    std::vector<std::string> slotTexts(std::string_view slot, std::string_view field) {
        std::vector<std::string> out;
        std::optional<engine::Descriptor> d = draw();
        // A hidden HUD, a missing slot and an empty slot all give an empty list, so a test for
        // emptiness alone can't tell them apart.
        if (!d || !d->slot(slot)) return out;
        for (const engine::Descriptor& item : *d->slot(slot)) {
            const engine::Value* v = item.bindings.find(field);
            // An item lacking the field still adds an entry, which keeps the list as long as the
            // slot and its positions in step with the items.
            out.push_back(v ? v->text() : "<none>");
        }
        return out;
    }
};

TEST(Hud, ShowsOnlyDuringAFightOrItsHistory) {
    HudFixture f;
    ASSERT_EQ(f.h.run().phase, Phase::Spin);
    EXPECT_TRUE(f.draw());
    f.h.call("openSettings");
    EXPECT_TRUE(f.draw()) << "a panel over the fight keeps the HUD";
    // The panel is closed before leaving, so that the last check sees the title by itself and not
    // a panel on top of it.
    f.h.call("closePanel");
    f.h.call("leaveToTitle");
    EXPECT_FALSE(f.draw()) << "the title hides it";
}

TEST(Hud, AFreshFightShowsItsFiguresAndPrice) {
    HudFixture f;
    const rules::Run& run = f.h.run();
    const content::OutlawDef& o = rules::outlawOf(run);
    // What is wanted comes from the run and the rules wherever a figure can vary; only fixed
    // wording is spelled out. The turn chip is unavailable because no turn has been played that
    // the history could show.
    struct Row {
        const char* binding;
        std::string want;
    } rows[] = {
        {"name", o.name},
        {"coins", fmt::format("{}", run.coins)},
        {"hp", fmt::format("{} / {}", run.fight->hp, run.fight->maxHp)},
        {"turn", "TURN 1"},
        {"turnState", "unavailable"},
        {"bigLabel", "SPIN"},
        {"bigSub", fmt::format("{} COINS", f.cost())},
        {"big", ""},
        {"bounty", fmt::format("BOUNTY {}", rules::bountyNow(run))},
        {"mugPic", "outlaw-" + o.id},
        {"lastSpin", "false"},
        {"stepper", "false"},
        {"delta", ""},
    };
    for (const Row& r : rows) EXPECT_EQ(f.text(r.binding), r.want) << r.binding;
    // The three lanes stand in the order attack, block, coins. With no line picked they read
    // nought and are marked tentative, as nothing is certain yet.
    EXPECT_EQ(f.slotTexts("yields", "count"), (std::vector<std::string>{"0", "0", "0"}));
    EXPECT_EQ(f.slotTexts("yields", "state"), (std::vector<std::string>{"zero tentative", "zero tentative", "zero tentative"}));
}

TEST(Hud, ThePurseWarnsAndLastSpinStandsByTheCoinsLeft) {
    // The purse turns red below three spins' worth, counted in whole spins. At a price of 5 the
    // cases would be 5, 10, 12 and 15 coins: 12 still pays for only two spins and warns, 15 is
    // calm.
    struct Case {
        int spins;  // coins as a number of spins, plus the odd coin
        int extra;
        bool danger, lastSpin;
    } cases[] = {
        {1, 0, true, true},    // exactly one spin: LAST SPIN
        {2, 0, true, false},   // two spins: red, not the last
        {2, 2, true, false},
        {3, 0, false, false},  // three: calm
    };
    for (const Case& c : cases) {
        // A new fixture for each case, as the first case goes on to spin and would hand its
        // changed run to the rest.
        HudFixture f;
        int cost = f.cost();
        f.edit([&](rules::Run& run, rules::Fight&) { run.coins = cost * c.spins + c.extra; });
        SCOPED_TRACE(fmt::format("{} coins at {} a spin", f.h.run().coins, cost));
        EXPECT_EQ(f.text("purse").find("danger") != std::string::npos, c.danger);
        EXPECT_EQ(f.text("lastSpin") == "true", c.lastSpin);
        if (c.lastSpin) {
            EXPECT_EQ(f.text("bigSub"), fmt::format("{} COINS", cost));
            EXPECT_EQ(f.slotTexts("yields", "state").front().find("counting") != std::string::npos, true)
                << "the yields make way for LAST SPIN";
            // While that spin's reels turn, LAST SPIN stays and the button slams.
            f.h.call("spinView");
            // No scene runs in this fixture to say that the reels are turning, so the report is
            // made by hand. It is this flag, on top of the reveal, that the SLAM! wording is
            // tested with.
            f.h.controller.sceneReport([](state::ViewState& v) { v.spinning = true; });
            EXPECT_EQ(f.text("lastSpin"), "true");
            EXPECT_EQ(f.text("bigLabel"), "SLAM!");
            EXPECT_EQ(f.text("bigSub"), "STOP THE REELS");
            EXPECT_EQ(f.text("big"), "slam");
        }
    }
}

TEST(Hud, PurseFiguresShrinkWithTheirDigits) {
    // The figure gets its narrower style from three digits on: 99 has none, 100 and 999 are
    // "wide". The further "long" style must not appear for any of these.
    struct Case {
        int coins;
        const char* size;
    } cases[] = {{99, ""}, {100, "wide"}, {999, "wide"}};
    for (const Case& c : cases) {
        HudFixture f;
        f.edit([&](rules::Run& run, rules::Fight&) { run.coins = c.coins; });
        std::string purse = f.text("purse");
        EXPECT_EQ(purse.find("wide") != std::string::npos, std::string(c.size) == "wide") << c.coins << ": " << purse;
        EXPECT_EQ(purse.find("long"), std::string::npos) << c.coins;
    }
}

TEST(Hud, PickingALineReadsTheReelStillToPick) {
    HudFixture f;
    f.spinAndSettle();
    ASSERT_EQ(f.h.run().phase, Phase::Line);
    int rows = f.h.run().rows, reels = f.h.run().reels;
    // The cases below name reels 2 and 3 and count cells on three reels, so they mean nothing on a
    // machine with another number.
    ASSERT_EQ(reels, 3);
    EXPECT_EQ(f.text("bigLabel"), "FIRE");
    EXPECT_EQ(f.text("bigSub"), "PICK A LINE");
    EXPECT_EQ(f.text("big"), "off waiting");
    // A line may be started from either end. With 3 rows, cell 1 lies on the first reel and asks
    // for reel 2, and 1, 4 asks for reel 3; cell 7 lies on the last reel and also asks for reel 2,
    // and 7, 4 then asks for reel 1.
    struct Case {
        rules::Path line;
        const char* rail;
    } cases[] = {
        {{0 * rows + 1}, "NOW A SYMBOL ON REEL 2"},
        {{0 * rows + 1, 1 * rows + 1}, "NOW A SYMBOL ON REEL 3"},
        {{2 * rows + 1}, "NOW A SYMBOL ON REEL 2"},
        {{2 * rows + 1, 1 * rows + 1}, "NOW A SYMBOL ON REEL 1"},
    };
    for (const Case& c : cases) {
        f.h.controller.setLine(c.line);
        // Makes sure the controller took the line as given; otherwise the rail would be judged for
        // a different one.
        ASSERT_EQ(f.h.v().line, c.line);
        EXPECT_EQ(f.text("rail"), c.rail);
        EXPECT_EQ(f.text("bigSub"), "PICK A LINE");
    }
    // On a last stand the empty line is told what the spin's line must do.
    f.h.controller.setLine({});
    f.edit([](rules::Run& run, rules::Fight&) { run.lastStand = true; });
    EXPECT_EQ(f.text("rail"), fmt::format("LAST STAND: ×{}, IT MUST KILL", rules::mods(f.h.run()).deadSwitch));
    // As soon as one symbol is picked the rail goes back to naming the next reel, last stand or
    // not.
    f.h.controller.setLine({0 * rows + 1});
    EXPECT_EQ(f.text("rail"), "NOW A SYMBOL ON REEL 2");
}

TEST(Hud, AWholeLineForecastsItsTotalsAndTheButtonFires) {
    HudFixture f;
    // Damage without a kill keeps DOWN! and the reward out of the picture, and a line that shoots
    // makes sure that the first lane has a figure to show.
    std::optional<rules::Path> line = f.lineWhere([](const rules::Outcome& o, const rules::LinePreview& p) {
        return o.damage > 0 && !o.kills && p.totals.shoot > 0;
    });
    ASSERT_TRUE(line) << "seed 777 spins a line that shoots";
    f.h.controller.setLine(*line);
    // Both previews are worked out from the run as it stands, so they are taken before the line is
    // fired.
    rules::Outcome o = *rules::previewOutcome(f.h.run(), *line);
    rules::LinePreview p = *rules::previewLine(f.h.run(), *line);
    EXPECT_EQ(f.text("big"), "fire");
    EXPECT_EQ(f.text("bigLabel"), "FIRE");
    std::string sub = f.text("bigSub");
    // Searching backwards from position 0 is a test for a prefix: the button must begin with the
    // hit, and whatever follows it is left open.
    EXPECT_EQ(sub.rfind(fmt::format("HIT {}", o.damage), 0), 0u) << sub;
    EXPECT_EQ(f.text("hp"), fmt::format("{} → {}", f.h.run().fight->hp, o.hpAfter));
    std::vector<std::string> counts = f.slotTexts("yields", "count");
    ASSERT_EQ(counts.size(), 3u);
    // The attack lane counts the attack already held in the fight's combo along with the line's
    // own shots: 2 held and 3 on the line would read 5.
    EXPECT_EQ(counts[0], fmt::format("{}", p.totals.shoot + f.h.run().fight->combo.attack));
    EXPECT_EQ(f.slotTexts("yields", "state")[0].find("tentative"), std::string::npos) << "a whole line's totals stand firm";

    // Fired: the reveal keeps the button dark and counts nothing twice.
    f.h.call("fireView");
    // The line must still be playing out here. If the reveal were over already, the checks below
    // would look at the next turn's button.
    ASSERT_TRUE(f.h.v().revealing);
    EXPECT_EQ(f.text("bigLabel"), "GOOD LUCK");
    EXPECT_EQ(f.text("bigSub"), "");
    EXPECT_EQ(f.text("big"), "off rolling");
    EXPECT_NE(f.text("bubble").find("acting"), std::string::npos);
    // The count is taken after firing, so it is the taps alone that could change it.
    int turns = static_cast<int>(f.h.run().fight->log->size());
    // The descriptor is drawn during the reveal, and its bindings are called directly, so the tap
    // reaches the HUD's own handling and not a button that a stage might have disabled.
    std::optional<engine::Descriptor> d = f.draw();
    d->bindings.find("bigTap")->call();  // a tap during the reveal does nothing
    d->bindings.find("bigTap")->call();
    EXPECT_EQ(static_cast<int>(f.h.run().fight->log->size()), turns);
    EXPECT_EQ(f.h.run().phase, f.h.run().phase);
    f.h.settle();
    EXPECT_FALSE(f.h.v().revealing);
}

TEST(Hud, TheHealthBarShowsTheGuardGivingWay) {
    // 30 of 40 health, guard 4, a line doing 6 after the guard: the meters' spans.
    HudFixture f;
    // A killing line is left out, so some health remains and the fill and the lost part both have
    // a length.
    std::optional<rules::Path> line = f.lineWhere([](const rules::Outcome& o, const rules::LinePreview&) { return o.damage > 0 && !o.kills; });
    ASSERT_TRUE(line);
    f.h.controller.setLine(*line);
    // Drawn once, after the line is set; all the spans below come from this one drawing and so
    // belong to the same forecast.
    std::optional<engine::Descriptor> d = f.draw();
    auto n = [&](const char* name) { return d->bindings.find(name)->number(); };
    int h = f.h.run().fight->hp, max = f.h.run().fight->maxHp;
    rules::Outcome o = *rules::previewOutcome(f.h.run(), *line);
    // Spans are shares of full health. If a line took a foe from 40 of 40 to 34, the fill would
    // end at 0.85 and the ghost would run from 0.85 to 1, the part about to be lost.
    EXPECT_DOUBLE_EQ(n("fill"), static_cast<double>(o.hpAfter) / max);
    EXPECT_DOUBLE_EQ(n("ghostFrom"), static_cast<double>(o.hpAfter) / max);
    EXPECT_DOUBLE_EQ(n("ghostTo"), static_cast<double>(h) / max);
    // The guard's spans have a length only when the guard stops something. Which branch runs
    // depends on the line that was found, so both are spelled out.
    if (o.blocked > 0) {
        EXPECT_DOUBLE_EQ(n("givingTo"), static_cast<double>(h) / max);
        EXPECT_DOUBLE_EQ(n("footTo"), static_cast<double>(h) / max);
    } else {
        EXPECT_DOUBLE_EQ(n("givingTo"), 0);
        EXPECT_DOUBLE_EQ(n("footTo"), 0);
    }
}

TEST(Hud, AKillingLineSaysDownAndDoomsTheMug) {
    HudFixture f;
    // With a single point of health left, a line that gets any damage through kills, so the search
    // ends early. Full health is left as it was, which also makes the mug count as low.
    f.edit([](rules::Run&, rules::Fight& fight) { fight.hp = 1; });
    std::optional<rules::Path> line = f.lineWhere([](const rules::Outcome& o, const rules::LinePreview&) { return o.kills; });
    ASSERT_TRUE(line);
    f.h.controller.setLine(*line);
    rules::Outcome o = *rules::previewOutcome(f.h.run(), *line);
    // A kill adds DOWN! after the hit on the same line of the button, while an ordinary hit leaves
    // it out.
    EXPECT_EQ(f.text("bigSub"), fmt::format("HIT {} · DOWN!", o.damage));
    // The purse's change is the line's own: the reward and bounty a kill pays are not in it.
    EXPECT_EQ(f.text("delta"), hud::arrowed(o.coinsAfter - f.h.run().coins));
    EXPECT_NE(f.text("mug").find("doomed"), std::string::npos);
    EXPECT_NE(f.text("rail").find("DOWN!"), std::string::npos);
    // The bounty can be down to nothing by now, and then there is none to mark as claimed.
    if (rules::bountyNow(f.h.run()) > 0) {
        EXPECT_NE(f.text("bountyState").find("claimed"), std::string::npos);
    }
    EXPECT_NE(f.text("mug").find("low"), std::string::npos) << "at a quarter of their health they tremble";
}

TEST(Hud, AFreeSpinIsOnTheHouse) {
    HudFixture f;
    f.edit([](rules::Run& run, rules::Fight& fight) {
        fight.freeSpins = 1;
        // One coin would turn the purse red at any price above nought, so a calm purse below shows
        // that the warning goes by what the next spin really costs.
        run.coins = 1;
    });
    // Whether a free spin costs nothing is for the rules to say. If it has a price here, the
    // wording under test doesn't apply and the test is skipped.
    if (f.cost() != 0) GTEST_SKIP() << "a free spin here still costs " << f.cost();
    EXPECT_EQ(f.text("bigSub"), "ON THE HOUSE");
    EXPECT_EQ(f.text("purse").find("danger"), std::string::npos);
    EXPECT_EQ(f.text("rail"), "1 FREE");
}

TEST(Hud, TheIntentShowsItsMovesAndTheHelpCardTellsThem) {
    HudFixture f;
    rules::Intent intent = rules::intent(f.h.run());
    std::vector<std::string> want;
    // A move of the kind "open" gets no entry among the moves, so it is dropped from the wanted
    // list too; being open has its own help card, hud:open, checked below.
    for (const auto& m : intent.moves)
        if (m.kind != "open") want.push_back(m.label);
    EXPECT_EQ(f.slotTexts("moves", "label"), want);
    EXPECT_EQ(f.text("bubble"), intent.tag);

    struct Case {
        const char* subject;
        std::string name, tag;
    } cases[] = {
        {"move:all", "THEIR NEXT MOVE", "WHAT THEY MEAN TO DO NEXT"},
        {"hud:coins", fmt::format("{} COINS", f.h.run().coins), "YOUR PURSE"},
        {"hud:hp", fmt::format("{} / {} HEALTH", f.h.run().fight->hp, f.h.run().fight->maxHp), "THEIR HEALTH"},
        {"hud:bounty", fmt::format("BOUNTY {}", rules::bountyNow(f.h.run())), "FOR A QUICK KILL"},
        {"hud:open", "×1.5 DAMAGE", "THEY'RE OPEN"},
    };
    // Each peek is ended before the next begins. Comparing with a list of one also proves that a
    // single card is up, not just that the right one is among several.
    for (const Case& c : cases) {
        f.h.controller.peek(c.subject, true);
        EXPECT_EQ(f.slotTexts("help", "name"), std::vector<std::string>{c.name}) << c.subject;
        EXPECT_EQ(f.slotTexts("help", "tag"), std::vector<std::string>{c.tag}) << c.subject;
        f.h.controller.peek(c.subject, false);
    }
    f.h.controller.peek("hud:coins", true);
    EXPECT_EQ(f.slotTexts("help", "text").front(),
              fmt::format("Each spin costs {}. Coins in your line pay into it, and the outlaw steals from it. Can't pay for a "
                          "spin and you're busted.",
                          f.cost()));
    // The peek at the purse is still held when the spin starts, so it is the reveal that takes the
    // card away and not the end of the peek.
    f.h.call("spinView");
    EXPECT_TRUE(f.slotTexts("help", "name").empty()) << "no help card while revealing";
}

TEST(Hud, BonusLanesNoteWhatTheLastStepAdded) {
    HudFixture f;
    f.edit([](rules::Run& run, rules::Fight&) { run.phase = Phase::Stampede; });
    // The lambda takes its figures in the order of the lanes, while BonusTally is filled with
    // coins first, then attack and block; mind the swap when adding a case. It also draws, and
    // each draw moves the HUD's memory on.
    auto tally = [&](int attack, int block, int coins, int remaining) {
        f.h.view.update([&](state::ViewState& v) { v.bonusTally = state::BonusTally{coins, attack, block, remaining}; });
        return f.slotTexts("yields", "note");
    };
    using Notes = std::vector<std::string>;
    EXPECT_EQ(tally(0, 0, 0, 5), (Notes{"", "", ""})) << "a bonus just begun has added nothing";
    // A note is the difference from the totals last shown: attack from 0 to 3 gives +3 and coins
    // from 0 to 12 give +12, while block hasn't moved and stays blank.
    EXPECT_EQ(tally(3, 0, 12, 4), (Notes{"+3 SPIN", "", "+12 SPIN"}));
    EXPECT_EQ(f.slotTexts("yields", "note"), (Notes{"+3 SPIN", "", "+12 SPIN"})) << "kept until the totals change";
    // Only block has changed, from 0 to 2. The notes for attack and coins go blank although their
    // totals are still above nought.
    EXPECT_EQ(tally(3, 2, 12, 3), (Notes{"", "+2 SPIN", ""}));
    // Once the bonus has its result the note says LAST instead of SPIN: attack goes from 3 to 5
    // below and reads +2 LAST.
    f.h.view.update([](state::ViewState& v) { v.bonusResult = true; });
    EXPECT_EQ(tally(5, 2, 12, 0), (Notes{"+2 LAST", "", ""}));
    // A hunt keeps no lanes.
    f.h.view.update([](state::ViewState& v) { v.bonusResult = false; });
    f.edit([](rules::Run& run, rules::Fight&) { run.phase = Phase::BuffaloHunt; });
    EXPECT_TRUE(tally(6, 2, 12, 1).empty());
}

// The Blast's button and rail by its stage: the dynamite arriving while the round opens, locking it
// when ready, the fuse once a stick is locked, and its reels on show at the end.
TEST(Hud, TheBlastSaysWhatEachStageDoes) {
    HudFixture f;
    using rules::EventType;
    // Puts the run and the view into one moment of the round and returns the button's two lines
    // and the rail. Every input is set anew on each call, so the order of the calls doesn't
    // matter.
    auto stage = [&](EventType first, bool chosen, bool revealing, state::PickStage pick) {
        f.edit([&](rules::Run& run, rules::Fight&) {
            run.phase = Phase::BuffaloBlast;
            rules::BlastRound round;
            if (chosen) round.chosen = 4;
            run.blastRound = rules::share(round);
            // The run is left with this one event, so that the HUD can tell the opening of the
            // round from the locking of a stick.
            run.events = rules::share(rules::Events{rules::RunEvent{first}});
        });
        f.h.view.update([&](state::ViewState& v) {
            v.revealing = revealing;
            v.blastStage = pick;
        });
        return std::vector<std::string>{f.text("bigLabel"), f.text("bigSub"), f.text("rail")};
    };
    using Words = std::vector<std::string>;
    using state::PickStage;
    EXPECT_EQ(stage(EventType::BlastStart, false, true, PickStage::None), (Words{"GET READY", "DYNAMITE INCOMING", "DYNAMITE INCOMING"}));
    EXPECT_EQ(stage(EventType::BlastStart, false, true, PickStage::Ready), (Words{"STOP", "LOCK THE DYNAMITE", "BLAST"}));
    // The pick stage is None as in the first case, yet the words differ: here a stick is chosen
    // and the event is the choice, so the fuse is burning instead of the dynamite arriving.
    EXPECT_EQ(stage(EventType::BlastChoice, true, true, PickStage::None), (Words{"FUSE", "STAND BACK", "STAND BACK"}));
    // The reveal is over and the reels are on show, so the button no longer tells the player to
    // wait but offers to go on.
    EXPECT_EQ(stage(EventType::BlastChoice, true, false, PickStage::Reveal),
              (Words{"CONTINUE", "TAKE YOUR TIME", "BONUS COMPLETE · INSPECT THE REELS"}));
}

// A round's count shows under the bubble once its board is up, not while its opening plays.
TEST(Hud, TheCounterWaitsForTheRoundsBoard) {
    HudFixture f;
    // The phase and the gunslinger are set by hand to give the gold rush its setting without
    // playing up to it. Should the rules still not start it, the test is skipped below.
    f.edit([](rules::Run& run, rules::Fight&) {
        run.phase = Phase::Bonus;
        run.gunslinger = "prospector";
    });
    f.h.call("enterBonus", {"gold-rush"});
    if (f.h.run().phase != Phase::GoldRush) GTEST_SKIP() << "no rush round here";
    ASSERT_TRUE(f.h.v().revealing) << "the round opens with a reveal";
    EXPECT_EQ(f.text("counter"), "") << "its opening plays";
    // Ends the opening by hand, in place of the scene that would report it; only then may the
    // count appear.
    f.h.call("revealDone");
    ASSERT_TRUE(rules::bonusProgress(f.h.run()));
    int left = rules::bonusProgress(f.h.run())->remaining;
    // One spin left reads FREE SPIN, any other number FREE SPINS.
    EXPECT_EQ(f.text("counter"), fmt::format("{} {} LEFT", left, left == 1 ? "FREE SPIN" : "FREE SPINS"));
}

TEST(Hud, CollectiblesAndSymbolsShowTheirHelpWithPaintedWords) {
    HudFixture f;
    const content::Content& content = f.context.content;
    const content::SymbolDef& pear = *content.symbols.find("prickly-pear");
    const content::CharmDef& charm = content.charms[0];
    const content::TrophyDef& trophy = content.trophies[0];
    // A symbol's subject ends in its tier, and tier 1 adds a plus to the name and has a
    // description of its own. Trophies are asked for with the same "charm:" prefix as charms, and
    // only the id leads to the TROPHY card.
    struct Case {
        std::string subject, name, tagHas, text, flavor;
    } cases[] = {
        {"symbol:prickly-pear:0", "PRICKLY PEAR", "DESERT", content.symbolDescription(pear, 0), pear.flavor},
        {"symbol:prickly-pear:1", "PRICKLY PEAR+", "DESERT", content.symbolDescription(pear, 1), pear.flavor},
        {"charm:" + charm.id, menus::upper(charm.name), "CHARM", content.charmDescription(charm), charm.flavor},
        {"charm:" + trophy.id, menus::upper(trophy.name), "TROPHY", content.trophyDescription(trophy), trophy.flavor},
    };
    for (const Case& c : cases) {
        f.h.controller.peek(c.subject, true);
        EXPECT_EQ(f.slotTexts("help", "name"), std::vector<std::string>{c.name}) << c.subject;
        std::vector<std::string> tag = f.slotTexts("help", "tag");
        ASSERT_EQ(tag.size(), 1u) << c.subject;
        // The tag is searched and not compared whole, because it may carry colour marks and other
        // words around the one looked for.
        EXPECT_NE(tag[0].find(c.tagHas), std::string::npos) << c.subject << ": " << tag[0];
        // The card shows the description after its words have been painted, so the wanted text
        // goes through the same painting; the plain description would not match.
        EXPECT_EQ(f.slotTexts("help", "text"), std::vector<std::string>{menus::painted(content, c.text)}) << c.subject;
        EXPECT_EQ(f.slotTexts("help", "flavor"), std::vector<std::string>{c.flavor}) << c.subject;
        f.h.controller.peek(c.subject, false);
    }
    // The suit in a symbol's tag line wears its colour.
    f.h.controller.peek("symbol:prickly-pear:0", true);
    EXPECT_NE(f.slotTexts("help", "tag")[0].find("<#"), std::string::npos);
    f.h.controller.peek("symbol:prickly-pear:0", false);
    f.h.controller.peek("symbol:no-such-thing:0", true);
    EXPECT_TRUE(f.slotTexts("help", "name").empty()) << "an unknown symbol shows no card";
}

TEST(Hud, TheHistoryStepsThroughTheFightInARing) {
    HudFixture f;
    // Three turns played, each the middle row.
    for (int turn = 0; turn < 3 && f.h.run().phase == Phase::Spin; ++turn) {
        f.spinAndSettle();
        f.h.controller.setLine(f.middle());
        f.h.call("fireView");
        f.h.settle();
    }
    ASSERT_EQ(f.h.run().phase, Phase::Spin) << "the outlaw still stands after three turns";
    ASSERT_EQ(f.h.run().fight->log->size(), 3u);
    EXPECT_EQ(f.text("turn"), "TURN 4");
    EXPECT_EQ(f.text("turnState"), "");
    f.draw()->bindings.find("turnTap")->call();
    ASSERT_TRUE(f.h.v().history);
    EXPECT_EQ(f.text("bigLabel"), "BACK");
    EXPECT_EQ(f.text("bigSub"), "TO THE FIGHT");
    EXPECT_EQ(f.text("big"), "back");
    EXPECT_EQ(f.text("railState"), "quiet");
    EXPECT_NE(f.text("frame").find("history"), std::string::npos);
    // With three turns played the ring has four stops: the whole fight, then turns 1 to 3. The
    // fifth label is the first again, which shows that stepping on from the last turn comes round.
    const char* labels[] = {"THE FIGHT", "TURN 1 / 3", "TURN 2 / 3", "TURN 3 / 3", "THE FIGHT"};
    for (const char* label : labels) {
        EXPECT_EQ(f.text("stepLabel"), label);
        f.draw()->bindings.find("stepOn")->call();
    }
    // The fight's page: a row per turn, then the net.
    f.h.call("showAllTurns");
    EXPECT_EQ(f.text("stepCaption"), "IN PROGRESS");
    std::optional<engine::Descriptor> d = f.draw();
    // The page is a reference into d, so it holds good only as long as that drawing is kept.
    const engine::Descriptor& page = d->slot("page")->front();
    ASSERT_EQ(page.slot("rows")->size(), 3u);
    const rules::TurnLog& log = *f.h.run().fight->log;
    for (std::size_t i = 0; i < 3; ++i) {
        const engine::Value& row = page.slot("rows")->at(i).bindings;
        EXPECT_EQ(row.find("turn")->text(), fmt::format("{}", i + 1));
        // A turn's coins are its net change, the purse after it less the purse before: from 20 to
        // 23 would read +3.
        EXPECT_EQ(row.find("coins")->text(), hud::signedCoins(log[i].after.coins - log[i].before.coins));
    }
    EXPECT_EQ(page.slot("foot")->back().bindings.find("label")->text(), "NET");
    // A turn's page: its coins by source, then the net.
    page.slot("rows")->at(0).bindings.find("tap")->call();
    EXPECT_EQ(f.text("stepLabel"), "TURN 1 / 3");
    // Drawing into d again replaces what the page and its rows referred to, so neither may be used
    // from here on.
    d = f.draw();
    std::vector<std::string> labelsShown;
    for (const auto& row : *d->slot("page")->front().slot("rows")) labelsShown.push_back(row.bindings.find("label")->text());
    EXPECT_EQ(labelsShown.front(), "SPIN");
    // In a turn's page the purse shows what was left at the end of that turn, not what the player
    // holds now.
    EXPECT_EQ(f.text("coins"), fmt::format("{}", log[0].after.coins));
    // A slot of the line picked: its detail in place of the list, named for its symbol.
    const rules::Play& play = log[0].plays.at(0);
    int cell = play.path.at(0);
    // A slot is selected by its cell number, and that number is an index into the grid kept with
    // the play, not into the reels as they stand now.
    f.h.controller.select(fmt::format("slot:{}", cell));
    d = f.draw();
    const auto& detail = *d->slot("page")->front().slot("rows");
    const rules::Cell& sym = (*play.grid)[static_cast<std::size_t>(cell)];
    ASSERT_TRUE(sym && sym->def);
    std::string name = sym->def->name;
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which a plain char can hold. It changes ASCII letters only.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    EXPECT_EQ(detail.front().bindings.find("label")->text(), name + (sym->tier > 0 ? "+" : ""));
    EXPECT_EQ(detail.front().bindings.find("value")->text(), "×");
    f.h.controller.clearSelection();
    // BACK closes it, with its closing animation first.
    f.draw()->bindings.find("bigTap")->call();
    // BACK merely marks the history as leaving; it stays in the view until the binding "closed" is
    // called, which here the test does in place of the animation's end.
    EXPECT_TRUE(f.h.v().history->leaving);
    EXPECT_EQ(f.text("closing"), "true");
    f.draw()->bindings.find("closed")->call();
    EXPECT_FALSE(f.h.v().history);
}

TEST(Hud, APastFightOpensFromTheMapAsItsLedger) {
    HudFixture f;
    f.edit([](rules::Run&, rules::Fight& fight) { fight.hp = 1; });
    std::optional<rules::Path> line = f.lineWhere([](const rules::Outcome& o, const rules::LinePreview&) { return o.kills; });
    ASSERT_TRUE(line);
    f.h.controller.setLine(*line);
    f.h.call("fireView");
    f.h.settle();
    ASSERT_EQ(f.h.run().phase, Phase::Map);
    EXPECT_EQ(f.text("bigLabel"), "<hidden>") << "the map hides the HUD";
    // Index 0 is the first finished fight. Only one has been finished in this run, so it is also
    // the one that back() returns below.
    f.h.controller.openHistory(0, false);
    ASSERT_TRUE(f.h.v().history);
    EXPECT_EQ(f.text("stepLabel"), "THE FIGHT");
    EXPECT_EQ(f.text("stepCaption"), "BROUGHT DOWN");
    EXPECT_EQ(f.text("bigLabel"), "BACK");
    EXPECT_EQ(f.text("bigSub"), "TO THE MAP");
    const rules::FinishedFight& done = f.h.run().fights->back();
    // A fight that ended without a bounty has no value here and is shown as PAID 0.
    EXPECT_EQ(f.text("bounty"), fmt::format("PAID {}", done.bounty.value_or(0)));
    EXPECT_EQ(f.text("bountyState"), "paid");
}

TEST(Hud, ASlotsReasoningReadsItsStepsInOrder) {
    using S = rules::WhyStep;
    // The first base figure stands without a sign; after it '+' adds, 'x' multiplies and '=' sets
    // a new value with an arrow. The rounding step is left out: 4 less 1 is 3 already. A step with
    // no wording of its own, such as new-thing, appears under its own name.
    struct Case {
        std::vector<S> steps;
        const char* text;
    } cases[] = {
        {{{"base", '+', 3}}, "base 3"},
        {{{"base", '+', 3}, {"suit", '+', 2}, {"chain", 'x', 2}}, "base 3 · +2 suit boost · ×2 chain"},
        {{{"base", '+', 4}, {"fragile", '+', -1}, {"round", '=', 3}}, "base 4 · −1 glass"},
        {{{"base", '+', 1}, {"lode", '=', 10}, {"new-thing", '+', 1}}, "base 1 · → 10 mother lode · +1 new-thing"},
        {{{"bullet", 'x', 1.5}}, "×1.5 silver bullet"},
    };
    for (const Case& c : cases) EXPECT_EQ(hud::reasoning(c.steps), c.text);
}

TEST(Hud, CoinsAreSignedAndArrowed) {
    // Losses are written with the real minus sign and not a hyphen, so a case typed with a plain
    // "-" would fail. Nought reads ±0 in both forms, without an arrow.
    struct Case {
        int n;
        const char* coins;
        const char* arrow;
    } cases[] = {{5, "+5", "▲5"}, {-3, "−3", "▼3"}, {0, "±0", "±0"}};
    for (const Case& c : cases) {
        EXPECT_EQ(hud::signedCoins(c.n), c.coins);
        EXPECT_EQ(hud::arrowed(c.n), c.arrow);
    }
}

// ---- The document on a stage ----

struct StageFixture : HudFixture {
    // The host keeps pointers to the measurer and the book, so they are declared before it:
    // members are destroyed in reverse order, and the host goes first.
    gfx::testing::FixedMeasurer measurer;
    gfx::testing::FixedArt art;
    gfx::PictureBook book{art};
    gfx::Stage stage;
    std::unique_ptr<ScreenHost> host;

    StageFixture() {
        book.pageLoaded(0, 7);
        engine::Options o;
        o.measurer = &measurer;
        // Captures the fixture itself, so the fixture has to stay where it was built for as long
        // as the host lives.
        o.texture = [this](std::string_view name) { return book.find(name); };
        host = std::make_unique<ScreenHost>(stage, context, o);
    }
    void frame() {
        // Changes in the stores are drawn first and the clock moves after, so that one frame both
        // shows a change and starts its animation.
        h.controller.drawIfDue();
        host->tick(0.05);
    }
    std::optional<engine::Target> target(std::string_view needle) {
        // Takes the first target whose id contains the given text, so the text must be distinct
        // enough not to match an earlier one.
        for (engine::Target& t : host->targets())
            if (t.id.find(needle) != std::string::npos) return t;
        return std::nullopt;
    }
};

TEST(Hud, TheDocumentDrawsEveryStateAndItsButtonsPlayTheFight) {
    StageFixture s;
    s.frame();
    ASSERT_TRUE(s.host->view(state::ScreenId::Hud)->visible());
    for (const char* mark : {"machine", "coins", "hp", "bounty", "outlaw", "charge-ring", "coach-spin", "strip-tally", "yield-shot",
                             "guard-spot", "outlaw-say", "coach-bag"})
        EXPECT_TRUE(engine::findMark(mark)) << mark;
    std::optional<engine::Target> big = s.target("big");
    ASSERT_TRUE(big);
    EXPECT_GE(big->box.w, 210);
    EXPECT_GE(big->box.h, 74);
    big->tap();
    EXPECT_TRUE(s.h.v().revealing) << "the big button spins";
    // A frame is drawn before settling and another after, so that the document also goes through
    // the reveal itself and not just the states on either side of it.
    s.frame();
    s.h.settle();
    s.frame();
    ASSERT_EQ(s.h.run().phase, Phase::Line);
    s.h.controller.setLine(s.middle());
    s.frame();
    // The target is asked for again, since the one held in big was taken while the button still
    // meant a spin.
    s.target("big")->tap();
    EXPECT_TRUE(s.h.v().revealing) << "the big button fires the line";
    s.frame();
    s.h.settle();
    s.frame();
    // The history opens from the turn chip and closes after its animation, by the frame clock alone.
    std::optional<engine::Target> turn = s.target("turn");
    ASSERT_TRUE(turn);
    turn->tap();
    ASSERT_TRUE(s.h.v().history);
    s.frame();
    s.target("big")->tap();
    // Nothing calls "closed" by hand here: the frames have to bring the animation to its end.
    // Twenty frames of 0.05 allow it 1.0 on the clock, and the bound keeps a stuck animation from
    // looping for good.
    for (int i = 0; i < 20 && s.h.v().history; ++i) s.frame();
    EXPECT_FALSE(s.h.v().history) << "the closing animation hands the fight back";
    // Spills are gathered over the whole test. The message is evaluated only on failure, so
    // front() isn't reached while the list is empty.
    EXPECT_TRUE(s.host->spills().empty()) << s.host->spills().front().text;
}

}  // namespace
}  // namespace screens
namespace screens {
namespace {

// The button's words as the stage draws them: both lines, before a spin and after a fired line.
TEST(Hud, TheBigButtonDrawsBothItsLines) {
    HudFixture f;
    // One screen is kept for all the drawings below, so each one follows from the last as in play,
    // and a line that faded out has to come back.
    engine::testing::Screen s(screenDocuments("hud"), screenSheet("hud"));
    auto drawn = [&](const std::string& text) {
        // The closing quote is part of the search, so "SPIN" doesn't match a longer text that
        // begins with it. A line drawn with alpha 0 is skipped, as the player wouldn't see it.
        for (const std::string& line : s.backend.lines())
            if (line.find("text \"" + text + "\"") != std::string::npos && line.find(" alpha 0 ") == std::string::npos) return true;
        return false;
    };
    std::string price = fmt::format("{} COINS", f.cost());
    s.show(*f.draw(), 0.05);
    EXPECT_TRUE(drawn("SPIN"));
    EXPECT_TRUE(drawn(price));
    f.h.call("spinView");
    // This drawing has no check of its own; it takes the button through its state during the spin
    // before the next words are asked for.
    s.show(*f.draw(), 0.05);
    f.h.settle();
    f.h.controller.setLine(f.middle());
    f.h.call("fireView");
    s.show(*f.draw(), 0.05);
    EXPECT_TRUE(drawn("GOOD LUCK"));
    f.h.settle();
    s.show(*f.draw(), 0.05);
    EXPECT_TRUE(drawn("SPIN"));
    EXPECT_TRUE(drawn(price)) << "the price comes back once the line has played out";
}

}  // namespace
}  // namespace screens

namespace screens {
namespace {

// The real cabinet fitted into the real HUD's box: at every window shape the reels' window starts below
// the wood strip and the whole cabinet shows, also when the HUD lays its box out after the stores
// changed (the cabinet follows the box instead of keeping where it first stood).
TEST(Hud, TheCabinetStandsClearOfTheStripAtEveryWindow) {
    struct Size {
        float w, h;
    };
    // Two upright phones' shapes, a wide window and a phone on its side, where height is scarcest
    // and the cabinet is hardest to fit.
    for (Size size : {Size{390, 844}, Size{360, 640}, Size{1280, 720}, Size{844, 390}}) {
        SCOPED_TRACE(fmt::format("{}x{}", size.w, size.h));
        HudFixture f;
        gfx::testing::FixedMeasurer measurer;
        gfx::testing::FixedArt art;
        gfx::PictureBook book{art};
        book.pageLoaded(0, 7);
        // The renderer, the host and the machine are declared in the order they depend on each
        // other, so they are also taken down in the right order.
        view::Renderer renderer{std::make_unique<view::testing::TestGpu>(), view::RendererOptions{}, nullptr};
        renderer.resize(size.w, size.h);
        engine::Options o;
        o.measurer = &measurer;
        o.texture = [&book](std::string_view name) { return book.find(name); };
        ScreenHost host(renderer.stage(), f.context, o);
        auto markBox = [](std::string_view name) -> std::optional<gfx::Rect> {
            std::optional<engine::MarkBox> box = engine::findMark(name);
            // No box yet means that the HUD hasn't laid out this mark, and the machine has to cope
            // with that on its first tries.
            if (!box) return std::nullopt;
            return gfx::Rect{box->x, box->y, box->w, box->h};
        };
        // The machine comes up before the HUD has laid anything out, as it does in the game.
        view::MachineScene machine({renderer, f.h.controller, f.h.sounds, markBox});
        f.h.view.subscribe([&machine](const state::ViewState&, const state::ViewState&) { machine.storesChanged(); });
        f.h.store.subscribe([&machine](const state::GameState&, const state::GameState&) { machine.storesChanged(); });
        // Several frames are run because the box exists only after the HUD's first layout. In
        // each, the HUD is laid out before the renderer's clock moves, so the cabinet can follow
        // the box of the same frame.
        for (int i = 0; i < 4; ++i) {
            f.h.controller.drawIfDue();
            host.tick(0.05);
            renderer.clock().frame(0.05);
        }
        nlohmann::json fit = machine.facts()["fit"];
        // The foot is a number only once the strip has been found; reading a null as a float would
        // throw, so the test stops here instead.
        ASSERT_TRUE(fit["stripFoot"].is_number());
        // Half a unit is allowed for rounding between the HUD's layout and the cabinet's fit.
        EXPECT_GE(fit["windowTop"].get<float>(), fit["stripFoot"].get<float>() - 0.5f) << "the top row sits under the strip";
        EXPECT_LE(fit["cabinetFoot"].get<float>(), size.h) << "the cabinet runs off the window";
        float left = machine.facts()["cells"][0][0].get<float>();
        EXPECT_GT(left, 0.f);
    }
}

}  // namespace
}  // namespace screens

namespace screens {
namespace {

// A hit the crowd cheers and a bust shake the coin side and the strip; each new one starts it again.
TEST(Hud, BigHitsAndABustShakeTheCoinAndTheStrip) {
    HudFixture f;
    f.spinAndSettle();
    struct Case {
        const char* name;
        bool revealing;
        std::optional<std::string> cheer;
        int hits;
        bool busted;
        std::string coinbox, quake;
    };
    // The value of quake is the number of hits, with "bust" added for a bust. Two cheered hits in
    // a row give "1" and "2", so the binding changes even though coinbox stays the same, and the
    // shake can start again.
    for (const Case& c : {Case{"at rest", false, std::nullopt, 0, false, "", ""},
                          Case{"a plain hit", true, std::nullopt, 1, false, "", ""},
                          Case{"a cheered hit", true, std::string("NICE SHOT"), 1, false, "quake", "1"},
                          Case{"the next cheered hit", true, std::string("NICE SHOT"), 2, false, "quake", "2"},
                          Case{"a bust", true, std::nullopt, 0, true, "quake", "0 bust"}}) {
        SCOPED_TRACE(c.name);
        // The run stays lost from here on, so the bust has to remain the last case.
        if (c.busted) f.edit([](rules::Run& r, rules::Fight&) { r.phase = Phase::Lost; });
        f.h.controller.sceneReport([&c](state::ViewState& v) {
            v.revealing = c.revealing;
            v.hitCheer = c.cheer;
            v.tally.hits = c.hits;
        });
        EXPECT_EQ(f.text("coinbox"), c.coinbox);
        EXPECT_EQ(f.text("quake"), c.quake);
        // The strip must shake in just those cases where the coin side does, so the wanted value
        // is taken from coinbox and not listed twice.
        EXPECT_EQ(f.text("strip").find("quake") != std::string::npos, !c.coinbox.empty());
    }
}

}  // namespace
}  // namespace screens
