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

#include "src/platform/storage.h"
#include "src/rules/rules.h"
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
    friend bool operator==(const Meta&, const Meta&) = default;
};

Json metaJson(const Meta& meta);
// A stored meta record, or the empty record when it breaks any type. `heatLevels` is how many heat
// levels the game has (the record's `heat` is lowered to it).
Meta loadMeta(const Json& stored, int heatLevels);
int heatLevels();  // of the tables in use

// A won run's score: coins × the spins it had to spare, and its badges.
struct Score {
    int total = 0;
    int badges = 0;
};
std::optional<Score> score(const rules::Run& run);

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
// The state that the three stored texts load as (a missing or unreadable text counts as absent).
GameState loadGameState(const std::optional<std::string>& runText, const std::optional<std::string>& metaText,
                        const std::optional<std::string>& settingsText);

// The stored text of each part.
std::string storedRunText(const rules::Run& run, bool active);
std::string storedMetaText(const Meta& meta);
std::string storedSettingsText(const Settings& settings);

class GameStore : public Observable<GameState> {
public:
    // Loads the three parts from `local` and writes the validated, upgraded form back at once. The
    // storage must outlive the store.
    explicit GameStore(platform::storage::Local& local);

    void set(GamePatch patch);
    void replace(GameState next) { Observable::set(std::move(next)); }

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
