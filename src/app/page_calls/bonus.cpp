// "bonus": what the bonus rounds' scene is doing and where its targets stand (screen px), as JSON, for
// the page's scripts and browser tests.
#include <nlohmann/json.hpp>

#include "src/app/start_scenes.h"
#include "src/platform/platform.h"
#include "src/view/bonus.h"

namespace {

const bool registered = [] {
    platform::exposeToPage("bonus", [](const std::string&) {
        view::BonusScene* b = app::bonusScene();
        if (!b) return nlohmann::json{{"started", false}}.dump();
        nlohmann::json facts = b->facts();
        facts["started"] = true;
        return facts.dump();
    });
    return true;
}();

}  // namespace
