// "machine": where the fight's cabinet draws its cells (screen px) and what its reveal is doing, as JSON,
// for the page's scripts and browser tests.
#include <nlohmann/json.hpp>

#include "src/app/start_scenes.h"
#include "src/platform/platform.h"
#include "src/view/machine.h"

namespace {

const bool registered = [] {
    platform::exposeToPage("machine", [](const std::string&) {
        view::MachineScene* m = app::machineScene();
        if (!m) return nlohmann::json{{"started", false}}.dump();
        nlohmann::json facts = m->facts();
        facts["started"] = true;
        return facts.dump();
    });
    return true;
}();

}  // namespace
