// Every controller operation by its name, for the page's calls and the property tests, and the view
// state as JSON for them to read.
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "src/state/controller.h"

namespace state {

using Json = nlohmann::json;

namespace {

// The arguments of one call: positional (an array) or by name (an object).
class Args {
public:
    // Built as a temporary for one call. It keeps only a reference to the JSON and a view of the
    // operation's name, so both must outlive it; the list of argument names is its own copy.
    Args(std::string_view op, const Json& args, std::vector<std::string_view> names)
        : op_(op), args_(args), names_(std::move(names)) {}

    // Finds an argument by its index in the row's name list. For toggleHold, [2] and {"reel": 2}
    // both give 2 at index 0. An absent argument gives nullptr, and so does every index when the
    // JSON is neither a list nor an object, so null works for an operation without arguments. An
    // explicit null comes back as a pointer to a null value. Extra list items and unknown keys are
    // never looked at.
    const Json* at(std::size_t i) const {
        if (args_.is_array()) return i < args_.size() ? &args_[i] : nullptr;
        if (args_.is_object() && i < names_.size()) {
            auto it = args_.find(std::string(names_[i]));
            return it == args_.end() ? nullptr : &*it;
        }
        return nullptr;
    }
    // Takes any JSON number whose value is whole, so 3 and 3.0 both give 3, while 2.5 and "3" are
    // refused. The argument is required: absent or null fails.
    int integer(std::size_t i) const {
        const Json* v = at(i);
        // The order of the tests matters: the pointer is checked before it is read, and the type
        // before get<double>, which throws nlohmann's own exception on a non-number. Since fail
        // never returns, v is usable below this line.
        if (!v || !v->is_number() || !std::isfinite(v->get<double>())) fail(i, "a whole number");
        double d = v->get<double>();
        // The limit of 1e9 on either side keeps the cast below within a 32-bit int, whose largest
        // value is 2147483647; casting a double that does not fit is undefined behaviour.
        if (d != std::floor(d) || std::abs(d) > 1e9) fail(i, "a whole number");
        return static_cast<int>(d);
    }
    // Absent and null both mean "not given". A value of the wrong kind is still an error and does
    // not count as not given, because integer() checks it again in full.
    std::optional<int> maybeInteger(std::size_t i) const {
        const Json* v = at(i);
        if (!v || v->is_null()) return std::nullopt;
        return integer(i);
    }
    // Fractions pass and there is no range check here, only that the value is finite, so limits
    // such as the cap on a frame step belong to the operation itself.
    double number(std::size_t i) const {
        const Json* v = at(i);
        if (!v || !v->is_number() || !std::isfinite(v->get<double>())) fail(i, "a number");
        return v->get<double>();
    }
    // As with maybeInteger, only absent or null gives nullopt; a string such as "0.5" is reported
    // as a problem.
    std::optional<double> maybeNumber(std::size_t i) const {
        const Json* v = at(i);
        if (!v || v->is_null()) return std::nullopt;
        return number(i);
    }
    // Nothing is converted: the number 5 is refused where "5" is expected. An empty string passes,
    // so the operation has to cope with a key or id that matches nothing.
    std::string text(std::size_t i) const {
        const Json* v = at(i);
        if (!v || !v->is_string()) fail(i, "a string");
        return v->get<std::string>();
    }
    // Lets a caller clear a setting: filterRuns with null or with no argument passes nullopt on,
    // whereas "" is passed on as an empty string.
    std::optional<std::string> maybeText(std::size_t i) const {
        const Json* v = at(i);
        if (!v || v->is_null()) return std::nullopt;
        return text(i);
    }
    // Absent or null gives the row's own default, which is false unless the row passes true, as
    // askDecline, leaveChurch, peek, setSpinning and setSkyReady do. The numbers 0 and 1 are
    // refused, not read as false and true.
    bool flag(std::size_t i, bool otherwise = false) const {
        const Json* v = at(i);
        if (!v || v->is_null()) return otherwise;
        if (!v->is_boolean()) fail(i, "true or false");
        return v->get<bool>();
    }
    // Checks only the shape of a line: at most 64 cells, each from 0 to 1000, with an empty list
    // allowed. Order and duplicates are kept as given, and whether the cells fit the board or form
    // a line is not checked here.
    rules::Path cells(std::size_t i) const {
        const Json* v = at(i);
        if (!v || !v->is_array() || v->size() > 64) fail(i, "a list of cells");
        rules::Path out;
        for (const Json& c : *v) {
            // Stricter than integer(): the JSON value must be stored as an integer, so 3.0 is
            // refused here although integer() would take it.
            if (!c.is_number_integer()) fail(i, "a list of cells");
            // Read as long long so that a large number is compared at full width before the cast
            // to int. An unsigned value above the long long range turns negative here and is
            // refused by the lower limit.
            long long n = c.get<long long>();
            if (n < 0 || n > 1000) fail(i, "a list of cells");
            out.push_back(static_cast<int>(n));
        }
        return out;
    }

    // The one way out for a bad argument: it throws std::invalid_argument, which invoke turns into
    // the returned problem. Being noreturn, it lets the readers above use their pointer right
    // after the check. Positions are counted from 1, so a bad step in stepHeat reads "argument 1
    // (step) must be a whole number". An index with no name shows its position instead.
    [[noreturn]] void fail(std::size_t i, std::string_view what) const {
        std::string name = i < names_.size() ? std::string(names_[i]) : fmt::format("{}", i + 1);
        throw std::invalid_argument(
            fmt::format("invoke: {}: argument {} ({}) must be {}; pass the arguments as a list or by name", op_, i + 1, name, what));
    }

private:
    std::string_view op_;
    // A reference, not a copy, so an Args must not be kept after the call it was built for.
    const Json& args_;
    std::vector<std::string_view> names_;
};

// Turns a word into its enum value by searching a table for an exact, case-sensitive match. An
// unknown word fails with the text in what, which the caller writes by hand, so a word added to a
// table must be added to that text too. No return is needed at the end because fail throws.
template <class E>
E named(const Args& a, std::size_t i, const std::vector<std::pair<std::string_view, E>>& table, std::string_view what) {
    std::string word = a.text(i);
    for (const auto& [name, value] : table) {
        if (name == word) return value;
    }
    a.fail(i, what);
}

// The words accepted from callers. They differ from what viewJson writes: there Flyover::None
// comes out as null, not "none".
const std::vector<std::pair<std::string_view, Flyover>> FLYOVERS = {
    {"none", Flyover::None}, {"linger", Flyover::Linger}, {"pan", Flyover::Pan}};
// Shared by setBlastStage and setHuntStage. On the way out stageName writes "" for
// PickStage::None, so a stage read from the view cannot always be passed back unchanged.
const std::vector<std::pair<std::string_view, PickStage>> STAGES = {
    {"none", PickStage::None}, {"ready", PickStage::Ready}, {"reveal", PickStage::Reveal}};
const std::vector<std::pair<std::string_view, WallFilter>> WALL_FILTERS = {
    {"new", WallFilter::New}, {"missing", WallFilter::Missing}, {"starred", WallFilter::Starred}};

// The place of a name in args is the index that the row's lambda reads, so reordering the names
// without changing the indexes would swap arguments passed by name. The call is a plain function
// pointer, which means a row's lambda cannot capture anything.
struct Operation {
    std::string_view name;
    std::vector<std::string_view> args;
    void (*call)(Controller&, const Args&);
};

// One row an operation: its name, its arguments' names, and the call.
const std::vector<Operation>& operations() {
    // Built once, on first use, and never changed, so references and views into it stay valid. A
    // row's name is the public one and need not equal the method's: "pressStart" calls
    // pressStartView, and "churchReady" and "churchEntered" both call churchEntered.
    static const std::vector<Operation> table = {
        // Run lifecycle
        {"startRun", {"seed", "practice", "church"}, [](Controller& c, const Args& a) {
             // The seed goes through the whole number check, so it is limited to 1e9 on either
             // side. Absent or null leaves it to startRun to choose one.
             std::optional<int> seed = a.maybeInteger(0);
             c.startRun(seed, a.flag(1), a.flag(2));
         }},
        {"newGame", {}, [](Controller& c, const Args&) { c.newGame(); }},
        {"pressNewGame", {}, [](Controller& c, const Args&) { c.pressNewGame(); }},
        {"startTutorial", {}, [](Controller& c, const Args&) { c.startTutorial(); }},
        {"confirmStartOver", {}, [](Controller& c, const Args&) { c.confirmStartOver(); }},
        {"skipTutorial", {}, [](Controller& c, const Args&) { c.skipTutorial(); }},
        {"continueRun", {}, [](Controller& c, const Args&) { c.continueRun(); }},
        {"askAbandon", {}, [](Controller& c, const Args&) { c.askAbandon(); }},
        {"abandonRun", {}, [](Controller& c, const Args&) { c.abandonRun(); }},
        {"saveAndQuit", {}, [](Controller& c, const Args&) { c.saveAndQuit(); }},
        {"leaveToTitle", {}, [](Controller& c, const Args&) { c.leaveToTitle(); }},
        {"exitGame", {}, [](Controller& c, const Args&) { c.exitGame(); }},
        // Opening
        {"browseGunslinger", {"step", "swiped"}, [](Controller& c, const Args& a) { c.browseGunslinger(a.integer(0), a.flag(1)); }},
        {"selectGunslinger", {"id"}, [](Controller& c, const Args& a) { c.selectGunslinger(a.text(0)); }},
        {"stepHeat", {"step"}, [](Controller& c, const Args& a) { c.stepHeat(a.integer(0)); }},
        {"rideAs", {"id"}, [](Controller& c, const Args& a) { c.rideAs(a.text(0)); }},
        {"rideAtRandom", {}, [](Controller& c, const Args&) { c.rideAtRandom(); }},
        {"churchEntered", {}, [](Controller& c, const Args&) { c.churchEntered(); }},
        {"nextSermonPage", {}, [](Controller& c, const Args&) { c.nextSermonPage(); }},
        {"askDecline", {"on"}, [](Controller& c, const Args& a) { c.askDecline(a.flag(0, true)); }},
        {"leaveChurch", {"accept"}, [](Controller& c, const Args& a) { c.leaveChurch(a.flag(0, true)); }},
        {"unpackSaddlebag", {}, [](Controller& c, const Args&) { c.unpackSaddlebag(); }},
        {"pickDraftCharm", {"id"}, [](Controller& c, const Args& a) { c.pickDraftCharm(a.text(0)); }},
        {"pickVaultTrophy", {"id"}, [](Controller& c, const Args& a) { c.pickVaultTrophy(a.text(0)); }},
        {"closePotion", {}, [](Controller& c, const Args&) { c.closePotion(); }},
        {"setUnboxing", {"what"}, [](Controller& c, const Args& a) { c.setUnboxing(a.maybeText(0)); }},
        {"coachNext", {"step"}, [](Controller& c, const Args& a) { c.coachNext(a.integer(0)); }},
        {"takePracticeGift", {"charm"}, [](Controller& c, const Args& a) { c.takePracticeGift(a.text(0)); }},
        {"advanceSpeech", {}, [](Controller& c, const Args&) { c.advanceSpeech(); }},
        // Trail
        {"selectOnMap", {"key"}, [](Controller& c, const Args& a) { c.selectOnMap(a.text(0)); }},
        {"tapPlace", {"key", "place"}, [](Controller& c, const Args& a) { c.tapPlace(a.text(0), a.text(1)); }},
        {"tapOutlaw", {"key"}, [](Controller& c, const Args& a) { c.tapOutlaw(a.text(0)); }},
        {"goToPlace", {"place"}, [](Controller& c, const Args& a) { c.goToPlace(a.text(0)); }},
        {"rideOut", {}, [](Controller& c, const Args&) { c.rideOut(); }},
        {"openPack", {}, [](Controller& c, const Args&) { c.openPack(); }},
        {"chooseOffer", {"key"}, [](Controller& c, const Args& a) { c.chooseOffer(a.text(0)); }},
        {"giveUpForSwap", {"key"}, [](Controller& c, const Args& a) { c.giveUpForSwap(a.text(0)); }},
        {"cancelSwapView", {}, [](Controller& c, const Args&) { c.cancelSwapView(); }},
        {"leavePlaceView", {}, [](Controller& c, const Args&) { c.leavePlaceView(); }},
        {"bury", {"uid", "silent"}, [](Controller& c, const Args& a) { c.bury(a.integer(0), a.flag(1)); }},
        {"setFlyover", {"value"}, [](Controller& c, const Args& a) { c.setFlyover(named(a, 0, FLYOVERS, "\"none\", \"linger\" or \"pan\"")); }},
        {"skipFlyover", {}, [](Controller& c, const Args&) { c.skipFlyover(); }},
        // Fight
        {"spinView", {}, [](Controller& c, const Args&) { c.spinView(); }},
        {"toggleHold", {"reel"}, [](Controller& c, const Args& a) { c.toggleHold(a.integer(0)); }},
        {"cycleBet", {}, [](Controller& c, const Args&) { c.cycleBet(); }},
        {"nudgeView", {"reel"}, [](Controller& c, const Args& a) { c.nudgeView(a.integer(0)); }},
        {"rerollView", {"reel"}, [](Controller& c, const Args& a) { c.rerollView(a.integer(0)); }},
        {"toggleArming", {}, [](Controller& c, const Args&) { c.toggleArming(); }},
        {"dropWildView", {"cell"}, [](Controller& c, const Args& a) { c.dropWildView(a.integer(0)); }},
        {"fireGaugeView", {}, [](Controller& c, const Args&) { c.fireGaugeView(); }},
        {"respinView", {}, [](Controller& c, const Args&) { c.respinView(); }},
        {"setLine", {"cells"}, [](Controller& c, const Args& a) { c.setLine(a.cells(0)); }},
        {"stepLine", {"direction"}, [](Controller& c, const Args& a) { c.stepLine(a.text(0)); }},
        {"fireView", {}, [](Controller& c, const Args&) { c.fireView(); }},
        {"fireIfComplete", {}, [](Controller& c, const Args&) { c.fireIfComplete(); }},
        {"spaceAction", {}, [](Controller& c, const Args&) { c.spaceAction(); }},
        {"spinWheelView", {}, [](Controller& c, const Args&) { c.spinWheelView(); }},
        {"settleWheelView", {}, [](Controller& c, const Args&) { c.settleWheelView(); }},
        {"hurrySpin", {}, [](Controller& c, const Args&) { c.hurrySpin(); }},
        // Bonus rounds
        {"beginBonus", {}, [](Controller& c, const Args&) { c.beginBonus(); }},
        {"enterBonus", {"id"}, [](Controller& c, const Args& a) { c.enterBonus(a.text(0)); }},
        {"spinBuffaloWheelView", {}, [](Controller& c, const Args&) { c.spinBuffaloWheelView(); }},
        {"skyGo", {}, [](Controller& c, const Args&) { c.skyGo(); }},
        {"duelDrawView", {"x"}, [](Controller& c, const Args& a) { c.duelDrawView(a.maybeNumber(0)); }},
        {"duelEndView", {}, [](Controller& c, const Args&) { c.duelEndView(); }},
        {"dropBallView", {"x"}, [](Controller& c, const Args& a) { c.dropBallView(a.number(0)); }},
        {"setBallsLeft", {"n"}, [](Controller& c, const Args& a) { c.setBallsLeft(a.integer(0)); }},
        {"dropEndView", {}, [](Controller& c, const Args&) { c.dropEndView(); }},
        {"setBlastChoice", {"cell"}, [](Controller& c, const Args& a) { c.setBlastChoice(a.integer(0)); }},
        {"confirmBlast", {}, [](Controller& c, const Args&) { c.confirmBlast(); }},
        {"setBlastStage", {"stage"}, [](Controller& c, const Args& a) { c.setBlastStage(named(a, 0, STAGES, "\"none\", \"ready\" or \"reveal\"")); }},
        {"endBlastReveal", {}, [](Controller& c, const Args&) { c.endBlastReveal(); }},
        {"huntShootView", {"cell"}, [](Controller& c, const Args& a) { c.huntShootView(a.integer(0)); }},
        {"huntBankView", {}, [](Controller& c, const Args&) { c.huntBankView(); }},
        {"endHuntReveal", {}, [](Controller& c, const Args&) { c.endHuntReveal(); }},
        {"hurryBonus", {}, [](Controller& c, const Args&) { c.hurryBonus(); }},
        {"showBonusResult", {}, [](Controller& c, const Args&) { c.showBonusResult(); }},
        {"closeBonusResult", {}, [](Controller& c, const Args&) { c.closeBonusResult(); }},
        // History, selection and end
        {"openHistory", {"fight", "last"}, [](Controller& c, const Args& a) { c.openHistory(a.maybeInteger(0), a.flag(1)); }},
        {"showTurn", {"turn"}, [](Controller& c, const Args& a) { c.showTurn(a.integer(0)); }},
        {"showAllTurns", {}, [](Controller& c, const Args&) { c.showAllTurns(); }},
        {"stepHistory", {"step"}, [](Controller& c, const Args& a) { c.stepHistory(a.integer(0)); }},
        {"cyclePlay", {"step"}, [](Controller& c, const Args& a) { c.cyclePlay(a.integer(0)); }},
        {"showPlay", {"play"}, [](Controller& c, const Args& a) { c.showPlay(a.integer(0)); }},
        {"closeHistory", {}, [](Controller& c, const Args&) { c.closeHistory(); }},
        {"historyClosed", {}, [](Controller& c, const Args&) { c.historyClosed(); }},
        {"peek", {"key", "on"}, [](Controller& c, const Args& a) { c.peek(a.text(0), a.flag(1, true)); }},
        {"select", {"key"}, [](Controller& c, const Args& a) { c.select(a.text(0)); }},
        {"togglePick", {"key"}, [](Controller& c, const Args& a) { c.togglePick(a.text(0)); }},
        {"toggleRead", {"key"}, [](Controller& c, const Args& a) { c.toggleRead(a.text(0)); }},
        {"clearSelection", {}, [](Controller& c, const Args&) { c.clearSelection(); }},
        {"openTradeDialog", {"page"}, [](Controller& c, const Args& a) { c.openTradeDialog(a.integer(0)); }},
        {"closeTradeDialog", {}, [](Controller& c, const Args&) { c.closeTradeDialog(); }},
        {"setEndShow", {"stars", "lines", "badges", "mugs", "done"}, [](Controller& c, const Args& a) {
             // The values fill EndShow by position, so this row must follow the order of its
             // members. The four counts are required and only done may be left out, as false.
             // Braces evaluate from left to right, so the first bad argument is the one reported.
             c.setEndShow(EndShow{a.integer(0), a.integer(1), a.integer(2), a.integer(3), a.flag(4)});
         }},
        {"tapEnd", {}, [](Controller& c, const Args&) { c.tapEnd(); }},
        {"startReview", {}, [](Controller& c, const Args&) { c.startReview(); }},
        {"endReview", {}, [](Controller& c, const Args&) { c.endReview(); }},
        {"openPastRuns", {}, [](Controller& c, const Args&) { c.openPastRuns(); }},
        {"showMoreRuns", {}, [](Controller& c, const Args&) { c.showMoreRuns(); }},
        {"filterRuns", {"filter"}, [](Controller& c, const Args& a) { c.filterRuns(a.maybeText(0)); }},
        {"sortRuns", {"sort"}, [](Controller& c, const Args& a) { c.sortRuns(a.maybeText(0)); }},
        {"backToWall", {}, [](Controller& c, const Args&) { c.backToWall(); }},
        {"replayRun", {"id"}, [](Controller& c, const Args& a) { c.replayRun(a.text(0)); }},
        {"endReplay", {}, [](Controller& c, const Args&) { c.endReplay(); }},
        // Panels and settings
        {"openSettings", {}, [](Controller& c, const Args&) { c.openSettings(); }},
        {"openPreferences", {}, [](Controller& c, const Args&) { c.openPreferences(); }},
        {"openTools", {}, [](Controller& c, const Args&) { c.openTools(); }},
        {"openBag", {}, [](Controller& c, const Args&) { c.openBag(); }},
        {"toggleBag", {}, [](Controller& c, const Args&) { c.toggleBag(); }},
        {"openWall", {}, [](Controller& c, const Args&) { c.openWall(); }},
        {"openWallFromPreferences", {}, [](Controller& c, const Args&) { c.openWallFromPreferences(); }},
        {"pickWallEntry", {"id", "found"}, [](Controller& c, const Args& a) { c.pickWallEntry(a.text(0), a.flag(1)); }},
        {"filterWall", {"filter"}, [](Controller& c, const Args& a) { c.filterWall(named(a, 0, WALL_FILTERS, "\"new\", \"missing\" or \"starred\"")); }},
        {"openDiagnostics", {}, [](Controller& c, const Args&) { c.openDiagnostics(); }},
        {"copyDiagnostics", {}, [](Controller& c, const Args&) { c.copyDiagnostics(); }},
        {"openCredits", {}, [](Controller& c, const Args&) { c.openCredits(); }},
        {"openInstallHelp", {}, [](Controller& c, const Args&) { c.openInstallHelp(); }},
        {"promptInstall", {}, [](Controller& c, const Args&) { c.promptInstall(); }},
        {"resumeOfflineCopy", {}, [](Controller& c, const Args&) { c.resumeOfflineCopy(); }},
        {"checkForUpdates", {}, [](Controller& c, const Args&) { c.checkForUpdates(); }},
        {"startUpdate", {}, [](Controller& c, const Args&) { c.startUpdate(); }},
        {"dismissUpdate", {}, [](Controller& c, const Args&) { c.dismissUpdate(); }},
        {"exportSave", {}, [](Controller& c, const Args&) { c.exportSave(); }},
        {"importSave", {}, [](Controller& c, const Args&) { c.importSave(); }},
        {"confirmImport", {}, [](Controller& c, const Args&) { c.confirmImport(); }},
        {"openCommunityLink", {}, [](Controller& c, const Args&) { c.openCommunityLink(); }},
        {"toggleSound", {}, [](Controller& c, const Args&) { c.toggleSound(); }},
        {"toggleSetting", {"key"}, [](Controller& c, const Args& a) { c.toggleSetting(a.text(0)); }},
        {"cycleSpeed", {}, [](Controller& c, const Args&) { c.cycleSpeed(); }},
        {"setLevel", {"key", "value"}, [](Controller& c, const Args& a) { c.setLevel(a.text(0), a.number(1)); }},
        {"pressStart", {}, [](Controller& c, const Args&) { c.pressStartView(); }},
        {"closePanel", {}, [](Controller& c, const Args&) { c.closePanel(); }},
        {"back", {}, [](Controller& c, const Args&) { c.back(); }},
        // The reveal and the scenes' reports
        {"revealDone", {}, [](Controller& c, const Args&) { c.revealDone(); }},
        {"frame", {"dt"}, [](Controller& c, const Args& a) { c.frame(a.number(0)); }},
        {"jingle", {"charm", "rate"}, [](Controller& c, const Args& a) { c.jingle(a.text(0), a.number(1)); }},
        {"setSpinning", {"on"}, [](Controller& c, const Args& a) {
             // Read before the report starts, so a bad argument throws while the view is still
             // untouched. The lambda below refers to this local and is valid only while this row
             // runs.
             bool on = a.flag(0, true);
             c.sceneReport([&](ViewState& v) { v.spinning = on; });
         }},
        {"setSkyReady", {"on"}, [](Controller& c, const Args& a) {
             // Follows setSpinning: called without an argument it sets the field to true, so
             // clearing it takes an explicit false.
             bool on = a.flag(0, true);
             c.sceneReport([&](ViewState& v) { v.skyReady = on; });
         }},
        {"setHuntStage", {"stage"}, [](Controller& c, const Args& a) {
             // Unlike the blast stage, which has its own controller method, the hunt stage is
             // written straight into the view through sceneReport. An unknown word fails here,
             // before any change is made.
             PickStage stage = named(a, 0, STAGES, "\"none\", \"ready\" or \"reveal\"");
             c.sceneReport([&](ViewState& v) { v.huntStage = stage; });
         }},
        {"churchReady", {}, [](Controller& c, const Args&) { c.churchEntered(); }},
    };
    return table;
}

}  // namespace

// The views point at string literals in the table, so the returned list may be kept for as long as
// the program runs.
std::vector<std::string_view> operationNames() {
    std::vector<std::string_view> out;
    for (const Operation& op : operations()) out.push_back(op.name);
    return out;
}

// Searches the table for an exact name and runs the first match. nullopt means only that the name
// and arguments were usable, not that the state changed. Results of the operation itself are
// dropped, such as the bucket dropBallView returns.
std::optional<std::string> invoke(Controller& controller, std::string_view name, const Json& args) {
    for (const Operation& op : operations()) {
        if (op.name != name) continue;
        // Only std::invalid_argument becomes a returned problem; an exception of another type goes
        // on to the caller of invoke.
        try {
            // The temporary Args lives until the call returns. Each row reads its arguments before
            // it enters the controller, so a call refused for a bad argument has changed nothing.
            op.call(controller, Args(op.name, args, op.args));
        } catch (const std::invalid_argument& e) {
            // Copied into a string because the text belongs to the exception, which is gone once
            // this block is left.
            return std::string(e.what());
        }
        return std::nullopt;
    }
    return fmt::format("invoke: unknown operation \"{}\"; operationNames() lists the {} there are", name, operations().size());
}

// ---- The view as JSON ----

namespace {

// Writes an empty optional as null instead of leaving the key out, so readers find the same keys
// in every state. The parentheses in Json(*v) matter: with braces nlohmann can wrap the value in a
// list of one element.
template <class T>
Json optional(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// Any stage other than Ready and Reveal gives an empty string, not null, so a test for "no stage"
// must compare with "".
std::string_view stageName(PickStage s) { return s == PickStage::Ready ? "ready" : s == PickStage::Reveal ? "reveal" : ""; }

// Keeps two cases apart: no list at all gives null, while a list without runs gives [].
Json summariesJson(const Ref<std::vector<RunSummary>>& list) {
    if (!list) return nullptr;
    Json out = Json::array();
    for (const RunSummary& s : *list) out.push_back(summaryJson(s));
    return out;
}

}  // namespace

// Builds a separate copy, so later changes to the view do not show in it. nlohmann's default
// object sorts its keys, so the order of the assignments below does not affect the output.
Json viewJson(const ViewState& v) {
    Json j;
    j["screen"] = v.screen == Screen::Title ? "title" : "run";
    j["panel"] = panelName(v.panel);
    j["review"] = v.review;
    j["past"] = optional(v.past);
    // The whole object is null while no history is open, so a reader must test it before asking
    // for a turn. Within an open history, fight alone may still be null.
    if (v.history) {
        // nlohmann reads a braced list as an object only when each item is a pair starting with a
        // string; an item of another shape would turn the whole value into an array.
        j["history"] = {{"fight", optional(v.history->fight)}, {"turn", v.history->turn}, {"play", v.history->play},
                        {"all", v.history->all}, {"leaving", v.history->leaving}};
    } else {
        j["history"] = nullptr;
    }
    j["peek"] = optional(v.peek);
    j["pick"] = optional(v.pick);
    j["standing"] = optional(v.standing);
    j["read"] = optional(v.read);
    j["got"] = optional(v.got);
    j["spent"] = optional(v.spent);
    j["tradeDialog"] = optional(v.tradeDialog);
    j["tradeCount"] = optional(v.tradeCount);
    // Both branches have to be Json for the conditional to compile, hence the explicit
    // Json(nullptr).
    j["fortune"] = v.fortune ? Json{{"cards", v.fortune->cards}, {"picked", v.fortune->picked}} : Json(nullptr);
    j["flyover"] = v.flyover == Flyover::Linger ? Json("linger") : v.flyover == Flyover::Pan ? Json("pan") : Json(nullptr);
    j["line"] = v.line;
    j["arming"] = v.arming;
    j["revealing"] = v.revealing;
    j["spinning"] = v.spinning;
    // The tally is always an object, but its two guard values are null when unset, which is
    // different from a guard of 0.
    j["tally"] = {{"coins", v.tally.coins}, {"hp", v.tally.hp}, {"hits", v.tally.hits},
                  {"guard", optional(v.tally.guard)}, {"enemyGuard", optional(v.tally.enemyGuard)}};
    j["bonusMode"] = optional(v.bonusMode);
    j["bonusResult"] = v.bonusResult;
    j["bonusFast"] = v.bonusFast;
    if (v.bonusTally) {
        j["bonusTally"] = {{"coins", v.bonusTally->coins}, {"attack", v.bonusTally->attack}, {"block", v.bonusTally->block},
                           {"remaining", v.bonusTally->remaining}, {"multiplier", v.bonusTally->multiplier}};
    } else {
        j["bonusTally"] = nullptr;
    }
    // As with the pick stages, a stage outside these three is written as an empty string.
    j["spinStage"] = v.spinStage == SpinStage::Intro ? "intro" : v.spinStage == SpinStage::Wheel ? "wheel"
                   : v.spinStage == SpinStage::Count ? "count" : "";
    j["blastStage"] = stageName(v.blastStage);
    j["huntStage"] = stageName(v.huntStage);
    j["skyReady"] = v.skyReady;
    j["gunslingerChoice"] = v.gunslingerChoice;
    j["heatChoice"] = optional(v.heatChoice);
    j["churchReady"] = optional(v.churchReady);
    j["churchDecline"] = v.churchDecline;
    j["sermon"] = v.sermon;
    j["coach"] = v.coach;
    j["speech"] = v.speech ? Json{{"key", v.speech->key}, {"chars", v.speech->chars}} : Json(nullptr);
    j["unboxing"] = optional(v.unboxing);
    // The keys match the argument names of setEndShow, so an object read here can be passed back
    // to that operation by name.
    if (v.endShow) {
        j["endShow"] = {{"stars", v.endShow->stars}, {"lines", v.endShow->lines}, {"badges", v.endShow->badges},
                        {"mugs", v.endShow->mugs}, {"done", v.endShow->done}};
    } else {
        j["endShow"] = nullptr;
    }
    j["runRecords"] = summariesJson(v.runRecords);
    j["pressStart"] = v.pressStart;
    j["exitRefused"] = v.exitRefused;
    j["startOver"] = optional(v.startOver);
    j["updateCheck"] = optional(v.updateCheck);
    j["copied"] = v.copied;
    j["wallRead"] = v.wallRead;
    j["wallBack"] = v.wallBack;
    j["pastRuns"] = summariesJson(v.pastRuns);
    j["pastShown"] = v.pastShown;
    j["pastFilter"] = optional(v.pastFilter);
    j["pastSort"] = optional(v.pastSort);
    // Starts as an explicit object so that a view with no swaying charms gives {}; a plain Json
    // would come out as null.
    Json sway = Json::object();
    // Only the angle of each swing is written, keyed by its charm, so the full motion cannot be
    // rebuilt from this output.
    for (const auto& [charm, swing] : v.sway) sway[charm] = swing.angle;
    j["sway"] = sway;
    return j;
}

}  // namespace state
