// Whole runs played through the controller's operations alone, as buttons, taps and keys call them, with
// the scenes' part played by "reveal done": the run the controller stores is, at every point where the
// player acts, the run the rules alone give for the same choices, and it always stores and loads back.
#include <set>

#include <gtest/gtest.h>

#include "src/rules/bonus.h"
#include "src/rules/bot.h"
#include "src/state/controller_testing.h"

namespace state {
namespace {

using rules::Phase;
using testing::Harness;

bool ended(const rules::Run& run) { return run.phase == Phase::Won || run.phase == Phase::Lost; }

// The run's canonical text but for its last action's events, which are never stored.
std::string settled(const rules::Run& run) {
    std::string text = rules::canonical(run);
    return text.substr(0, text.rfind("events="));
}

rules::Path pathOf(std::string_view text) {
    rules::Path out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t comma = text.find(',', at);
        out.push_back(std::stoi(std::string(text.substr(at, comma - at))));
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    return out;
}

// The stored game after a step: the run passes its checks and the stored texts load back as it.
void expectStoredGame(const Harness& h) {
    const rules::Run& run = h.run();
    auto problem = rules::checkRun(run);
    ASSERT_FALSE(problem) << *problem << " in phase " << run.phase;
    auto runText = h.local.values.find(RUN_KEY);
    ASSERT_NE(runText, h.local.values.end());
    GameState loaded = loadGameState(runText->second, std::nullopt, std::nullopt);
    ASSERT_EQ(storedRunText(*loaded.run, loaded.active), runText->second) << "in phase " << run.phase;
    if (!h.store.runWritesSuspended()) {
        // The store writes the text again only where the run changed: it is still the whole run's text.
        ASSERT_EQ(runText->second, storedRunText(run, h.store.get().active)) << "in phase " << run.phase;
    }
    if (!h.store.runWritesSuspended()) {
        EXPECT_EQ(settled(*loaded.run), settled(run)) << "in phase " << run.phase;
    }
}

// Steps the rules take on their own while the controller reveals (the bonus round's next step, the
// gauge's next row, the round entered on a trigger): the solo run catches up on those.
// The sky's spins are the player's: each waits for its tap.
bool automatic(const std::string& did, Phase phase) {
    if (phase == Phase::BigSky) return false;
    return did == "bonus-step" || did == "gauge" || did.rfind("bonus ", 0) == 0;
}

// Plays the bot's decision `did` through the controller's operations.
// `choices` is the bot's generator as it stood before the decision: the duel's and the drop's aims are
// drawn again from it at full precision.
void playThrough(Harness& h, const std::string& did, rules::Rng choices) {
    Controller& c = h.controller;
    auto arg = [&](std::size_t skip) { return did.substr(skip); };
    if (did == "spin") c.spinView();
    else if (did.rfind("fire ", 0) == 0) {
        for (int cell : pathOf(arg(5))) {
            rules::Path next = h.v().line;
            next.push_back(cell);
            c.setLine(next);
        }
        c.fireIfComplete();
    } else if (did == "hunt-bank") {
        c.sceneReport([](ViewState& v) { v.huntStage = PickStage::Ready; });
        c.huntBankView();
    } else if (did.rfind("hunt-shoot ", 0) == 0) c.huntShootView(std::stoi(arg(11)));
    else if (did.rfind("blast ", 0) == 0) {
        c.setBlastStage(PickStage::Ready);
        c.setBlastChoice(std::stoi(arg(6)));
        c.confirmBlast();
    } else if (did == "wheel" && h.run().phase == Phase::BuffaloSpin) c.spinBuffaloWheelView();
    else if (did == "wheel") c.spinWheelView();
    else if (did == "settle") c.settleWheelView();
    else if (did.rfind("draw ", 0) == 0) c.duelDrawView(choices.next() * 2.5 - 1.25);
    else if (did.rfind("drop ", 0) == 0) c.dropBallView(choices.next() * rules::RULES.DROP_COLUMNS);
    else if (did == "bonus-step" && h.run().phase == Phase::BigSky) {
        c.sceneReport([](ViewState& v) { v.skyReady = true; });
        c.skyGo();
    } else if (did == "bonus-step" && h.run().phase == Phase::Drop) c.dropEndView();
    else if (did == "bonus-step" && h.run().phase == Phase::QuickDraw) c.duelEndView();
    else if (did.rfind("ride ", 0) == 0) c.rideAs(arg(5));
    else if (did == "church") {
        c.churchEntered();
        c.leaveChurch(true);
    } else if (did == "booster") c.unpackSaddlebag();
    else if (did.rfind("draft ", 0) == 0) c.pickDraftCharm(arg(6));
    else if (did.rfind("trophy ", 0) == 0) c.pickVaultTrophy(arg(7));
    else if (did == "potion") c.closePotion();
    else if (did.rfind("visit ", 0) == 0) {
        // Two taps on the place: the first stands before it, the second goes there.
        std::string key = "place:" + arg(6);
        c.tapPlace(key, arg(6));
        c.tapPlace(key, arg(6));
    } else if (did.rfind("enter ", 0) == 0) {
        c.tapOutlaw("outlaw");
        c.tapOutlaw("outlaw");
    } else if (did.rfind("bury ", 0) == 0) c.bury(std::stoi(arg(5)), false);
    else if (did.rfind("take ", 0) == 0) c.chooseOffer(arg(5));
    else if (did == "open") c.openPack();
    else if (did.rfind("give ", 0) == 0) c.giveUpForSwap(arg(5));
    else if (did == "keep") c.cancelSwapView();
    else if (did == "leave") c.leavePlaceView();
    else FAIL() << "no operation plays \"" << did << "\"";
}

// The scenes' part between the player's moves: reveals played out, the sky readied for its next spin,
// the history and panels left closed.
void settle(Harness& h) {
    h.settle();
    if (h.run().phase == Phase::BigSky && !h.v().skyReady) {
        h.controller.sceneReport([](ViewState& v) { v.skyReady = true; });
    }
}

struct Ride {
    std::string rider;
    rules::Policy policy = rules::Policy::Greedy;
    std::int32_t seed = 1;
};

// Rides a run begun by the controller until it ends, keeping a solo run played by the rules alone in
// step with it. Returns the phases the controller stood in.
std::set<Phase> ride(Harness& h, rules::Policy policy, std::int32_t seed, const std::string& rider) {
    std::set<Phase> phases;
    rules::Rng choices{seed};
    rules::RunPtr solo = h.store.get().run;
    for (int step = 0; step < 3000 && !ended(h.run()); ++step) {
        settle(h);
        if (ended(h.run())) break;
        // The solo run catches up on what the rules did by themselves during the reveal.
        for (int i = 0; i < 64 && settled(*solo) != settled(h.run()); ++i) {
            rules::Rng probe = choices;
            rules::BotStep next = rules::botStep(solo, policy, probe);
            if (!automatic(next.did, solo->phase)) break;
            solo = next.run;
            choices = probe;
        }
        EXPECT_EQ(settled(*solo), settled(h.run())) << "out of step in phase " << h.run().phase;
        expectStoredGame(h);
        if (::testing::Test::HasFailure()) return phases;
        phases.insert(h.run().phase);

        const rules::Rng choicesBefore = choices;
        rules::BotStep next = rules::botStep(solo, policy, choices);
        if (h.run().phase == Phase::Gunslinger) next = {rules::chooseGunslinger(solo, rider, h.controller.chosenHeat()), "ride " + rider, {}};
        if (next.did.empty()) {
            ADD_FAILURE() << "the bot is stuck in phase " << solo->phase;
            return phases;
        }
        const rules::RunPtr before = h.store.get().run;
        playThrough(h, next.did, choicesBefore);
        solo = next.run;
        if (h.store.get().run == before && !automatic(next.did, before->phase)) {
            ADD_FAILURE() << "\"" << next.did << "\" changed nothing through the controller in phase " << before->phase;
            return phases;
        }
    }
    settle(h);
    EXPECT_TRUE(ended(h.run())) << "the run did not end";
    return phases;
}

TEST(ControllerWholeRuns, EveryRiderRidesToTheEndThroughOperationsAlone) {
    std::set<Phase> phases;
    std::int32_t seed = 7;
    for (const content::GunslingerDef& rider : rules::tables().content->gunslingers) {
        SCOPED_TRACE(rider.id);
        Harness h;
        h.tutor();
        // Every third rider rides at the top heat, where the vault brings the potion.
        if (seed % 3 == 0) {
            Meta meta = *h.store.get().meta;
            meta.heat = heatLevels();
            GamePatch patch;
            patch.meta = std::make_shared<const Meta>(meta);
            h.store.set(std::move(patch));
        }
        h.controller.startRun(seed++);
        ASSERT_EQ(h.run().phase, Phase::Gunslinger);
        auto seen = ride(h, seed % 2 ? rules::Policy::Greedy : rules::Policy::Random, seed, rider.id);
        phases.insert(seen.begin(), seen.end());
        if (::testing::Test::HasFailure()) return;
        // The finished run was archived and taught to the meta record.
        EXPECT_EQ(h.store.get().meta->runs, 1);
        EXPECT_TRUE(h.run().endedAt);
        EXPECT_FALSE(h.controller.canContinue());
    }
    for (Phase p : {Phase::Church, Phase::Booster, Phase::Draft, Phase::Vault, Phase::Potion, Phase::Map, Phase::Place,
                    Phase::Spin, Phase::Line}) {
        EXPECT_TRUE(phases.count(p)) << "never stood in " << p;
    }
}

TEST(ControllerWholeRuns, ThePracticeIsCoachedIntoTheRealRunAtTheChurch) {
    Harness h;
    h.controller.newGame();  // not yet tutored: the practice
    ASSERT_TRUE(h.run().practice);
    ASSERT_EQ(h.run().phase, Phase::Spin);
    const auto& steps = rules::tables().content->steps;
    int taps = 0;
    for (int i = 0; i < 400 && h.run().practice; ++i) {
        settle(h);
        const ViewState& v = h.v();
        auto step = coachStep(*rules::tables().content, h.store.get(), v);
        if (step) {
            const content::StepDef& def = steps[static_cast<std::size_t>(*step)];
            if (def.gift) h.controller.takePracticeGift(*def.gift);
            if (def.wait == "tap" || def.at == "down") {
                h.controller.coachNext(*step);
                ++taps;
                continue;
            }
            if (def.wait == "cut") {
                const rules::Bag& bag = *h.run().bag;
                auto dust = std::find_if(bag.begin(), bag.end(), [](const rules::SymbolInstance& s) { return s.kind() == "dust"; });
                ASSERT_NE(dust, bag.end());
                h.controller.bury(dust->uid, false);
                continue;
            }
        }
        if (h.run().phase == Phase::Spin) {
            h.controller.spaceAction();
        } else if (h.run().phase == Phase::Line) {
            auto line = rules::greedyLine(h.run());
            if (!line) line = rules::legalLines(h.run()).front();
            h.controller.setLine(*line);
            h.controller.spaceAction();
        } else if (h.run().phase == Phase::Wheel) {
            h.controller.spinWheelView();
            h.controller.settleWheelView();
        }
        expectStoredGame(h);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(taps, 10);
    ASSERT_FALSE(h.run().practice) << "the practice never ended: phase " << h.run().phase << ", coach " << h.v().coach
                                   << ", hp " << h.run().fight->hp << ", revealing " << h.v().revealing;
    EXPECT_EQ(h.run().phase, Phase::Church);
    EXPECT_TRUE(h.store.get().meta->tutored);
    EXPECT_TRUE(h.run().startedAt);
    EXPECT_EQ(h.store.get().meta->runs, 0);  // the practice teaches no run
    // From here the real run rides on like any other.
    ride(h, rules::Policy::Greedy, 11, "cowboy");
}

// Each spin of the practice lands the script's grid of that number: the first spin its first grid.
TEST(ControllerWholeRuns, ThePracticesSpinsLandAsScripted) {
    Harness h;
    h.controller.newGame();
    ASSERT_TRUE(h.run().practice);
    const auto& spins = rules::tables().content->spins;
    ASSERT_FALSE(spins.empty());
    for (const content::SpinDef& scripted : spins) {
        settle(h);
        if (!h.run().practice || h.run().phase != Phase::Spin) break;
        h.controller.spaceAction();
        settle(h);
        ASSERT_EQ(h.run().spins, scripted.n);
        const rules::Grid& grid = *h.run().grid;
        for (std::size_t r = 0; r < scripted.rows.size(); ++r) {
            for (std::size_t reel = 0; reel < scripted.rows[r].size(); ++reel) {
                const std::string& kind = scripted.rows[r][reel].kind;
                const auto& cell = grid[reel * static_cast<std::size_t>(h.run().rows) + r];
                if (kind == "-") continue;
                ASSERT_TRUE(cell.has_value()) << "spin " << scripted.n << " row " << r << " reel " << reel;
                EXPECT_EQ(cell->kind(), kind) << "spin " << scripted.n << " row " << r << " reel " << reel;
            }
        }
        // Fire the script's own line so the next spin follows.
        rules::Path line;
        for (std::size_t reel = 0; reel < scripted.line.size(); ++reel)
            line.push_back(static_cast<int>(reel) * h.run().rows + scripted.line[reel] - 1);
        h.controller.sceneReport([&](ViewState& v) { v.line = line; });
        h.controller.spaceAction();
    }
}

TEST(ControllerWholeRuns, AReplayedPastRunNeverChangesTheStoredCurrentRun) {
    Harness h;
    h.tutor();
    h.controller.startRun(21);
    ride(h, rules::Policy::Greedy, 21, "scout");
    ASSERT_TRUE(ended(h.run()));
    std::string finishedId = runId(h.run());
    h.controller.leaveToTitle();
    // A new run in progress, left on the title.
    h.controller.pressNewGame();
    h.controller.rideAs("cowboy");
    ASSERT_EQ(h.run().phase, Phase::Church);
    h.controller.saveAndQuit();
    const std::string storedBefore = h.local.values.at(RUN_KEY);
    const rules::RunPtr current = h.store.get().run;

    h.controller.openPastRuns();
    ASSERT_EQ(h.v().panel, Panel::Runs);
    ASSERT_TRUE(h.v().pastRuns);
    ASSERT_EQ(h.v().pastRuns->size(), 1u);
    h.controller.replayRun(finishedId);
    ASSERT_EQ(h.v().past, finishedId);
    EXPECT_EQ(h.v().screen, Screen::Run);
    // Looking over the replayed run: its end card, its map, a past fight's history.
    h.controller.setEndShow(EndShow{3, 2, 1, 1, true});
    h.controller.startReview();
    h.controller.endReview();
    h.controller.openHistory(0, true);
    h.controller.stepHistory(1);
    h.controller.closeHistory();
    h.controller.historyClosed();
    EXPECT_EQ(h.local.values.at(RUN_KEY), storedBefore);
    EXPECT_FALSE(h.run().cardSeen) << "a replay marks nothing on the archived run";

    h.controller.saveAndQuit();  // ends the replay instead
    EXPECT_FALSE(h.v().past);
    EXPECT_EQ(h.v().panel, Panel::Runs);
    EXPECT_EQ(h.v().screen, Screen::Title);
    EXPECT_EQ(h.store.get().run, current);
    EXPECT_EQ(h.local.values.at(RUN_KEY), storedBefore);
    EXPECT_FALSE(h.store.runWritesSuspended());
    h.controller.closePanel();
    h.controller.continueRun();
    EXPECT_EQ(h.run().phase, Phase::Church);
}

}  // namespace
}  // namespace state
