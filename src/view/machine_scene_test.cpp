// The machine on a recording stage over the whole game's stores: the pointer's trail and sparkles, a
// long press that opens a symbol's card, kissed and blinded reels, the last rites played stage by stage,
// plates whose art has not arrived, and the grid shown while a spin or a fired line plays.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "decl/css/css.h"
#include "src/gfx/gfx.h"
#include "src/rules/rules.h"
#include "src/rules/testing/fixture.h"
#include "src/state/controller_testing.h"
#include "src/view/machine.h"
#include "src/view/renderer.h"
#include "src/view/test_gpu.h"

namespace view {
namespace {

using rules::Phase;

struct MachineOnStage {
    state::testing::Harness h;
    Renderer renderer{std::make_unique<testing::TestGpu>(), RendererOptions{}, nullptr};
    std::unique_ptr<MachineScene> machine;
    gfx::RecordingBackend backend;

    // A fight of a run from seed 777, or the practice's.
    explicit MachineOnStage(bool practice = false) {
        if (practice) {
            h.controller.pressNewGame();
        } else {
            h.tutor();
            h.call("startRun", {777});
            h.call("rideAs", {"cowboy"});
            h.call("leaveChurch", {false});
            h.call("rideOut");
        }
        machine = std::make_unique<MachineScene>(MachineParts{renderer, h.controller, h.sounds, nullptr});
        h.store.subscribe([this](const state::GameState&, const state::GameState&) { machine->storesChanged(); });
        h.view.subscribe([this](const state::ViewState&, const state::ViewState&) { machine->storesChanged(); });
        machine->storesChanged();
    }
    nlohmann::json facts() const { return machine->facts(); }
    void frames(double seconds) {
        for (double t = 0; t < seconds; t += 0.05) renderer.clock().frame(0.05);
    }
    // Plays the reveal under way to its end on the frame clock.
    void playOut() {
        for (int i = 0; i < 2000 && h.v().revealing; ++i) renderer.clock().frame(0.05);
        ASSERT_FALSE(h.v().revealing);
    }
    void spin() {
        h.call("spinView");
        playOut();
        ASSERT_EQ(h.run().phase, Phase::Line);
    }
    std::vector<std::string> drawn() {
        renderer.stage().render(backend);
        return backend.lines();
    }
    bool drawnHas(const std::string& part) {
        std::vector<std::string> lines = drawn();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    gfx::Point cell(int c) const {
        nlohmann::json p = facts()["cells"][static_cast<std::size_t>(c)];
        return {p[0].get<float>(), p[1].get<float>()};
    }
    void pointer(int type, gfx::Point at) {
        gfx::PointerInput in;
        in.id = 1;
        in.at = at;
        renderer.pointer(type, in);
    }
    void setRun(const rules::RunPtr& run) {
        state::GamePatch patch;
        patch.run = run;
        h.store.set(std::move(patch));
    }
    int rows() const { return h.run().rows; }
};

TEST(MachineScene, ASwipeLeavesATrailAndSparklesThenABeamOnceTheLineStarts) {
    MachineOnStage m;
    m.spin();
    int rows = m.rows();
    gfx::Point a = m.cell(0), b = m.cell(rows);
    m.pointer(0, {a.x - 45, a.y});
    // Still left of the first reel's cells: only the ribbon follows the finger.
    m.pointer(1, {a.x - 35, a.y});
    m.frames(0.05);
    EXPECT_TRUE(m.drawnHas("machine-trail: graphics"));
    EXPECT_GE(m.facts()["trail"].get<int>(), 2);
    // Across the reels: the path starts, sparkles drop from the finger.
    for (int k = 0; k <= 10; ++k) m.pointer(1, {a.x + (b.x - a.x) * k / 10.f, a.y});
    m.frames(0.05);
    EXPECT_EQ(m.h.v().line, (rules::Path{0, rows}));
    EXPECT_GT(m.facts()["bits"].get<int>(), 0);
    // The trail fades with its age while the finger rests, down to its tip.
    m.frames(0.5);
    EXPECT_EQ(m.facts()["trail"].get<int>(), 1);
    m.pointer(2, b);
    m.frames(0.05);
    EXPECT_EQ(m.facts()["trail"].get<int>(), 0);
    EXPECT_FALSE(m.drawnHas("machine-trail: graphics "));
}

// Between spins a glint runs over a shown symbol every few seconds; none while the reels turn.
TEST(MachineScene, GlintsRunOverTheSymbolsBetweenSpins) {
    MachineOnStage m;
    m.spin();
    std::vector<double> starts;
    int last = -1;
    double t = 0;
    for (; t < 16; t += 0.05) {
        m.renderer.clock().frame(0.05);
        int cell = m.facts()["glint"].get<int>();
        if (cell >= 0 && last < 0) {
            starts.push_back(t);
            std::string shown = m.facts()["showing"][static_cast<std::size_t>(cell / m.h.run().rows)][static_cast<std::size_t>(cell % m.h.run().rows)];
            EXPECT_FALSE(shown.empty()) << "a glint at " << t << " s over the emptied cell " << cell;
            EXPECT_TRUE(m.drawnHas("machine-fx: graphics ")) << "the glint is drawn";
        }
        last = cell;
    }
    ASSERT_GE(starts.size(), 2u) << "glints in 16 s of rest";
    for (std::size_t i = 1; i < starts.size(); ++i) {
        double gap = starts[i] - starts[i - 1];
        EXPECT_GE(gap, 3.0);
        EXPECT_LE(gap, 7.0 + 0.7 + 0.1);
    }
    // None while a fired line plays out.
    m.h.controller.setLine(rules::legalLines(m.h.run()).front());
    m.h.call("fireView");
    for (int i = 0; i < 2000 && m.h.v().revealing; ++i) {
        m.renderer.clock().frame(0.05);
        EXPECT_EQ(m.facts()["glint"].get<int>(), -1);
    }
}

// The charge meter's lamps over the HUD's coin: as many lit as the run's charge, none without the mark.
TEST(MachineScene, TheChargeRingLightsALampPerCharge) {
    MachineOnStage m;
    auto withMark = [&](bool mark) {
        auto find = [mark](std::string_view name) -> std::optional<gfx::Rect> {
            if (mark && name == "charge-ring") return gfx::Rect{250, 20, 106, 106};
            return std::nullopt;
        };
        m.machine = std::make_unique<MachineScene>(MachineParts{m.renderer, m.h.controller, m.h.sounds, find});
        m.machine->storesChanged();
        m.frames(0.1);
    };
    withMark(true);
    int lamps = rules::chargeMax(m.h.run());
    ASSERT_GT(lamps, 1);
    EXPECT_EQ(m.facts()["ring"], (nlohmann::json{{"lamps", lamps}, {"lit", 0}, {"flare", -1}, {"ghost", false}}));
    EXPECT_TRUE(m.drawnHas("machine-charge-ring: graphics "));
    m.setRun(rules::testing::edited(m.h.store.get().run, [](rules::Run& r, rules::Fight&) { r.charge = 2; }));
    m.frames(0.1);
    EXPECT_EQ(m.facts()["ring"]["lit"], 2);
    withMark(false);
    EXPECT_TRUE(m.facts()["ring"].is_null()) << "no mark, no ring";
}

TEST(MachineScene, ALongPressOpensTheSymbolsCardAndPicksNothing) {
    MachineOnStage m;
    // Before the first spin the resting reels open no card.
    m.pointer(0, m.cell(0));
    m.frames(0.6);
    EXPECT_EQ(m.h.v().peek, std::nullopt);
    m.pointer(2, m.cell(0));

    m.spin();
    const rules::Grid& grid = *m.h.run().grid;
    int full = -1;
    for (int c = 0; c < static_cast<int>(grid.size()) && full < 0; ++c) {
        if (grid[static_cast<std::size_t>(c)] && !grid[static_cast<std::size_t>(c)]->def->dust) full = c;
    }
    ASSERT_GE(full, 0);
    const rules::SymbolInstance& s = *grid[static_cast<std::size_t>(full)];
    struct Case {
        const char* name;
        double hold;
        bool peeks;
    };
    for (const Case& c : {Case{"a short tap picks", 0.2, false}, Case{"a long press peeks", 0.6, true}}) {
        SCOPED_TRACE(c.name);
        m.h.call("setLine", nlohmann::json::array({nlohmann::json::array()}));
        m.pointer(0, m.cell(full));
        m.frames(c.hold);
        if (c.peeks) {
            EXPECT_EQ(m.h.v().peek, fmt::format("symbol:{}:{}", s.kind(), s.tier));
        } else {
            EXPECT_EQ(m.h.v().peek, std::nullopt);
        }
        m.pointer(2, m.cell(full));
        EXPECT_EQ(m.h.v().peek, std::nullopt);
        // A tap on the first reel starts the line there; a card that was opened picks nothing.
        bool picked = !m.h.v().line.empty();
        EXPECT_EQ(picked, !c.peeks && full / m.rows() == 0);
    }

    // A blinded reel's symbols stay hidden: no card, and its cells lie face down.
    int reel = full / m.rows();
    m.setRun(rules::testing::edited(m.h.store.get().run, [&](rules::Run&, rules::Fight& f) { f.blind = {reel}; }));
    m.pointer(0, m.cell(full));
    m.frames(0.6);
    EXPECT_EQ(m.h.v().peek, std::nullopt);
    m.pointer(2, m.cell(full));
}

TEST(MachineScene, KissedReelsAreVeiledAndEmptiedAroundTheirKiss) {
    MachineOnStage m;
    m.spin();
    int rows = m.rows();
    int kiss = rows + 1;  // the middle of the second reel
    // The outlaw's turn left a kiss: the rest of its reel shows empty under a veil, the kiss its lips.
    m.setRun(rules::testing::edited(m.h.store.get().run, [&](rules::Run& r, rules::Fight& f) {
        r.phase = Phase::Spin;
        r.events = rules::share(rules::Events{});
        f.hearts = {kiss};
    }));
    m.frames(0.1);
    std::vector<std::string> lines = m.drawn();
    auto veil = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("machine-veils: graphics", 0) == 0; });
    ASSERT_NE(veil, lines.end());
    // A veil over every other cell of the reel, and the lips drawn as curves over the kiss.
    std::size_t veils = 0;
    for (std::size_t at = veil->find("round-rect"); at != std::string::npos; at = veil->find("round-rect", at + 1)) ++veils;
    EXPECT_EQ(veils, static_cast<std::size_t>(rows - 1));
    EXPECT_NE(veil->find("cubic"), std::string::npos);
    // The other cells of the reel give no card: they are empty.
    for (int i = 0; i < rows; ++i) {
        m.pointer(0, m.cell(rows + i));
        m.frames(0.6);
        EXPECT_EQ(m.h.v().peek.has_value(), false) << i;
        m.pointer(2, m.cell(rows + i));
    }
}

TEST(MachineScene, ThePracticeShowsTheLineToSwipe) {
    MachineOnStage m(true);
    ASSERT_TRUE(m.h.run().practice);
    for (int i = 0; i < 20 && m.h.run().phase != Phase::Spin; ++i) {
        // The practice's opening, taken as the player takes it.
        const rules::Run& r = m.h.run();
        if (r.phase == Phase::Map) m.h.controller.rideOut();
        else if (r.phase == Phase::Church) m.h.controller.leaveChurch(true);
        else if (r.phase == Phase::Booster) m.h.controller.unpackSaddlebag();
        else break;
        m.h.settle();
    }
    ASSERT_EQ(m.h.run().phase, Phase::Spin);
    m.spin();
    std::vector<int> guide = prescribedLine(m.h.run());
    ASSERT_EQ(guide.size(), static_cast<std::size_t>(m.h.run().reels));
    auto guideLine = [&] {
        std::vector<std::string> lines = m.drawn();
        auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("machine-guide: graphics", 0) == 0; });
        return at == lines.end() ? std::string() : *at;
    };
    auto rings = [](const std::string& line) {
        std::size_t n = 0;
        for (std::size_t at = line.find("round-rect"); at != std::string::npos; at = line.find("round-rect", at + 1)) ++n;
        return n;
    };
    m.frames(0.1);
    // Every cell of the prescribed line is ringed until it is picked.
    EXPECT_EQ(rings(guideLine()), guide.size());
    m.h.call("setLine", nlohmann::json::array({rules::Path{guide.front()}}));
    m.frames(0.1);
    EXPECT_EQ(rings(guideLine()), guide.size() - 1);
    // A guide only while the line is being picked.
    m.h.call("setLine", nlohmann::json::array({guide}));
    m.h.call("fireView");
    m.frames(0.1);
    EXPECT_EQ(rings(guideLine()), 0u);
}

TEST(MachineScene, PlatesWithoutTheirArtShowTheSymbolsName) {
    MachineOnStage m;
    m.spin();
    // The test device never delivers the atlas pages: every symbol's name stands in for its picture.
    const rules::Grid& grid = *m.h.run().grid;
    m.frames(0.1);
    std::vector<std::string> lines = m.drawn();
    int named = 0;
    for (const rules::Cell& c : grid) {
        if (!c || c->def->dust) continue;
        std::string name = c->def->name;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
        named += std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find("text \"" + name + "\"") != std::string::npos; });
    }
    EXPECT_GT(named, 0);
}

TEST(MachineScene, TheReelsShowWhatFiredUntilTheRevealChangesIt) {
    MachineOnStage m;
    for (int turn = 0; turn < 4 && m.h.run().phase == Phase::Spin; ++turn) {
        // A spin is committed before its reveal: the reels spin away from what they showed.
        nlohmann::json before = m.facts()["showing"];
        m.h.call("spinView");
        EXPECT_EQ(m.facts()["showing"], before) << "turn " << turn;
        m.playOut();
        // A fired line plays its acts over the symbols that fired, though the rules have already
        // emptied the spent and broken ones; only the reveal's end shows the grid as it is now.
        nlohmann::json fired = m.facts()["showing"];
        std::vector<rules::Path> lines = rules::legalLines(m.h.run());
        ASSERT_FALSE(lines.empty());
        // The middle row: on this seed its first symbol does nothing and then breaks.
        rules::Path middle;
        for (int r = 0; r < m.h.run().reels; ++r) middle.push_back(r * m.rows() + m.rows() / 2);
        bool legal = std::find(lines.begin(), lines.end(), middle) != lines.end();
        m.h.call("setLine", nlohmann::json::array({legal ? middle : lines.front()}));
        m.h.call("fireView");
        ASSERT_TRUE(m.h.v().revealing);
        EXPECT_EQ(m.facts()["showing"], fired) << "turn " << turn;
        // A "0" never floats over a cell that shows nothing.
        for (int i = 0; i < 2000 && m.h.v().revealing; ++i) {
            m.renderer.clock().frame(0.05);
            nlohmann::json f = m.facts();
            for (const nlohmann::json& said : f["saying"]) {
                int c = said["cell"].get<int>();
                if (said["text"] != "0" || c < 0) continue;
                EXPECT_NE(f["showing"][static_cast<std::size_t>(c / m.rows())][static_cast<std::size_t>(c % m.rows())], "") << "turn " << turn << " cell " << c;
            }
        }
        ASSERT_FALSE(m.h.v().revealing);
        EXPECT_EQ(m.facts()["showing"], nlohmann::json(landedColumns(m.h.run()))) << "turn " << turn;
    }
}

TEST(MachineScene, TheLastRitesPlayStageByStageOverTheDeadBoard) {
    MachineOnStage m;
    // Nothing but Dust in the bag: every paid spin is dead, and the rites try to save it.
    m.setRun(rules::testing::edited(m.h.store.get().run, [](rules::Run& r, rules::Fight&) {
        r.trophy = "last-rites";
        rules::Bag dust;
        for (const rules::SymbolInstance& s : *r.bag) {
            if (s.def->dust) dust.push_back(s);
        }
        r.bag = rules::share(std::move(dust));
    }));
    for (int turn = 0; turn < 12; ++turn) {
        m.h.call("spinView");
        bool saved = std::any_of(m.h.run().events->begin(), m.h.run().events->end(), [](const rules::RunEvent& e) { return e.type == rules::EventType::LastRites; });
        double darkest = 0;
        bool ritesShown = false;
        for (int i = 0; i < 2000 && m.h.v().revealing; ++i) {
            m.renderer.clock().frame(0.05);
            darkest = std::max(darkest, m.facts()["dusk"].get<double>());
            ritesShown = ritesShown || m.facts()["rites"].get<bool>();
        }
        ASSERT_FALSE(m.h.v().revealing);
        EXPECT_TRUE(ritesShown);
        EXPECT_GT(darkest, 0.2);
        m.frames(2);
        EXPECT_EQ(m.facts()["dusk"].get<double>(), 0);
        if (saved) {
            // The saved board shows what the rites made of it.
            int shown = 0;
            for (const rules::Cell& c : *m.h.run().grid) shown += c && !c->def->dust;
            EXPECT_GT(shown, 0);
            return;
        }
        auto lines = rules::legalLines(m.h.run());
        m.h.call("setLine", nlohmann::json::array({lines.front()}));
        m.h.call("fireView");
        m.playOut();
        if (m.h.run().phase != Phase::Spin) break;
    }
}

// Frames until the scene stops moving; false when it never does.
bool settles(MachineOnStage& m, double within = 5) {
    for (double t = 0; t < within; t += 0.05) {
        if (!m.renderer.clock().frame(0.05).moved) return true;
    }
    return false;
}

// A reel's tab nudges it down a row or spins it again, by a tap; either motion plays and ends with the
// reel showing the run's new symbols, and the scene goes quiet again.
TEST(MachineScene, TheTabsNudgeAndRerollTheirReel) {
    struct Case {
        const char* trophy;
        const char* label;
        rules::EventType event;
    };
    for (Case c : {Case{"croupiers-thumb", "NUDGE ▼", rules::EventType::Nudged}, Case{"loaded-dice", "REROLL", rules::EventType::Rerolled}}) {
        SCOPED_TRACE(c.trophy);
        MachineOnStage m;
        m.setRun(rules::testing::edited(m.h.store.get().run, [&](rules::Run& r, rules::Fight&) { r.trophy = c.trophy; }));
        m.spin();
        nlohmann::json tabs = m.facts()["tabs"];
        ASSERT_EQ(tabs.size(), static_cast<std::size_t>(m.h.run().reels));
        EXPECT_EQ(tabs[1]["label"], c.label);
        EXPECT_TRUE(tabs[1]["live"].get<bool>());
        EXPECT_TRUE(m.drawnHas("machine-tabs: graphics"));
        gfx::Point at{tabs[1]["x"].get<float>(), tabs[1]["y"].get<float>()};
        m.pointer(0, at);
        m.pointer(2, at);
        const auto& events = *m.h.run().events;
        ASSERT_TRUE(std::any_of(events.begin(), events.end(), [&](const rules::RunEvent& e) { return e.type == c.event; }));
        m.frames(0.05);
        EXPECT_TRUE(m.facts()["tabs"][1]["moving"].get<bool>()) << "the reel moves";
        EXPECT_FALSE(m.facts()["tabs"][0]["moving"].get<bool>()) << "only that reel";
        EXPECT_TRUE(settles(m));
        EXPECT_FALSE(m.facts()["tabs"][1]["moving"].get<bool>());
        std::vector<std::vector<StripEntry>> landed = landedColumns(m.h.run());
        EXPECT_EQ(m.facts()["showing"][1], nlohmann::json(landed[1]));
        // Its one use spent, the tab goes dim and a tap does nothing.
        nlohmann::json after = m.facts()["tabs"][1];
        EXPECT_FALSE(after["live"].get<bool>());
        if (c.event == rules::EventType::Nudged) EXPECT_EQ(after["label"], "NUDGED");
        rules::RunPtr before = m.h.store.get().run;
        m.pointer(0, at);
        m.pointer(2, at);
        EXPECT_EQ(m.h.store.get().run, before);
    }
}

// Coins an act pays fly from its cell to the HUD's purse and a lamp a line lights sends up a ghost
// buffalo; a full meter calls the herd and the bonus darkens the board; each ends.
TEST(MachineScene, CoinsGhostsAndTheBonusDarkPlayAndEnd) {
    MachineOnStage m;
    auto find = [](std::string_view name) -> std::optional<gfx::Rect> {
        if (name == "coins") return gfx::Rect{290, 60, 60, 30};
        if (name == "charge-ring") return gfx::Rect{250, 20, 106, 106};
        return std::nullopt;
    };
    m.machine = std::make_unique<MachineScene>(MachineParts{m.renderer, m.h.controller, m.h.sounds, find});
    m.machine->storesChanged();
    bool flew = false, ghost = false, charged = false;
    for (int turn = 0; turn < 12 && !(flew && ghost); ++turn) {
        if (m.h.run().phase == Phase::Spin) m.spin();
        if (m.h.run().phase != Phase::Line) break;
        // A line that charges while no ghost has risen, else one that pays.
        std::vector<rules::Path> lines = rules::legalLines(m.h.run());
        rules::Path pick = lines.front();
        for (const rules::Path& p : lines) {
            auto l = rules::previewLine(m.h.run(), p);
            if (l && (ghost ? l->totals.pays > 0 : l->charges)) pick = p;
        }
        m.h.controller.setLine(pick);
        m.h.call("fireView");
        const auto& events = *m.h.run().events;
        charged = charged || std::any_of(events.begin(), events.end(), [](const rules::RunEvent& e) { return e.type == rules::EventType::Charged; });
        for (int i = 0; i < 2000 && m.h.v().revealing; ++i) {
            m.renderer.clock().frame(0.05);
            flew = flew || m.facts()["coinsFlying"].get<int>() > 0;
            ghost = ghost || (m.facts()["ring"].is_object() && m.facts()["ring"]["ghost"].get<bool>());
        }
    }
    EXPECT_TRUE(flew) << "no line paid in twelve turns";
    EXPECT_EQ(ghost, charged) << "a lamp lit with its ghost";
    EXPECT_TRUE(settles(m));
    EXPECT_EQ(m.facts()["coinsFlying"], 0);
    EXPECT_FALSE(m.facts()["ring"]["ghost"].get<bool>());

    // The practice's bonus stays on the reels: its intro darkens the board, and the dark lifts.
    MachineOnStage b(true);
    b.spin();
    b.setRun(rules::testing::edited(b.h.store.get().run, [](rules::Run& r, rules::Fight&) { r.phase = Phase::Bonus; }));
    b.h.call("beginBonus");
    ASSERT_TRUE(b.h.v().revealing);
    double dark = 0;
    for (int i = 0; i < 2000 && b.h.v().revealing; ++i) {
        b.renderer.clock().frame(0.05);
        dark = std::max(dark, b.facts()["bonusDark"].get<double>());
    }
    EXPECT_NEAR(dark, css::LOOK().BONUS_DARK, 0.01);
    EXPECT_TRUE(settles(b));
    EXPECT_EQ(b.facts()["bonusDark"], 0) << "the dark never stays";
}

}  // namespace
}  // namespace view
