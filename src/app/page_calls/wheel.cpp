// "wheel": what the wheel of second chances is doing and where it stands (screen px), as JSON, for
// the page's scripts and browser tests; {"shown": false} while no wheel is up.
#include <nlohmann/json.hpp>

#include "src/app/start_scenes.h"
#include "src/platform/platform.h"
#include "src/view/wheel_scene.h"

namespace {

const bool registered = (platform::exposeToPage("wheel", [](const std::string&) {
                             const view::WheelScene* w = app::wheelScene();
                             return (w ? w->facts() : nlohmann::json{{"shown", false}}).dump();
                         }),
                         true);

}  // namespace
