// The game store: the one owner of the run, the `active` flag, the meta record and the settings, and
// the one writer of the save. Every change is written at once, part by part, so the page never needs a
// flush; a storage that refuses a write leaves the game playing on its state in memory.
#include "src/state/read.h"
#include "src/state/state.h"

namespace state {

namespace {

Json parsedOrNull(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    Json parsed = Json::parse(text->begin(), text->end(), nullptr, false);
    // A text nested past any record of the game counts as unreadable.
    if (parsed.is_discarded() || !read::shallow(parsed, read::MAX_DOCUMENT_NESTING)) return nullptr;
    return parsed;
}

std::string dumped(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

bool identical(const GameState& a, const GameState& b) {
    return a.run == b.run && a.active == b.active && a.meta == b.meta && a.settings == b.settings;
}

GameState initialGameState() {
    GameState s;
    s.run = rules::newRun(1);
    s.active = false;
    s.meta = std::make_shared<const Meta>();
    s.settings = std::make_shared<const Settings>();
    return s;
}

Meta caughtUp(const Meta& meta, const rules::Run& run, bool stored) {
    Meta next = meta;
    // Only the practice's end or its skipping makes a real run, and both count the player as tutored.
    if (stored && !run.practice) next.tutored = true;
    bool finished = (run.phase == rules::Phase::Won || run.phase == rules::Phase::Lost) && run.endedAt && !run.practice;
    if (!stored || !finished || next.taught == runId(run)) return next;
    // A record from before it kept the last lesson is taken as having learned every run.
    if (!next.taught) {
        next.taught = runId(run);
        return next;
    }
    return learnEnd(next, run);
}

GameState loadGameState(const std::optional<std::string>& runText, const std::optional<std::string>& metaText,
                        const std::optional<std::string>& settingsText) {
    GameState s = initialGameState();
    // Each part falls back on its own: a broken run costs neither progress nor settings.
    Json stored = parsedOrNull(runText);
    bool runLoaded = false;
    if (stored.is_object() && stored.contains("run")) {
        if (LoadedRun loaded = loadRun(stored["run"])) {
            runLoaded = true;
            s.run = loaded.run;
            s.active = stored.contains("active") && stored["active"].is_boolean() && stored["active"].get<bool>();
        }
    }
    Json meta = parsedOrNull(metaText);
    if (!meta.is_null()) s.meta = std::make_shared<const Meta>(loadMeta(meta, heatLevels()));
    Json settings = parsedOrNull(settingsText);
    if (!settings.is_null()) s.settings = std::make_shared<const Settings>(loadSettings(settings));
    s.meta = std::make_shared<const Meta>(caughtUp(*s.meta, *s.run, runLoaded));
    return s;
}

std::string storedRunText(const rules::Run& run, bool active) {
    return dumped(Json{{"active", active}, {"run", runJson(run)}});
}
std::string storedMetaText(const Meta& meta) { return dumped(metaJson(meta)); }
std::string storedSettingsText(const Settings& settings) { return dumped(settingsJson(settings)); }

namespace {

// The meta record takes in whatever a run shows as it changes; an unchanged record keeps its identity.
GameState noticed(GameState s) {
    if (s.run && s.meta) {
        Meta meta = noticeRun(*s.meta, *s.run);
        if (!(meta == *s.meta)) s.meta = std::make_shared<const Meta>(std::move(meta));
    }
    return s;
}

}  // namespace

GameStore::GameStore(platform::storage::Local& local)
    : Observable(noticed(loadGameState(local.read(RUN_KEY), local.read(META_KEY), local.read(SETTINGS_KEY)))), local_(local) {
    // From now on storage holds the upgraded, validated form.
    write(get());
}

void GameStore::set(GamePatch patch) {
    GameState next = get();
    if (patch.run) next.run = *patch.run;
    if (patch.active) next.active = *patch.active;
    if (patch.meta) next.meta = *patch.meta;
    if (patch.settings) next.settings = *patch.settings;
    replace(std::move(next));
}

void GameStore::replace(GameState next) {
    // A record put in place whole takes in the run too, so what is stored is always what loads back.
    if (next.run != get().run || next.meta != get().meta) next = noticed(std::move(next));
    Observable::set(std::move(next));
}

void GameStore::suspendRunWrites(bool suspended) {
    runWritesSuspended_ = suspended;
    // The current run put back is written only if it differs from the one stored.
    if (!suspended) write(get());
}

void GameStore::changed(const GameState& next, const GameState&) { write(next); }

void GameStore::write(const GameState& now) {
    if (writesStopped_) return;
    // Write errors are stepped over: the state in memory goes on, and the next change tries again.
    if (now.settings != written_.settings && now.settings) {
        if (local_.write(SETTINGS_KEY, storedSettingsText(*now.settings))) written_.settings = now.settings;
    }
    // The run goes first: a page that dies between the two writes loads the new run with the old
    // record, and loading notices again what the run shows, where the new record with the old run
    // would let the player play the last action again and count it twice.
    if (!runWritesSuspended_ && now.run && (now.run != written_.run || now.active != written_.active || !runWritten_)) {
        if (local_.write(RUN_KEY, runText_(*now.run, now.active))) {
            written_.run = now.run;
            written_.active = now.active;
            runWritten_ = true;
        }
    }
    if (now.meta != written_.meta && now.meta) {
        if (local_.write(META_KEY, storedMetaText(*now.meta))) written_.meta = now.meta;
    }
}

}  // namespace state
