// The page's surface: a WebGL 2 context on the canvas that covers the window.
#include <GLES3/gl3.h>
#include <emscripten/html5.h>

#include <fmt/format.h>

#include "src/platform/platform.h"

namespace platform {

namespace {

// The constructor creates the context and makes it current, or leaves a message in failure_ and no
// usable context, which callers are meant to read through failure(). The canvas has two sizes, the
// CSS size it is shown at and the pixel size it is drawn at; fitToWindow derives the second from
// the first, at the start and again on each clear.
constexpr const char* kCanvas = "#game";

class WebGlSurface final : public Surface {
public:
    WebGlSurface() {
        EmscriptenWebGLContextAttributes attrs;
        emscripten_webgl_init_context_attributes(&attrs);
        attrs.majorVersion = 2;
        attrs.minorVersion = 0;
        attrs.alpha = false;
        attrs.antialias = false;
        attrs.premultipliedAlpha = true;
        context_ = emscripten_webgl_create_context(kCanvas, &attrs);
        if (context_ <= 0) {
            failure_ = fmt::format("WebGL 2 is not available in this browser (error {})", static_cast<long>(context_));
            return;
        }
        emscripten_webgl_make_context_current(context_);
        fitToWindow();
    }

    const std::string& failure() const override { return failure_; }

    PixelSize size() const override {
        int w = 0, h = 0;
        emscripten_get_canvas_element_size(kCanvas, &w, &h);
        return {w, h};
    }

    void clear(Rgb colour) override {
        if (context_ <= 0) return;
        // Refitted before the viewport is set, so a changed window or pixel ratio takes effect in
        // this same frame.
        fitToWindow();
        auto size = this->size();
        glViewport(0, 0, size.width, size.height);
        glClearColor(((colour >> 16) & 0xff) / 255.0f, ((colour >> 8) & 0xff) / 255.0f, (colour & 0xff) / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

private:
    // The canvas's backing store follows its shown size and the device's pixel ratio.
    void fitToWindow() {
        double cssW = 0, cssH = 0;
        emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
        double ratio = emscripten_get_device_pixel_ratio();
        // Adding 0.5 before the cast rounds to the nearest pixel: 333 CSS pixels at a ratio of 1.5
        // are 499.5 and become 500.
        int w = static_cast<int>(cssW * ratio + 0.5), h = static_cast<int>(cssH * ratio + 0.5);
        // A canvas that is not laid out measures 0, and then keeps its last pixel size.
        if (w > 0 && h > 0) emscripten_set_canvas_element_size(kCanvas, w, h);
    }

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    std::string failure_;
};

}  // namespace

std::unique_ptr<Surface> openSurface() { return std::make_unique<WebGlSurface>(); }

}  // namespace platform
