// Native timers: a queue on its own clock, run by hand (runTimers); the wall clock is the system's.
#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "src/platform/timer.h"

namespace platform {

namespace {

// Delayed calls wait in one queue whose clock, in seconds, moves only in runTimers, apart from the
// system clocks read here. Each call runs with the queue's clock at its due time, so delays it
// asks for count from there.
struct Queue {
    double now = 0;
    std::vector<std::pair<double, std::function<void()>>> due;
};

Queue& queue() {
    static Queue q;
    return q;
}

}  // namespace

std::int64_t wallClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

double steadyMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void after(double seconds, std::function<void()> then) {
    Queue& q = queue();
    q.due.emplace_back(q.now + std::max(0.0, seconds), std::move(then));
}

// Due at once, yet it still waits for the next runTimers, for which 0 seconds is enough.
void whenIdle(double, double, std::function<void()> then) { after(0, std::move(then)); }

int runTimers(double seconds) {
    Queue& q = queue();
    double until = q.now + std::max(0.0, seconds);
    int ran = 0;
    for (;;) {
        // Among equal times the earliest queued wins, as min_element returns the first smallest
        // and erase keeps the order.
        auto next = std::min_element(q.due.begin(), q.due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (next == q.due.end() || next->first > until) break;
        q.now = next->first;
        auto then = std::move(next->second);
        q.due.erase(next);
        then();
        ++ran;
    }
    q.now = until;
    return ran;
}

}  // namespace platform
