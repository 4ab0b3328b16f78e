/*
 * Runs the registered animation callbacks once a frame and gathers what they report into one
 * Report, from which schedule() decides whether to keep drawing, idle or stop. Looping and due
 * times are declared by the callbacks while they run, so both are cleared at the start of each
 * advance() and hold for that frame only. A callback that throws a standard exception is counted
 * and logged, and the rest still run.
 */
#include "src/view/frame_clock.h"

#include <algorithm>
#include <exception>
#include <memory>

#include <fmt/format.h>

#include "src/platform/gl.h"

namespace view {

namespace {
long faults = 0;
}  // namespace

long reportFrameFault(std::string_view what) {
    ++faults;
    if (faults <= 5 || faults % 600 == 0) platform::logLine(fmt::format("A frame failed ({} so far): {}", faults, what), true);
    return faults;
}

long frameFaults() { return faults; }

std::function<void()> FrameClock::onFrame(Callback callback) {
    int id = nextId_++;
    callbacks_.push_back({id, std::move(callback)});
    std::weak_ptr<bool> alive = alive_;
    return [this, alive, id] {
        // The returned function may outlive the clock, and the expired token then makes it do
        // nothing instead of reaching into a destroyed object.
        if (alive.expired()) return;
        // Marked rather than erased: a callback may unregister itself while the frame runs.
        for (auto& e : callbacks_)
            if (e.id == id) e.fn = nullptr;
    };
}

void FrameClock::dueIn(double seconds) {
    // The earliest declaration wins: 0.4 then 0.25 leaves 0.25. A time already past counts as 0.
    if (!due_ || seconds < *due_) due_ = std::max(0.0, seconds);
}

FrameClock::Report FrameClock::frame(double realSeconds) {
    return advance(std::clamp(realSeconds, 0.0, MAX_STEP_S));
}

FrameClock::Report FrameClock::advance(double step) {
    time_ += step;
    looped_ = false;
    due_.reset();
    Report report;
    // Callbacks registered during the frame run from the next one.
    const std::size_t count = callbacks_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Run from a copy, since the callback may register another, which can move the vector's
        // storage, or clear its own entry while it is still executing.
        Callback fn = callbacks_[i].fn;
        if (!fn) continue;
        try {
            if (fn(step)) report.moved = true;
        } catch (const std::exception& e) {
            reportFrameFault(e.what());
        }
    }
    // Unregistered entries go only after the loop, so the indices above stay valid.
    callbacks_.erase(std::remove_if(callbacks_.begin(), callbacks_.end(), [](const Entry& e) { return !e.fn; }),
                     callbacks_.end());
    report.looped = looped_;
    report.due = due_;
    return report;
}

std::string_view drawStateName(DrawState state) {
    switch (state) {
        case DrawState::active: return "active";
        case DrawState::idle: return "idle";
        case DrawState::stopped: return "stopped";
    }
    return "active";
}

Schedule schedule(const ScheduleFacts& f) {
    // The order of these tests is the rule: hidden or loading beats motion, and motion or recent
    // input beats the battery saver and the open panels.
    if (f.hidden || f.artLoading) return {DrawState::stopped, std::nullopt};
    if (f.last.moved || f.sinceInputMs < ACTIVE_AFTER_INPUT_MS) return {DrawState::active, std::nullopt};
    if (f.wallOrRuns || f.batterySaver) return {DrawState::stopped, std::nullopt};
    if (f.quietScene && !f.last.looped) {
        std::optional<double> wake;
        if (f.last.due) wake = std::max(0.05, *f.last.due);
        return {DrawState::stopped, wake};
    }
    return {DrawState::idle, std::nullopt};
}

bool isQuietScene(std::string_view scene, bool fightWaiting) {
    return scene == "gunslinger" || scene == "map" || (scene == "fight" && fightWaiting);
}

bool FrameCap::take(double nowMs) {
    if (!capped_) return true;
    constexpr double SLOT_MS = 1000 / COARSE_FPS_CAP;
    // Half a millisecond of slack: display frames jitter round their slot.
    if (nowMs + 0.5 < next_) return false;
    // After a pause the slots start again from this frame.
    next_ = nowMs - next_ > SLOT_MS ? nowMs + SLOT_MS : next_ + SLOT_MS;
    return true;
}

float rendererResolution(float devicePixelRatio, bool coarsePointer, float maxPixelRatio) {
    float device = devicePixelRatio > 0 ? devicePixelRatio : 1;
    return std::min({maxPixelRatio, coarsePointer ? 1.5f : 2.0f, device});
}

}  // namespace view
