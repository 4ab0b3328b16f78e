// "scenes-bench" (test build only): the CPU milliseconds per frame, frame callbacks and drawing, held at
// the moment it is called: an idle scene, or a change half-way.
#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/app/start_scenes.h"
#include "src/platform/platform.h"
#include "src/platform/timer.h"
#include "src/view/scenes.h"
#include "src/view/view.h"

namespace {

using nlohmann::json;

const bool registered = [] {
    platform::exposeToPage("scenes-bench", [](const std::string& arg) {
        view::Renderer* r = view::renderer();
        view::SceneDirector* d = app::sceneDirector();
        if (!r || !d) return std::string("error: no renderer");
        json j = json::parse(arg, nullptr, false);
        int frames = j.is_object() ? std::clamp(j.value("frames", 300), 1, 5000) : 300;
        std::vector<double> ms;
        for (int i = 0; i < frames; ++i) {
            double start = platform::steadyMs();
            // The frame's callbacks run with no time passing, so a change stays where it is and
            // every frame redraws it as the page's own frames would.
            r->clock().frame(0);
            r->drawNow();
            ms.push_back(platform::steadyMs() - start);
        }
        std::sort(ms.begin(), ms.end());
        return json{{"frames", frames}, {"medianMs", ms[ms.size() / 2]}, {"phase", std::string(view::changePhaseName(d->phase()))}}.dump();
    });
    return true;
}();

}  // namespace
