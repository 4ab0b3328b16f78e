// The controller: the operations that buttons, taps and keys call. Each checks the view state, applies
// one rule to the stored run and commits it, asks for the sound of the moment and moves the view state
// on. Screens, scenes, music and the renderer read both stores and report back through operations only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "src/state/state.h"
#include "src/state/view_store.h"

namespace state {

// Where the controller's sounds go: an id of the sounds document and a playback rate.
class Sounds {
public:
    virtual ~Sounds() = default;
    virtual void play(std::string_view id, double rate) = 0;
};

// Sounds kept in order, for tests and until an engine listens.
class RecordedSounds : public Sounds {
public:
    struct Played {
        std::string id;
        double rate = 1;
        friend bool operator==(const Played&, const Played&) = default;
    };
    void play(std::string_view id, double rate) override { played.push_back({std::string(id), rate}); }
    std::vector<Played> played;
};

// What the controller asks of the page beyond the stores: the clock, timers, the host or browser
// window, and the tools of the shell (install, offline copy, updates). Every part has a harmless
// default, so a page without a shell feature simply offers nothing.
class Page {
public:
    virtual ~Page() = default;
    virtual std::int64_t now() const = 0;                                 // ms since the epoch
    virtual void after(double seconds, std::function<void()> then) = 0;  // one frame-clock timer
    virtual bool inHost() const { return false; }
    // Asks the host to quit, or closes the browser window; false when nothing could be asked.
    virtual bool quit() { return false; }
    virtual void openLink(const std::string& url) {}
    virtual void diagnostics(std::function<void(std::vector<DiagnosticsRow>)> done) { done({}); }
    virtual bool copyText(const std::string& text) { return false; }
    virtual void phoneFullScreen() {}
    virtual void audioSuspended(bool suspended) {}
    virtual void releasePressHold(double seconds) {}
    virtual void promptInstall() {}
    virtual void resumeOfflineCopy() {}
    virtual void checkForUpdates() {}
    virtual void startUpdate() {}
    virtual void dismissUpdate() {}
};

// A page whose clock and timers are moved by hand: for tests, the soak and benchmarks, where nothing
// may fire behind the caller's back.
class ManualPage : public Page {
public:
    std::int64_t now() const override { return clock; }
    void after(double seconds, std::function<void()> then) override;
    // Moves the clock on, running the timers that fall due, in order.
    void advance(std::int64_t ms);

    std::int64_t clock = 0;
    std::vector<std::pair<std::int64_t, std::function<void()>>> timers;
};

// The look numbers the controller's timers read.
struct ControllerTuning {
    double flyoverLingerS = 1;
    double flyoverPanS = 4.5;
    double speechCharsPerSecond = 38;
};

// The screens drawn by the drawing pass, in the order it draws them.
enum class ScreenId : std::uint8_t {
    Hud, Map, Place, Church, Gunslinger, Bag, End, Title, Wall, Runs, Settings, Unbox, Trade, Coach,
};

// Listeners of a moment (new run, run ended, hurry, bonus closed).
class Signal {
public:
    std::size_t connect(std::function<void()> listener);
    void disconnect(std::size_t id);
    void emit() const;

private:
    std::vector<std::pair<std::size_t, std::function<void()>>> listeners_;
    std::size_t last_ = 0;
};

class Controller {
public:
    struct Parts {
        const content::Content& content;
        GameStore& game;
        ViewStore& view;
        RunKeeper& keeper;
        Archive* archive = nullptr;
        Saves* saves = nullptr;
        Sounds& sounds;
        Page& page;
        ControllerTuning tuning{};
    };
    explicit Controller(Parts parts);
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    const GameState& game() const { return game_.get(); }
    const ViewState& view() const { return view_.get(); }

    // ---- Run lifecycle ----
    void startRun(std::optional<std::int32_t> seed = std::nullopt, bool practice = false, bool church = false);
    void newGame();
    void pressNewGame();
    void startTutorial();
    void confirmStartOver();
    void skipTutorial();
    bool canContinue() const;
    // Inside the desktop host (the title's EXIT, no save backup or restore).
    bool inHost() const { return page_.inHost(); }
    void continueRun();
    void askAbandon();
    void abandonRun();
    void saveAndQuit();
    void leaveToTitle();
    void exitGame();

    // ---- Opening of a run ----
    void browseGunslinger(int step, bool swiped);
    void selectGunslinger(const std::string& id);
    void stepHeat(int step);
    int chosenHeat() const;
    void rideAs(const std::string& id);
    void rideAtRandom();
    void churchEntered();
    void nextSermonPage();
    void askDecline(bool on);
    void leaveChurch(bool accept);
    void unpackSaddlebag();
    void pickDraftCharm(const std::string& id);
    void pickVaultTrophy(const std::string& id);
    void closePotion();
    void setUnboxing(std::optional<std::string> what);
    void coachNext(int step);
    void takePracticeGift(const std::string& charm);
    // A tap, Space or Enter on a waiting speech.
    void advanceSpeech();

    // ---- Trail ----
    void selectOnMap(const std::string& key);
    void tapPlace(const std::string& key, const std::string& place);
    void tapOutlaw(const std::string& key);
    void goToPlace(const std::string& place);
    void rideOut();
    void openPack();
    void chooseOffer(const std::string& key);
    void takeOfferNow(const std::string& key);  // what an offer interceptor calls back with
    void giveUpForSwap(const std::string& key);
    void cancelSwapView();
    void leavePlaceView();
    void bury(int uid, bool silent);
    void setFlyover(Flyover value);
    void skipFlyover();
    // The trade screen's hook: it may animate a pick first, then call takeOfferNow.
    std::function<void(const std::string& key)> offerInterceptor;

    // ---- Fight ----
    void spinView();
    void toggleHold(int reel);
    void cycleBet();
    void nudgeView(int reel);
    void rerollView(int reel);
    void toggleArming();
    void dropWildView(int cell);
    void fireGaugeView();
    void respinView();
    void setLine(const rules::Path& cells);
    void stepLine(std::string_view direction);
    bool lineMayBeDrawn() const;
    void fireView();
    void fireIfComplete();
    void spaceAction();
    void spinWheelView();
    void settleWheelView();
    void hurrySpin();

    // ---- Bonus rounds ----
    void beginBonus();
    void enterBonus(const std::string& id);
    void spinBuffaloWheelView();
    void skyGo();
    void duelDrawView(std::optional<double> x);
    void duelEndView();
    // Returns the bucket the ball lands in, for the scene to fly it there.
    std::optional<int> dropBallView(double x);
    void setBallsLeft(int n);
    void dropEndView();
    void setBlastChoice(int cell);
    void confirmBlast();
    void setBlastStage(PickStage stage);
    void endBlastReveal();
    void huntShootView(int cell);
    void huntBankView();
    void endHuntReveal();
    void hurryBonus();
    void showBonusResult();
    void closeBonusResult();

    // ---- History, selection and end ----
    void openHistory(std::optional<int> fight, bool last);
    void showTurn(int turn);
    void showAllTurns();
    void stepHistory(int step);
    void cyclePlay(int step);
    void showPlay(int play);
    void closeHistory();
    void historyClosed();
    void peek(const std::string& key, bool on);
    void select(const std::string& key);
    void togglePick(const std::string& key);
    void toggleRead(const std::string& key);
    void clearSelection();
    // The card picker's dialog: opened (or turned) to a page, and shut.
    void openTradeDialog(int page);
    void closeTradeDialog();
    void setEndShow(EndShow show);
    void tapEnd();
    // A sound of the end card's show, played only while a finished run's card is up.
    void endShowSound(std::string_view id, double rate = 1);
    void startReview();
    void endReview();
    void openPastRuns();
    void showMoreRuns();
    void filterRuns(std::optional<std::string> filter);
    void sortRuns(std::optional<std::string> sort);
    void backToWall();
    void replayRun(const std::string& id);
    void endReplay();

    // ---- Panels and settings ----
    void openSettings();
    void openPreferences();
    void openTools();
    void openBag();
    void toggleBag();
    void openWall();
    void openWallFromPreferences();
    void pickWallEntry(const std::string& id, bool found);
    void filterWall(WallFilter filter);
    void openDiagnostics();
    void copyDiagnostics();
    void openCredits();
    void openInstallHelp();
    void promptInstall();
    void resumeOfflineCopy();
    void checkForUpdates();
    void startUpdate();
    void dismissUpdate();
    void exportSave();
    void importSave();
    void confirmImport();
    void openCommunityLink();
    void toggleSound();
    void toggleSetting(const std::string& key);
    void cycleSpeed();
    void setLevel(const std::string& key, double value);
    void pressStartView();
    void closePanel();
    void back();

    // ---- The reveal ----
    void reveal(int guard = 0, std::optional<int> enemyGuard = std::nullopt);
    void revealDone();
    void suggestLine();

    // ---- The frame and the page ----
    // Every frame step (seconds, capped at 0.05): the speech typing, the flyover timer, the sway.
    void frame(double dt);
    // A charm jingled (the HUD's charm tags): its sway gets a push.
    void jingle(const std::string& charm, double rate);
    void pageHidden();
    void pageShown();
    void pageLeft();
    // What the shell reports of the install prompt, the offline copy and updates.
    void shellReport(std::optional<std::string> installable, OfflineState offline, std::optional<UpdateState> update,
                     std::optional<std::string> updateCheck);

    // ---- Scene reports ----
    // Scenes write their own fields of the view (spinning, tally, stages...) through this one door.
    void sceneReport(const std::function<void(ViewState&)>& change);
    // A scene change under way holds the drawing pass and the timers.
    void sceneChanging(bool underWay);
    bool sceneChangeUnderWay() const { return sceneChanging_; }

    // ---- The drawing pass ----
    void addScreen(ScreenId id, std::function<void(const GameState&, const ViewState&)> draw);
    // Runs the pass when one was asked for and no scene change is under way; true when it ran.
    bool drawIfDue();
    bool drawDue() const { return drawDue_; }
    // The page was resized: the screens lay out again.
    void resized() { drawDue_ = true; }

    // ---- Listeners ----
    Signal newRun, runEnded, hurry, bonusClosed;

private:
    bool commit(const rules::RunPtr& next);
    bool store(const rules::RunPtr& next);
    const rules::RunPtr& run() const { return game_.get().run; }
    std::int64_t now() const { return page_.now(); }
    void sound(std::string_view id, double rate = 1) { sounds_.play(id, rate); }
    void view(const std::function<void(ViewState&)>& change) { view_.update(change); }
    void clearTurnShow(ViewState& v) const;
    void clearSelectionOf(ViewState& v) const;
    void resetForRun(ViewState& v, bool keepOpening) const;
    void tapEntry(const std::string& key, const std::function<void()>& go);
    void reworkReel(const rules::RunPtr& next, double rate);
    void bonusTallyFromRun(ViewState& v) const;
    bool advanceBonusStep(bool revealAfter);
    void loadRunRecords();
    void noticeWallEntries();
    void tickClock();
    bool runQuiet() const;  // the run screen with no panel, no reveal, nothing unboxing
    void resumeInProgress();
    const content::SpinDef* prescribedSpin() const;

    const content::Content& content_;
    GameStore& game_;
    ViewStore& view_;
    RunKeeper& keeper_;
    Archive* archive_;
    Saves* saves_;
    Sounds& sounds_;
    Page& page_;
    ControllerTuning tuning_;

    std::optional<int> blastChoice_;
    rules::RunPtr setAside_;  // the current run while a past one is replayed
    double flyoverClock_ = 0;
    bool sceneChanging_ = false;
    bool drawDue_ = true;
    bool drawing_ = false;
    std::vector<std::pair<ScreenId, std::function<void(const GameState&, const ViewState&)>>> screens_;
    std::size_t gameSub_ = 0, viewSub_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// ---- Operations by name ----

// The page's calls and the property tests reach every operation by its name with its arguments (an
// array, or an object with the argument names). Returns the problem for an unknown name or unusable
// arguments; an operation that does not apply in the state is no problem and does nothing.
std::optional<std::string> invoke(Controller& controller, std::string_view name, const nlohmann::json& args);
// Every operation name `invoke` knows, in table order.
std::vector<std::string_view> operationNames();

// The view state as JSON, for the page's test calls.
nlohmann::json viewJson(const ViewState& view);

}  // namespace state
