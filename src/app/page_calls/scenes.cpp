// "scenes": what the scene changer is doing, as JSON, for the page's scripts and browser tests.
#include <nlohmann/json.hpp>

#include "src/app/app.h"
#include "src/app/start_scenes.h"
#include "src/platform/platform.h"
#include "src/view/backdrop.h"
#include "src/view/scenes.h"
#include "src/view/title.h"
#include "src/view/view.h"

namespace {

using nlohmann::json;

// The director decides whether there is anything to tell: without it the answer is only
// {"started": false}. With it, the first block of keys is present, while "backdrop", "title",
// "frames" and "change" are added only when their object exists, so a script must test for those
// keys before reading them.
json facts() {
    view::SceneDirector* d = app::sceneDirector();
    if (!d) return {{"started", false}};
    json out{{"started", true},
             {"scene", d->current()},
             {"from", d->previous()},
             {"phase", std::string(view::changePhaseName(d->phase()))},
             {"covered", d->isCovered()},
             {"liveIris", d->liveIris()},
             {"ended", d->changesEnded()},
             {"interrupted", d->changesInterrupted()}};
    if (view::FightBackdrop* b = app::fightBackdrop()) out["backdrop"] = {{"night", b->night()}, {"flash", b->flash()}};
    if (view::TitleScene* t = app::titleScene()) out["title"] = {{"clock", t->clock()}, {"animated", t->framesAnimated()}};
    if (view::Renderer* r = view::renderer()) out["frames"] = r->framesDrawn();
    // A null settings pointer leaves "change" out altogether, so a missing key means the director
    // has no settings to show, not that they are zero.
    if (const view::ChangeSettings* s = d->settings()) {
        out["change"] = {{"from", s->from}, {"to", s->to}, {"holdS", s->holdS}};
    }
    return out;
}

const bool registered = [] {
    platform::exposeToPage("scenes", [](const std::string&) { return facts().dump(); });

    return true;
}();

}  // namespace
