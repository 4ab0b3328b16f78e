// The page's entry point: the renderer takes the game's canvas, then the game starts on it.
#include <exception>
#include <memory>

#include <fmt/format.h>

#include "src/app/app.h"
#include "src/platform/gl.h"
#include "src/view/view.h"

namespace {

// The game's surface is the renderer's canvas: clearing it sets the colour under every scene.
class RendererSurface final : public platform::Surface {
public:
    const std::string& failure() const override { return failure_; }
    platform::PixelSize size() const override {
        auto page = platform::pageFacts();
        return {static_cast<int>(page.width), static_cast<int>(page.height)};
    }
    void clear(platform::Rgb colour) override {
        if (auto* r = view::renderer()) {
            r->setClear(colour);
            r->drawNow();
        }
    }

private:
    std::string failure_;
};

}  // namespace

int main() {
    try {
        auto page = platform::pageFacts();
        view::Renderer& r = view::startRenderer(page.width, page.height, {});
        r.setClear(app::STAGE_CLEAR);
        r.drawNow();
    } catch (const std::exception& e) {
        platform::announceFailure(fmt::format("The game could not start: {}", e.what()));
        return 0;
    }
    // The surface lives as long as the page; the game runs on the browser's events from here on.
    static RendererSurface surface;
    app::start(surface);
    return 0;
}
