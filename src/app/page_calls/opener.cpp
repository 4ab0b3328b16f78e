// "opener": what the prize box opener is doing (its box, phase, cards and buttons in screen px), as
// JSON, for the page's scripts and browser tests.
#include <nlohmann/json.hpp>

#include "src/app/start_scenes.h"
#include "src/platform/platform.h"
#include "src/view/opener.h"

namespace {

const bool registered = [] {
    platform::exposeToPage("opener", [](const std::string&) {
        view::OpenerScene* o = app::openerScene();
        if (!o) return nlohmann::json{{"started", false}}.dump();
        nlohmann::json facts = o->facts();
        facts["started"] = true;
        return facts.dump();
    });
    return true;
}();

}  // namespace
