// The archive of finished runs: every run kept under its id in "runs" (its stored JSON, compressed
// where the page can) and its summary in "summaries", for the past-runs list and replays. When the
// database cannot be opened the archive lives in memory, with the same content, until the game closes.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "src/state/read.h"
#include "src/state/state.h"

namespace state {

using platform::storage::Entries;
using platform::storage::Form;
using platform::storage::Put;
using platform::storage::Status;

namespace {

// Both stores use the run's id as key, which is how a summary finds its run again.
constexpr const char* RUNS = "runs";
constexpr const char* SUMMARIES = "summaries";

// Compact text; bytes that are not valid UTF-8 become replacement characters, where the default
// handler would throw.
std::string dumped(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Bad text gives a discarded value instead of an exception. That value is no object, so callers
// need only test `is_object()`.
Json parsed(const std::string& text) { return Json::parse(text.begin(), text.end(), nullptr, false); }

// Reads one field, with `fallback` for a missing field, a value of the wrong type or an `o` that
// is no object. One damaged field therefore costs only itself, not the whole summary.
template <class T>
T lenient(const Json& o, const char* field, T fallback) {
    if (!o.is_object()) return fallback;
    auto it = o.find(field);
    if (it == o.end()) return fallback;
    try {
        return it->get<T>();
    } catch (const nlohmann::json::exception&) {
        return fallback;
    }
}

std::string runData(const rules::Run& run) { return dumped(runJson(run)); }

}  // namespace

// ---- Summaries ----

std::string runId(const rules::Run& run) { return std::to_string(run.startedAt.value_or(0)) + "-" + std::to_string(run.origin); }

// Expects a finished run, or one that went through `abandonRun`: any phase but Won counts as lost
// here.
RunSummary summarize(const rules::Run& run, bool abandoned) {
    RunSummary s;
    s.id = runId(run);
    s.endedAt = run.endedAt.value_or(0);
    // Abandonment is tested before the phase, because `abandonRun` sets the phase to Lost and the
    // run would otherwise be listed as lost.
    s.outcome = abandoned || run.abandoned ? "abandoned" : run.phase == rules::Phase::Won ? "won" : "lost";
    s.gunslinger = run.gunslinger;
    s.heat = run.heat;
    s.beaten = run.beaten;
    s.spins = run.spins;
    s.coins = run.coins;
    s.bestHit = run.bestHit;
    s.outlaw = run.fight ? run.fight->outlaw : 0;
    // The charms come first and the trophy last, in one list.
    if (run.charms) s.kit = *run.charms;
    if (run.trophy) s.kit.push_back(*run.trophy);
    // Without a play clock the time is the span from start to end, 5000 - 1000 = 4000. A run with
    // no end counts as ended at 0, and the floor turns the negative span into 0.
    s.playedMs = run.playedMs ? *run.playedMs : std::max<std::int64_t>(0, s.endedAt - run.startedAt.value_or(0));
    if (auto sc = score(run)) {
        s.score = sc->total;
        s.badges = sc->badges;
    }
    return s;
}

// A missing score is written as null, which `readSummary` turns back into no score. "kit" is
// written even when empty: its absence is what marks an old summary in `summaries`.
Json summaryJson(const RunSummary& s) {
    return Json{{"id", s.id},           {"endedAt", s.endedAt},   {"outcome", s.outcome}, {"gunslinger", s.gunslinger},
                {"heat", s.heat},       {"beaten", s.beaten},     {"spins", s.spins},     {"coins", s.coins},
                {"bestHit", s.bestHit}, {"outlaw", s.outlaw},     {"kit", s.kit},         {"playedMs", s.playedMs},
                {"score", s.score ? Json(*s.score) : Json(nullptr)}, {"badges", s.badges}};
}

RunSummary readSummary(const Json& o) {
    RunSummary s;
    s.id = lenient<std::string>(o, "id", "");
    s.endedAt = lenient<std::int64_t>(o, "endedAt", 0);
    s.outcome = lenient<std::string>(o, "outcome", "lost");
    s.gunslinger = lenient<std::string>(o, "gunslinger", "cowboy");
    s.heat = lenient<int>(o, "heat", 0);
    s.beaten = lenient<int>(o, "beaten", 0);
    s.spins = lenient<int>(o, "spins", 0);
    s.coins = lenient<int>(o, "coins", 0);
    s.bestHit = lenient<int>(o, "bestHit", 0);
    s.outlaw = lenient<int>(o, "outlaw", 0);
    s.kit = lenient<std::vector<std::string>>(o, "kit", {});
    s.playedMs = lenient<std::int64_t>(o, "playedMs", 0);
    // Tested for a number first, since the fallback would turn a null score into a score of 0.
    if (o.is_object() && o.contains("score") && o["score"].is_number()) s.score = lenient<int>(o, "score", 0);
    s.badges = lenient<int>(o, "badges", 0);
    return s;
}

// Works on a copy, so other holders of `run` see no change. The rounds in progress are dropped,
// and an end time already set is kept, so abandoning a finished run does not move it in the list.
rules::RunPtr abandonRun(const rules::RunPtr& run, std::int64_t now) {
    rules::Run next = *run;
    next.abandoned = true;
    next.phase = rules::Phase::Lost;
    next.wheel = nullptr;
    next.gaugeRound.reset();
    next.spinRound = nullptr;
    next.blastRound = nullptr;
    next.huntRound = nullptr;
    next.buffaloRound = nullptr;
    next.skyRound = nullptr;
    next.duelRound = nullptr;
    next.dropRound = nullptr;
    next.rushRound = nullptr;
    next.stampedeRound = nullptr;
    if (!next.endedAt) next.endedAt = now;
    return rules::share(std::move(next));
}

// ---- The archive ----

Archive::Archive(std::unique_ptr<platform::storage::Database> database) : database_(std::move(database)) {
    if (!database_) memory_ = platform::storage::memoryDatabase();
}

// Memory wins as soon as it exists, even when there is a database, so after a fallback later
// requests all go to the same place.
platform::storage::Database& Archive::db() { return memory_ ? *memory_ : *database_; }

void Archive::warn(std::string_view text) {
    if (log) {
        log(text);
    } else {
        // The length is passed along because a string_view need not end in a zero byte.
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }
}

// Sends one request and answers `done` with whether it was stored. If the database turns out to be
// unavailable, the whole request is repeated on memory and `done` hears only that result. If the
// archive is gone by then, `done` is not called.
void Archive::put(std::vector<Put> puts, std::vector<std::string> clear, std::function<void(bool)> done) {
    std::weak_ptr<bool> alive = alive_;
    // Noted when the request is made. Several requests may be waiting on the closed database, and
    // each must be repeated although the first answer has already created the memory. A request
    // that was on memory is not repeated, which keeps this from looping.
    bool onMemory = inMemory();
    // The first attempt consumes the vectors, so the retry needs its own copy; it is shared
    // because the callback may be copied.
    auto copy = std::make_shared<std::pair<std::vector<Put>, std::vector<std::string>>>(puts, clear);
    db().put(std::move(puts), std::move(clear), [this, alive, onMemory, copy, done](Status status) {
        if (alive.expired()) return;
        if (status == Status::Unavailable && !onMemory) {
            // An earlier answer may have made the memory and stored runs in it; a new one would
            // lose them.
            if (!memory_) memory_ = platform::storage::memoryDatabase();
            return put(std::move(copy->first), std::move(copy->second), done);
        }
        if (done) done(status == Status::Done);
    });
}

// Falls back like `put`. A failed read answers with no entries, so the caller cannot tell it from
// an empty store.
void Archive::readAll(std::string store, std::function<void(Entries)> done) {
    std::weak_ptr<bool> alive = alive_;
    bool onMemory = inMemory();
    db().readAll(store, [this, alive, onMemory, store, done](Status status, Entries entries) {
        if (alive.expired()) return;
        if (status == Status::Unavailable && !onMemory) {
            if (!memory_) memory_ = platform::storage::memoryDatabase();
            return readAll(store, done);
        }
        done(status == Status::Done ? std::move(entries) : Entries{});
    });
}

// Falls back like `put`. Nothing is the answer both for a key that is not there and for a read
// that failed.
void Archive::readOne(std::string store, std::string key, std::function<void(std::optional<std::string>)> done) {
    std::weak_ptr<bool> alive = alive_;
    bool onMemory = inMemory();
    db().read(store, key, [this, alive, onMemory, store, key, done](Status status, std::optional<std::string> text) {
        if (alive.expired()) return;
        if (status == Status::Unavailable && !onMemory) {
            if (!memory_) memory_ = platform::storage::memoryDatabase();
            return readOne(store, key, done);
        }
        done(status == Status::Done ? std::move(text) : std::nullopt);
    });
}

void Archive::keep(const rules::RunPtr& run, bool abandoned, std::int64_t now, std::function<void(bool)> done) {
    // Practice runs are refused without a log line, as this is no failure.
    if (!run || run->practice) {
        if (done) done(false);
        return;
    }
    // The run is ended before it is summarized, so the stored run and its summary agree on the end
    // time.
    rules::RunPtr kept = abandoned ? abandonRun(run, now) : run;
    RunSummary summary = summarize(*kept, abandoned);
    // Run and summary go in one request, under one id; keeping the same run again writes to the
    // same keys.
    std::vector<Put> puts{
        {RUNS, summary.id, runData(*kept), Form::Gzip},
        {SUMMARIES, summary.id, dumped(summaryJson(summary)), Form::Object},
    };
    put(std::move(puts), {}, [this, done](bool ok) {
        if (!ok) warn(ARCHIVE_FAILED);
        if (done) done(ok);
    });
}

// Lists the summaries newest first. Entries that are not JSON objects are skipped, and old ones
// without a kit are completed from their runs before `done` is called, once, with the whole list.
void Archive::summaries(std::function<void(std::vector<RunSummary>)> done) {
    readAll(SUMMARIES, [this, done](Entries entries) {
        auto list = std::make_shared<std::vector<RunSummary>>();
        std::vector<std::size_t> incomplete;
        for (const auto& [key, text] : entries) {
            Json summary = parsed(text);
            if (!summary.is_object()) continue;
            if (!summary.contains("kit")) incomplete.push_back(list->size());
            list->push_back(readSummary(summary));
        }
        auto finish = [list, done] {
            // Stable, so runs that ended at the same moment stay in the order the store gave them.
            std::stable_sort(list->begin(), list->end(), [](const RunSummary& a, const RunSummary& b) { return a.endedAt > b.endedAt; });
            done(std::move(*list));
        };
        if (incomplete.empty()) return finish();
        // Summaries from before the kit was listed: the kit and best hit come from the runs themselves.
        auto pending = std::make_shared<std::size_t>(incomplete.size());
        auto completed = std::make_shared<std::vector<Put>>();
        std::weak_ptr<bool> alive = alive_;
        // The list is full before the first read, so the indices stay valid. The counter also
        // starts at its full value, because a read may answer before the loop goes on.
        for (std::size_t index : incomplete) {
            readOne(RUNS, (*list)[index].id, [this, alive, list, index, pending, completed, finish](std::optional<std::string> text) {
                if (text) {
                    if (LoadedRun loaded = loadRunText(*text)) {
                        // Only the kit and best hit are taken from this, so passing false for
                        // abandoned does not affect the listed outcome.
                        RunSummary fresh = summarize(*loaded.run, false);
                        RunSummary& s = (*list)[index];
                        s.kit = fresh.kit;
                        s.bestHit = fresh.bestHit;
                        completed->push_back({SUMMARIES, s.id, dumped(summaryJson(s)), Form::Object});
                    }
                }
                // A run that is missing or does not load still counts down, or the list would wait
                // for it forever. Its summary is not rewritten and is tried again at the next
                // listing.
                if (--*pending > 0) return;
                // No one waits for this write: if it fails, the summaries still lack their kit and
                // are completed again next time.
                if (!completed->empty() && !alive.expired()) put(std::move(*completed), {}, {});
                finish();
            });
        }
    });
}

void Archive::load(const std::string& id, std::function<void(rules::RunPtr)> done) {
    readOne(RUNS, id, [done](std::optional<std::string> text) {
        if (!text) return done(nullptr);
        done(loadRunText(*text).run);
    });
}

// Pairs each summary with the stored text of its run, which is passed on without being loaded. A
// summary with no text id or no run is left out, and so is a run without a summary.
void Archive::exportRuns(std::function<void(std::vector<SavedRun>)> done) {
    readAll(SUMMARIES, [this, done](Entries summaries) {
        readAll(RUNS, [summaries = std::move(summaries), done](Entries runs) {
            std::map<std::string, std::string> data(runs.begin(), runs.end());
            std::vector<SavedRun> out;
            for (const auto& [key, text] : summaries) {
                Json summary = parsed(text);
                if (!summary.is_object() || !summary.contains("id") || !summary["id"].is_string()) continue;
                auto it = data.find(key);
                if (it == data.end()) continue;
                out.push_back({std::move(summary), it->second});
            }
            done(std::move(out));
        });
    });
}

// Clearing both stores and writing the new runs is one request, so a fallback to memory repeats
// all of it. Summaries are written as given, which keeps fields that `RunSummary` does not have.
void Archive::replaceAll(std::vector<SavedRun> runs, std::function<void(bool)> done) {
    std::vector<Put> puts;
    for (SavedRun& r : runs) {
        std::string id = r.summary.value("id", std::string());
        puts.push_back({RUNS, id, std::move(r.data), Form::Gzip});
        puts.push_back({SUMMARIES, id, dumped(r.summary), Form::Object});
    }
    put(std::move(puts), {RUNS, SUMMARIES}, std::move(done));
}

}  // namespace state
