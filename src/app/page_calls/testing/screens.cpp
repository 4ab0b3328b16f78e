// "screens": what the browser tests aim at. {do:'targets'} lists the shown screens' tappable nodes, top
// layer first, as {id, x, y, w, h} in the page's CSS px (the box's centre is where a click lands);
// {do:'spills'} lists the texts that do not fit their boxes.
#include <nlohmann/json.hpp>

#include "src/app/start_screens.h"
#include "src/platform/platform.h"
#include "src/screens/screens.h"
#include "src/view/view.h"

namespace {

using nlohmann::json;

const bool registered = [] {
    platform::exposeToPage("screens", [](const std::string& text) {
        json ask = json::parse(text, nullptr, false);
        screens::ScreenHost* host = app::screenHost();
        view::Renderer* r = view::renderer();
        if (!host || !r || !ask.is_object()) return json{{"error", "screens: no screens, or not a JSON object"}}.dump();
        std::string what = ask.value("do", "");
        float k = r->stage().scale();
        gfx::Point at = r->stage().offset();
        json out = json::array();
        if (what == "targets") {
            for (const engine::Target& t : host->targets()) {
                if (!t.tap) continue;
                out.push_back({{"id", t.id},
                               {"x", t.box.x * k + at.x},
                               {"y", t.box.y * k + at.y},
                               {"w", t.box.w * k},
                               {"h", t.box.h * k}});
            }
            return out.dump();
        }
        if (what == "spills") {
            for (const engine::TextCheck& c : host->spills())
                out.push_back({{"path", c.path}, {"text", c.text}, {"excess", c.excess}});
            return out.dump();
        }
        return json{{"error", "screens: unknown command \"" + what + "\"; one of targets, spills"}}.dump();
    });
    return true;
}();

}  // namespace
