// The controller's spine: committing rules' results, the reveal of a turn and its end, the drawing pass,
// the frame timers and the page's visibility.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "src/state/controller.h"

namespace state {

using rules::Phase;

// ---- Signals ----

std::size_t Signal::connect(std::function<void()> listener) {
    // Ids come from a counter, not from positions, so removing one listener leaves the other ids
    // valid.
    listeners_.emplace_back(++last_, std::move(listener));
    return last_;
}

void Signal::disconnect(std::size_t id) {
    // An id that is not connected removes nothing.
    std::erase_if(listeners_, [&](const auto& entry) { return entry.first == id; });
}

void Signal::emit() const {
    // Runs over a copy, because a listener may connect or disconnect while it is called. One
    // removed midway is still called this time; one added waits for the next emit.
    auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) listener();
}

// ---- A page moved by hand ----

void ManualPage::after(double seconds, std::function<void()> then) {
    // The clock counts whole milliseconds: 0.25 s is due at clock + 250.
    timers.emplace_back(clock + static_cast<std::int64_t>(seconds * 1000), std::move(then));
}

void ManualPage::advance(std::int64_t ms) {
    std::int64_t until = clock + ms;
    for (;;) {
        // Picks the earliest timer each round, and the one added first among equals, since a
        // callback may have added more. From clock 0, advance(1000) runs a timer due at 400; if
        // that asks for 0.5 s more, the new one is due at 900 and runs in the same call.
        auto due = std::min_element(timers.begin(), timers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (due == timers.end() || due->first > until) break;
        clock = due->first;
        // Moved out and erased before the call: the callback may add a timer, which can move the
        // vector's storage and leave the iterator dangling.
        auto then = std::move(due->second);
        timers.erase(due);
        then();
    }
    // The time left after the last due timer passes too.
    clock = until;
}

// ---- Making and wiring ----

Controller::Controller(Parts parts)
    : content_(parts.content),
      game_(parts.game),
      view_(parts.view),
      keeper_(parts.keeper),
      archive_(parts.archive),
      saves_(parts.saves),
      sounds_(parts.sounds),
      page_(parts.page),
      tuning_(parts.tuning) {
    // Every change of either store asks for a drawing pass and moves the play clock on.
    gameSub_ = game_.subscribe([this](const GameState&, const GameState&) {
        // Sets a flag and draws nothing, so many changes between two passes cost one drawing.
        drawDue_ = true;
        tickClock();
    });
    viewSub_ = view_.subscribe([this](const ViewState& next, const ViewState& previous) {
        drawDue_ = true;
        // A view change moves the play clock on just when the screen changes; frame() writes the
        // view on each call.
        if (next.screen != previous.screen) tickClock();
        // Reset however the flyover ended, so the next one starts with its full linger.
        if (next.flyover == Flyover::None && previous.flyover != Flyover::None) flyoverClock_ = 0;
    });
    // The weak pointer fails to lock once the controller's alive_ is gone, which keeps a late
    // answer from reaching a destroyed controller.
    keeper_.archived = [this, alive = std::weak_ptr<bool>(alive_)](bool) {
        if (alive.lock()) loadRunRecords();
    };
    // The page died after the end of a run was stored and before it was archived: it is archived now,
    // as it would have been (keeping it again under its id changes nothing).
    const rules::RunPtr& stored = run();
    if (archive_ && !stored->practice && stored->endedAt && (stored->phase == Phase::Won || stored->phase == Phase::Lost)) {
        // The archive is asked first, and the run is kept just when it has none under that id. The
        // run pointer is captured by value, so the answer concerns this run even if the store has
        // moved on to another.
        archive_->load(runId(*stored), [this, stored, alive = std::weak_ptr<bool>(alive_)](const rules::RunPtr& kept) {
            if (!kept && alive.lock()) archive_->keep(stored, stored->abandoned, now());
        });
    }
}

Controller::~Controller() {
    *alive_ = false;
    // The stores and the keeper are handed in from outside, and their callbacks capture this, so
    // they are unhooked here.
    game_.unsubscribe(gameSub_);
    view_.unsubscribe(viewSub_);
    keeper_.archived = nullptr;
}

void Controller::tickClock() { keeper_.tick(static_cast<double>(now()), view_.get().screen == Screen::Run); }

// ---- Commit and store ----

bool Controller::commit(const rules::RunPtr& next) { return keeper_.commit(next, now()); }

bool Controller::store(const rules::RunPtr& next) {
    // Compares pointers: a rules step that hands back the same run counts as no change. Unlike
    // commit, this writes to the game store without going through the keeper.
    if (!next || next == run()) return false;
    GamePatch patch;
    patch.run = next;
    game_.set(std::move(patch));
    return true;
}

// ---- Clearing parts of the view ----

void Controller::clearTurnShow(ViewState& v) const {
    // Covers what a turn and its rounds show. The line and the selection stay, so resetForRun
    // clears those itself.
    v.revealing = false;
    v.spinning = false;
    v.herd = false;
    v.tally = Tally{};
    v.hitTally.reset();
    v.hitTallyOut = false;
    v.hitCheer.reset();
    v.unbanked.reset();
    v.lastRites.reset();
    v.bonusMode.reset();
    v.bonusResult = false;
    v.bonusFast = false;
    v.bonusTally.reset();
    v.spinStage = SpinStage::None;
    v.blastStage = PickStage::None;
    v.huntStage = PickStage::None;
    v.huntLoaded = false;
    v.huntMessage.reset();
    v.skyReady = false;
    v.arrivalShow.reset();
}

void Controller::clearSelectionOf(ViewState& v) const {
    v.peek.reset();
    v.pick.reset();
    v.standing.reset();
    v.read.reset();
    v.got.reset();
    v.spent.reset();
    v.tradeDialog.reset();
}

void Controller::resetForRun(ViewState& v, bool keepOpening) const {
    v.screen = Screen::Run;
    v.panel = Panel::None;
    clearTurnShow(v);
    clearSelectionOf(v);
    v.line.clear();
    v.arming = false;
    v.unboxing.reset();
    // With keepOpening the gunslinger and heat chosen survive the reset; otherwise they go back to
    // "cowboy" and no heat.
    if (!keepOpening) {
        v.gunslingerChoice = "cowboy";
        v.heatChoice.reset();
    }
    v.churchReady.reset();
    v.endShow.reset();
    v.coach = 0;
    v.sermon = 0;
    v.churchDecline = false;
    v.speech.reset();
    v.flyover = Flyover::None;
    v.history.reset();
    v.review = false;
}

bool Controller::runQuiet() const {
    const ViewState& v = view_.get();
    return v.screen == Screen::Run && v.panel == Panel::None && !v.revealing && !v.unboxing;
}

// ---- The reveal ----

void Controller::reveal(int guard, std::optional<int> enemyGuard) {
    // One patch for the whole start of a reveal, so no listener sees the new tally beside the old
    // line or pick.
    view([&](ViewState& v) {
        v.unbanked.reset();
        v.history.reset();
        v.lastRites.reset();
        v.revealing = true;
        v.tally = Tally{};
        v.tally.guard = guard;
        if (enemyGuard) {
            // The guard at the start is also the maximum: 6 gives 6 of 6. Without an enemy guard
            // the fresh tally's own values stay.
            v.tally.enemyGuard = *enemyGuard;
            v.tally.enemyGuardMax = *enemyGuard;
        }
        v.panel = Panel::None;
        // The line must be empty when the reveal ends, or suggestLine would leave the old one
        // standing.
        v.line.clear();
        v.arming = false;
        v.peek.reset();
        v.pick.reset();
    });
}

void Controller::bonusTallyFromRun(ViewState& v) const {
    // With no bonus progress the tally shown before is left as it is.
    if (auto progress = rules::bonusProgress(*run())) {
        BonusTally t;
        t.coins = progress->totals.pays;
        t.attack = progress->totals.shoot;
        t.block = progress->totals.guard;
        t.remaining = progress->remaining;
        t.multiplier = progress->multiplier;
        v.bonusTally = t;
    }
}

// One step of the bonus round in progress, committed; revealed again when it changed anything.
bool Controller::advanceBonusStep(bool revealAfter) {
    // A refused commit means the step changed nothing; the view is then left untouched, and
    // revealDone stops there.
    if (!commit(rules::advanceBonus(run()))) return false;
    // Written before the reveal, which does not clear bonusTally, so the new totals are up while
    // the step is shown.
    view([&](ViewState& v) { bonusTallyFromRun(v); });
    if (revealAfter) reveal();
    return true;
}

void Controller::revealDone() {
    // A second or late call finds nothing revealing and does no harm to the phase.
    if (!view_.get().revealing) return;
    const rules::Run& r = *run();
    switch (r.phase) {
        case Phase::Bonus:
            beginBonus();
            return;
        case Phase::BuffaloSpin:
            view([](ViewState& v) {
                v.revealing = false;
                v.spinStage = SpinStage::Wheel;
            });
            return;
        case Phase::BigSky:
            view([](ViewState& v) { v.revealing = false; });
            return;
        case Phase::QuickDraw:
            // An unfinished duel ends the reveal and waits for the player; a finished one goes on
            // to the steps below the switch.
            if (!r.duelRound || !r.duelRound->over) {
                view([](ViewState& v) { v.revealing = false; });
                return;
            }
            break;
        case Phase::Drop:
            // With 3 balls and 2 landed the round waits for the next drop; at 3 landed it goes on
            // below.
            if (r.dropRound && static_cast<int>(r.dropRound->landed.size()) < r.dropRound->balls) {
                view([](ViewState& v) { v.revealing = false; });
                return;
            }
            break;
        default:
            break;
    }
    if (rules::bonusPhase(r.phase)) {
        // An interactive round stops here when the step changes nothing, still revealing while the
        // player plays it.
        advanceBonusStep(true);
        return;
    }
    if (r.phase == Phase::Line && r.gaugeRound) {
        // Each gauge step is revealed in turn and comes back here through revealDone, until a
        // commit changes nothing and the turn ends below.
        if (commit(rules::gaugeNext(run()))) {
            reveal();
            return;
        }
    }
    view([](ViewState& v) {
        v.revealing = false;
        v.bonusMode.reset();
        v.bonusResult = false;
        v.bonusFast = false;
    });
    // Comes after the patch, so the suggestion appears once the reveal is over.
    suggestLine();
}

void Controller::suggestLine() {
    const rules::Run& r = *run();
    // A line already chosen is not overwritten, and when no best line is found it stays empty.
    if (r.phase != Phase::Line || !view_.get().line.empty()) return;
    if (auto best = rules::bestCoinLine(r)) view([&](ViewState& v) { v.line = *best; });
}

// ---- Scenes ----

void Controller::sceneReport(const std::function<void(ViewState&)>& change) { view(change); }

void Controller::sceneChanging(bool underWay) {
    sceneChanging_ = underWay;
    // Drawing was held back during the change; a pass that fell due meanwhile runs at once.
    if (!underWay) drawIfDue();
}

// ---- The drawing pass ----

void Controller::addScreen(ScreenId id, std::function<void(const GameState&, const ViewState&)> draw) {
    // Keeps the screens sorted by id, which is their drawing order; screens with the same id keep
    // the order they were added in.
    auto at = std::find_if(screens_.begin(), screens_.end(), [&](const auto& s) { return s.first > id; });
    screens_.insert(at, {id, std::move(draw)});
    drawDue_ = true;
}

bool Controller::drawIfDue() {
    // When a scene change or a running pass holds the drawing back, drawDue_ stays set and the
    // request is not lost.
    if (!drawDue_ || sceneChanging_ || drawing_) return false;
    // Cleared before the screens run, so a request made during the pass is left for the next one.
    drawDue_ = false;
    drawing_ = true;
    game_.freeze(true);
    view_.freeze(true);
    // Thaws in a destructor, so the stores are released and drawing_ is cleared even when a
    // screen's draw throws.
    struct Thaw {
        Controller& c;
        ~Thaw() {
            c.game_.freeze(false);
            c.view_.freeze(false);
            c.drawing_ = false;
        }
    } thaw{*this};
    // Each screen draws from the same two states: a screen cannot see another's changes.
    const GameState& g = game_.get();
    const ViewState& v = view_.get();
    for (const auto& [id, draw] : screens_) draw(g, v);
    return true;
}

// ---- The frame ----

void Controller::frame(double dt) {
    // A long stall counts as at most 0.05 s: after 2 s without a frame the speech and flyover move
    // on by 0.05 s, not by 2.
    dt = std::clamp(dt, 0.0, 0.05);
    const ViewState& v = view_.get();
    const GameState& g = game_.get();

    // The speech typed out character by character; calm mode shows it whole.
    std::optional<Speech> speech = speechFor(content_, g, v);
    std::optional<SpeechView> typed;
    if (speech) {
        double whole = codePoints(speech->text);
        // The same key goes on from the characters already typed; another key starts from none.
        double chars = (v.speech && v.speech->key == speech->key) ? v.speech->chars : 0;
        if (g.settings->calm) chars = whole;
        else if (!sceneChanging_) chars = std::min(whole, chars + dt * tuning_.speechCharsPerSecond);
        typed = SpeechView{speech->key, chars};
    }

    // The flyover lingers, then pans, then ends; its clock only runs on the quiet map.
    Flyover flyover = v.flyover;
    if (flyover != Flyover::None) {
        // Off the quiet map the clock stands still and keeps its value, so the flyover resumes
        // where it stopped.
        bool runs = v.screen == Screen::Run && g.run->phase == Phase::Map && v.panel == Panel::None && !sceneChanging_;
        if (runs) {
            flyoverClock_ += dt;
            // The end is tested before the pan, as a clock past the end is past the linger too.
            // With a linger of 2 s and a pan of 3 s, it pans from 2 and ends at 5.
            if (flyoverClock_ >= tuning_.flyoverLingerS + tuning_.flyoverPanS) flyover = Flyover::None;
            else if (flyoverClock_ >= tuning_.flyoverLingerS) flyover = Flyover::Pan;
        }
    }

    auto sway = v.sway.empty() ? v.sway : swayStep(v.sway, dt);
    // The new values are worked out from the old view first and written together, making one
    // change of the store per frame.
    view([&](ViewState& n) {
        n.speech = typed;
        n.flyover = flyover;
        n.sway = std::move(sway);
    });
}

void Controller::jingle(const std::string& charm, double rate) {
    sound("charm-jingle", rate);
    view([&](ViewState& v) {
        ViewState::Swing& s = v.sway[charm];
        // Pushes the way the charm already swings, so repeated jingles add up: -0.5 becomes -1.8,
        // and a charm at rest gets 1.3.
        s.speed += s.speed < 0 ? -1.3 : 1.3;
    });
}

// ---- The page ----

// Banking first counts the stretch since the last change of the stores, as a change there would have.
void Controller::pageHidden() {
    page_.audioSuspended(true);
    tickClock();
    keeper_.pageHidden();
}

void Controller::pageShown() {
    page_.audioSuspended(false);
    keeper_.pageShown(static_cast<double>(now()));
}

void Controller::pageLeft() {
    tickClock();
    keeper_.bank();
}

void Controller::shellReport(std::optional<std::string> installable, OfflineState offline,
                             std::optional<UpdateState> update, std::optional<std::string> updateCheck) {
    // Each report replaces all four values, so an empty one clears what was reported before.
    view([&](ViewState& v) {
        v.installable = std::move(installable);
        v.offline = std::move(offline);
        v.update = std::move(update);
        v.updateCheck = std::move(updateCheck);
    });
}

// ---- Records of finished runs ----

void Controller::loadRunRecords() {
    if (!archive_) return;
    archive_->summaries([this, alive = std::weak_ptr<bool>(alive_)](std::vector<RunSummary> summaries) {
        // The summaries may arrive after the controller is gone, so this is checked before view is
        // touched.
        if (!alive.lock()) return;
        // Held as a shared constant list, so copying the view state copies a pointer and not the
        // records.
        auto records = std::make_shared<const std::vector<RunSummary>>(std::move(summaries));
        view([&](ViewState& v) { v.runRecords = records; });
    });
}

}  // namespace state
