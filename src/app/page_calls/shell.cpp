// "shell": what the page's shell (shell/offline.js) tells the game and asks of it. The argument is a
// JSON command:
//   {"do":"report","state":{"installable":..., "offline":{...}, "update":{...}|null, "updateCheck":...}}
//       the install prompt, the offline copy and the update as they stand now; the controller shows them
//   {"do":"art"}  the art pages this device draws with, so the offline copy leaves out the others
//   {"do":"view"} what the view state holds of them (and the diagnostics report), as the tools' panels read it
// The answer is JSON text; a bad command answers {"error": ...}.
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "src/app/app.h"
#include "src/platform/platform.h"
#include "src/view/view.h"

namespace {

using Json = nlohmann::json;

std::optional<std::string> text(const Json& j, const char* key) {
    if (!j.contains(key) || !j[key].is_string()) return std::nullopt;
    return j[key].get<std::string>();
}

double number(const Json& j, const char* key) { return j.contains(key) && j[key].is_number() ? j[key].get<double>() : 0; }

bool oneOf(const std::string& word, std::initializer_list<const char*> words) {
    for (const char* w : words) if (word == w) return true;
    return false;
}

Json report(const Json& s) {
    app::Game& g = app::game();
    if (!g.controller) return {{"error", "shell: the game has not started"}};
    if (!s.is_object() || !s.contains("offline") || !s["offline"].is_object()) {
        return {{"error", "shell: report needs \"state\" with \"offline\""}};
    }
    state::OfflineState offline{text(s["offline"], "state").value_or("off"), number(s["offline"], "done"), number(s["offline"], "total")};
    std::optional<state::UpdateState> update;
    if (s.contains("update") && s["update"].is_object()) {
        const Json& u = s["update"];
        update = state::UpdateState{text(u, "state").value_or("ready"), text(u, "version").value_or(""),
                                    text(u, "build").value_or(""), number(u, "done"), number(u, "total")};
    }
    if (!oneOf(offline.state, {"off", "waiting", "downloading", "paused", "ready"})) {
        return {{"error", "shell: offline state \"" + offline.state + "\" is none of off, waiting, downloading, paused, ready"}};
    }
    if (update && !oneOf(update->state, {"ready", "downloading", "restarting", "failed"})) {
        return {{"error", "shell: update state \"" + update->state + "\" is none of ready, downloading, restarting, failed"}};
    }
    g.controller->shellReport(text(s, "installable"), std::move(offline), std::move(update), text(s, "updateCheck"));
    return {{"ok", true}};
}

Json shown() {
    app::Game& g = app::game();
    if (!g.view) return {{"error", "shell: the game has not started"}};
    const state::ViewState& v = g.view->get();
    Json j;
    j["installable"] = v.installable ? Json(*v.installable) : Json();
    j["offline"] = {{"state", v.offline.state}, {"done", v.offline.done}, {"total", v.offline.total}};
    j["update"] = v.update ? Json{{"state", v.update->state}, {"version", v.update->version}, {"build", v.update->build},
                                  {"done", v.update->done}, {"total", v.update->total}}
                           : Json();
    j["updateCheck"] = v.updateCheck ? Json(*v.updateCheck) : Json();
    j["diagnostics"] = Json();
    if (v.diagnostics) {
        j["diagnostics"] = Json::array();
        for (const auto& row : *v.diagnostics) j["diagnostics"].push_back({row.name, row.value});
    }
    return j;
}

Json answer(const Json& command) {
    std::string what = command.is_object() ? command.value("do", std::string()) : std::string();
    if (what == "report") return report(command.value("state", Json()));
    if (what == "art") return view::artPageUrls();
    if (what == "view") return shown();
    return {{"error", "shell: unknown command; use {\"do\": \"report\" | \"art\" | \"view\"}"}};
}

const bool registered = [] {
    platform::exposeToPage("shell", [](const std::string& argument) {
        Json command = Json::parse(argument, nullptr, false);
        if (command.is_discarded()) return Json{{"error", "shell: the argument is not JSON"}}.dump();
        return answer(command).dump(-1, ' ', false, Json::error_handler_t::replace);
    });
    return true;
}();

}  // namespace
