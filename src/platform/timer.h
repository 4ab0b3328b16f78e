// The page's clock and its one-shot timers: the wall clock in ms since the epoch for a run's stamps, and
// timers the browser runs on its event loop. Natively the timers wait in a queue that tests and tools
// run by hand, so nothing fires behind a test's back.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

std::int64_t wallClockMs();
// A steady clock in ms with sub-millisecond steps, for measuring (never for the game's state).
double steadyMs();

// Runs `then` once, `seconds` from now.
void after(double seconds, std::function<void()> then);

// Runs `then` once, when the browser is next idle but no later than `deadline` seconds from now; where
// the browser has no idle callbacks, `fallback` seconds from now. Natively it is an ordinary timer due
// at once.
void whenIdle(double deadline, double fallback, std::function<void()> then);

// Natively: runs every timer due within `seconds` from the queue's own clock, in order; returns how
// many ran. In the page the browser runs them and this does nothing.
int runTimers(double seconds);

}  // namespace platform
