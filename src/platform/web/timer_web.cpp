// Timers on the browser's event loop, and its wall clock.
#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

#include "src/platform/timer.h"

// Runs callbacks from the browser's event loop, which leaves runTimers nothing to do. A callback
// given to after travels through the timeout as a heap pointer, while one given to whenIdle waits
// in a map under a number that the page hands back through sjIdleCame.
extern "C" void sj_when_idle(double id, double deadline_ms, double fallback_ms);

namespace platform {

namespace {

std::unordered_map<std::uint32_t, std::function<void()>>& idleWaits() {
    static std::unordered_map<std::uint32_t, std::function<void()>> waits;
    return waits;
}

void idleCame(double id) {
    auto& waits = idleWaits();
    auto found = waits.find(static_cast<std::uint32_t>(id));
    if (found == waits.end()) return;
    // Moved out and erased before it runs: the callback may call whenIdle again, and that
    // insertion can rehash the map and invalidate the iterator. A second report of the same id
    // finds nothing.
    auto then = std::move(found->second);
    waits.erase(found);
    if (then) then();
}

void fire(void* data) {
    // Takes back the ownership that after released, so the callback is freed even when it is
    // empty.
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

void whenIdle(double deadline, double fallback, std::function<void()> then) {
    static std::uint32_t next = 0;
    std::uint32_t id = ++next;
    idleWaits().emplace(id, std::move(then));
    // The wait is stored first, so the page can answer at once. A double holds each 32-bit id
    // exactly.
    sj_when_idle(id, std::max(0.0, deadline) * 1000, std::max(0.0, fallback) * 1000);
}

int runTimers(double) { return 0; }

}  // namespace platform

EMSCRIPTEN_BINDINGS(sj_timer) { emscripten::function("sjIdleCame", &platform::idleCame); }
