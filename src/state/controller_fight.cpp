// The controller's fight and bonus-round operations: spinning, holding, betting, nudging, drawing and
// firing the line, the gauge and the wheel; entering, playing and closing the bonus rounds.
#include <algorithm>
#include <cmath>

#include "src/rules/rules.h"
#include "src/state/controller.h"

namespace state {

using rules::Phase;

namespace {

// Adds combo guard and armor, and gives 0 when there is no fight, so callers may ask in whatever
// phase the run is in.
int playerGuard(const rules::Run& run) { return run.fight ? run.fight->combo.guard + run.fight->armor : 0; }

}  // namespace

// ---- Fight ----

// The practice spin's script while it prescribes the line to draw.
const content::SpinDef* Controller::prescribedSpin() const {
    // An entry counts only if its number equals the run's spin count and it has a line. Null
    // therefore means the player may draw freely, and setLine then skips its script check.
    const rules::Run& r = *run();
    if (!r.practice || r.phase != Phase::Line) return nullptr;
    for (const content::SpinDef& s : content_.spins) {
        if (s.n == r.spins && !s.line.empty()) return &s;
    }
    return nullptr;
}

void Controller::spinView() {
    const ViewState& v = view_.get();
    if (v.history || v.revealing) return;
    // A coach step that waits for "cut" blocks the spin until the coach has moved on. Other steps
    // let it through.
    if (auto step = coachStep(content_, game_.get(), v)) {
        if (content_.steps[static_cast<std::size_t>(*step)].wait == "cut") return;
    }
    if (!commit(rules::spin(run()))) return;
    // The guard is read after the commit and so belongs to the new run, whereas fireView takes it
    // from the run before the shot.
    reveal(playerGuard(*run()));
}

void Controller::toggleHold(int reel) {
    if (!commit(rules::holdReel(run(), reel))) return;
    // The held reels are read again after the commit, so finding the reel here means this tap has
    // just held it, and not finding it means it was let go.
    const auto& held = run()->held;
    sound(std::find(held.begin(), held.end(), reel) != held.end() ? "hold" : "tap");
}

void Controller::cycleBet() {
    std::vector<int> bets = rules::bets(*run());
    if (bets.empty()) return;
    int before = run()->bet;
    auto at = std::find(bets.begin(), bets.end(), before);
    // Steps to the next bet and wraps at the end: with three bets and the last one set, (2 + 1) %
    // 3 gives index 0. A current bet missing from the list also leads to index 0.
    std::size_t next = at == bets.end() ? 0 : (static_cast<std::size_t>(at - bets.begin()) + 1) % bets.size();
    if (!commit(rules::switchBet(run(), bets[next]))) return;
    // A raised bet plays at a rate that climbs with its place in the list, so index 2 gives 1.24.
    // Wrapping round to a lower bet plays the tap instead.
    sound(bets[next] > before ? "charm" : "tap", 1 + static_cast<double>(next) * 0.12);
}

// A reel nudged or rerolled: the drawn line no longer fits the grid; a bonus the new symbols trigger
// is revealed.
void Controller::reworkReel(const rules::RunPtr& next, double rate) {
    if (view_.get().revealing || !commit(next)) return;
    sound("stop", rate);
    view([](ViewState& v) {
        v.line.clear();
        v.arming = false;
    });
    if (run()->phase == Phase::Bonus) reveal();
}

void Controller::nudgeView(int reel) {
    // The arguments are evaluated before reworkReel can make its own check, so testing here keeps
    // the rule from running at all during a reveal.
    if (!view_.get().revealing) reworkReel(rules::nudgeReel(run(), reel), 1.2);
}

void Controller::rerollView(int reel) {
    if (!view_.get().revealing) reworkReel(rules::rerollReel(run(), reel), 0.9);
}

void Controller::toggleArming() {
    const ViewState& v = view_.get();
    // Arming needs a token and the line phase. The tokens are only checked here; dropWildView asks
    // the rules to place the wild.
    if (v.revealing || run()->phase != Phase::Line || run()->tokens <= 0) return;
    sound(v.arming ? "tap" : "select");
    view([](ViewState& n) {
        n.arming = !n.arming;
        n.peek.reset();
        n.pick.reset();
    });
}

void Controller::dropWildView(int cell) {
    // Arming ends before the rule is asked, so a refused cell also takes the player out of arming
    // and a new try needs toggleArming again.
    view([](ViewState& v) { v.arming = false; });
    if (!commit(rules::dropWildCard(run(), cell))) return;
    sound("land", 1.5);
}

void Controller::fireGaugeView() {
    const ViewState& v = view_.get();
    if (v.screen != Screen::Run || v.panel != Panel::None || v.revealing) return;
    if (!commit(rules::fireGauge(run()))) return;
    reveal();
}

void Controller::respinView() {
    if (view_.get().revealing) return;
    if (!commit(rules::respin(run()))) return;
    reveal(playerGuard(*run()));
}

bool Controller::lineMayBeDrawn() const {
    // The shared gate for setLine and stepLine. Arming closes it so that a tap on a cell cannot
    // extend the line while a wild is being placed.
    const ViewState& v = view_.get();
    return v.screen == Screen::Run && run()->phase == Phase::Line && !v.revealing && v.panel == Panel::None &&
           !v.arming && !v.history;
}

void Controller::setLine(const rules::Path& cells) {
    const ViewState& v = view_.get();
    // An unchanged line returns at once, so reporting the same cells repeatedly neither repeats
    // the sound nor touches the view.
    if (cells == v.line || !lineMayBeDrawn()) return;
    const rules::Run& r = *run();
    int size = r.reels * r.rows;
    if (static_cast<int>(cells.size()) > r.reels) return;
    // Cells are indices into the whole grid: 5 reels of 3 rows allow 0 to 14. One cell outside
    // refuses the whole line and leaves the old one standing.
    for (int c : cells) {
        if (c < 0 || c >= size) return;
    }
    if (const content::SpinDef* script = prescribedSpin()) {
        for (int c : cells) {
            int reel = c / r.rows;
            // A cell's reel is c / rows and its row c % rows, while the script counts rows from 1.
            // With 3 rows, cell 7 is reel 2, row 1, and matches a script value of 2. Only the
            // cells given are compared, so a partly drawn line passes.
            if (reel >= static_cast<int>(script->line.size()) || c % r.rows != script->line[static_cast<std::size_t>(reel)] - 1) return;
        }
    }
    // Only a growing line sounds here. Shortening it is silent, and stepLine adds its own tap for
    // that case.
    if (cells.size() > v.line.size()) {
        std::vector<rules::LineLink> links = rules::lineLinks(r, cells);
        if (!links.empty() && links.back().state == "breaks") {
            sound("tap", 0.55);
        } else {
            auto carries = std::count_if(links.begin(), links.end(), [](const rules::LineLink& l) { return l.state == "carries"; });
            // The rate rises with length and with links that carry: 3 cells with 2 carrying links
            // give 1 + 0.16 + 0.32 = 1.48. A last link that breaks gets the dull tap above, yet
            // the line is still stored.
            sound("select", 1 + static_cast<double>(cells.size() - 1) * 0.08 + static_cast<double>(carries) * 0.16);
        }
    }
    view([&](ViewState& n) { n.line = cells; });
}

void Controller::stepLine(std::string_view direction) {
    if (!lineMayBeDrawn()) return;
    const rules::Run& r = *run();
    const rules::Path& before = view_.get().line;
    rules::Path next = rules::keyPath(before, direction, rules::Machine{r.reels, r.rows});
    if (next == before) return;
    // The sizes are compared before setLine runs, because before refers to the view's line, which
    // setLine replaces.
    bool shorter = next.size() < before.size();
    setLine(next);
    // setLine can refuse the cells, so the tap plays only when the view really holds the shortened
    // line.
    if (shorter && view_.get().line == next) sound("tap", 0.8);
}

void Controller::fireView() {
    if (view_.get().revealing) return;
    // The old run and a copy of the line are kept, because the guards shown at the start of the
    // reveal must come from before the shot, and the commit replaces the run.
    const rules::RunPtr before = run();
    rules::Path line = view_.get().line;
    int guard = playerGuard(*before);
    std::optional<int> enemyGuard;
    if (before->fight && before->phase == Phase::Line) {
        double weakness = 0;
        if (auto preview = rules::previewLine(*before, line)) weakness = preview->weakness;
        weakness = std::clamp(weakness, 0.0, 100.0);
        // Weakness is a percentage that lowers the guard, rounded down: guard 10 at 25 gives
        // floor(7.5) = 7. Without a preview it stays 0 and the full guard counts; the clamp keeps
        // the result between zero and the full guard.
        enemyGuard = static_cast<int>(std::floor(rules::currentMove(*before).guard * (1 - weakness / 100)));
    }
    if (!commit(rules::fireLine(before, line))) return;
    reveal(guard, enemyGuard);
}

void Controller::fireIfComplete() {
    const ViewState& v = view_.get();
    if (v.history || v.screen != Screen::Run || v.panel != Panel::None || run()->phase != Phase::Line) return;
    // The line must have one cell for each reel. fireView makes no such check itself and leaves a
    // short line to the rules.
    if (static_cast<int>(v.line.size()) != run()->reels) return;
    fireView();
}

void Controller::spaceAction() {
    const ViewState& v = view_.get();
    // The order matters: an open history takes the key before anything else, and running reels are
    // hurried before the phase is looked at, so one press cannot both hurry a spin and fire a
    // line.
    if (v.history) {
        closeHistory();
        return;
    }
    if (v.screen != Screen::Run || v.panel != Panel::None || v.unboxing) return;
    if (v.spinning) hurrySpin();
    else if (run()->phase == Phase::Line) fireIfComplete();
    else if (run()->phase == Phase::Spin) spinView();
}

// Commits the spin without a reveal; the reveal follows in settleWheelView once the result is
// settled.
void Controller::spinWheelView() { commit(rules::spinWheel(run())); }

void Controller::settleWheelView() {
    if (!commit(rules::settleWheel(run()))) return;
    reveal();
}

void Controller::hurrySpin() {
    if (!view_.get().spinning) return;
    sound("tap");
    hurry.emit();
}

// ---- Bonus rounds ----

void Controller::beginBonus() {
    if (run()->practice) {
        if (commit(rules::practiceBonus(run()))) reveal();
        return;
    }
    enterBonus(std::string(rules::bonusOf(*run())));
}

void Controller::enterBonus(const std::string& id) {
    rules::RunPtr next = rules::startBonus(run(), id);
    // Getting the same run pointer back means the rule changed nothing, so the view is left alone.
    if (next == run()) return;
    auto progress = rules::bonusProgress(*next);
    // The view gets its mode and a fresh tally before the run is committed, so nothing from an
    // earlier round shows in the new one. A round without progress keeps an empty tally.
    view([&](ViewState& v) {
        v.bonusMode = id;
        v.bonusResult = false;
        v.bonusFast = false;
        v.bonusTally.reset();
        if (progress) {
            v.bonusTally = BonusTally{progress->totals.pays, progress->totals.shoot, progress->totals.guard,
                                      progress->remaining, progress->multiplier};
        }
        if (next->phase == Phase::BuffaloSpin) v.spinStage = SpinStage::Intro;
    });
    // For BuffaloSpin the reveal starts while run() is still the earlier run. The other rounds
    // commit first, so their reveal already works on the new one.
    if (next->phase == Phase::BuffaloSpin) {
        reveal();
        commit(next);
    } else {
        commit(next);
        reveal();
    }
}

void Controller::spinBuffaloWheelView() {
    rules::RunPtr next = rules::spinBuffaloWheel(run());
    if (next == run()) return;
    // While the round goes on, the spin is only stored and the tally refreshed. The spin that
    // leaves the phase switches to the count, starts the reveal and only then commits.
    if (next->phase == Phase::BuffaloSpin) {
        store(next);
        view([&](ViewState& v) { bonusTallyFromRun(v); });
        return;
    }
    view([](ViewState& v) { v.spinStage = SpinStage::Count; });
    reveal();
    commit(next);
}

void Controller::skyGo() {
    const ViewState& v = view_.get();
    if (!v.skyReady || v.screen != Screen::Run || v.panel != Panel::None || run()->phase != Phase::BigSky) return;
    // Cleared before the round advances, so a second press is refused until skyReady is set again.
    view([](ViewState& n) { n.skyReady = false; });
    rules::RunPtr next = rules::advanceBonus(run());
    if (next->phase == Phase::BigSky) {
        store(next);
        view([&](ViewState& n) { bonusTallyFromRun(n); });
        return;
    }
    if (commit(next)) reveal();
}

void Controller::duelDrawView(std::optional<double> x) {
    if (!store(rules::duelDraw(run(), x))) return;
    view([&](ViewState& v) { bonusTallyFromRun(v); });
}

void Controller::duelEndView() {
    if (!commit(rules::duelEnd(run()))) return;
    reveal();
}

std::optional<int> Controller::dropBallView(double x) {
    // NaN and infinity are turned away before they can reach the aiming rule or the stored run.
    if (!std::isfinite(x)) return std::nullopt;
    if (!store(rules::dropAim(run(), x))) return std::nullopt;
    view([&](ViewState& v) {
        // bonusTallyFromRun rewrites the whole tally, so the shown number of balls is saved and
        // put back. It then changes through setBallsLeft, not at the moment of the drop.
        std::optional<int> remaining;
        if (v.bonusTally) remaining = v.bonusTally->remaining;
        bonusTallyFromRun(v);
        if (remaining && v.bonusTally) v.bonusTally->remaining = *remaining;
    });
    const auto& landed = run()->dropRound->landed;
    if (landed.empty()) return std::nullopt;
    return landed.back();
}

void Controller::setBallsLeft(int n) {
    view([&](ViewState& v) {
        if (!v.bonusTally) v.bonusTally = BonusTally{};
        v.bonusTally->remaining = std::max(0, n);
    });
}

void Controller::dropEndView() {
    if (!commit(rules::dropEnd(run()))) return;
    reveal();
}

// The choice is kept outside the view until confirmBlast uses it, and closeBonusResult drops it so
// that it cannot carry over into a later round.
void Controller::setBlastChoice(int cell) { blastChoice_ = cell; }

void Controller::confirmBlast() {
    if (view_.get().blastStage != PickStage::Ready || !blastChoice_) return;
    if (!commit(rules::blastChoose(run(), *blastChoice_))) return;
    reveal();
}

void Controller::setBlastStage(PickStage stage) {
    view([&](ViewState& v) { v.blastStage = stage; });
}

void Controller::endBlastReveal() {
    if (view_.get().blastStage == PickStage::Reveal) closeBonusResult();
}

void Controller::huntShootView(int cell) {
    const ViewState& v = view_.get();
    if (v.screen != Screen::Run || v.panel != Panel::None || v.bonusResult) return;
    if (!commit(rules::huntShoot(run(), cell))) return;
    reveal();
}

void Controller::huntBankView() {
    if (view_.get().huntStage != PickStage::Ready) return;
    rules::RunPtr banked = rules::huntBank(run());
    if (banked == run()) return;
    // The banked run is never committed on its own: it goes straight through advanceBonus, and
    // only the result is committed.
    commit(rules::advanceBonus(banked));
    reveal();
}

void Controller::endHuntReveal() {
    const ViewState& v = view_.get();
    if (v.huntStage == PickStage::Reveal && !v.bonusResult) closeBonusResult();
}

void Controller::hurryBonus() {
    const ViewState& v = view_.get();
    if (v.screen != Screen::Run || v.panel != Panel::None || !v.revealing || v.bonusResult || v.bonusFast) return;
    if (!v.bonusMode) return;
    const rules::BonusInfo* info = rules::bonusInfo(*v.bonusMode);
    // Interactive rounds wait for the player and cannot be hurried; a mode without an info entry
    // is refused too.
    if (!info || info->interactive) return;
    sound("select");
    view([](ViewState& n) { n.bonusFast = true; });
}

void Controller::showBonusResult() {
    view([](ViewState& v) {
        v.bonusResult = true;
        v.bonusFast = false;
    });
}

void Controller::closeBonusResult() {
    const ViewState& v = view_.get();
    // A hunt or blast in its reveal stage may close without a result on show, which is how
    // endHuntReveal and endBlastReveal get through.
    if (!v.bonusResult && v.huntStage != PickStage::Reveal && v.blastStage != PickStage::Reveal) return;
    sound("select");
    // Emitted before the view is reset, so a listener that runs at once still finds the bonus mode
    // and stages in place.
    bonusClosed.emit();
    blastChoice_.reset();
    view([](ViewState& n) {
        n.bonusResult = false;
        n.bonusMode.reset();
        n.huntStage = PickStage::None;
        n.blastStage = PickStage::None;
    });
}

}  // namespace state
