// The controller's looking-over operations: the turn history, the selection, the end card and its
// review, past runs and their replay; the panels, the settings, closing a panel and going back.
#include <algorithm>

#include "src/rules/rules.h"
#include "src/state/controller.h"

namespace state {

using rules::Phase;

namespace {

// Won and Lost are the two phases with an end card; the end card's methods test this first and do
// nothing for a run still being played.
bool ended(const rules::Run& run) { return run.phase == Phase::Won || run.phase == Phase::Lost; }

// The turns of a fight: the current one's log, or a finished fight's.
const rules::TurnLog* turnsOf(const rules::Run& run, std::optional<int> fight) {
    // Without an index this looks at the fight in progress, and gives null when there is no fight
    // or it has no log yet.
    if (!fight) return run.fight && run.fight->log ? run.fight->log.get() : nullptr;
    // An index outside the finished fights gives null as well, so callers have a single test for
    // "nothing to show". The pointer borrows from the run and is good only while something holds
    // that run.
    if (!run.fights || *fight < 0 || *fight >= static_cast<int>(run.fights->size())) return nullptr;
    const auto& turns = (*run.fights)[static_cast<std::size_t>(*fight)].turns;
    return turns ? turns.get() : nullptr;
}

// The same key again clears the choice and a different key replaces it: with "a" current, "a"
// gives empty and "b" gives "b".
std::optional<std::string> toggled(const std::optional<std::string>& current, const std::string& key) {
    if (current == key) return std::nullopt;
    return key;
}

}  // namespace

// ---- History ----

void Controller::openHistory(std::optional<int> fight, bool last) {
    const ViewState& v = view_.get();
    // The turn history is a view of the run screen: from the title it would open over nothing.
    if (v.screen != Screen::Run || v.panel != Panel::None || v.revealing || v.unboxing || v.bonusMode || v.history) return;
    const rules::Run& r = *run();
    Phase p = r.phase;
    // A finished fight can be looked over from the map or after the run has ended; the current
    // fight only while spinning or laying the line, or after it was lost.
    bool allowed = fight ? (p == Phase::Map || p == Phase::Lost || p == Phase::Won)
                         : (p == Phase::Spin || p == Phase::Line || p == Phase::Lost);
    const auto* turns = turnsOf(r, fight);
    // An empty log is turned away here, so lastTurn below is at least 0.
    if (!allowed || !turns || turns->empty()) return;
    sound("bag");
    int lastTurn = static_cast<int>(turns->size()) - 1;
    view([&](ViewState& n) {
        // With `last` the history opens on the newest turn; otherwise it opens on the overview,
        // with turn 0 set beneath it.
        n.history = HistoryView{fight, last ? lastTurn : 0, 0, !last, false};
        clearSelectionOf(n);
        n.line.clear();
    });
}

void Controller::showTurn(int turn) {
    const ViewState& v = view_.get();
    if (!v.history) return;
    const auto* turns = turnsOf(*run(), v.history->fight);
    // The turn often comes from a tap, but it is checked against the log all the same: out of
    // range changes nothing and makes no sound.
    if (!turns || turn < 0 || turn >= static_cast<int>(turns->size())) return;
    sound("tap");
    view([&](ViewState& n) {
        n.history->turn = turn;
        // The play index counts within one turn, so it starts over whenever the turn changes; the
        // old index could lie past the new turn's last play.
        n.history->play = 0;
        n.history->all = false;
    });
}

void Controller::showAllTurns() {
    if (!view_.get().history) return;
    sound("tap");
    // The turn stays as it was beneath the overview, but stepHistory counts from the overview, not
    // from that turn.
    view([](ViewState& n) { n.history->all = true; });
}

void Controller::stepHistory(int step) {
    const ViewState& v = view_.get();
    if (!v.history) return;
    const auto* turns = turnsOf(*run(), v.history->fight);
    if (!turns) return;
    // The overview counts as position 0, the turns follow it.
    int positions = static_cast<int>(turns->size()) + 1;
    int at = v.history->all ? 0 : v.history->turn + 1;
    // Adding `positions` before the second remainder keeps a backward step from going negative.
    // With 3 turns there are 4 positions: from the overview, step -1 gives -1, then 3, which is
    // turn 2; from turn 2, step +1 gives 4, then 0, the overview again.
    int next = ((at + step) % positions + positions) % positions;
    sound("tap");
    view([&](ViewState& n) {
        n.history->all = next == 0;
        // Position 0 has no turn of its own; writing next - 1 for it would store -1.
        if (next > 0) n.history->turn = next - 1;
        n.history->play = 0;
    });
}

void Controller::cyclePlay(int step) {
    const ViewState& v = view_.get();
    // The overview shows no single turn, so there is no play to step through.
    if (!v.history || v.history->all) return;
    const auto* turns = turnsOf(*run(), v.history->fight);
    if (!turns || v.history->turn >= static_cast<int>(turns->size())) return;
    int plays = static_cast<int>((*turns)[static_cast<std::size_t>(v.history->turn)].plays.size());
    // One play has nothing to cycle to, and zero plays would make the remainder below divide by
    // zero.
    if (plays < 2) return;
    sound("tap");
    // It wraps both ways as stepHistory does: with 3 plays, step -1 from play 0 lands on play 2.
    view([&](ViewState& n) { n.history->play = ((n.history->play + step) % plays + plays) % plays; });
}

void Controller::showPlay(int play) {
    const ViewState& v = view_.get();
    if (!v.history || v.history->all) return;
    const auto* turns = turnsOf(*run(), v.history->fight);
    if (!turns || v.history->turn >= static_cast<int>(turns->size())) return;
    int plays = static_cast<int>((*turns)[static_cast<std::size_t>(v.history->turn)].plays.size());
    // Unlike cyclePlay this does not wrap: a play outside the turn is ignored.
    if (play < 0 || play >= plays) return;
    sound("tap");
    view([&](ViewState& n) { n.history->play = play; });
}

void Controller::closeHistory() {
    // Closing takes two steps. This one only marks the history as leaving, so it can still be
    // drawn on its way out, and historyClosed then removes it. A second call in between is
    // ignored, so the sound plays once.
    if (!view_.get().history || view_.get().history->leaving) return;
    sound("bag");
    view([](ViewState& n) { n.history->leaving = true; });
}

void Controller::historyClosed() {
    view([](ViewState& n) { n.history.reset(); });
}

// ---- Selection ----

void Controller::peek(const std::string& key, bool on) {
    // Turning a peek off counts only for the key being peeked at. If "b" is turned on before "a"
    // is turned off, the late call for "a" leaves "b" showing.
    view([&](ViewState& v) {
        if (on) v.peek = key;
        else if (v.peek == key) v.peek.reset();
    });
}

void Controller::select(const std::string& key) {
    // Selecting what is already picked stays silent, though the peek and the read are still
    // cleared.
    if (view_.get().pick != key) sound("tap", 1.2);
    view([&](ViewState& v) {
        v.pick = key;
        v.peek.reset();
        v.read.reset();
    });
}

void Controller::togglePick(const std::string& key) {
    view([&](ViewState& v) {
        v.pick = toggled(v.pick, key);
        v.read.reset();
        v.flyover = Flyover::None;
    });
}

void Controller::toggleRead(const std::string& key) {
    view([&](ViewState& v) { v.read = toggled(v.read, key); });
}

// This is a view change of its own. Where the selection is cleared along with other fields,
// clearSelectionOf is called inside that change, so both arrive together.
void Controller::clearSelection() {
    view([](ViewState& v) {
        v.peek.reset();
        v.pick.reset();
        v.read.reset();
        v.got.reset();
        v.spent.reset();
        v.tradeDialog.reset();
    });
}

// The dialog opens with the bag's rustle; turning its page plays a page turn.
void Controller::openTradeDialog(int page) {
    // The old page is copied before the change, because whether a dialog was already open decides
    // the sound.
    std::optional<int> was = view_.get().tradeDialog;
    if (was == page || page < 0) return;
    sound(was ? "page-turn" : "bag", 1);
    view([&](ViewState& v) { v.tradeDialog = page; });
}

void Controller::closeTradeDialog() {
    view([](ViewState& v) { v.tradeDialog.reset(); });
}

// ---- The end card ----

void Controller::setEndShow(EndShow show) {
    // A run still going has no end card, so a show reported for it is dropped.
    if (!ended(*run())) return;
    view([&](ViewState& v) { v.endShow = show; });
    // The card is seen once its show is done; a replayed run stays as it was archived.
    if (show.done && !run()->cardSeen && !view_.get().past) {
        // The stored run is shared and constant, so a changed copy is stored in its place.
        rules::Run seen = *run();
        seen.cardSeen = true;
        store(rules::share(std::move(seen)));
    }
}

void Controller::tapEnd() {
    const ViewState& v = view_.get();
    if (!ended(*run())) return;
    // The first tap skips to the end of the show; once it is done, a tap only clears the
    // selection.
    if (v.endShow && v.endShow->done) {
        clearSelection();
        return;
    }
    EndShow show = v.endShow.value_or(EndShow{});
    show.done = true;
    // Going through setEndShow also marks the card as seen on the run.
    setEndShow(show);
}

void Controller::endShowSound(std::string_view id, double rate) {
    // The show stays silent while the review or a turn history is open. The run is tested for null
    // here before it is looked at.
    if (!run() || !ended(*run()) || view_.get().review || view_.get().history) return;
    sound(id, rate);
}

void Controller::startReview() {
    if (!ended(*run())) return;
    view([&](ViewState& v) {
        EndShow show = v.endShow.value_or(EndShow{});
        // The show is set as done, and endReview leaves it so: the player comes back to the
        // finished card, not to a show starting again.
        show.done = true;
        v.endShow = show;
        v.review = true;
        clearSelectionOf(v);
    });
}

void Controller::endReview() {
    view([](ViewState& v) { v.review = false; });
}

// ---- Past runs ----

void Controller::noticeWallEntries() {
    // Entries opened on the wall gather in the view and are written to the lasting meta here. This
    // has to run before wallRead is emptied, or they would be lost.
    const std::vector<std::string>& opened = view_.get().wallRead;
    if (opened.empty()) return;
    Meta next = noticeEntries(*game_.get().meta, opened);
    // Entries already noticed leave the meta equal, and then nothing is written.
    if (next == *game_.get().meta) return;
    GamePatch patch;
    patch.meta = std::make_shared<const Meta>(std::move(next));
    game_.set(std::move(patch));
}

void Controller::openPastRuns() {
    if (view_.get().screen != Screen::Title) return;
    noticeWallEntries();
    view([](ViewState& v) {
        v.panel = Panel::Runs;
        // Null means the list has not arrived yet; a list with nothing in it means there are no
        // past runs.
        v.pastRuns = nullptr;
        v.pastShown = 30;
        v.pastFilter.reset();
        v.pastSort.reset();
    });
    auto shown = [this, alive = std::weak_ptr<bool>(alive_)](std::vector<RunSummary> summaries) {
        // The answer may come after the controller is gone or the player has left the panel. The
        // weak pointer tells the first without keeping anything alive, and must be tested before
        // `this` is used.
        if (!alive.lock() || view_.get().panel != Panel::Runs) return;
        auto list = std::make_shared<const std::vector<RunSummary>>(std::move(summaries));
        view([&](ViewState& v) { v.pastRuns = list; });
    };
    if (archive_) archive_->summaries(shown);
    else shown({});
}

void Controller::showMoreRuns() {
    if (view_.get().panel != Panel::Runs) return;
    // The list grows by 30 at a time, while a new filter or sort sets it back to the first 30.
    view([](ViewState& v) { v.pastShown += 30; });
}

void Controller::filterRuns(std::optional<std::string> filter) {
    if (view_.get().panel != Panel::Runs) return;
    view([&](ViewState& v) {
        v.pastFilter = std::move(filter);
        v.pastShown = 30;
    });
}

void Controller::sortRuns(std::optional<std::string> sort) {
    if (view_.get().panel != Panel::Runs) return;
    view([&](ViewState& v) {
        v.pastSort = std::move(sort);
        v.pastShown = 30;
    });
}

void Controller::backToWall() {
    if (view_.get().panel != Panel::Runs) return;
    // Only the panel changes, so the wall keeps its filter and its way back, which openWall would
    // reset.
    view([](ViewState& v) { v.panel = Panel::Wall; });
}

void Controller::replayRun(const std::string& id) {
    if (!archive_) return;
    archive_->load(id, [this, id, alive = std::weak_ptr<bool>(alive_)](rules::RunPtr past) {
        // All this is checked when the run arrives, not when it was asked for. The test on `past`
        // keeps a second load from setting the replayed run aside in place of the player's own.
        if (!alive.lock() || !past || view_.get().panel != Panel::Runs || view_.get().past) return;
        sound("gallop");
        // The current run waits aside; nothing of the replay is written over it.
        setAside_ = run();
        // Writes stop before the past run enters the store; in the other order it could be saved
        // as the current run.
        game_.suspendRunWrites(true);
        GamePatch patch;
        patch.run = past;
        game_.set(std::move(patch));
        view([&](ViewState& v) {
            v.screen = Screen::Run;
            v.panel = Panel::None;
            v.review = false;
            v.past = id;
            v.endShow.reset();
            v.history.reset();
            clearSelectionOf(v);
            clearTurnShow(v);
            v.line.clear();
            v.arming = false;
        });
    });
}

void Controller::endReplay() {
    if (!view_.get().past || !setAside_) return;
    GamePatch patch;
    patch.run = setAside_;
    // The player's run goes back while writes are still suspended, and they resume only
    // afterwards, so the past run is never current with writes on.
    game_.set(std::move(patch));
    setAside_ = nullptr;
    game_.suspendRunWrites(false);
    view([&](ViewState& v) {
        v.screen = Screen::Title;
        // The list, its filter and its length were not touched by the replay, so the player
        // returns to the panel as it was left.
        v.panel = Panel::Runs;
        v.review = false;
        v.past.reset();
        v.endShow.reset();
        v.history.reset();
        clearSelectionOf(v);
        clearTurnShow(v);
    });
}

// ---- Panels ----

void Controller::openSettings() {
    sound("bag");
    bool title = view_.get().screen == Screen::Title;
    // From the title this goes straight to the preferences; during a run the settings come first,
    // and closePanel leads from the preferences back to them.
    view([&](ViewState& v) { v.panel = title ? Panel::Preferences : Panel::Settings; });
}

void Controller::openPreferences() {
    sound("tap");
    view([](ViewState& v) { v.panel = Panel::Preferences; });
}

void Controller::openTools() {
    sound("tap");
    view([](ViewState& v) {
        v.panel = Panel::Tools;
        // The answer of an earlier update check is dropped each time the tools are opened.
        v.updateCheck.reset();
    });
}

void Controller::openBag() {
    sound("bag");
    view([](ViewState& v) { v.panel = Panel::Bag; });
}

void Controller::toggleBag() {
    const ViewState& v = view_.get();
    if (v.panel == Panel::Bag) {
        closePanel();
        return;
    }
    Phase p = run()->phase;
    // The bag opens only in these three phases of a quiet run, but the branch above closes it in
    // any phase.
    if (!runQuiet() || (p != Phase::Spin && p != Phase::Line && p != Phase::Map)) return;
    openBag();
}

void Controller::openWall() {
    view([](ViewState& v) {
        v.panel = Panel::Wall;
        v.wallFilter.reset();
        v.wallRead.clear();
        // wallBack tells closePanel where the wall leads: false closes it altogether, true returns
        // to the preferences.
        v.wallBack = false;
    });
}

void Controller::openWallFromPreferences() {
    sound("tap");
    view([](ViewState& v) {
        v.panel = Panel::Wall;
        v.wallFilter.reset();
        v.wallRead.clear();
        v.wallBack = true;
    });
}

void Controller::pickWallEntry(const std::string& id, bool found) {
    if (view_.get().panel != Panel::Wall) return;
    view([&](ViewState& v) {
        // The prefix keeps wall entries apart from other things in the shared pick: the id "x"
        // becomes "wall:x".
        v.pick = toggled(v.pick, "wall:" + id);
        // A found entry counts as read from its first tap and is listed once, even when a later
        // tap puts it down again.
        if (found && std::find(v.wallRead.begin(), v.wallRead.end(), id) == v.wallRead.end()) v.wallRead.push_back(id);
    });
}

void Controller::filterWall(WallFilter filter) {
    if (view_.get().panel != Panel::Wall) return;
    sound("tap");
    view([&](ViewState& v) {
        if (v.wallFilter == filter) v.wallFilter.reset();
        else v.wallFilter = filter;
        // The picked entry may not be among those the new filter shows, so the pick is dropped.
        v.pick.reset();
    });
}

void Controller::openDiagnostics() {
    view([](ViewState& v) {
        v.panel = Panel::Diagnostics;
        // The old rows are cleared before the page is asked, since it may answer at once, as the
        // tests' page does; clearing afterwards would wipe that answer.
        v.diagnostics.reset();
        v.copied = false;
    });
    page_.diagnostics([this, alive = std::weak_ptr<bool>(alive_)](std::vector<DiagnosticsRow> rows) {
        if (!alive.lock() || view_.get().panel != Panel::Diagnostics) return;
        view([&](ViewState& v) { v.diagnostics = std::move(rows); });
    });
}

void Controller::copyDiagnostics() {
    const ViewState& v = view_.get();
    if (v.panel != Panel::Diagnostics || !v.diagnostics) return;
    // A row with no value heads a section: its heading on a line of its own, then its rows indented
    // by two spaces; sections apart by an empty line.
    std::string text;
    bool inSection = false;
    for (const DiagnosticsRow& row : *v.diagnostics) {
        if (row.value.empty()) {
            // The empty line goes between sections only, so the text does not begin with one.
            if (!text.empty()) text += "\n";
            text += row.name + "\n";
            inSection = true;
        } else {
            // Rows ahead of the first heading are not indented: "Game" with "1.0.2" gives "Game:
            // 1.0.2" there, and the same after two spaces within a section.
            text += (inSection ? "  " : "") + row.name + ": " + row.value + "\n";
        }
    }
    bool copied = page_.copyText(text);
    view([&](ViewState& n) { n.copied = copied; });
}

void Controller::openCredits() {
    view([](ViewState& v) { v.panel = Panel::Credits; });
}

void Controller::openInstallHelp() {
    view([](ViewState& v) { v.panel = Panel::Install; });
}

void Controller::promptInstall() { page_.promptInstall(); }
void Controller::resumeOfflineCopy() { page_.resumeOfflineCopy(); }

void Controller::checkForUpdates() {
    // The mark is set before the page is asked, so it cannot overwrite an answer that comes at
    // once.
    view([](ViewState& v) { v.updateCheck = "checking"; });
    page_.checkForUpdates();
}

void Controller::startUpdate() {
    if (!view_.get().update) return;
    view([](ViewState& v) { v.panel = Panel::Update; });
    page_.startUpdate();
}

void Controller::dismissUpdate() { page_.dismissUpdate(); }

void Controller::exportSave() {
    if (saves_) saves_->exportSave(now());
}

void Controller::importSave() {
    if (!saves_) return;
    saves_->pickImport([this, alive = std::weak_ptr<bool>(alive_)](std::optional<Saves::Offer> offer) {
        // An empty offer means nothing was picked, and the panel stays as it is.
        if (!alive.lock() || !offer) return;
        view([&](ViewState& v) {
            // Nothing is replaced yet: the offer is only shown, even one with a problem, and
            // confirmImport goes ahead only when the problem is empty.
            v.panel = Panel::Restore;
            v.restoring = Restoring{offer->problem, offer->savedAt, offer->outlaws, offer->runs};
        });
    });
}

void Controller::confirmImport() {
    const ViewState& v = view_.get();
    if (!saves_ || v.panel != Panel::Restore || !v.restoring || !v.restoring->problem.empty()) return;
    saves_->confirmImport();
}

void Controller::openCommunityLink() {
    const content::LinkDef* link = content_.links.find("discord");
    // A link missing from the content, or one without an address, makes this do nothing.
    if (!link || link->url.empty()) return;
    page_.openLink(link->url);
}

// ---- Settings ----

namespace {

// Settings are shared and constant, so the change is made on a copy; whoever still holds the old
// settings sees them unchanged.
Ref<Settings> changedSettings(const Settings& s, const std::function<void(Settings&)>& change) {
    Settings next = s;
    change(next);
    return std::make_shared<const Settings>(std::move(next));
}

}  // namespace

void Controller::toggleSound() {
    sound("tap");
    const Settings& s = *game_.get().settings;
    // One button serves both: it turns them on only when both are off. With music off and sounds
    // on, the first press silences both and the next turns both on.
    bool on = !s.music && !s.sounds;
    GamePatch patch;
    patch.settings = changedSettings(s, [&](Settings& n) {
        n.music = on;
        n.sounds = on;
    });
    if (*patch.settings.value() == s) return;
    game_.set(std::move(patch));
}

namespace {

// The settings a switch flips, and the levels a slider sets, by the names the settings panel uses.
constexpr std::pair<std::string_view, bool Settings::*> SWITCHES[] = {
    {"music", &Settings::music}, {"sounds", &Settings::sounds}, {"calm", &Settings::calm}, {"saver", &Settings::saver}};
// Each level answers to two names. "music" and "sounds" are also switches, so the table searched
// decides whether the flag or the level is meant.
constexpr std::pair<std::string_view, double Settings::*> LEVELS[] = {
    {"music", &Settings::musicLevel}, {"musicLevel", &Settings::musicLevel},
    {"sounds", &Settings::soundLevel}, {"soundLevel", &Settings::soundLevel}};

// The return type is taken from the table's entries, so one search serves both the bool and the
// double fields. An unknown name gives a null member pointer, which callers must test before using
// it.
template <class Table>
auto fieldNamed(const Table& table, std::string_view key) -> decltype(std::begin(table)->second) {
    for (const auto& [name, field] : table) {
        if (name == key) return field;
    }
    return nullptr;
}

}  // namespace

void Controller::toggleSetting(const std::string& key) {
    bool Settings::*field = fieldNamed(SWITCHES, key);
    if (!field) return;
    GamePatch patch;
    patch.settings = changedSettings(*game_.get().settings, [&](Settings& n) { n.*field = !(n.*field); });
    game_.set(std::move(patch));
}

void Controller::cycleSpeed() {
    const Settings& s = *game_.get().settings;
    // The order is slow, normal, fast and round again; any other stored value also goes to slow.
    std::string next = s.speed == "slow" ? "normal" : s.speed == "normal" ? "fast" : "slow";
    GamePatch patch;
    patch.settings = changedSettings(s, [&](Settings& n) { n.speed = next; });
    game_.set(std::move(patch));
}

void Controller::setLevel(const std::string& key, double value) {
    double Settings::*field = fieldNamed(LEVELS, key);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!field || !(value >= 0 && value <= 1)) return;
    const Settings& s = *game_.get().settings;
    if (s.*field == value) return;
    GamePatch patch;
    patch.settings = changedSettings(s, [&](Settings& n) { n.*field = value; });
    game_.set(std::move(patch));
    // The tap comes after the new level is stored, as a sample of it; the music slider stays
    // silent.
    if (field == &Settings::soundLevel) sound("tap");
}

void Controller::pressStartView() {
    // The flag is lowered below, so a second press does nothing.
    if (!view_.get().pressStart) return;
    page_.phoneFullScreen();
    view([](ViewState& v) { v.pressStart = false; });
    page_.releasePressHold(0.4);
}

// ---- Closing and going back ----

void Controller::closePanel() {
    const ViewState& v = view_.get();
    bool onRun = v.screen == Screen::Run;
    // The new panel and any clearing that goes with it are made in one view change.
    auto to = [this](Panel panel, const std::function<void(ViewState&)>& also = {}) {
        view([&](ViewState& n) {
            n.panel = panel;
            if (also) also(n);
        });
    };
    switch (v.panel) {
        case Panel::None:
            return;
        case Panel::Preferences:
            // During a run the way out is one panel at a time, such as diagnostics, tools,
            // preferences, settings, then the run. On the title the preferences are the last step.
            if (onRun) return to(Panel::Settings);
            break;
        case Panel::Tools:
            return to(Panel::Preferences);
        case Panel::Update: {
            std::string state = v.update ? v.update->state : "";
            // An update being downloaded or restarting cannot be closed; in other states the panel
            // closes.
            if (state == "downloading" || state == "restarting") return;
            return to(Panel::None);
        }
        case Panel::Credits:
        case Panel::Install:
            return to(Panel::Tools);
        case Panel::Diagnostics:
            return to(Panel::Tools, [](ViewState& n) {
                n.diagnostics.reset();
                n.copied = false;
            });
        case Panel::Restore:
            // Leaving the panel counts as a refusal, so the saves are told before the view forgets
            // the offer.
            if (saves_) saves_->declineImport();
            return to(Panel::Tools, [](ViewState& n) { n.restoring.reset(); });
        case Panel::Runs:
            return to(Panel::Wall);
        case Panel::Wall:
            if (v.wallBack) return to(Panel::Preferences);
            break;
        default:
            break;
    }
    // Cases that break out of the switch close everything. The wall's entries must be noticed
    // before the change below empties wallRead.
    noticeWallEntries();
    to(Panel::None, [](ViewState& n) {
        n.startOver.reset();
        n.peek.reset();
        n.pick.reset();
        n.wallRead.clear();
        n.wallBack = false;
    });
}

void Controller::back() {
    const ViewState& v = view_.get();
    // Each press undoes one layer, the topmost first, so the order of these tests matters. An
    // unboxing cannot be left this way; only its pick is cleared.
    if (v.unboxing) {
        if (v.pick) clearSelection();
        return;
    }
    // This comes before the general case because closePanel would close the panel altogether
    // instead of returning to the settings.
    if (v.panel == Panel::Abandon && v.screen == Screen::Run) {
        view([](ViewState& n) { n.panel = Panel::Settings; });
        return;
    }
    if (v.panel != Panel::None) {
        sound("tap");
        closePanel();
        return;
    }
    if (v.history) {
        // Within the history the first press puts down the pick, and the next closes the history.
        if (v.pick) {
            sound("tap", 0.8);
            clearSelection();
        } else {
            closeHistory();
        }
        return;
    }
    if (v.arming) {
        view([](ViewState& n) { n.arming = false; });
        return;
    }
    if (!v.line.empty() || v.pick) {
        sound("tap", 0.8);
        view([&](ViewState& n) {
            // The line and the selection go in a single press.
            n.line.clear();
            clearSelectionOf(n);
        });
        return;
    }
    if (v.review) {
        sound("tap", 0.8);
        endReview();
        return;
    }
    Phase p = run()->phase;
    // With nothing left to undo, back opens the settings: on the title whatever the run's phase,
    // during a run not once it has ended or while it is at the wheel.
    bool settingsMayOpen = v.screen == Screen::Title || (p != Phase::Lost && p != Phase::Won && p != Phase::Wheel);
    if (settingsMayOpen) openSettings();
}

}  // namespace state
