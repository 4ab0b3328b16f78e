// What the player is looking at and doing that is not saved: the screen and panel up, the selection,
// the line being drawn, the turn and bonus shows, the opening's speech, the history viewer and the end
// show. The view store is observable like the game store; the controller is its only writer apart from
// the fields marked "scene", which the scenes set through the controller's operations.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/state/observable.h"
#include "src/state/state.h"

namespace state {

enum class Screen : std::uint8_t { Title, Run };

enum class Panel : std::uint8_t {
    None, Settings, Preferences, Tools, Update, Diagnostics, Install, Restore, Credits, Abandon, Bag, Wall, Runs,
};
std::string_view panelName(Panel panel);
std::optional<Panel> panelNamed(std::string_view name);

// The seven scenes the renderer and the music show.
enum class Scene : std::uint8_t { Title, Gunslinger, Church, Prizes, Map, Place, Fight };
std::string_view sceneName(Scene scene);

// The map camera after the vault or the potion leads to the map.
enum class Flyover : std::uint8_t { None, Linger, Pan };

// The stages of the interactive bonus views.
enum class SpinStage : std::uint8_t { None, Intro, Wheel, Count };
enum class PickStage : std::uint8_t { None, Ready, Reveal };  // the blast's and the hunt's

// The turn-history viewer.
struct HistoryView {
    std::optional<int> fight;  // null: the current fight; else an index into `run.fights`
    int turn = 0;
    int play = 0;
    bool all = false;      // the overview of every turn
    bool leaving = false;  // the closing animation is under way
    friend bool operator==(const HistoryView&, const HistoryView&) = default;
};

// The running totals of a turn show; the optional ones appear as the show reaches them.
struct Tally {
    int coins = 0, hp = 0, hits = 0;
    std::optional<int> bounty, shots, guard, guardHit, damage, enemyGuard, enemyGuardMax, enemyGuardHit;
    std::optional<bool> hitSettled, enemyBlocked;
    std::optional<std::string> replyState;
    friend bool operator==(const Tally&, const Tally&) = default;
};

struct BonusTally {
    int coins = 0, attack = 0, block = 0, remaining = 0;
    double multiplier = 1;
    friend bool operator==(const BonusTally&, const BonusTally&) = default;
};

// The speech being typed: its key and how many characters (code points) show.
struct SpeechView {
    std::string key;
    double chars = 0;
    friend bool operator==(const SpeechView&, const SpeechView&) = default;
};

struct EndShow {
    int stars = 0, lines = 0, badges = 0, mugs = 0;
    bool done = false;
    friend bool operator==(const EndShow&, const EndShow&) = default;
};

// What the restore panel shows after a pick.
struct Restoring {
    std::string problem;  // empty for a good file
    double savedAt = 0;
    int downed = 0, runs = 0;
    friend bool operator==(const Restoring&, const Restoring&) = default;
};

// The install prompt, offline copy and update as the shell reports them.
struct OfflineState {
    std::string state = "off";  // "off", "waiting", "downloading", "paused", "ready"
    double done = 0, total = 0;
    friend bool operator==(const OfflineState&, const OfflineState&) = default;
};
struct UpdateState {
    std::string state;  // "ready", "downloading", "restarting", "failed"
    std::string version, build;
    double done = 0, total = 0;
    friend bool operator==(const UpdateState&, const UpdateState&) = default;
};

struct DiagnosticsRow {
    std::string name, value;
    friend bool operator==(const DiagnosticsRow&, const DiagnosticsRow&) = default;
};

// The place-arrival show's progress (scene).
struct ArrivalShow {
    int lit = 0, chose = 0, rows = 0;
    friend bool operator==(const ArrivalShow&, const ArrivalShow&) = default;
};

// The Fortune Teller's cards dealt face down (symbol keys, in their places) and the place tapped (-1 while
// they wait for a tap); once tapped, that place holds the rule's result.
struct FortuneCards {
    std::vector<std::string> cards;
    int picked = -1;
    friend bool operator==(const FortuneCards&, const FortuneCards&) = default;
};

struct ViewState {
    // Where
    Screen screen = Screen::Title;
    Panel panel = Panel::None;
    bool review = false;
    std::optional<std::string> past;
    std::optional<HistoryView> history;
    // Selection
    std::optional<std::string> peek, pick, standing, read, got, spent;
    std::optional<int> tradeCount;   // scene: the picker's count badge while it rolls to a new count
    std::optional<int> tradeDialog;
    std::optional<FortuneCards> fortune;  // scene  // the card picker's board of every candidate: the page shown; none when shut
    Flyover flyover = Flyover::None;
    // Line
    rules::Path line;
    bool arming = false;
    // Turn show
    bool revealing = false;
    bool spinning = false;  // scene
    bool herd = false;      // scene
    Tally tally;
    std::optional<int> hitTally;  // scene
    bool hitTallyOut = false;     // scene
    std::optional<std::string> hitCheer;  // scene
    std::optional<rules::Amounts> unbanked;  // scene
    std::optional<std::array<double, 4>> machineAt;  // scene: x, y, width, height in design px
    std::optional<std::string> lastRites;  // scene
    // Bonus
    std::optional<std::string> bonusMode;
    bool bonusResult = false, bonusFast = false;
    std::optional<BonusTally> bonusTally;
    SpinStage spinStage = SpinStage::None;
    PickStage blastStage = PickStage::None, huntStage = PickStage::None;
    bool huntLoaded = false;
    std::optional<std::string> huntMessage;
    bool skyReady = false;
    // Opening
    std::string gunslingerChoice = "cowboy";
    std::optional<int> heatChoice;
    std::optional<bool> churchReady;
    bool churchDecline = false;
    int sermon = 0, coach = 0;
    std::optional<SpeechView> speech;
    bool speaking = false;  // scene
    std::optional<std::string> unboxing;
    std::optional<ArrivalShow> arrivalShow;  // scene
    // End
    std::optional<EndShow> endShow;
    Ref<std::vector<RunSummary>> runRecords;
    // Title and tools
    bool pressStart = false;
    bool exitRefused = false;
    std::optional<std::string> startOver;  // "run" or "practice"
    std::optional<std::string> installable;  // "prompt", "apple"
    OfflineState offline;
    std::optional<UpdateState> update;
    std::optional<std::string> updateCheck;  // "checking", "found", "none", "offline"
    std::optional<std::vector<DiagnosticsRow>> diagnostics;
    bool copied = false;
    std::optional<Restoring> restoring;
    // Wall and runs
    std::optional<WallFilter> wallFilter;
    std::vector<std::string> wallRead;
    bool wallBack = false;
    Ref<std::vector<RunSummary>> pastRuns;  // null while loading
    int pastShown = 30;
    std::optional<std::string> pastFilter, pastSort;
    // HUD: per charm, the angle and speed of its jingle
    struct Swing {
        double angle = 0, speed = 0;
        friend bool operator==(const Swing&, const Swing&) = default;
    };
    std::map<std::string, Swing> sway;

    friend bool operator==(const ViewState&, const ViewState&) = default;
};

// A view state equal in every field is the same state: setting it notifies nobody.
inline bool identical(const ViewState& a, const ViewState& b) { return a == b; }

class ViewStore : public Observable<ViewState> {
public:
    ViewStore() : Observable<ViewState>(ViewState{}) {}
    explicit ViewStore(ViewState initial) : Observable<ViewState>(std::move(initial)) {}

    // A change made on a copy of the state; nothing happens when the copy comes back equal.
    template <class Change>
    bool update(Change&& change) {
        ViewState next = get();
        change(next);
        return set(std::move(next));
    }
};

// ---- What the view derives from both stores ----

// The scene the renderer and the music show.
Scene runScene(const GameState& game, const ViewState& view);

// The speech the player must read before going on, with its whole text.
struct Speech {
    std::string key;
    std::string text;
    bool waits = false;  // holds the flow until a tap, Space or Enter
    friend bool operator==(const Speech&, const Speech&) = default;
};
std::optional<Speech> speechFor(const content::Content& content, const GameState& game, const ViewState& view);

// The coach step that shows now in the practice run, as an index into the practice steps.
std::optional<int> coachStep(const content::Content& content, const GameState& game, const ViewState& view);

// How many characters (code points) a text has: a speech is typed by code point.
int codePoints(std::string_view text);

// The charm sway's motion over one frame step; resting charms drop out.
std::map<std::string, ViewState::Swing> swayStep(const std::map<std::string, ViewState::Swing>& sway, double dt);

// The decline question of the church.
inline constexpr std::string_view CHURCH_DECLINE_TEXT =
    "Are you sure, stranger? Ride out now and you'll head to Main Street without my gifts.";

}  // namespace state
