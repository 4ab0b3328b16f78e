// The scenes' test-only calls: "scenes-bench" (the CPU milliseconds per frame, frame callbacks and
// drawing, held at the moment it is called: an idle scene, or a change half-way), "scenes-fight-at"
// (a fight at any stop of the Strip) and "scenes-pulse" (the street's warm flash).
#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/app/app.h"
#include "src/app/start_scenes.h"
#include "src/rules/rules.h"
#include "src/platform/platform.h"
#include "src/platform/timer.h"
#include "src/view/backdrop.h"
#include "src/view/scenes.h"
#include "src/view/view.h"

namespace {

using nlohmann::json;

const bool registered = [] {
    // "scenes-fight-at" {"index":N}: from the map, the fight against outlaw N with those before it
    // beaten, so the street can be seen at every stop of the Strip.
    platform::exposeToPage("scenes-fight-at", [](const std::string& arg) {
        json j = json::parse(arg, nullptr, false);
        app::Game& g = app::game();
        if (!g.store || !j.is_object()) return std::string("error: scenes-fight-at: no game or no {\"index\":N}; start a run first");
        rules::RunPtr run = g.store->get().run;
        rules::RunPtr next = run ? rules::enterFightAt(run, j.value("index", 0)) : run;
        if (!next || next == run) return std::string("error: scenes-fight-at: the run is not on the map; ride to the map first");
        state::GamePatch patch;
        patch.run = next;
        g.store->set(std::move(patch));
        return json{{"beaten", next->beaten}}.dump();
    });
    platform::exposeToPage("scenes-pulse", [](const std::string& arg) {
        view::FightBackdrop* b = app::fightBackdrop();
        if (!b) return std::string("error: scenes-pulse: no fight backdrop");
        json j = json::parse(arg, nullptr, false);
        b->pulse(j.is_object() ? j.value("strength", 1.0) : 1.0);
        return json{{"flash", b->flash()}}.dump();
    });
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
