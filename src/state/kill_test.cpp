// The page killed between any two writes of an action: storage that dies after its n-th write (every
// later write and read refused), then a fresh page loading what made it to disk. Whatever n, the save
// loads, and it loads as the game before the action or after it: at most the action in flight is lost,
// the archive of a finished run included.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "src/rules/trail.h"
#include "src/state/controller_testing.h"

namespace state {
namespace {

using Json = nlohmann::json;
using rules::Phase;
namespace storage = platform::storage;

// What outlives the page: the local keys and the archive's stores.
struct Disk {
    std::map<std::string, std::string> local;
    std::map<std::string, std::map<std::string, std::string>> archive;
    friend bool operator==(const Disk&, const Disk&) = default;
};

// Counts the page's writes; once `writesLeft` runs out the page is dead.
struct Mortality {
    Disk& disk;
    std::optional<int> writesLeft;  // nothing: the page lives on
    int writes = 0;

    bool dead() const { return writesLeft && *writesLeft <= 0; }
    bool write() {
        if (dead()) return false;
        if (writesLeft) --*writesLeft;
        ++writes;
        return true;
    }
};

class MortalLocal final : public storage::Local {
public:
    explicit MortalLocal(Mortality& m) : m_(m) {}
    std::optional<std::string> read(std::string_view key) override {
        auto it = m_.disk.local.find(std::string(key));
        if (m_.dead() || it == m_.disk.local.end()) return std::nullopt;
        return it->second;
    }
    bool write(std::string_view key, std::string_view text) override {
        if (!m_.write()) return false;
        m_.disk.local[std::string(key)] = std::string(text);
        return true;
    }
    bool remove(std::string_view key) override {
        if (!m_.write()) return false;
        m_.disk.local.erase(std::string(key));
        return true;
    }

private:
    Mortality& m_;
};

// The archive database: one transaction is one write.
class MortalDatabase final : public storage::Database {
public:
    explicit MortalDatabase(Mortality& m) : m_(m) {}
    void put(std::vector<storage::Put> puts, std::vector<std::string> clearFirst, std::function<void(storage::Status)> done) override {
        if (!m_.write()) return done(storage::Status::Failed);
        for (const std::string& store : clearFirst) m_.disk.archive[store].clear();
        for (storage::Put& p : puts) m_.disk.archive[p.store][p.key] = std::move(p.text);
        done(storage::Status::Done);
    }
    void readAll(std::string store, std::function<void(storage::Status, storage::Entries)> done) override {
        if (m_.dead()) return done(storage::Status::Failed, {});
        storage::Entries out;
        for (const auto& [key, text] : m_.disk.archive[store]) out.emplace_back(key, text);
        done(storage::Status::Done, std::move(out));
    }
    void read(std::string store, std::string key, std::function<void(storage::Status, std::optional<std::string>)> done) override {
        if (m_.dead()) return done(storage::Status::Failed, std::nullopt);
        const auto& entries = m_.disk.archive[store];
        auto it = entries.find(key);
        done(storage::Status::Done, it == entries.end() ? std::nullopt : std::optional<std::string>(it->second));
    }

private:
    Mortality& m_;
};

// One page load over a disk.
struct Page {
    explicit Page(Disk& disk)
        : mortality{disk},
          local(mortality),
          store(local),
          archive(std::make_unique<MortalDatabase>(mortality)),
          keeper(store, clock, &archive),
          controller(Controller::Parts{*rules::tables().content, store, view, keeper, &archive, nullptr, sounds, page}) {
        archive.log = [](std::string_view) {};
    }

    Mortality mortality;
    MortalLocal local;
    GameStore store;
    Archive archive;
    PlayClock clock;
    RunKeeper keeper;
    ViewStore view;
    RecordedSounds sounds;
    testing::FakePage page;
    Controller controller;
};


struct Op {
    std::string name;
    Json args = Json::array();
};
std::string opText(const Op& op) { return op.name + " " + op.args.dump(); }

void play(Page& p, const Op& op) {
    // Inputs come a little apart, as a player's do.
    p.page.advance(10);
    auto problem = invoke(p.controller, op.name, op.args);
    ASSERT_FALSE(problem) << opText(op) << ": " << *problem;
}

// A steady player: through the opening, onto the trail, into the fight, spinning and firing until
// the fight is over. `reckless` raises the bet before every spin, so the coins run out sooner.
Op nextOp(Page& p, bool reckless, int& turn) {
    const ViewState& v = p.view.get();
    const rules::Run& run = *p.store.get().run;
    ++turn;
    if (v.revealing) return {"revealDone"};
    if (v.panel != Panel::None) return {"closePanel"};
    if (v.screen == Screen::Title) return {p.controller.canContinue() ? "continueRun" : "newGame"};
    if (v.bonusResult) return {"closeBonusResult"};
    auto first = [](const std::vector<std::string>& keys) { return Json::array({keys.empty() ? std::string() : keys.front()}); };
    switch (run.phase) {
        case Phase::Gunslinger: return {"rideAs", Json::array({"cowboy"})};
        case Phase::Church: return {"leaveChurch", Json::array({true})};
        case Phase::Booster: return {"unpackSaddlebag"};
        case Phase::Draft: return {"pickDraftCharm", first(rules::offerKeys(run))};
        case Phase::Vault: return {"pickVaultTrophy", first(rules::offerKeys(run))};
        case Phase::Potion: return {"closePotion"};
        case Phase::Map: {
            auto places = rules::forkPlaces(run);
            if (!rules::gapDone(run) && !places.empty()) return {"goToPlace", Json::array({places.front()})};
            return {"rideOut"};
        }
        case Phase::Place: return {"leavePlaceView"};
        case Phase::Spin:
            if (reckless && turn % 2) return {"cycleBet"};
            return {"spinView"};
        case Phase::Line: {
            auto lines = rules::legalLines(run);
            if (static_cast<int>(v.line.size()) < run.reels && !lines.empty()) return {"setLine", Json::array({lines.front()})};
            return {"fireView"};
        }
        case Phase::Wheel: return {turn % 2 ? "spinWheelView" : "settleWheelView"};
        case Phase::Bonus: return {"beginBonus"};
        default: {
            // The rounds: each tries its own moves in turn.
            static const std::vector<Op> moves = {
                {"spinBuffaloWheelView"}, {"setSkyReady", Json::array({true})}, {"skyGo"}, {"duelDrawView", Json::array({0.5})},
                {"duelEndView"}, {"dropBallView", Json::array({0.5})}, {"dropEndView"}, {"setBlastChoice", Json::array({0})},
                {"setBlastStage", Json::array({"ready"})}, {"confirmBlast"}, {"endBlastReveal"}, {"huntShootView", Json::array({0})},
                {"setHuntStage", Json::array({"ready"})}, {"huntBankView"}, {"endHuntReveal"}, {"showBonusResult"}, {"revealDone"}};
            return moves[static_cast<std::size_t>(turn) % moves.size()];
        }
    }
}

// What a fresh page makes of a disk: the three parts as it then holds them, and the archive.
struct Loaded {
    std::string run, meta, settings;
    std::map<std::string, std::map<std::string, std::string>> archive;
    friend bool operator==(const Loaded&, const Loaded&) = default;
};

Loaded load(Disk disk) {
    Loaded out;
    Page p(disk);
    out.archive = disk.archive;
    const GameState& g = p.store.get();
    out.run = storedRunText(*g.run, g.active);
    out.meta = storedMetaText(*g.meta);
    out.settings = storedSettingsText(*g.settings);
    return out;
}

// The save loads: a stored run is taken, never dropped, and every archived run loads for replay.
void expectLoads(const Disk& disk, const std::string& what) {
    if (auto stored = disk.local.find(RUN_KEY); stored != disk.local.end()) {
        Json parsed = Json::parse(stored->second, nullptr, false);
        ASSERT_TRUE(parsed.is_object() && parsed.contains("run")) << what;
        LoadedRun run = loadRun(parsed["run"]);
        EXPECT_TRUE(run) << what << ": the stored run is dropped: " << run.problem;
    }
    if (auto runs = disk.archive.find("runs"); runs != disk.archive.end()) {
        for (const auto& [id, text] : runs->second) EXPECT_TRUE(loadRunText(text)) << what << ": the archived run " << id << " does not load";
    }
}

std::string differs(const Loaded& a, const Loaded& b) {
    std::string out;
    if (a.run != b.run) out += " run";
    if (a.meta != b.meta) out += " meta";
    if (a.settings != b.settings) out += " settings";
    if (a.archive != b.archive) out += " archive";
    return out;
}

// The actions played, in order: the practice started and skipped (the real run at the church), its opening, spins and fires until the first fight is
// won, the run given up (finished and archived), then a new run played recklessly until it is lost.
std::vector<Op> script() {
    Disk disk;
    Page p(disk);
    std::vector<Op> ops;
    int turn = 0;
    auto playUntil = [&](bool reckless, const std::function<bool(const rules::Run&)>& done) {
        for (int i = 0; i < 600 && !done(*p.store.get().run); ++i) {
            ops.push_back(nextOp(p, reckless, turn));
            play(p, ops.back());
        }
    };
    for (Op op : {Op{"startTutorial"}, Op{"skipTutorial"}}) {
        ops.push_back(op);
        play(p, op);
    }
    playUntil(false, [](const rules::Run& r) { return r.beaten >= 1 && r.phase == Phase::Map; });
    EXPECT_GE(p.store.get().run->beaten, 1) << "the first fight was never won";
    for (Op op : {Op{"openSettings"}, Op{"askAbandon"}, Op{"abandonRun"}, Op{"newGame"}}) {
        ops.push_back(op);
        play(p, op);
    }
    playUntil(true, [](const rules::Run& r) { return r.phase == Phase::Lost || r.phase == Phase::Won; });
    EXPECT_EQ(p.store.get().run->phase, Phase::Lost) << "the reckless run never ended";
    return ops;
}

TEST(Kill, AtMostTheActionInFlightIsLost) {
    const std::vector<Op> ops = script();
    // The disk before every action and the writes each makes, with nothing killed.
    std::vector<Disk> disks;
    std::vector<int> writes;
    {
        Disk disk;
        Page p(disk);
        for (const Op& op : ops) {
            disks.push_back(disk);
            int before = p.mortality.writes;
            play(p, op);
            writes.push_back(p.mortality.writes - before);
        }
        disks.push_back(disk);
    }
    int kills = 0;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (writes[i] == 0) continue;
        const Loaded before = load(disks[i]), after = load(disks[i + 1]);
        for (int n = 0; n < writes[i]; ++n) {
            std::string what = "killed after write " + std::to_string(n) + " of " + std::to_string(writes[i]) + " of action " +
                               std::to_string(i) + " (" + opText(ops[i]) + ")";
            Disk disk;
            Page p(disk);
            for (std::size_t j = 0; j < i; ++j) play(p, ops[j]);
            p.mortality.writesLeft = n;
            play(p, ops[i]);
            expectLoads(disk, what);
            Loaded found = load(disk);
            // Storage writes one key at a time; killed between the run and the meta record, the run
            // loads with the old record, which learns what the run shows and how it ended as it loads.
            EXPECT_TRUE(found == before || found == after)
                << what << ": loads as neither the game before it (differs in" << differs(found, before) << ") nor after it (differs in"
                << differs(found, after) << ")";
            ++kills;
            if (::testing::Test::HasFailure()) return;
        }
    }
    EXPECT_GT(kills, 0);
}

}  // namespace
}  // namespace state
