// The frame loop of the page: the browser's animation frames while drawing is active, one timer
// frame at a time otherwise, and the page's input, visibility and size (gl_loop.js) passed on.
#include <emscripten/bind.h>
#include <emscripten/html5.h>
#include <emscripten/val.h>

#include <memory>

#include "src/platform/gl.h"

extern "C" {
// Ticks from two browser sources, the animation-frame loop and a single timeout, end in the same
// PageEvents.frame callback, while everything else the page reports comes in through pageEvent.
// Both paths find their target through the live pointer, which the constructor sets and the
// destructor clears, so a callback that arrives after the loop is gone does nothing. The free
// functions below it need no loop: they read facts from the page, delay a call, look up a switch
// in the query string and write to the console.
void sj_loop_listen();
void sj_loop_unlisten();
void sj_loop_console(const char* line, int error);
}

namespace platform {

namespace {

class PageLoop;
PageLoop* live = nullptr;

class PageLoop final : public FrameLoop {
public:
    explicit PageLoop(PageEvents events) : events_(std::move(events)) {
        live = this;
        sj_loop_listen();
    }
    // Both frame sources are stopped before the page's listeners are removed. live is cleared only
    // if it still points here, so a loop opened in the meantime keeps its events.
    ~PageLoop() override {
        displayFrames(false);
        timerFrame(-1);
        sj_loop_unlisten();
        if (live == this) live = nullptr;
    }

    void displayFrames(bool on) override {
        if (on == display_) return;
        display_ = on;
        if (on) emscripten_request_animation_frame_loop(&PageLoop::animationFrame, this);
    }
    // Each call replaces the pending timeout, so at most one is outstanding. Zero asks for a frame
    // as soon as the browser can, 0.25 waits 250 ms, and a negative value just cancels.
    void timerFrame(double seconds) override {
        if (timer_) {
            emscripten_clear_timeout(timer_);
            timer_ = 0;
        }
        if (seconds >= 0) timer_ = emscripten_set_timeout(&PageLoop::timerFired, seconds * 1000, this);
    }
    double nowMs() const override { return emscripten_performance_now(); }

    const PageEvents& events() const { return events_; }

private:
    static EM_BOOL animationFrame(double now, void* self) {
        auto* loop = static_cast<PageLoop*>(self);
        if (live != loop || !loop->display_) return EM_FALSE;
        if (loop->events_.frame) loop->events_.frame(now);
        // The frame callback may have destroyed this loop, so live is compared first; the short
        // circuit keeps display_ from being read on a dead object.
        return live == loop && loop->display_ ? EM_TRUE : EM_FALSE;
    }
    static void timerFired(void* self) {
        auto* loop = static_cast<PageLoop*>(self);
        if (live != loop) return;
        // Cleared before the callback, which may call timerFrame itself: the spent id is then not
        // cancelled again, and the new id is not overwritten.
        loop->timer_ = 0;
        if (loop->events_.frame) loop->events_.frame(emscripten_performance_now());
    }

    PageEvents events_;
    bool display_ = false;
    long timer_ = 0;
};

// kind: 0 input, 1 visibility (a: hidden), 2 resize (x, y), 3 pointer (a type, b id, x, y, c pointer type, d button)
void pageEvent(int kind, int a, int b, double x, double y, int c, int d) {
    if (!live) return;
    const PageEvents& e = live->events();
    switch (kind) {
        case 0:
            if (e.input) e.input();
            break;
        case 1:
            if (e.visibility) e.visibility(a != 0);
            break;
        case 2:
            if (e.resize) e.resize(static_cast<float>(x), static_cast<float>(y));
            break;
        case 3:
            if (e.pointer) e.pointer(a, b, static_cast<float>(x), static_cast<float>(y), c, d);
            break;
        default: break;
    }
}

struct Later {
    std::function<void()> fn;
};

// Takes back the Later that runLater allocated, so it is freed after the call even if fn throws.
void runLaterFired(void* data) {
    std::unique_ptr<Later> later(static_cast<Later*>(data));
    later->fn();
}

}  // namespace

std::unique_ptr<FrameLoop> openFrameLoop(PageEvents events) { return std::make_unique<PageLoop>(std::move(events)); }

PageFacts pageFacts() {
    using emscripten::val;
    PageFacts f;
    double w = 0, h = 0;
    emscripten_get_element_css_size("#game", &w, &h);
    f.width = static_cast<float>(w);
    f.height = static_cast<float>(h);
    f.devicePixelRatio = static_cast<float>(emscripten_get_device_pixel_ratio());
    val window = val::global("window");
    if (window.hasOwnProperty("matchMedia"))
        f.coarsePointer = window.call<val>("matchMedia", std::string("(pointer: coarse)"))["matches"].as<bool>();
    f.hidden = val::global("document")["hidden"].as<bool>();
    return f;
}

void runLater(double seconds, std::function<void()> fn) {
    emscripten_set_timeout(&runLaterFired, seconds * 1000, new Later{std::move(fn)});
}

std::string pageSwitch(const std::string& name) {
    using emscripten::val;
    val params = val::global("URLSearchParams").new_(val::global("location")["search"]);
    val v = params.call<val>("get", name);
    // URLSearchParams.get answers null for an absent name, so a missing switch and one given with
    // no value both come back as an empty string.
    return v.isNull() || v.isUndefined() ? std::string() : v.as<std::string>();
}

void logLine(const std::string& line, bool error) { sj_loop_console(line.c_str(), error ? 1 : 0); }

}  // namespace platform

EMSCRIPTEN_BINDINGS(sj_gl_loop) { emscripten::function("sjPageEvent", &platform::pageEvent); }
