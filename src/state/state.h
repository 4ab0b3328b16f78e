// What the game keeps between launches: the game store (the run, the `active` flag, the meta record
// and the settings), how each part is read back (validated, upgraded from older layouts, repaired or
// replaced by its default part by part, never refusing the whole save), the archive of finished runs
// and the save file a player moves between devices.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/content/content.h"
#include "src/platform/storage.h"
#include "src/rules/rules.h"
#include "src/rules/trail.h"
#include "src/state/observable.h"

namespace state {

using Json = nlohmann::json;
template <class T>
using Ref = std::shared_ptr<const T>;

// ---- The keys of the save ----

inline constexpr const char* META_KEY = "emberlane.meta";
inline constexpr const char* RUN_KEY = "emberlane.run";
inline constexpr const char* SETTINGS_KEY = "emberlane.settings";
inline constexpr const char* SAVE_KEYS[] = {META_KEY, RUN_KEY, SETTINGS_KEY};

// ---- The settings record ----

struct Settings {
    bool music = true;
    bool sounds = true;
    double musicLevel = 0.2;
    double soundLevel = 0.5;
    bool calm = false;   // reduced motion
    bool saver = false;  // battery saver
    std::string speed = "normal";  // "slow", "normal" or "fast"
    friend bool operator==(const Settings&, const Settings&) = default;
};

Json settingsJson(const Settings& settings);
// A stored settings record: unknown fields dropped, missing ones defaulted, the old `muted` folded into
// `music` and `sounds`; anything of the wrong type or out of range gives the defaults.
Settings loadSettings(const Json& stored);

// ---- The meta record ----

struct Meta {
    int runs = 0, wins = 0, furthest = 0, bestHit = 0;
    bool tutored = false;
    std::vector<std::string> downed, seen, won;
    int heat = 0;
    std::vector<std::string> noticed;
    // The id of the last finished run this record learned, so a run stored as finished whose lesson
    // never reached storage (the page closed between the two writes) is learned when the game loads.
    // Empty while none was; absent in records from before it was kept, which are taken as up to date.
    std::optional<std::string> taught = std::string();
    friend bool operator==(const Meta&, const Meta&) = default;
};

Json metaJson(const Meta& meta);
// A stored meta record, or the empty record when it breaks any type. `heatLevels` is how many heat
// levels the game has (the record's `heat` is lowered to it).
Meta loadMeta(const Json& stored, int heatLevels);
int heatLevels();  // of the tables in use

// A won run's score: coins × the spins it had to spare, and its badges.
using Score = rules::Score;
inline std::optional<Score> score(const rules::Run& run) { return rules::runScore(run); }

// ---- What runs teach the meta record ----

// What the run shows now folded into `seen` and `downed`; an equal record when nothing is new.
Meta noticeRun(const Meta& meta, const rules::Run& run);
// A finished real run's end: runs, wins, furthest and best hit, and for a win the won ids and the next
// heat; the run is marked as taught. A practice run changes nothing.
Meta learnEnd(const Meta& meta, const rules::Run& run);
// The charms and trophy of a won run that earn their first star (against the record before its end).
std::vector<std::string> newlyStarred(const Meta& meta, const rules::Run& run);
// Trophies a new run may not offer: their unlocking outlaw was never brought down.
std::vector<std::string> lockedTrophies(const Meta& meta);
// The wall's text for a locked trophy.
std::string lockedTrophyText(const content::TrophyDef& trophy);
// Wall entries looked at during a visit, remembered as noticed (in order, without repeats).
Meta noticeEntries(const Meta& meta, const std::vector<std::string>& opened);

// The preacher's pages: every one on the very first run, afterwards only those said always.
std::vector<const content::PageDef*> sermon(const Meta& meta);

// The wall's collectibles: every trophy, every charm, every symbol that is not a token, in that order.
const std::vector<std::string>& collectibles();
// A collectible is found once seen or won with.
bool found(const Meta& meta, std::string_view id);

struct Progress {
    int outlaws = 0, outlawsOf = 0;  // in `downed`, of all outlaws
    int found = 0, foundOf = 0;      // collectibles found, of all
    int riders = 0, ridersOf = 0;    // gunslingers won with, of all
    friend bool operator==(const Progress&, const Progress&) = default;
};
Progress progress(const Meta& meta);
// Every outlaw brought down and every collectible seen.
bool halo(const Meta& meta);
// The halo, and every gunslinger and every collectible but the symbols of Sin won with.
bool holy(const Meta& meta);

// The wall's filters.
enum class WallEntry { Gunslinger, Outlaw, Collectible };
enum class WallFilter { New, Missing, Starred };
bool wallFound(const Meta& meta, WallEntry kind, std::string_view id);
bool wallShows(const Meta& meta, WallEntry kind, std::string_view id, WallFilter filter, const std::vector<std::string>& opened);

// ---- Runs as stored ----

// The run's stored form: every field but `events`.
Json runJson(const rules::Run& run);

// A stored run upgraded and validated, or why it was refused (the first broken rule's message).
struct LoadedRun {
    rules::RunPtr run;
    std::string problem;
    explicit operator bool() const { return run != nullptr; }
};
LoadedRun loadRun(const Json& stored);
LoadedRun loadRunText(std::string_view text);

// ---- The game store ----

struct GameState {
    rules::RunPtr run;
    bool active = false;
    Ref<Meta> meta;
    Ref<Settings> settings;
};
// Records are replaced, never changed in place: a part is unchanged when it is the same record.
bool identical(const GameState& a, const GameState& b);

// A partial change: the parts given replace the state's, the rest stay.
struct GamePatch {
    std::optional<rules::RunPtr> run;
    std::optional<bool> active;
    std::optional<Ref<Meta>> meta;
    std::optional<Ref<Settings>> settings;
};

// The state before anything is loaded: a run from seed 1, not active, the empty meta record and the
// default settings.
GameState initialGameState();
// The meta record as a stored run says it must be (the page may have closed between writing the run and
// writing the record): tutored once a real run is stored, and the end of a finished run learned.
Meta caughtUp(const Meta& meta, const rules::Run& run, bool stored);
// The state that the three stored texts load as (a missing or unreadable text counts as absent).
GameState loadGameState(const std::optional<std::string>& runText, const std::optional<std::string>& metaText,
                        const std::optional<std::string>& settingsText);

// The stored text of each part.
std::string storedRunText(const rules::Run& run, bool active);
std::string storedMetaText(const Meta& meta);
std::string storedSettingsText(const Settings& settings);

// The stored run's text, built again only where the run changed: the finished fights and the current
// fight's log keep their identity from one action to the next and are the bulk of a long run's text.
// Always the very text storedRunText gives.
class StoredRunText {
public:
    std::string operator()(const rules::Run& run, bool active);

    // One part kept: the record it was made from and its text.
    struct Kept {
        const void* from = nullptr;
        std::shared_ptr<const void> hold;  // keeps `from` alive, so its address is never reused
        std::string text;
    };

    // The fight's log turn by turn: a new log shares the turns before it, known by their identity.
    struct KeptLog {
        Ref<rules::TurnLog> from;
        std::vector<std::string> turns;
        std::string text;
    };

private:
    Kept fights_, bag_, trail_;
    KeptLog log_;
};

class GameStore : public Observable<GameState> {
public:
    // Loads the three parts from `local` and writes the validated, upgraded form back at once. The
    // storage must outlive the store.
    explicit GameStore(platform::storage::Local& local);

    // Every change of the run (or a new meta record) also folds what the run shows into the meta
    // record (noticeRun).
    void set(GamePatch patch);
    void replace(GameState next);

    // While a past run is replayed in place of the current one, the stored current run is left alone.
    void suspendRunWrites(bool suspended);
    bool runWritesSuspended() const { return runWritesSuspended_; }
    // Just before an imported save is put in place: nothing of this state is written over it.
    void stopWrites() { writesStopped_ = true; }
    bool writesStopped() const { return writesStopped_; }

protected:
    void changed(const GameState& next, const GameState& previous) override;

private:
    void write(const GameState& now);

    platform::storage::Local& local_;
    StoredRunText runText_;
    GameState written_;
    bool runWritten_ = false;
    bool runWritesSuspended_ = false;
    bool writesStopped_ = false;
};

// ---- The archive of finished runs ----

struct RunSummary {
    std::string id;
    std::int64_t endedAt = 0;
    std::string outcome;  // "abandoned", "won" or "lost"
    std::string gunslinger;
    int heat = 0, beaten = 0, spins = 0, coins = 0, bestHit = 0;
    int outlaw = 0;
    std::vector<std::string> kit;  // the charms carried, then the trophy
    std::int64_t playedMs = 0;
    std::optional<int> score;
    int badges = 0;
    friend bool operator==(const RunSummary&, const RunSummary&) = default;
};

Json summaryJson(const RunSummary& summary);
// A stored summary read leniently: what is missing or mistyped takes its empty value.
RunSummary readSummary(const Json& stored);
// "<startedAt, or 0>-<origin>".
std::string runId(const rules::Run& run);
RunSummary summarize(const rules::Run& run, bool abandoned);
// A run as the player left it: abandoned, lost, its wheel and bonus rounds gone, ended now if not yet.
rules::RunPtr abandonRun(const rules::RunPtr& run, std::int64_t now);

// One archived run as the save file carries it.
struct SavedRun {
    Json summary;      // an object with a string `id`
    std::string data;  // the run's JSON text, uncompressed
};

inline constexpr const char* ARCHIVE_FAILED = "archive: could not keep the run";

// The archive: the database "emberlane-archive" when it opens, else memory until the game closes.
class Archive {
public:
    explicit Archive(std::unique_ptr<platform::storage::Database> database);

    // Archives a finished run (nothing for the practice run); `done` tells whether it was kept. A
    // failure is logged as ARCHIVE_FAILED through `log`.
    void keep(const rules::RunPtr& run, bool abandoned, std::int64_t now, std::function<void(bool)> done = {});
    // Every summary, newest `endedAt` first; summaries from before `kit` existed are completed from
    // their runs and written back.
    void summaries(std::function<void(std::vector<RunSummary>)> done);
    // The archived run, upgraded and validated like the current one, or null.
    void load(const std::string& id, std::function<void(rules::RunPtr)> done);
    // Everything, for the save file; and the whole archive replaced by a save file's runs.
    void exportRuns(std::function<void(std::vector<SavedRun>)> done);
    void replaceAll(std::vector<SavedRun> runs, std::function<void(bool)> done);

    bool inMemory() const { return memory_ != nullptr; }
    std::function<void(std::string_view)> log;  // warnings; stderr when unset

private:
    platform::storage::Database& db();
    void warn(std::string_view text);
    // Runs a request on the database, and again on memory when the database turns out unavailable.
    void put(std::vector<platform::storage::Put> puts, std::vector<std::string> clear, std::function<void(bool)> done);
    void readAll(std::string store, std::function<void(platform::storage::Entries)> done);
    void readOne(std::string store, std::string key, std::function<void(std::optional<std::string>)> done);

    std::unique_ptr<platform::storage::Database> database_;
    std::unique_ptr<platform::storage::Database> memory_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The end screen's comparisons of a finished run with the archived ones (its own summary left out,
// and unless `includeLater`, every run that ended at or after it).
struct Records {
    int best = 0;  // the best score among the others
    bool firstWin = false, newBest = false, furthest = false, hardest = false;
    friend bool operator==(const Records&, const Records&) = default;
};
Records records(const rules::Run& run, const std::vector<RunSummary>& summaries, bool includeLater);

// ---- The play clock ----

// Active play time of the current run: only time on the run screen counts, and of an idle stretch
// between two changes only the first two minutes.
class PlayClock {
public:
    static constexpr double IDLE_CAP_MS = 120'000;

    // Starting or continuing a run (and the page shown again): nothing pending, the clock runs.
    void start(double now);
    // On every change of either store; `counting` when the run screen shows a real run not yet ended.
    void tick(double now, bool counting);
    // The pending time, rounded to whole ms, handed over for the run's `playedMs` and cleared.
    std::int64_t take();
    // While the page is hidden (after banking).
    void stop() { running_ = false; }

    bool running() const { return running_; }
    double pending() const { return pending_; }

private:
    bool running_ = false;
    double pending_ = 0;
    double last_ = 0;
};

// ---- Runs started, committed, finished ----

// The game store's side of the player's run operations: the stamps, the play clock, the meta record's
// lessons and the archive, in the order a run's start and end need them.
class RunKeeper {
public:
    // `archive` may be null (nothing is archived).
    RunKeeper(GameStore& store, PlayClock& clock, Archive* archive) : store_(store), clock_(clock), archive_(archive) {}

    // A fresh run (`rules::newGunslingerRun`, `newChurchRun` or `newPracticeRun`) becomes the current
    // one: `startedAt` now (not for practice), the trophies the record still locks, the clock reset.
    void start(rules::RunPtr fresh, std::int64_t now);
    // Continuing the stored run: a real run without `startedAt` gets it now; the clock restarts.
    void resume(std::int64_t now);
    // A rule's result put in the store; false when it is the stored run itself. A practice run turned
    // real is stamped and the player counts as tutored; a real run that has just ended is banked,
    // stamped, starred when won, taught to the meta record and archived.
    bool commit(rules::RunPtr next, std::int64_t now);
    // The player gives the current run up: finished as abandoned, taught and archived (not practice);
    // the run can no longer be continued.
    void abandon(std::int64_t now);
    // The practice skipped: the player counts as tutored.
    void skipTutorial();

    // The play clock's moments: every change of either store (`onRunScreen` when the run screen
    // shows), banking when the player saves and quits or leaves the run screen, and the page hidden
    // and shown again.
    void tick(double now, bool onRunScreen);
    void bank();
    void pageHidden();
    void pageShown(double now) { clock_.start(now); }

    // Told after every archiving attempt (the view reloads its run records).
    std::function<void(bool kept)> archived;

private:
    // Banks the clock into the run and stamps its end.
    void finish(rules::Run& run, std::int64_t now);
    void keep(const rules::RunPtr& run, bool abandoned, std::int64_t now);

    GameStore& store_;
    PlayClock& clock_;
    Archive* archive_;
};

// ---- The save file ----

inline constexpr const char* SAVE_GAME = "reelhand-jubilo";
inline constexpr int SAVE_FORMAT = 1;
inline constexpr const char* SAVE_TYPE = "application/json";
inline constexpr const char* SAVE_ACCEPT = "application/json,.json";
inline constexpr const char* SAVE_SHARE_TITLE = "Scorvane Jubilo save";
inline constexpr const char* NOT_A_SAVE = "That file isn't a Scorvane Jubilo save.";

struct SaveFile {
    double savedAt = 0;
    std::vector<std::pair<std::string, std::string>> storage;  // key -> raw stored text
    std::vector<SavedRun> runs;
};

// "scorvane-save-<YYYY-MM-DD>.json", the UTC date of `savedAt` (ms since the epoch).
std::string saveFileName(std::int64_t savedAt);
Json saveFileJson(const SaveFile& file);
// The file's shape checked; NOT_A_SAVE for anything else.
std::variant<SaveFile, std::string> readSaveFile(std::string_view text);
// How many outlaws the file's meta record has ever brought down (0 when missing or invalid).
int outlawsDowned(const SaveFile& file);

// Export and import as the title screen's tools drive them (browser only).
class Saves {
public:
    Saves(platform::storage::Local& local, Archive& archive, GameStore& store)
        : local_(local), archive_(archive), store_(store) {}

    // Collects the three save keys and the archive and hands the file to the player.
    void exportSave(std::int64_t now, std::function<void()> done = {});

    // What the restore panel shows after a pick: the problem, or the held file's figures.
    struct Offer {
        std::string problem;  // empty for a good file
        double savedAt = 0;
        int outlaws = 0;
        int runs = 0;
    };
    // Opens the file picker; `done` gets nothing when the player picked no file.
    void pickImport(std::function<void(std::optional<Offer>)> done);
    // Reads a picked file's text: a good one is held aside until confirmed or declined.
    Offer offerImport(std::string_view text);
    bool holding() const { return held_.has_value(); }
    // Stops all writes, puts the file's keys and runs in place and reloads the page.
    void confirmImport(std::function<void(bool)> done = {});
    void declineImport() { held_.reset(); }

private:
    platform::storage::Local& local_;
    Archive& archive_;
    GameStore& store_;
    std::optional<SaveFile> held_;
};

}  // namespace state
