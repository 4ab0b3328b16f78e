// "purse": the current run's coins and the state of its generator set as given ({"coins":N},
// {"seed":S} or both), so a browser test can ride out broke into the wheel of second chances and
// choose which way its spin goes. The answer is JSON text: {"coins": ..., "seed": ...}, or {"error": ...}.
#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>

#include "src/app/app.h"
#include "src/platform/platform.h"
#include "src/rules/rules.h"
#include "src/state/state.h"

namespace {

std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

const bool registered = [] {
    platform::exposeToPage("purse", [](const std::string& text) {
        const rules::RunPtr& run = app::game().store->get().run;
        nlohmann::json command = nlohmann::json::parse(text, nullptr, false);
        if (!run || !command.is_object()) return nlohmann::json{{"error", "no run, or the command is not a JSON object"}}.dump();
        auto next = std::make_shared<rules::Run>(*run);
        if (command.contains("coins")) next->coins = command["coins"].get<int>();
        if (command.contains("seed")) next->seed = command["seed"].get<std::int32_t>();
        app::game().keeper->commit(next, now());
        return nlohmann::json{{"coins", next->coins}, {"seed", next->seed}}.dump();
    });
    return true;
}();

}  // namespace
