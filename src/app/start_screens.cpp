#include "src/app/start_screens.h"

#include <memory>

#include "src/app/start_keys.h"
#include "src/screens/screens.h"
#include "src/view/map_paint.h"
#include "src/view/pictures.h"
#include "src/view/view.h"

namespace app {

namespace {

struct Screens {
    std::unique_ptr<screens::ScreenHost> host;
    std::function<void()> stopFrames;
    std::size_t gameWatch = 0, viewWatch = 0;
};

Screens& held() {
    static Screens s;
    return s;
}

engine::Options screenOptions(Game& g, view::Renderer& r) {
    engine::Options o;
    o.measurer = &r.measurer();
    o.texture = [](std::string_view name) -> std::optional<gfx::PictureHandle> {
        gfx::PictureBook* book = view::artBook();
        if (!book) return std::nullopt;
        if (auto painted = view::drawnPicture(name)) return painted;
        return book->find(name);
    };
    o.onTap = [&g](std::string_view sound) {
        if (g.sounds) g.sounds->play(sound, 1);
    };
    o.reducedMotion = [&g] { return g.store->get().settings->calm; };
    o.bitmapFont = [&r](const gfx::TextStyle& style) { return r.faces().face(style); };
    return o;
}

}  // namespace

screens::ScreenHost* screenHost() { return held().host.get(); }

void startScreens(Game& g) {
    view::Renderer* r = view::renderer();
    if (!r || held().host || !g.controller) return;
    Screens& s = held();
    s.host = std::make_unique<screens::ScreenHost>(r->stage(), screens::Context{*g.content, *g.controller},
                                                   screenOptions(g, *r));
    // Every frame: the controller's clocks, the drawing pass when one is due, then the screens' own
    // animations. A scene change under way holds the screens still and deaf, so a tap on a screen that
    // is going away does nothing. A store change wakes the drawing.
    s.stopFrames = view::onFrame([&g](double step) {
        g.controller->frame(step);
        g.controller->drawIfDue();
        screens::ScreenHost* host = held().host.get();
        host->freeze(g.controller->sceneChangeUnderWay());
        bool moving = host->tick(step);
        if (host->looping()) view::keepLooping();
        return moving || g.controller->drawDue();
    });
    s.gameWatch = g.store->subscribe([r](const state::GameState&, const state::GameState&) { r->storeChanged(); });
    s.viewWatch = g.view->subscribe([r](const state::ViewState&, const state::ViewState&) { r->storeChanged(); });
    g.controller->drawIfDue();
    startKeys(g);
}

}  // namespace app
