// Timers on the browser's event loop, and its wall clock.
#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <memory>
#include <utility>

#include "src/platform/timer.h"

namespace platform {

namespace {

// Each delayed call lives on the heap from after until the browser's timeout hands it to fire,
// which runs it once, if it is not empty, and frees it.
void fire(void* data) {
    std::unique_ptr<std::function<void()>> then(static_cast<std::function<void()>*>(data));
    if (*then) (*then)();
}

}  // namespace

std::int64_t wallClockMs() { return static_cast<std::int64_t>(emscripten_date_now()); }

double steadyMs() { return emscripten_get_now(); }

void after(double seconds, std::function<void()> then) {
    auto* held = new std::function<void()>(std::move(then));
    emscripten_set_timeout(&fire, seconds > 0 ? seconds * 1000 : 0, held);
}

// The browser fires the timeouts itself, so nothing is left to run here.
int runTimers(double) { return 0; }

}  // namespace platform
