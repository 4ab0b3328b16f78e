// The painted map's test-only call for its benchmark: "map-art" {"do":"pan","frames":N} draws N frames
// of 1/60 s each as the page would (the flyover's glide moves on) and gives the median CPU ms per frame;
// {"do":"paint"} paints the stored run's map from nothing at once, first the strips of one screen at the
// street's foot, then the rest, and gives the milliseconds of each; {"do":"pending"} the pictures still
// waiting for their pixels.
#include <algorithm>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "decl/engine/viewport.h"
#include "src/app/app.h"
#include "src/platform/platform.h"
#include "src/platform/timer.h"
#include "src/view/map_paint.h"
#include "src/view/street_layout.h"
#include "src/view/view.h"

namespace {

using nlohmann::json;

// The strip names of one list that cover rows [top, bottom) of it (each list starts at `origin`).
void stripsWithin(const std::vector<std::string>& names, double origin, double top, double bottom,
                  std::vector<std::string>& near, std::vector<std::string>& far) {
    for (std::size_t n = 0; n < names.size(); ++n) {
        double from = origin + view::MAP_STRIP * static_cast<double>(n), to = from + view::MAP_STRIP;
        (to > top && from < bottom ? near : far).push_back(names[n]);
    }
}

std::string paint() {
    app::Game& g = app::game();
    const rules::RunPtr& run = g.store->get().run;
    if (!run || !run->trail) return "error: map-art: no run; start one and ride to the map first";
    const engine::ViewportInfo& viewport = engine::currentViewport();
    view::StreetLayout street = view::streetLayout(*g.content, run->forks);
    view::MapSheet sheet = view::mapSheet(std::max(390.0f, viewport.width), street);
    view::StreetRoute route = view::streetRoute(*g.content, *run, street, g.view->get().pick);
    view::releaseMapArt();
    double top = street.height - viewport.height, bottom = street.height;
    std::vector<std::string> near, far;
    stripsWithin(view::paperPictures(sheet), -view::MAP_BLEED, top, bottom, near, far);
    if (sheet.width >= view::MAP_RANGE_MIN) stripsWithin(view::marginPictures(sheet), -view::MAP_BLEED, top, bottom, near, far);
    stripsWithin(view::inkPictures(street), 0, top, bottom, near, far);
    stripsWithin(view::routePictures(view::RouteLayer::History, route.history, route.holes, street), 0, top, bottom, near, far);
    stripsWithin(view::routePictures(view::RouteLayer::Choices, route.choices, route.holes, street), 0, top, bottom, near, far);
    stripsWithin(view::routePictures(view::RouteLayer::Active, route.active, route.holes, street), 0, top, bottom, near, far);
    // Each picture timed on its own too: the slowest name says which drawing to look at.
    json each = json::object();
    auto paintAll = [&](const std::vector<std::string>& names) {
        int drawn = 0;
        for (const std::string& name : names) {
            double at = platform::steadyMs();
            drawn += view::paintMapArtNow({name});
            each[name] = platform::steadyMs() - at;
        }
        return drawn;
    };
    double start = platform::steadyMs();
    int first = paintAll(near);
    double firstMs = platform::steadyMs() - start;
    int rest = paintAll(far);
    double fullMs = platform::steadyMs() - start;
    return json{{"firstMs", firstMs}, {"fullMs", fullMs}, {"firstPictures", first}, {"pictures", first + rest},
                {"sheet", {sheet.width, sheet.height}}, {"each", each}}
        .dump();
}

std::string pan(int frames) {
    view::Renderer* r = view::renderer();
    if (!r) return "error: map-art: no renderer";
    std::vector<double> ms;
    for (int i = 0; i < frames; ++i) {
        double start = platform::steadyMs();
        r->clock().frame(1 / 60.0);
        r->drawNow();
        ms.push_back(platform::steadyMs() - start);
    }
    std::sort(ms.begin(), ms.end());
    return json{{"frames", frames}, {"medianMs", ms[ms.size() / 2]}, {"p90Ms", ms[ms.size() * 9 / 10]}}.dump();
}

const bool registered = [] {
    platform::exposeToPage("map-art", [](const std::string& arg) {
        json j = json::parse(arg, nullptr, false);
        std::string what = j.is_object() ? j.value("do", "") : "";
        if (what == "paint") return paint();
        if (what == "pan") return pan(std::clamp(j.value("frames", 240), 1, 2000));
        if (what == "pending") return json{{"pending", view::mapArtPending()}}.dump();
        return std::string("error: map-art: {\"do\":\"paint\"|\"pan\"|\"pending\"}");
    });
    return true;
}();

}  // namespace
