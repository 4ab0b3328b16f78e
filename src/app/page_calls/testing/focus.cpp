// "focus": the keyboard focus for the browser tests that play by keys. {do:'current'} gives the focused
// target as {id, x, y, w, h} in the page's CSS px (null when nothing has focus) with the input mode of
// the moment; {do:'candidates'} lists the targets a key may reach now, in the order Tab visits them.
#include <nlohmann/json.hpp>

#include "src/app/start_keys.h"
#include "src/platform/platform.h"
#include "src/view/view.h"

namespace {

using nlohmann::json;

json boxJson(const std::string& id, gfx::Rect box, float k, gfx::Point at) {
    return {{"id", id}, {"x", box.x * k + at.x}, {"y", box.y * k + at.y}, {"w", box.w * k}, {"h", box.h * k}};
}

const bool registered = [] {
    platform::exposeToPage("focus", [](const std::string& text) {
        json ask = json::parse(text, nullptr, false);
        const engine::Focus* focus = app::keyFocus();
        view::Renderer* r = view::renderer();
        if (!focus || !r || !ask.is_object()) return json{{"error", "focus: no keys, or not a JSON object"}}.dump();
        std::string what = ask.value("do", "");
        float k = r->stage().scale();
        gfx::Point at = r->stage().offset();
        if (what == "current") {
            json out = {{"focused", nullptr}, {"mode", std::string(app::modeName(*app::currentInputMode()))}};
            if (focus->current() && focus->box()) out["focused"] = boxJson(*focus->current(), *focus->box(), k, at);
            return out.dump();
        }
        if (what == "candidates") {
            json out = json::array();
            for (const engine::Target& t : app::focusCandidates()) out.push_back(boxJson(t.id, t.box, k, at));
            return out.dump();
        }
        return json{{"error", "focus: unknown command \"" + what + "\"; one of current, candidates"}}.dump();
    });
    return true;
}();

}  // namespace
