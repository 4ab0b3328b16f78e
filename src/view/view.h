// The renderer host and the art as the rest of the game sees them:
//
//   view::startRenderer(width, height, safe);        // once, when the game view starts
//   auto& layer = view::renderer()->stage().layer(gfx::Layer::ui);
//   auto stop = view::onFrame([](double step) { ...; return stillMoving; });
//   auto coin = view::getPicture("ui-coin");          // valid at once; pixels when its page is in
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/view/art_plan.h"
#include "src/view/frame_clock.h"
#include "src/view/pictures.h"
#include "src/view/renderer.h"

namespace view {

// Creates the renderer and stage on the page's canvas, applies the resize and starts the frame loop.
// Throws std::runtime_error when the page's art switches are wrong.
Renderer& startRenderer(float width, float height, SafeArea safe);
// Tears it down: the scheduler stops, the listeners go and the art loader drops every page.
void stopRenderer();
// The renderer once started, else null.
Renderer* renderer();

// The frame clock (no-ops before the renderer starts).
std::function<void()> onFrame(FrameClock::Callback callback);
void keepLooping();
void dueIn(double seconds);
double gameTime();

void loadSceneArt(const std::string& scene, bool wide, bool withShared, std::function<void(bool, const std::string&)> done);
void loadLaterArt();
std::vector<std::string> artPageUrls();

// The rows under "GRAPHICS": ["Renderer", "<backend> at <res>x"] and ["Art set", ...].
std::vector<std::pair<std::string, std::string>> graphicsDiagnostics();

}  // namespace view
