// The view's names and what it derives from both stores: the scene, the speech and the coach's step.
#include <algorithm>
#include <array>
#include <cmath>

#include "src/state/view_store.h"

namespace state {

namespace {

using rules::Phase;

// Indexed by the value of Panel, so the order here must match the enum; a panel inserted in one
// place only would shift the names after it.
constexpr std::array<std::string_view, 13> PANEL_NAMES = {
    "none", "settings", "preferences", "tools", "update", "diagnostics", "install",
    "restore", "credits", "abandon", "bag", "wall", "runs",
};

constexpr std::array<std::string_view, 7> SCENE_NAMES = {
    "title", "gunslinger", "church", "prizes", "map", "place", "fight",
};

// A coach step's moment against the run's: the step's place in the order spin 1, line 1, spin 2, ...
int momentRank(std::string_view at, int n) { return at == "spin" ? 2 * n : 2 * n + 1; }

// Shared gate of the coach and the speech: neither shows under a panel, during a turn show or
// while something is being unboxed.
bool onQuietRunScreen(const ViewState& view) {
    return view.screen == Screen::Run && view.panel == Panel::None && !view.revealing && !view.unboxing;
}

}  // namespace

std::string_view panelName(Panel panel) { return PANEL_NAMES[static_cast<std::size_t>(panel)]; }

// The reverse of panelName, by exact match; an unknown name gives nullopt and not Panel::None.
std::optional<Panel> panelNamed(std::string_view name) {
    for (std::size_t i = 0; i < PANEL_NAMES.size(); ++i) {
        if (PANEL_NAMES[i] == name) return static_cast<Panel>(i);
    }
    return std::nullopt;
}

std::string_view sceneName(Scene scene) { return SCENE_NAMES[static_cast<std::size_t>(scene)]; }

// The checks go from strongest to weakest: the title hides the run, and a running show, bonus
// result or history keeps the fight on screen even if the phase has already moved on to, say,
// Booster.
Scene runScene(const GameState& game, const ViewState& view) {
    if (view.screen == Screen::Title) return Scene::Title;
    if (view.revealing || view.bonusResult || view.history) return Scene::Fight;
    if (view.review) return Scene::Map;
    switch (game.run->phase) {
        case Phase::Gunslinger: return Scene::Gunslinger;
        case Phase::Church: return Scene::Church;
        case Phase::Booster:
        case Phase::Draft:
        case Phase::Vault:
        case Phase::Potion: return Scene::Prizes;
        case Phase::Map: return Scene::Map;
        case Phase::Place: return Scene::Place;
        default: return Scene::Fight;
    }
}

// Walks the steps from view.coach onwards and returns the first one due now. It relies on the
// steps being listed in the order of their moments, since the first later one ends the search.
std::optional<int> coachStep(const content::Content& content, const GameState& game, const ViewState& view) {
    const rules::Run& run = *game.run;
    if (!run.practice || !onQuietRunScreen(view)) return std::nullopt;
    const auto& steps = content.steps;
    bool down = run.fight && run.fight->hp <= 0;
    std::optional<int> rank;
    if (!down) {
        if (run.phase == Phase::Spin) rank = momentRank("spin", run.spins + 1);
        else if (run.phase == Phase::Line) rank = momentRank("line", run.spins);
        else return std::nullopt;
    }
    bool lineLegal = !view.line.empty() && rules::lineLegal(run, view.line);
    for (int i = std::max(0, view.coach); i < static_cast<int>(steps.size()); ++i) {
        const content::StepDef& step = steps[static_cast<std::size_t>(i)];
        // With the enemy down only "down" steps count, and both branches leave the iteration here,
        // so the empty rank is never read below.
        if (down) {
            if (step.at == "down") return i;
            continue;
        }
        if (step.at == "down") return std::nullopt;
        int at = momentRank(step.at, step.n);
        if (at < *rank) continue;
        if (at > *rank) return std::nullopt;
        // A step waiting for a line is fulfilled once the drawn line is legal, and one waiting for
        // a cut is passed over when the run has no removals; the next step may then show.
        if (step.wait == "line" && lineLegal) continue;
        if (step.wait == "cut" && run.removals <= 0) continue;
        return i;
    }
    return std::nullopt;
}

std::optional<Speech> speechFor(const content::Content& content, const GameState& game, const ViewState& view) {
    if (!onQuietRunScreen(view)) return std::nullopt;
    const rules::Run& run = *game.run;
    if (run.phase == Phase::Church) {
        // An unset churchReady also differs from true, so nothing is said until it is explicitly
        // set.
        if (view.churchReady != true) return std::nullopt;
        if (view.churchDecline) return Speech{"church:decline", std::string(CHURCH_DECLINE_TEXT), false};
        std::vector<const content::PageDef*> pages = sermon(*game.meta);
        if (pages.empty()) return std::nullopt;
        // The empty case has to return first, since clamp needs its upper bound at or above 0.
        // With three pages, a sermon of 5 shows page 2, the last.
        int page = std::clamp(view.sermon, 0, static_cast<int>(pages.size()) - 1);
        const content::PageDef& def = *pages[static_cast<std::size_t>(page)];
        return Speech{"church:" + def.id, def.text, true};
    }
    if (run.practice) {
        if (auto step = coachStep(content, game, view)) {
            const content::StepDef& def = content.steps[static_cast<std::size_t>(*step)];
            return Speech{"coach:" + std::to_string(*step), def.text, def.wait == "tap" || def.at == "down"};
        }
    }
    return std::nullopt;
}

int codePoints(std::string_view text) {
    int n = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): in C3 A9, C3 counts and
    // A9 does not, giving one.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

std::map<std::string, ViewState::Swing> swayStep(const std::map<std::string, ViewState::Swing>& sway, double dt) {
    std::map<std::string, ViewState::Swing> out;
    for (const auto& [charm, swing] : sway) {
        ViewState::Swing next = swing;
        // A damped spring: the speed is updated first and the angle then moves with the new speed.
        // From angle 0.1 at rest with dt 0.01, speed becomes -0.09 and angle 0.0991.
        next.speed += (-90 * next.angle - 3.2 * next.speed) * dt;
        next.angle = std::clamp(next.angle + next.speed * dt, -0.25, 0.25);
        // Both must be small, as a charm swinging fast through the middle also has an angle near
        // zero.
        if (std::abs(next.angle) < 0.004 && std::abs(next.speed) < 0.04) continue;
        out.emplace(charm, next);
    }
    return out;
}

}  // namespace state
