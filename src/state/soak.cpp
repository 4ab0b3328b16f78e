// The soak's page: storage that outlives every reload and refuses writes when told, an archive
// database shared by every page load, a clock and timers the soak moves, and a random player that
// mostly does what the state in front of it allows and sometimes anything at all.
#include "src/state/soak.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <set>

#include <fmt/format.h>

#include "src/rules/trail.h"
#include "src/state/controller.h"

namespace state::soak {

namespace {

using rules::Phase;

// ---- The page around the game ----

// Local storage that lives as long as the episode: every page load reads it afresh.
class FlakyLocal final : public platform::storage::Local {
public:
    std::optional<std::string> read(std::string_view key) override {
        auto it = values.find(std::string(key));
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    // A refused write leaves the old text in place and is counted, which is how Game::play learns
    // that storage has fallen behind memory. Writing the same text again succeeds without moving
    // version on, so checkStored need not parse it again.
    bool write(std::string_view key, std::string_view text) override {
        if (refusing) {
            ++refused;
            return false;
        }
        auto& slot = values[std::string(key)];
        if (slot != text) ++version;
        slot = std::string(text);
        return true;
    }
    // Removal goes through even while writes are refused, and removing an absent key leaves
    // version alone.
    bool remove(std::string_view key) override {
        if (values.erase(std::string(key))) ++version;
        return true;
    }
    std::optional<std::string> text(const char* key) const {
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

    std::map<std::string, std::string> values;
    bool refusing = false;
    std::int64_t refused = 0;
    std::int64_t version = 0;  // moves on whenever a stored text changes
};

// Every page load opens the same archive database.
class SharedDatabase final : public platform::storage::Database {
public:
    // The archive takes ownership of the database it is given, so each session gets a wrapper of
    // its own to destroy while the real database stays with Game.
    explicit SharedDatabase(platform::storage::Database& to) : to_(to) {}
    void put(std::vector<platform::storage::Put> puts, std::vector<std::string> clearFirst,
             std::function<void(platform::storage::Status)> done) override {
        to_.put(std::move(puts), std::move(clearFirst), std::move(done));
    }
    void readAll(std::string store, std::function<void(platform::storage::Status, platform::storage::Entries)> done) override {
        to_.readAll(std::move(store), std::move(done));
    }
    void read(std::string store, std::string key,
              std::function<void(platform::storage::Status, std::optional<std::string>)> done) override {
        to_.read(std::move(store), std::move(key), std::move(done));
    }

private:
    // Not owned. The database must outlive the session that holds this wrapper.
    platform::storage::Database& to_;
};

using SoakPage = ManualPage;

class QuietSounds final : public Sounds {
public:
    void play(std::string_view, double) override {}
};

// What one page load builds over the storage that outlives it.
struct Session {
    // The keeper and the controller keep hold of the other members, so the order in which the
    // fields are declared matters: members are built in that order, whatever this list says, and
    // destroyed in reverse. The controller stays last so that all it is handed already exists.
    Session(FlakyLocal& local, platform::storage::Database& database, SoakPage& page)
        : store(local),
          archive(std::make_unique<SharedDatabase>(database)),
          keeper(store, clock, &archive),
          controller(Controller::Parts{*rules::tables().content, store, view, keeper, &archive, nullptr, sounds, page}) {
        // Drops the archive's messages, which would otherwise be reported from every page load of
        // every episode.
        archive.log = [](std::string_view) {};
    }

    GameStore store;
    Archive archive;
    PlayClock clock;
    RunKeeper keeper;
    ViewStore view;
    QuietSounds sounds;
    Controller controller;
};

bool ended(const rules::Run& run) { return run.phase == Phase::Won || run.phase == Phase::Lost; }

// ---- The checks ----

// Plays steps on one page with its storage and checks the save after each.
class Game {
public:
    // The clock is set before the first load, so the first session already starts at the given
    // time.
    explicit Game(std::int64_t startClock) : database_(platform::storage::memoryDatabase()) {
        page_.clock = startClock;
        load();
    }
    // Timers may call back into the session, and page_ outlives session_ when the members are
    // destroyed, so they are dropped while the session still stands.
    ~Game() { page_.timers.clear(); }

    // Plays one step; the break it shows, if any.
    std::optional<std::string> play(const Step& step) {
        // Both counters are noted before the step, as only their change tells whether this step
        // had a write refused or changed the state.
        std::int64_t refusedBefore = local_.refused;
        std::int64_t changesBefore = changes_;
        if (auto problem = apply(step)) return problem;
        // A reload writes the whole state back, and any change writes whatever storage is behind on.
        bool wrote = step.name == "reload" || changes_ != changesBefore;
        // Suppose a state change comes while writes are refused: behind_ turns true and the
        // comparison of storage with memory pauses. The accept step alone does not clear it, since
        // nothing has been written yet. The next state change or reload that gets through without
        // a refusal does.
        if (local_.refused != refusedBefore) behind_ = true;
        else if (!local_.refusing && wrote) behind_ = false;
        return check(step.name == "reload");
    }

    const Session& session() const { return *session_; }
    Controller& controller() { return session_->controller; }
    const FlakyLocal& local() const { return local_; }
    // The list is returned right after readAll, so this relies on the memory database calling back
    // before it returns.
    std::vector<std::string> archivedIds() const {
        std::vector<std::string> ids;
        database_->readAll("summaries", [&](platform::storage::Status, platform::storage::Entries entries) {
            for (auto& [key, text] : entries) ids.push_back(key);
        });
        return ids;
    }

    std::int64_t problems = 0, reloads = 0, stretches = 0, replays = 0;

private:
    void load() {
        // A reload ends the page: its timers die with it.
        page_.timers.clear();
        // The old session goes before the new one is built, so two sessions never work on the same
        // page and storage at once.
        session_.reset();
        // Copied before the new session exists, because building it can already write to storage.
        // checkReloaded compares the new memory with these texts.
        stored_ = {local_.text(RUN_KEY), local_.text(META_KEY), local_.text(SETTINGS_KEY)};
        session_ = std::make_unique<Session>(local_, *database_, page_);
        // Subscribed after construction, so changes made while loading are not counted here. That
        // is why play treats a reload as a write by its name.
        session_->store.subscribe([this](const GameState&, const GameState&) { ++changes_; });
        // Counts the moment a replay opens, not each change of view while it is up.
        session_->view.subscribe([this](const ViewState& next, const ViewState& previous) {
            if (next.past && !previous.past) ++replays;
        });
        // A new baseline for the growth check. After refused writes a reload may rightly bring
        // back an older meta record, which would otherwise look like forgotten progress.
        lastMeta_ = *session_->store.get().meta;
    }

    // Carries out one step and returns a text only when something threw. The four page steps are
    // handled here, and any other name goes to the controller as an operation.
    std::optional<std::string> apply(const Step& step) {
        if (step.name == "reload") {
            ++reloads;
            load();
        } else if (step.name == "refuse") {
            ++stretches;
            local_.refusing = true;
        } else if (step.name == "accept") {
            local_.refusing = false;
        } else if (step.name == "advance") {
            // Steps can come from a recorded list with any arguments, so a missing or non-integer
            // time counts as 0. The clamp below keeps one step within ten minutes: 3'000'000
            // becomes 600'000.
            std::int64_t ms = step.args.is_array() && !step.args.empty() && step.args[0].is_number_integer() ? step.args[0].get<std::int64_t>() : 0;
            try {
                page_.advance(std::clamp<std::int64_t>(ms, 0, 600'000));
            } catch (const std::exception& e) {
                return fmt::format("a timer threw: {}", e.what());
            }
        } else {
            // No two inputs come within the same millisecond: runs started one after another differ in
            // their start, which names them in the archive.
            page_.clock += 1;
            try {
                // A problem handed back by invoke is only counted, since the player sends wrong
                // input on purpose. An exception is what makes a break.
                if (invoke(session_->controller, step.name, step.args)) ++problems;
            } catch (const std::exception& e) {
                return fmt::format("threw: {}", e.what());
            }
        }
        return std::nullopt;
    }

    // Runs after each step that did not throw, and returns the first rule found broken. The run
    // itself is checked first, because the later checks read it and write it out as text.
    std::optional<std::string> check(bool reloaded) {
        const GameState& g = session_->store.get();
        const ViewState& v = session_->view.get();
        if (auto problem = rules::checkRun(*g.run)) return "the run in memory breaks its checks: " + *problem;
        if (auto broken = checkStored()) return broken;
        if (reloaded) {
            if (auto broken = checkReloaded(g)) return broken;
        } else if (auto broken = checkInStep(g)) {
            return broken;
        }
        if (auto broken = checkArchive(g, v)) return broken;
        if (v.panel == Panel::Settings && v.screen != Screen::Run) return std::string("the settings menu is up on the title");
        // Together with the next line this holds run writes suspended exactly while a replay is
        // up. Open during a replay, they would store the replayed run over the player's own;
        // suspended without one, they would lose the player's progress.
        if (v.past && !session_->store.runWritesSuspended()) return std::string("a replay writes over the current run");
        if (!v.past && session_->store.runWritesSuspended()) return std::string("run writes stay suspended with no replay");
        if (v.history && v.screen != Screen::Run) return std::string("the history is open on the title");
        if (static_cast<int>(v.line.size()) > g.run->reels) return std::string("the drawn line is longer than the machine is wide");
        // Moved on only after a step has passed all checks, so the next step is measured against a
        // good record.
        lastMeta_ = *g.meta;
        return std::nullopt;
    }

    // The stored run loads back as the very text stored, and once a write has gone through, storage
    // holds what memory holds.
    std::optional<std::string> checkStored() {
        // Parsing and loading the stored run is skipped until some stored text has changed. This
        // part also runs while storage is behind, since an older stored run must still load.
        if (local_.version != checkedVersion_) {
            checkedVersion_ = local_.version;
            if (auto text = local_.text(RUN_KEY)) {
                // With exceptions turned off, a text that does not parse gives a discarded value,
                // which is no object and so fails the next line.
                Json stored = Json::parse(*text, nullptr, false);
                if (!stored.is_object() || !stored.contains("run")) return std::string("the stored run is not a stored run");
                LoadedRun loaded = loadRun(stored["run"]);
                if (!loaded) return "the stored run does not load: " + loaded.problem;
                bool active = stored.contains("active") && stored["active"] == true;
                // Compared as text, so a field that loading drops, defaults or changes shows up as
                // a difference.
                if (storedRunText(*loaded.run, active) != *text) return std::string("the stored run does not load back as stored");
            }
        }
        // After a refused write storage may lawfully hold older records, so there is nothing to
        // compare until a write gets through.
        if (behind_) return std::nullopt;
        const GameState& g = session_->store.get();
        // Compares the pointers, not the records: a changed state brings a new object, so an
        // unchanged pointer needs no second look. Holding the reference also keeps the old object
        // alive, so a new one cannot turn up at the same address.
        if (g.meta != checkedMeta_) {
            if (local_.text(META_KEY) != storedMetaText(*g.meta)) return std::string("the stored meta record is not the one in memory");
            checkedMeta_ = g.meta;
        }
        if (g.settings != checkedSettings_) {
            if (local_.text(SETTINGS_KEY) != storedSettingsText(*g.settings)) return std::string("the stored settings are not the ones in memory");
            checkedSettings_ = g.settings;
        }
        // During a replay memory holds the replayed run while storage keeps the player's, so the
        // two are not compared. The run and its active flag share one stored text, so a change in
        // either calls for the comparison.
        if (!session_->store.runWritesSuspended() && (g.run != checkedRun_ || g.active != checkedActive_)) {
            if (local_.text(RUN_KEY) != storedRunText(*g.run, g.active)) return std::string("the stored run is not the one in memory");
            checkedRun_ = g.run;
            checkedActive_ = g.active;
        }
        return std::nullopt;
    }

    // What a reload put in memory is what storage held: the run and settings exactly, the meta record
    // with what the run shows noticed.
    std::optional<std::string> checkReloaded(const GameState& g) {
        // Forgets what was compared on the page before, so the next checkStored that is not behind
        // compares all three records afresh.
        checkedRun_ = nullptr;
        checkedMeta_ = nullptr;
        checkedSettings_ = nullptr;
        // A record that was absent at the time of the load has nothing to be held to.
        if (stored_[0] && storedRunText(*g.run, g.active) != *stored_[0]) return std::string("the reloaded run is not the one stored");
        if (stored_[2] && storedSettingsText(*g.settings) != *stored_[2]) return std::string("the reloaded settings are not the ones stored");
        if (stored_[1]) {
            Meta held = loadMeta(Json::parse(*stored_[1]), heatLevels());
            // Loading may add to the record what the run in play shows, so both the plain stored
            // record and the one after noticeRun are right.
            if (!(*g.meta == held) && !(*g.meta == noticeRun(held, *g.run))) return std::string("the reloaded meta record is not the one stored");
        }
        return std::nullopt;
    }

    // Within one page load the meta record only grows.
    std::optional<std::string> checkInStep(const GameState& g) {
        // Counts and sizes may stay or rise, and tutored may turn true but not back. The record
        // compared with is the one left by the last load or the last step that passed.
        const Meta& m = *g.meta;
        if (m.runs < lastMeta_.runs || m.wins < lastMeta_.wins || m.heat < lastMeta_.heat || (lastMeta_.tutored && !m.tutored) ||
            m.downed.size() < lastMeta_.downed.size() || m.seen.size() < lastMeta_.seen.size()) {
            return std::string("the meta record forgot something");
        }
        return std::nullopt;
    }

    // Every real run that ended is archived once, and counted once.
    std::optional<std::string> checkArchive(const GameState& g, const ViewState& v) {
        // Listing the archive on each step would be slow, so it is read only when the meta record
        // or the run has been replaced.
        if (g.meta == archiveMeta_ && g.run == archiveRun_) return std::nullopt;
        archiveMeta_ = g.meta;
        archiveRun_ = g.run;
        std::vector<std::string> ids = archivedIds();
        // Only too few archived runs is a break. The archive may hold more than the record counts:
        // if the meta write was refused and the page then reloaded, the count falls back while the
        // archived run stays.
        if (g.meta->runs > static_cast<int>(ids.size()))
            return fmt::format("the meta record counts {} finished runs, the archive keeps {}", g.meta->runs, ids.size());
        // Replays and practice runs are left out, and so is a finished run that has no end time
        // yet.
        if (!v.past && !g.run->practice && ended(*g.run) && g.run->endedAt &&
            std::find(ids.begin(), ids.end(), runId(*g.run)) == ids.end()) {
            return "the finished run " + runId(*g.run) + " is not archived";
        }
        return std::nullopt;
    }

    FlakyLocal local_;
    std::unique_ptr<platform::storage::Database> database_;
    SoakPage page_;
    // Declared after the storage, database and page it refers to, so it is destroyed before them.
    std::unique_ptr<Session> session_;
    std::array<std::optional<std::string>, 3> stored_;  // run, meta, settings as the last load found them
    std::int64_t changes_ = 0;
    bool behind_ = false;  // a write was refused and nothing has been written since
    // Starts below any real version, so the first check looks at storage even before anything has
    // been written.
    std::int64_t checkedVersion_ = -1;
    rules::RunPtr checkedRun_, archiveRun_;
    bool checkedActive_ = false;
    Ref<Meta> checkedMeta_, archiveMeta_;
    Ref<Settings> checkedSettings_;
    Meta lastMeta_;
};

// ---- The random player ----

class Player {
public:
    explicit Player(std::int32_t seed) : rng_{seed}, names_(operationNames()) {}

    // Draws only on the seeded generator and the state of the game, so the same seed on a fresh
    // game gives the same steps.
    Step next(Game& game) {
        // Counts down once per step and ends the refusals at 0. With refuseLeft_ at 3, two more
        // steps are chosen under refusal and the third is the accept.
        if (refuseLeft_ > 0 && --refuseLeft_ == 0) return {"accept"};
        // Out of 1000, 3 are reloads, 3 start a refusal, 54 move the clock, 80 are arbitrary
        // operations and the other 860 look at the state. A draw of 3 to 5 while a refusal is
        // already running falls through to moving the clock.
        int r = rng_.integer(1000);
        if (r < 3) return {"reload"};
        if (r < 6 && refuseLeft_ == 0) {
            refuseLeft_ = 1 + rng_.integer(60);
            return {"refuse"};
        }
        if (r < 60) return {"advance", Json::array({50 + rng_.integer(3000)})};
        if (r < 140) return anything(game);
        // Two times in three the player ends the reveal; otherwise it acts while the reveal is
        // still running.
        if (game.session().view.get().revealing && rng_.integer(3) != 0) return {"revealDone"};
        std::vector<Step> options = sensible(game);
        if (options.empty()) return anything(game);
        // Each entry has the same chance, so an option listed twice is twice as likely. The lists
        // below use repetition as their weights.
        return options[static_cast<std::size_t>(rng_.integer(static_cast<int>(options.size())))];
    }

private:
    int pick(int n) { return rng_.integer(n); }
    // The list must not be empty. The result refers into the list, so a caller that passes a
    // temporary has to copy it within the same expression.
    template <class T>
    const T& pickOf(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(rng_.integer(static_cast<int>(items.size())))];
    }

    // Any operation (or a name that is none) with arguments that are sometimes right and often not.
    Step anything(Game& game) {
        Step step;
        step.name = pick(40) == 0 ? "notAnOperation" : std::string(pickOf(names_));
        // Up to three arguments in a list, or in one case out of six an object with fixed names
        // instead.
        int n = pick(4);
        if (pick(6) == 0) step.args = Json::object({{"key", anyValue(game)}, {"id", anyValue(game)}, {"x", anyValue(game)}});
        else
            for (int i = 0; i < n; ++i) step.args.push_back(anyValue(game));
        return step;
    }

    Json anyValue(Game& game) {
        const rules::Run& run = *game.session().store.get().run;
        switch (pick(9)) {
            // Gives -3 to 36, so indexes below zero and past the end both turn up. The cell lists
            // further down do the same with -2 to 27.
            case 0: return pick(40) - 3;
            case 1: return rng_.next() * 14 - 1;
            case 2: return pick(2) == 0;
            case 3: return nullptr;
            case 4: return word(run);
            case 5: {
                Json cells = Json::array();
                for (int i = pick(6); i > 0; --i) cells.push_back(pick(30) - 2);
                return cells;
            }
            case 6: {
                auto lines = rules::legalLines(run);
                return lines.empty() ? Json::array() : Json(pickOf(lines));
            }
            // One number far beyond any integer type and one just below the smallest 32-bit
            // integer, to try conversions.
            case 7: return pick(2) ? Json(1e300) : Json(-2147483649LL);
            default: return std::string(pick(2) ? "up" : "back");
        }
    }

    std::string word(const rules::Run& run) {
        // Mixes fixed words with keys the current run really offers, so some guesses hit. The last
        // fixed entry is not valid UTF-8, and the empty text is there as well.
        std::vector<std::string> words = {"cowboy", "random", "lucky-horseshoe", "six-shooter", "none", "ready", "reveal",
                                          "linger", "pan", "new", "missing", "starred", "music", "calm", "soundLevel", "", "\xff\xfe"};
        for (const std::string& key : rules::offerKeys(run)) words.push_back(key);
        for (const std::string& place : rules::forkPlaces(run)) words.push_back(place);
        return pickOf(words);
    }

    static Step op(std::string name, Json args = Json::array()) { return {std::move(name), std::move(args)}; }

    // What a player would try in front of this state.
    std::vector<Step> sensible(Game& game) {
        const Session& s = game.session();
        const ViewState& v = s.view.get();
        const rules::Run& run = *s.store.get().run;
        std::vector<Step> out;
        // Offered in every state, so the list is never empty. The time passed starts at 0.016.
        out.push_back(op("frame", Json::array({0.016 + rng_.next() * 0.04})));
        // The layers are tried from the outside in: title, panel, history, unboxing, then the
        // game. Each one that is up returns early, so the player mostly acts on what lies in
        // front; operations meant for a covered layer still come from anything().
        if (v.screen == Screen::Title) {
            title(game, v, out);
            return out;
        }
        if (v.panel != Panel::None) {
            out.push_back(op("closePanel"));
            out.push_back(op("back"));
            if (v.panel == Panel::Settings) {
                out.push_back(op("saveAndQuit"));
                out.push_back(op("askAbandon"));
                out.push_back(op("openPreferences"));
            }
            if (v.panel == Panel::Abandon) out.push_back(op("abandonRun"));
            return out;
        }
        if (v.history) {
            out.push_back(op("showTurn", Json::array({pick(4)})));
            out.push_back(op("stepHistory", Json::array({pick(2) ? 1 : -1})));
            out.push_back(op("cyclePlay", Json::array({1})));
            out.push_back(op("showAllTurns"));
            out.push_back(op("closeHistory"));
            out.push_back(op("historyClosed"));
            return out;
        }
        if (v.unboxing) {
            out.push_back(op("setUnboxing", Json::array({nullptr})));
            return out;
        }
        if (v.past && pick(20) == 0) out.push_back(op("endReplay"));
        if (pick(30) == 0) out.push_back(op("openSettings"));
        if (pick(40) == 0) out.push_back(op("openBag"));
        // Practice options are added to those of the phase, not put in their place, so a practice
        // run can also be played on like any other.
        if (run.practice) {
            out.push_back(op("coachNext", Json::array({v.coach})));
            out.push_back(op("advanceSpeech"));
            if (pick(30) == 0) out.push_back(op("skipTutorial"));
            for (const std::string& key : rules::offerKeys(run)) out.push_back(op("takePracticeGift", Json::array({key})));
        }
        if (v.bonusResult) out.push_back(op("closeBonusResult"));
        byPhase(run, v, out);
        return out;
    }

    void title(Game& game, const ViewState& v, std::vector<Step>& out) {
        switch (v.panel) {
            case Panel::None:
                // Continuing is listed twice to make going back to a run as likely as the two ways
                // of starting a new one together.
                if (game.controller().canContinue()) {
                    out.push_back(op("continueRun"));
                    out.push_back(op("continueRun"));
                }
                out.push_back(op("newGame"));
                out.push_back(op("pressNewGame"));
                if (pick(4) == 0) out.push_back(op("startTutorial"));
                if (pick(3) == 0) out.push_back(op("openPastRuns"));
                if (pick(6) == 0) out.push_back(op("openWall"));
                if (pick(6) == 0) out.push_back(op("openSettings"));
                break;
            case Panel::Abandon:
                out.push_back(op("confirmStartOver"));
                out.push_back(op("closePanel"));
                break;
            case Panel::Runs:
                // The list of past runs may not be there yet; the other options of the panel are
                // offered either way.
                if (v.pastRuns)
                    for (const RunSummary& summary : *v.pastRuns) out.push_back(op("replayRun", Json::array({summary.id})));
                out.push_back(op("showMoreRuns"));
                out.push_back(op("filterRuns", Json::array({pick(2) ? Json("won") : Json(nullptr)})));
                out.push_back(op("sortRuns", Json::array({pick(2) ? Json("score") : Json(nullptr)})));
                out.push_back(op("backToWall"));
                out.push_back(op("closePanel"));
                break;
            default:
                out.push_back(op("closePanel"));
                out.push_back(op("back"));
                out.push_back(op("toggleSetting", Json::array({pickOf(std::vector<std::string>{"calm", "saver", "music", "sounds"})})));
                out.push_back(op("setLevel", Json::array({"soundLevel", rng_.next()})));
                out.push_back(op("cycleSpeed"));
                break;
        }
    }

    void byPhase(const rules::Run& run, const ViewState& v, std::vector<Step>& out) {
        const content::Content& content = *rules::tables().content;
        // Adds one step for each key on offer, so a wide choice also weighs more against the other
        // options.
        auto offers = [&](const char* name) {
            for (const std::string& key : rules::offerKeys(run)) out.push_back(op(name, Json::array({key})));
        };
        // The lower bound of 1 keeps pick from being asked to choose among none when the run has
        // no reels; cell does the same for the grid.
        auto reel = [&] { return Json::array({pick(std::max(run.reels, 1))}); };
        auto cell = [&] { return Json::array({pick(std::max(run.reels * run.rows, 1))}); };
        switch (run.phase) {
            case Phase::Gunslinger:
                out.push_back(op("rideAs", Json::array({pickOf(content.gunslingers.ids())})));
                out.push_back(op("rideAtRandom"));
                out.push_back(op("browseGunslinger", Json::array({pick(2) ? 1 : -1, pick(2) == 0})));
                out.push_back(op("stepHeat", Json::array({pick(2) ? 1 : -1})));
                break;
            case Phase::Church:
                out.push_back(op("churchEntered"));
                out.push_back(op("advanceSpeech"));
                out.push_back(op("nextSermonPage"));
                out.push_back(op("leaveChurch", Json::array({pick(3) != 0})));
                out.push_back(op("askDecline", Json::array({pick(2) == 0})));
                break;
            case Phase::Booster:
                out.push_back(op("unpackSaddlebag"));
                break;
            case Phase::Draft: offers("pickDraftCharm"); break;
            case Phase::Vault: offers("pickVaultTrophy"); break;
            case Phase::Potion: out.push_back(op("closePotion")); break;
            case Phase::Map:
                // Each place can be entered directly or by a tap on the map, so both paths get
                // played.
                for (const std::string& place : rules::forkPlaces(run)) {
                    out.push_back(op("goToPlace", Json::array({place})));
                    out.push_back(op("tapPlace", Json::array({"place:" + place, place})));
                }
                out.push_back(op("rideOut"));
                out.push_back(op("rideOut"));
                out.push_back(op("tapOutlaw", Json::array({"outlaw"})));
                out.push_back(op("skipFlyover"));
                // The list of fights may be absent or empty, and a random index needs at least
                // one.
                if (run.fights && !run.fights->empty() && pick(10) == 0)
                    out.push_back(op("openHistory", Json::array({pick(static_cast<int>(run.fights->size())), pick(2) == 0})));
                break;
            case Phase::Place:
                offers("chooseOffer");
                if (pick(3) == 0) offers("giveUpForSwap");
                out.push_back(op("openPack"));
                out.push_back(op("cancelSwapView"));
                out.push_back(op("leavePlaceView"));
                out.push_back(op("leavePlaceView"));
                if (run.bag && !run.bag->empty() && pick(4) == 0)
                    out.push_back(op("bury", Json::array({pickOf(*run.bag).uid, pick(2) == 0})));
                break;
            case Phase::Spin:
                // With none of the rarer extras, the list holds eight entries here, counting
                // frame, and half of them spin.
                for (int i = 0; i < 4; ++i) out.push_back(op("spinView"));
                out.push_back(op("spaceAction"));
                out.push_back(op("cycleBet"));
                out.push_back(op("toggleHold", reel()));
                if (pick(10) == 0) out.push_back(op("openHistory", Json::array({nullptr, true})));
                break;
            case Phase::Line: {
                auto lines = rules::legalLines(run);
                // A line half drawn is mostly finished before anything else.
                int draws = static_cast<int>(v.line.size()) < run.reels ? 6 : 1;
                for (int i = 0; i < draws && !lines.empty(); ++i) out.push_back(op("setLine", Json::array({pickOf(lines)})));
                for (int i = 0; i < 4; ++i) out.push_back(op("fireView"));
                out.push_back(op("fireIfComplete"));
                out.push_back(op("stepLine", Json::array({pickOf(std::vector<std::string>{"up", "down", "right", "left", "back"})})));
                out.push_back(op("nudgeView", reel()));
                out.push_back(op("rerollView", reel()));
                out.push_back(op("toggleArming"));
                out.push_back(op("dropWildView", cell()));
                out.push_back(op("fireGaugeView"));
                out.push_back(op("respinView"));
                break;
            }
            case Phase::Wheel:
                out.push_back(op("spinWheelView"));
                out.push_back(op("settleWheelView"));
                break;
            case Phase::Bonus:
                out.push_back(op("beginBonus"));
                // An unknown gunslinger has no bonus to name, so only beginBonus is offered then.
                if (const content::GunslingerDef* g = content.gunslingers.find(run.gunslinger))
                    out.push_back(op("enterBonus", Json::array({g->bonus})));
                break;
            case Phase::BuffaloSpin: out.push_back(op("spinBuffaloWheelView")); break;
            case Phase::BigSky:
                out.push_back(op("setSkyReady", Json::array({true})));
                out.push_back(op("skyGo"));
                break;
            case Phase::QuickDraw:
                out.push_back(op("duelDrawView", Json::array({rng_.next()})));
                out.push_back(op("duelEndView"));
                break;
            case Phase::Drop:
                out.push_back(op("dropBallView", Json::array({rng_.next()})));
                out.push_back(op("setBallsLeft", Json::array({pick(5)})));
                out.push_back(op("dropEndView"));
                break;
            case Phase::BuffaloBlast:
                out.push_back(op("setBlastChoice", cell()));
                out.push_back(op("setBlastStage", Json::array({pickOf(std::vector<std::string>{"ready", "reveal"})})));
                out.push_back(op("confirmBlast"));
                out.push_back(op("endBlastReveal"));
                break;
            case Phase::BuffaloHunt:
                out.push_back(op("huntShootView", cell()));
                out.push_back(op("setHuntStage", Json::array({pickOf(std::vector<std::string>{"ready", "reveal"})})));
                out.push_back(op("huntBankView"));
                out.push_back(op("endHuntReveal"));
                break;
            case Phase::Lost:
            case Phase::Won:
                out.push_back(op("setEndShow", Json::object({{"done", true}})));
                out.push_back(op("tapEnd"));
                out.push_back(op("startReview"));
                out.push_back(op("endReview"));
                out.push_back(op("leaveToTitle"));
                out.push_back(op("leaveToTitle"));
                break;
            default:  // the rounds that play themselves
                out.push_back(op("revealDone"));
                out.push_back(op("hurryBonus"));
                out.push_back(op("showBonusResult"));
                out.push_back(op("closeBonusResult"));
                break;
        }
        // Adds weight to ending a reveal in bonus phases, on top of the chance that next already
        // gives it.
        if (bonusPhase(run.phase) && v.revealing) out.push_back(op("revealDone"));
    }

    rules::Rng rng_;
    std::vector<std::string_view> names_;
    // Steps left until writes are accepted again; 0 means no refusal is running.
    int refuseLeft_ = 0;
};

// Shared by run and replay. Run times come from the clock, so a different start would make a
// recorded list play out differently.
constexpr std::int64_t START_CLOCK = 1'700'000'000'000;

// Where the game stands, for the report: the phase, and the view's places beyond it.
void noteReached(const Game& game, std::map<std::string, std::int64_t>& reached) {
    const ViewState& v = game.session().view.get();
    const rules::Run& run = *game.session().store.get().run;
    // On the title the phase of the run behind it is not counted. One step can add to several of
    // the entries below, so the totals may exceed the number of steps.
    if (v.screen == Screen::Title) ++reached["title"];
    else ++reached[std::string(rules::phaseName(run.phase))];
    if (v.panel != Panel::None) ++reached["panel:" + std::string(panelName(v.panel))];
    if (v.history) ++reached["history"];
    if (v.past) ++reached["replay"];
    if (v.review) ++reached["review"];
    if (v.bonusResult) ++reached["bonus-result"];
    if (v.revealing) ++reached["revealing"];
    if (run.practice && v.screen == Screen::Run) ++reached["practice"];
}

// The break kind, without the details that differ from one occurrence to the next.
std::string kindOf(const std::string& what) {
    // Cuts at the first digit, so "the meta record counts 3 finished runs" and the same text with
    // 5 both become "the meta record counts ". A text without digits is its own kind.
    auto cut = what.find_first_of("0123456789");
    return cut == std::string::npos ? what : what.substr(0, cut);
}

// Drops stretches of steps while the list still breaks the same way.
std::vector<Step> shrink(std::vector<Step> steps, const std::string& kind) {
    // Each candidate is played from empty storage. It must break with the same kind, or shrinking
    // could wander off to a different break.
    auto breaksAlike = [&](const std::vector<Step>& candidate) {
        auto found = replay(candidate);
        return found && kindOf(found->second) == kind;
    };
    // Caps the number of replays tried, since each one plays a whole list again.
    int budget = 400;
    // Tries big pieces first and halves them: eight steps are cut by 4, then 2, then 1.
    for (std::size_t chunk = std::max<std::size_t>(steps.size() / 2, 1); chunk >= 1 && budget > 0; chunk /= 2) {
        for (std::size_t from = 0; from < steps.size() && budget > 0;) {
            std::vector<Step> candidate(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(from));
            candidate.insert(candidate.end(), steps.begin() + static_cast<std::ptrdiff_t>(std::min(from + chunk, steps.size())), steps.end());
            --budget;
            // After a successful cut, from stays put because the following steps have moved into
            // its place. Only a failed cut moves on by one piece.
            if (!candidate.empty() && breaksAlike(candidate)) steps = std::move(candidate);
            else from += chunk;
        }
        if (chunk == 1) break;
    }
    // The steps after the break play no part.
    if (auto found = replay(steps)) steps.resize(static_cast<std::size_t>(found->first + 1));
    return steps;
}

}  // namespace

std::string stepText(const Step& step) {
    // The player can send text that is not valid UTF-8, on which a plain dump would throw; the
    // replace handler writes a substitute character instead.
    return step.name + " " + step.args.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Writes each step as a pair of name and arguments, the form that readSteps takes back.
Json stepsJson(const std::vector<Step>& steps) {
    Json out = Json::array();
    for (const Step& s : steps) out.push_back(Json::array({s.name, s.args}));
    return out;
}

// One malformed entry refuses the whole list, since leaving a step out would change what the rest
// does. The arguments may be any JSON, as apply and invoke have to cope with them.
std::optional<std::vector<Step>> readSteps(const Json& json) {
    if (!json.is_array()) return std::nullopt;
    std::vector<Step> steps;
    for (const Json& s : json) {
        if (!s.is_array() || s.size() != 2 || !s[0].is_string()) return std::nullopt;
        steps.push_back({s[0].get<std::string>(), s[1]});
    }
    return steps;
}

// Plays the steps on a new game and stops at the first break, giving its index from 0 and its
// text. Nothing is returned when the whole list plays through.
std::optional<std::pair<std::int64_t, std::string>> replay(const std::vector<Step>& steps) {
    Game game(START_CLOCK);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (auto broken = game.play(steps[i])) return std::make_pair(static_cast<std::int64_t>(i), *broken);
    }
    return std::nullopt;
}

Report run(const Options& options) {
    Report report;
    auto started = std::chrono::steady_clock::now();
    std::map<std::string, std::size_t> kinds;  // break kind -> its place in report.breaks
    // At least 1: with no steps in an episode, report.ops would stay put and the loop below would
    // not end.
    const std::int64_t episodeLength = std::max(options.episode, 1);
    while (report.ops < options.ops) {
        // Episode n uses the first seed plus n, so the seed noted with a break is enough to start
        // that episode again.
        std::int32_t seed = options.seed + static_cast<std::int32_t>(report.episodes++);
        // Every episode starts from empty storage on the same clock, so a list of steps replays it.
        Game game(START_CLOCK);
        Player player(seed);
        std::vector<Step> steps;
        for (std::int64_t i = 0; i < episodeLength && report.ops < options.ops; ++i) {
            Step step = player.next(game);
            // Recorded before it is played, so the list includes the step that breaks.
            steps.push_back(step);
            bool isOp = step.name != "reload" && step.name != "refuse" && step.name != "accept" && step.name != "advance";
            bool startsRun = step.name == "startRun" || step.name == "newGame" || step.name == "pressNewGame" ||
                             step.name == "startTutorial" || step.name == "confirmStartOver" || step.name == "skipTutorial";
            // A copy that shares ownership, not a reference: the step may replace the run or, on a
            // reload, destroy the whole session.
            const rules::RunPtr before = game.session().store.get().run;
            auto broken = game.play(step);
            ++report.steps;
            // Page steps count as steps but not as operations, and it is operations that the limit
            // and the progress reports go by.
            if (isOp && ++report.ops % 10000 == 0 && options.progress) options.progress(report.ops);
            const rules::RunPtr& after = game.session().store.get().run;
            // An operation that can start a run may also do nothing or lead elsewhere, so a start
            // counts only when the run was replaced by one without spins or beaten outlaws.
            if (startsRun && after != before && after->spins == 0 && after->beaten == 0) ++report.runsStarted;
            noteReached(game, report.reached);
            report.furthest = std::max(report.furthest, after->beaten);
            if (!broken) continue;
            std::string kind = kindOf(*broken);
            auto known = kinds.find(kind);
            // One break is kept per kind, the one with the lowest seed, and shrinking is spent
            // only on a break that is kept. Its place, at, refers to the episode as played, so it
            // can lie beyond the end of the shrunk steps.
            if (known == kinds.end() || report.breaks[known->second].seed > seed) {
                Break b{seed, i, *broken, options.shrink ? shrink(steps, kind) : steps};
                if (known == kinds.end()) {
                    kinds.emplace(kind, report.breaks.size());
                    report.breaks.push_back(std::move(b));
                } else {
                    report.breaks[known->second] = std::move(b);
                }
            }
            // A broken game is not played on, since later checks would mostly report the same
            // damage again. The totals below are still gathered for it.
            break;
        }
        report.reloads += game.reloads;
        report.refusedStretches += game.stretches;
        report.refusedWrites += game.local().refused;
        report.problems += game.problems;
        report.replays += game.replays;
        report.runsArchived += static_cast<std::int64_t>(game.archivedIds().size());
    }
    // Includes the time spent shrinking breaks, so opsPerSecond drops when there are any.
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report;
}

Json reportJson(const Report& report) {
    Json breaks = Json::array();
    for (const Break& b : report.breaks) {
        breaks.push_back({{"what", b.what}, {"seed", b.seed}, {"at", b.at}, {"steps", stepsJson(b.steps)}});
    }
    Json reached = Json::object();
    for (const auto& [where, steps] : report.reached) reached[where] = steps;
    // The speed is given as 0.0 when no time was measured, which avoids a division by zero.
    return {{"ops", report.ops},
            {"steps", report.steps},
            {"episodes", report.episodes},
            {"seconds", report.seconds},
            {"opsPerSecond", report.seconds > 0 ? static_cast<double>(report.ops) / report.seconds : 0.0},
            {"reloads", report.reloads},
            {"refusedStretches", report.refusedStretches},
            {"refusedWrites", report.refusedWrites},
            {"runsStarted", report.runsStarted},
            {"runsArchived", report.runsArchived},
            {"replays", report.replays},
            {"furthest", report.furthest},
            {"problems", report.problems},
            {"reached", reached},
            {"breaks", breaks}};
}

}  // namespace state::soak
