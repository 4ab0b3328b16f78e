// "controller": the game's operations as buttons, taps and keys call them, for the page's scripts and
// browser tests. The argument is a JSON command:
//   {"do":"invoke","op":"spinView","args":[...]}  one operation by name (arguments as a list or by name);
//                                                 answers whether a reveal is under way and the run's phase
//   {"do":"view"}                                 the view state
//   {"do":"ops"}                                  every operation's name
//   {"do":"sounds"}                               the sounds asked for since the last time, in order
// The answer is JSON text; an unknown operation or a bad command answers {"error": ...}.
#include <nlohmann/json.hpp>

#include "src/app/app.h"
#include "src/platform/platform.h"

namespace {

using Json = nlohmann::json;

Json answer(const Json& command) {
    app::Game& g = app::game();
    if (!g.controller) return {{"error", "controller: the game has not started"}};
    std::string what = command.is_object() ? command.value("do", std::string()) : std::string();
    if (what == "invoke") {
        if (!command.contains("op") || !command["op"].is_string()) return {{"error", "controller: invoke needs \"op\", an operation's name"}};
        Json args = command.contains("args") ? command["args"] : Json::array();
        if (auto problem = state::invoke(*g.controller, command["op"].get<std::string>(), args)) return {{"error", *problem}};
        // What a driver checks after every operation comes back with it.
        return {{"ok", true}, {"revealing", g.view->get().revealing},
                {"phase", std::string(rules::phaseName(g.store->get().run->phase))}};
    }
    if (what == "view") return state::viewJson(g.view->get());
    if (what == "ops") {
        Json names = Json::array();
        for (std::string_view name : state::operationNames()) names.push_back(name);
        return names;
    }
    if (what == "sounds") {
        Json played = Json::array();
        for (const auto& s : g.sounds->take()) played.push_back({{"id", s.id}, {"rate", s.rate}});
        return played;
    }
    return {{"error", "controller: unknown command; use {\"do\": \"invoke\" | \"view\" | \"ops\" | \"sounds\"}"}};
}

const bool registered = [] {
    platform::exposeToPage("controller", [](const std::string& argument) {
        Json command = Json::parse(argument, nullptr, false);
        if (command.is_discarded()) return Json{{"error", "controller: the argument is not JSON"}}.dump();
        return answer(command).dump(-1, ' ', false, Json::error_handler_t::replace);
    });
    return true;
}();

}  // namespace
