// "bonus-trigger": the current run of a fight set to phase "bonus" and revealed, as if its last spin
// had landed the herd, so a browser test reaches the rider's bonus round without hunting for a seed. The answer is
// JSON text: {"phase": ...}, or {"error": ...} when no fight is under way.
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
    platform::exposeToPage("bonus-trigger", [](const std::string&) {
        const rules::RunPtr& run = app::game().store->get().run;
        if (!run || !run->fight || (run->phase != rules::Phase::Spin && run->phase != rules::Phase::Line)) {
            return nlohmann::json{{"error", "no fight waiting for a spin or a line"}}.dump();
        }
        auto next = std::make_shared<rules::Run>(*run);
        next->phase = rules::Phase::Bonus;
        // The fight's last events stay, as a spin's would when it lands the herd.
        app::game().keeper->commit(next, now());
        // The spin's reveal plays out on the machine, whose end begins the round as a landed herd does.
        app::game().controller->reveal();
        return nlohmann::json{{"phase", std::string(rules::phaseName(next->phase))}}.dump();
    });
    return true;
}();

}  // namespace
