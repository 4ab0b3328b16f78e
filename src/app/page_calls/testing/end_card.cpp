// "end-card": lays a finished run for a browser test to look at its end card. {do:'won'} ends the run
// under way (a new one when there is none, or only the practice) by winning at the last outlaw, with
// the given `coins` and `spins` (300 and 60: three badges), the first `charms` charms (3) and a
// trophy, so the card shows its score, stamp, badges and kit; the run is finished and archived as a
// real win is, and the card comes up. {do:'lost'} busts the run in the same way after `beaten` outlaws
// (3) with 2 coins left. {do:'fx'} tells what the drawn show has in flight. The answer is
// JSON text, or {"error": ...}.
#include <algorithm>
#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>

#include "src/app/app.h"
#include "src/app/start_scenes.h"
#include "src/platform/platform.h"
#include "src/rules/rules.h"
#include "src/state/state.h"
#include "src/view/end_show.h"

namespace {

std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

nlohmann::json finish(const nlohmann::json& command, bool win) {
    app::Game& g = app::game();
    const rules::RunPtr& before = g.store->get().run;
    bool ended = before && (before->phase == rules::Phase::Won || before->phase == rules::Phase::Lost);
    if (!before || before->practice || ended) g.controller->startRun();
    const content::Content& content = *g.content;
    auto next = std::make_shared<rules::Run>(*g.store->get().run);
    int outlaws = static_cast<int>(content.outlaws.size());
    next->phase = win ? rules::Phase::Won : rules::Phase::Lost;
    next->beaten = win ? outlaws : std::clamp(command.value("beaten", 3), 0, outlaws - 1);
    next->fight = nullptr;
    next->coins = command.value("coins", win ? 300 : 2);
    next->spins = command.value("spins", win ? 60 : 45);
    next->bestHit = std::max(next->bestHit, 640);
    std::vector<std::string> charms;
    int wanted = command.value("charms", 3);
    for (const content::CharmDef& c : content.charms) {
        if (static_cast<int>(charms.size()) >= wanted) break;
        if (c.rarity != "cursed") charms.push_back(c.id);
    }
    next->charms = std::make_shared<const std::vector<std::string>>(std::move(charms));
    if (!content.trophies.empty()) next->trophy = content.trophies.front().id;
    g.keeper->commit(next, now());
    g.view->update([](state::ViewState& v) {
        v.screen = state::Screen::Run;
        v.panel = state::Panel::None;
    });
    const rules::Run& run = *g.store->get().run;
    return {{"phase", win ? "won" : "lost"}, {"coins", run.coins}, {"spins", run.spins}, {"cardSeen", run.cardSeen}};
}

nlohmann::json fx() {
    view::EndShowScene* show = app::endShowScene();
    if (!show) return {{"error", "no end show without a renderer"}};
    return {{"bits", show->bitsInFlight()}, {"flash", show->flash()}, {"jolt", show->jolt()}, {"glints", show->glints()},
            {"moving", show->moving()}};
}

const bool registered = [] {
    platform::exposeToPage("end-card", [](const std::string& text) {
        nlohmann::json command = nlohmann::json::parse(text, nullptr, false);
        if (!command.is_object()) return nlohmann::json{{"error", "the command is not a JSON object"}}.dump();
        std::string what = command.value("do", "");
        if (what == "won" || what == "lost") return finish(command, what == "won").dump();
        if (what == "fx") return fx().dump();
        return nlohmann::json{{"error", "do is 'won', 'lost' or 'fx'"}}.dump();
    });
    return true;
}();

}  // namespace
