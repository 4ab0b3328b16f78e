// "wheel": what the wheel of second chances is doing and where it stands (screen px), as JSON, for
// the page's scripts and browser tests.
#include <nlohmann/json.hpp>

#include "src/app/start_scenes.h"
#include "src/platform/platform.h"
#include "src/view/wheel_scene.h"

namespace {

const bool registered = [] {
    platform::exposeToPage("wheel", [](const std::string&) {
        view::WheelScene* b = app::wheelScene();
        if (!b) return nlohmann::json{{"started", false}}.dump();
        nlohmann::json facts = b->facts();
        facts["started"] = true;
        return facts.dump();
    });
    return true;
}();

}  // namespace
