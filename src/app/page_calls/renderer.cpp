// What the renderer is doing, for the tools' panels, the diagnostics report and the browser tests:
// "renderer-stats" (the scheduler and the art), "renderer-load-later" and "renderer-diagnostics".
// They only read the renderer or load art it would load anyway; the calls that draw test scenes are in
// testing/, compiled into the test build of the page only.
#include <string>

#include <nlohmann/json.hpp>

#include "src/platform/platform.h"
#include "src/view/view.h"

namespace {

using nlohmann::json;

json stats() {
    view::Renderer* r = view::renderer();
    if (!r) return {{"started", false}};
    json pages = json::array();
    for (int p : r->art()->residentPages()) pages.push_back(p);
    const auto& s = r->backend().stats();
    return {{"started", true},   {"frames", r->framesDrawn()}, {"state", std::string(view::drawStateName(r->state()))},
            {"loading", r->artLoading()}, {"resident", pages},   {"quads", s.quads},
            {"batches", s.batches}, {"gameTime", r->clock().gameTime()}, {"renderer", r->gpu().name()},
            {"resolution", r->resolution()}};
}

const bool registered = [] {
    platform::exposeToPage("renderer-stats", [](const std::string&) { return stats().dump(); });
    platform::exposeToPage("renderer-load-later", [](const std::string&) {
        view::loadLaterArt();
        return std::string("ok");
    });
    platform::exposeToPage("renderer-diagnostics", [](const std::string&) { return json(view::graphicsDiagnostics()).dump(); });
    return true;
}();

}  // namespace
