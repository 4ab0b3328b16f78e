// The controller's run operations: starting, continuing, abandoning and leaving a run; the opening
// (gunslinger, church, saddlebag, draft, vault, potion, practice); the trail and its places.
#include <algorithm>
#include <cstdint>

#include "src/rules/rules.h"
#include "src/state/controller.h"

namespace state {

using rules::Phase;

namespace {

// Won and Lost are the two phases a run cannot leave, so continuing and abandoning are both
// refused on them.
bool ended(const rules::Run& run) { return run.phase == Phase::Won || run.phase == Phase::Lost; }

}  // namespace

// ---- Run lifecycle ----

void Controller::startRun(std::optional<std::int32_t> seed, bool practice, bool church) {
    // Without a given seed the clock is folded into 0 to 2147483647, so the cast to a signed
    // 32-bit value fits. A clock of 2147483650, for example, gives seed 2.
    std::int32_t s = seed ? *seed : static_cast<std::int32_t>(now() % 2147483648LL);
    // The practice flag wins over the church flag. With neither set, the run opens on the choice
    // of a gunslinger.
    rules::RunPtr fresh = practice ? rules::newPracticeRun(s) : church ? rules::newChurchRun(s) : rules::newGunslingerRun(s);
    // The keeper holds the new run before the view is reset, and newRun goes out last, so whoever
    // listens finds both stores already on the new run.
    keeper_.start(fresh, now());
    view([&](ViewState& v) { resetForRun(v, false); });
    newRun.emit();
}

// A player who is not yet tutored gets the practice run here instead of a real one.
void Controller::newGame() { startRun(std::nullopt, !game_.get().meta->tutored); }

// The active flag is what leaveToTitle clears, so a run left that way cannot be continued even
// when its phase is unfinished.
bool Controller::canContinue() const { return game_.get().active && !ended(*run()); }

// With a real run in progress this only raises the question and notes "run" in startOver. The run
// stays untouched until confirmStartOver. A practice run is replaced without asking.
void Controller::pressNewGame() {
    if (canContinue() && !run()->practice) {
        view([](ViewState& v) {
            v.panel = Panel::Abandon;
            v.startOver = "run";
        });
        return;
    }
    sound("gallop");
    newGame();
}

// Same question as for a new game, but startOver holds "practice", which is how confirmStartOver
// knows which kind of run to begin.
void Controller::startTutorial() {
    if (canContinue() && !run()->practice) {
        view([](ViewState& v) {
            v.panel = Panel::Abandon;
            v.startOver = "practice";
        });
        return;
    }
    sound("gallop");
    startRun(std::nullopt, true);
}

void Controller::confirmStartOver() {
    // Taken as a copy because startOver is cleared in the view before the value is compared below.
    std::optional<std::string> what = view_.get().startOver;
    // askAbandon raises the same panel on the run screen without setting startOver, so a
    // confirmation that belongs to a running game does nothing here.
    if (!what || view_.get().screen != Screen::Title) return;
    // The run given up is finished, taught and archived as abandoned (the practice run only ends).
    keeper_.abandon(now());
    view([](ViewState& v) { v.startOver.reset(); });
    sound("gallop");
    if (*what == "practice") startRun(std::nullopt, true);
    else newGame();
}

// Replaces the practice with a run that opens at the church. The practice flag is passed as false
// explicitly, so startRun does not depend on the player being marked as tutored first.
void Controller::skipTutorial() {
    if (!run()->practice) return;
    startRun(std::nullopt, false, true);
    keeper_.skipTutorial();
}

void Controller::continueRun() {
    if (!canContinue()) return;
    keeper_.resume(now());
    sound("gallop");
    view([&](ViewState& v) { resetForRun(v, true); });
    resumeInProgress();
    // The run was unfinished on entry, so this holds only when picking up the interrupted step has
    // just finished it.
    if (ended(*run())) loadRunRecords();
}

// Picks up whatever the stored run was in the middle of.
void Controller::resumeInProgress() {
    // This refers to the run as stored on entry. The branches that may replace that run return
    // right afterwards without reading r again.
    const rules::Run& r = *run();
    // An open gauge round takes precedence over suggesting a line, which happens only at the very
    // end. The next gauge step is revealed only if it was accepted.
    if (r.phase == Phase::Line && r.gaugeRound) {
        if (commit(rules::gaugeNext(run()))) reveal();
        return;
    }
    // Tested ahead of the general bonus branch, so this phase goes through beginBonus and not
    // through the restoring of a bonus already under way.
    if (r.phase == Phase::Bonus) {
        beginBonus();
        return;
    }
    if (rules::bonusPhase(r.phase)) {
        std::string id(rules::phaseName(r.phase));
        // The mode and tally live in the view, which was reset for the run, so they are rebuilt
        // from the run before any branch below shows something.
        view([&](ViewState& v) {
            v.bonusMode = id;
            bonusTallyFromRun(v);
        });
        const rules::BonusInfo* info = rules::bonusInfo(id);
        switch (r.phase) {
            case Phase::BuffaloSpin:
                view([](ViewState& v) { v.spinStage = SpinStage::Wheel; });
                return;
            case Phase::BigSky:
                return;  // the sky scene readies its next spin
            case Phase::QuickDraw:
                // A duel that is already over goes straight to its end view. An unfinished one
                // needs nothing more than the restored mode and tally.
                if (r.duelRound && r.duelRound->over) duelEndView();
                return;
            case Phase::Drop:
                // The drop is complete once as many balls have landed as the round has: 5 landed
                // of 5 shows the end, 4 of 5 leaves the round open.
                if (r.dropRound && static_cast<int>(r.dropRound->landed.size()) >= r.dropRound->balls) dropEndView();
                return;
            default:
                break;
        }
        // An interactive bonus shows its current state and waits for the player. Others, including
        // one with no info entry, are moved on by a step.
        if (info && info->interactive) {
            reveal();
            return;
        }
        advanceBonusStep(true);
        return;
    }
    if (r.phase == Phase::Line) suggestLine();
}

void Controller::askAbandon() {
    if (ended(*run()) || view_.get().screen != Screen::Run) return;
    view([](ViewState& v) { v.panel = Panel::Abandon; });
}

void Controller::abandonRun() {
    if (ended(*run()) || view_.get().screen != Screen::Run || view_.get().past) return;
    // Sent out while the stored run is still unfinished, before the keeper closes it.
    runEnded.emit();
    sound("gallop");
    keeper_.abandon(now());
    view([&](ViewState& v) {
        clearTurnShow(v);
        clearSelectionOf(v);
        v.line.clear();
    });
    leaveToTitle();
}

// Unlike leaveToTitle, this leaves the game active, so canContinue still holds on the title. While
// a past run is being replayed it only ends the replay.
void Controller::saveAndQuit() {
    if (view_.get().screen != Screen::Run) return;
    if (view_.get().past) {
        endReplay();
        return;
    }
    runEnded.emit();
    // The clock must be ticked before banking. Otherwise the time since the last change would be
    // missing from the played time that is stored.
    tickClock();
    keeper_.bank();
    sound("tap");
    view([](ViewState& v) {
        // What the shell reported of the page stays: it is the page's state, not the player's view.
        ViewState fresh;
        // The view is replaced by a default one, so a field added to ViewState is reset on
        // quitting unless it is carried over here like these five.
        fresh.installable = std::move(v.installable);
        fresh.offline = std::move(v.offline);
        fresh.update = std::move(v.update);
        fresh.exitRefused = v.exitRefused;
        fresh.pressStart = v.pressStart;
        v = std::move(fresh);
    });
}

void Controller::leaveToTitle() {
    if (view_.get().past) {
        endReplay();
        return;
    }
    tickClock();
    keeper_.bank();
    // Only the active flag is patched. The run itself stays in the store, but canContinue refuses
    // it from now on.
    GamePatch patch;
    patch.active = false;
    game_.set(std::move(patch));
    view([](ViewState& v) {
        v.screen = Screen::Title;
        v.panel = Panel::None;
        v.arming = false;
        v.flyover = Flyover::None;
        v.history.reset();
        v.endShow.reset();
        v.review = false;
    });
}

void Controller::exitGame() {
    sound("tap");
    // The host closes its window without the page hearing of it: the play so far is banked first.
    tickClock();
    keeper_.bank();
    page_.quit();
    if (page_.inHost()) return;
    // A browser may refuse to close a window it did not open: the sign hides when that happened.
    page_.after(0.6, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) view([](ViewState& v) { v.exitRefused = true; });
    });
}

// ---- Opening of a run ----

void Controller::browseGunslinger(int step, bool swiped) {
    if (run()->phase != Phase::Gunslinger || view_.get().panel != Panel::None) return;
    std::vector<std::string> choices = content_.gunslingers.ids();
    // "random" stands after the last gunslinger, so one step back from the first wraps onto it.
    choices.push_back("random");
    auto at = std::find(choices.begin(), choices.end(), view_.get().gunslingerChoice);
    int n = static_cast<int>(choices.size());
    int i = at == choices.end() ? 0 : static_cast<int>(at - choices.begin());
    // The remainder of a negative number is negative in C++, hence the second round. With 4
    // choices, stepping -1 from 0 gives -1, then 3, and 3 is the last choice.
    int next = ((i + step) % n + n) % n;
    if (swiped) sound("page-turn");
    view([&](ViewState& v) { v.gunslingerChoice = choices[static_cast<std::size_t>(next)]; });
}

void Controller::selectGunslinger(const std::string& id) {
    if (id != "random" && !content_.gunslingers.has(id)) return;
    view([&](ViewState& v) { v.gunslingerChoice = id; });
}

// With no choice made, the highest unlocked heat counts. A choice above it is capped: 5 chosen
// with 3 unlocked gives 3.
int Controller::chosenHeat() const {
    int top = game_.get().meta->heat;
    return std::min(view_.get().heatChoice.value_or(top), top);
}

void Controller::stepHeat(int step) {
    if (run()->phase != Phase::Gunslinger || view_.get().panel != Panel::None) return;
    int heat = std::clamp(chosenHeat() + step, 0, game_.get().meta->heat);
    view([&](ViewState& v) { v.heatChoice = heat; });
}

void Controller::rideAs(const std::string& id) {
    if (!commit(rules::chooseGunslinger(run(), id, chosenHeat()))) return;
    view([](ViewState& v) {
        v.churchReady = false;
        v.speech.reset();
    });
}

void Controller::rideAtRandom() {
    if (!commit(rules::chooseRandomGunslinger(run(), chosenHeat()))) return;
    sound("gallop");
    view([](ViewState& v) {
        // Left unset here, while rideAs sets it to false. With false the preacher stays silent
        // until churchEntered sets it to true.
        v.churchReady.reset();
        v.speech.reset();
        v.sermon = 0;
        v.churchDecline = false;
    });
}

void Controller::churchEntered() {
    if (run()->phase != Phase::Church) return;
    view([](ViewState& v) { v.churchReady = true; });
}

void Controller::nextSermonPage() {
    if (run()->phase != Phase::Church) return;
    sound("tap");
    view([](ViewState& v) { v.sermon += 1; });
}

void Controller::advanceSpeech() {
    const GameState& g = game_.get();
    const ViewState& v = view_.get();
    std::optional<Speech> speech = speechFor(content_, g, v);
    if (!speech || !speech->waits) return;
    int whole = codePoints(speech->text);
    // The speech is not yet whole if none has started, if the one showing has another key, or if
    // fewer characters show than the text has. Length is counted in code points to match.
    if (!v.speech || v.speech->key != speech->key || v.speech->chars < whole) {
        // Still typing: show it whole first.
        view([&](ViewState& n) { n.speech = SpeechView{speech->key, static_cast<double>(whole)}; });
        return;
    }
    if (g.run->phase == Phase::Church) {
        int pages = static_cast<int>(sermon(*g.meta).size());
        // On the last page a tap does nothing: with 2 pages, page 0 turns because 1 < 2, while
        // page 1 stays. The question about declining also holds the page.
        if (v.sermon + 1 < pages && !v.churchDecline) nextSermonPage();
        return;
    }
    if (auto step = coachStep(content_, g, v)) coachNext(*step);
}

void Controller::askDecline(bool on) {
    if (run()->phase != Phase::Church) return;
    sound("tap");
    // Dropping the typed progress makes the new text start from its beginning. The sermon page is
    // kept, so taking the question back returns to it.
    view([&](ViewState& v) {
        v.churchDecline = on;
        v.speech.reset();
    });
}

void Controller::leaveChurch(bool accept) {
    if (!commit(rules::leaveChurch(run(), accept))) return;
    sound("gallop");
    view([](ViewState& v) {
        v.sermon = 0;
        v.churchDecline = false;
    });
}

void Controller::unpackSaddlebag() {
    if (!commit(rules::openBooster(run()))) return;
    sound("charm");
    view([&](ViewState& v) { clearSelectionOf(v); });
}

void Controller::pickDraftCharm(const std::string& id) {
    if (!commit(rules::draftCharm(run(), id))) return;
    // The picks are read after the commit, so the pitch rises with each charm: 2 left gives 1.12,
    // 1 left gives 1.24 and none left gives 1.36.
    sound("charm", 1 + (3 - rules::picksLeft(*run())) * 0.12);
    view([&](ViewState& v) { clearSelectionOf(v); });
}

void Controller::pickVaultTrophy(const std::string& id) {
    if (!commit(rules::takeTrophy(run(), id))) return;
    sound("charm", 1.3);
    // A potion may come between the vault and the map. The flyover then waits, and closePotion
    // starts it.
    bool toMap = run()->phase == Phase::Map;
    view([&](ViewState& v) {
        clearSelectionOf(v);
        if (toMap) v.flyover = Flyover::Linger;
    });
}

void Controller::closePotion() {
    if (!commit(rules::passPotion(run()))) return;
    view([&](ViewState& v) {
        clearSelectionOf(v);
        v.flyover = Flyover::Linger;
    });
}

void Controller::setUnboxing(std::optional<std::string> what) {
    view([&](ViewState& v) {
        v.unboxing = std::move(what);
        v.peek.reset();
        v.pick.reset();
    });
}

void Controller::coachNext(int step) {
    // The range is checked before the step is used as an index. Outside the practice run there is
    // no coach to advance.
    if (!run()->practice || step < 0 || step >= static_cast<int>(content_.steps.size())) return;
    sound("tap");
    if (content_.steps[static_cast<std::size_t>(step)].at == "down") {
        // The cans are down: the real run begins at the church.
        commit(rules::practiceEnd(run()));
        return;
    }
    view([&](ViewState& v) { v.coach = step + 1; });
}

void Controller::takePracticeGift(const std::string& charm) {
    if (!commit(rules::practiceGift(run(), charm))) return;
    sound("charm");
    view([&](ViewState& v) { clearSelectionOf(v); });
}

// ---- Trail ----

void Controller::selectOnMap(const std::string& key) {
    // This sets the pick but not where the rider stands, so unless he is there already, tapEntry
    // still needs a tap to place him first.
    view([&](ViewState& v) {
        v.pick = key;
        v.flyover = Flyover::None;
    });
}

// A map entry: the first tap stands the rider before it, a second tap on the same entry goes there.
void Controller::tapEntry(const std::string& key, const std::function<void()>& go) {
    const ViewState& v = view_.get();
    if (v.pick == key && v.standing == key) {
        go();
        return;
    }
    sound("ui-hit");
    view([&](ViewState& n) {
        n.pick = key;
        n.standing = key;
        n.flyover = Flyover::None;
    });
}

void Controller::tapPlace(const std::string& key, const std::string& place) {
    // The lambda holds place by reference, which is sound because tapEntry calls it, if at all,
    // before it returns.
    tapEntry(key, [&] { goToPlace(place); });
}

void Controller::tapOutlaw(const std::string& key) {
    tapEntry(key, [&] { rideOut(); });
}

void Controller::goToPlace(const std::string& place) {
    if (!commit(rules::visitPlace(run(), place))) return;
    sound("walk-wood");
    std::optional<std::string> gamble = rules::gamble(*run());
    bool hadEvents = run()->events && !run()->events->empty();
    // A gamble's result outranks events: a win that also has events plays "bounty". An empty
    // result matches neither word, and with no events either, nothing more is played.
    std::string later = gamble == "won" ? "bounty" : gamble == "lost" ? "steal" : hadEvents ? "charm" : "";
    if (!later.empty()) {
        page_.after(0.8, [this, later, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock()) sound(later);
        });
    }
    view([&](ViewState& v) { clearSelectionOf(v); });
}

void Controller::rideOut() {
    rules::RunPtr next = rules::enterFight(run());
    // The rules hand back the same run when the ride is refused, so comparing the pointers is the
    // whole test.
    if (next == run()) return;
    sound("walk-gravel");
    sound("gallop");
    view([&](ViewState& v) { clearSelectionOf(v); });
    // Entering the fight can land on the wheel or lose the run outright. Those outcomes are
    // revealed as a show, while an ordinary entry is just stored.
    bool bust = next->phase == Phase::Wheel || next->phase == Phase::Lost;
    if (bust) {
        commit(next);
        reveal();
    } else {
        store(next);
    }
}

void Controller::openPack() {
    if (!commit(rules::openSymbolPack(run()))) return;
    view([&](ViewState& v) { clearSelectionOf(v); });
}

void Controller::chooseOffer(const std::string& key) {
    // An interceptor takes the choice over completely and receives only the key. takeOfferNow is
    // the way to take the offer without passing through it again.
    if (offerInterceptor) {
        offerInterceptor(key);
        return;
    }
    takeOfferNow(key);
}

void Controller::takeOfferNow(const std::string& key) {
    if (!commit(rules::takeOffer(run(), key))) return;
    sound("pick");
    view([&](ViewState& v) { clearSelectionOf(v); });
}

void Controller::giveUpForSwap(const std::string& key) {
    if (!commit(rules::swapCharm(run(), key))) return;
    sound("charm");
    view([&](ViewState& v) { clearSelectionOf(v); });
}

void Controller::cancelSwapView() {
    if (!commit(rules::cancelSwap(run()))) return;
    sound("tap");
}

void Controller::leavePlaceView() {
    if (!commit(rules::leavePlace(run()))) return;
    view([&](ViewState& v) { clearSelectionOf(v); });
}

void Controller::bury(int uid, bool silent) {
    const rules::Bag& before = *run()->bag;
    auto it = std::find_if(before.begin(), before.end(), [&](const rules::SymbolInstance& s) { return s.uid == uid; });
    if (it == before.end()) return;
    // Copied because the commit replaces the stored run, and the bag the iterator points into may
    // go with it.
    rules::SymbolInstance cut = *it;
    if (!commit(rules::cutSymbol(run(), uid))) return;
    if (!silent) sound("cut");
    const rules::Bag& after = *run()->bag;
    // The selection survives while an equal symbol remains, so burying one of three alike leaves
    // it in place for the next. Burying the last one clears it.
    bool left = std::any_of(after.begin(), after.end(), [&](const rules::SymbolInstance& s) {
        return s.def == cut.def && s.tier == cut.tier;
    });
    if (!left) view([&](ViewState& v) { clearSelectionOf(v); });
}

void Controller::setFlyover(Flyover value) {
    view([&](ViewState& v) { v.flyover = value; });
}

void Controller::skipFlyover() { setFlyover(Flyover::None); }

}  // namespace state
