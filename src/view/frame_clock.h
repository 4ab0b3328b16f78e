// The frame clock every animation runs on, and the scheduler's rule for how often to draw: every
// display frame while anything moves, a low idle rate when nothing does, and not at all in quiet
// scenes, while hidden or while a scene's art loads.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace view {

// A stall never makes animations jump: a frame advances the clock by at most this.
inline constexpr double MAX_STEP_S = 0.05;
// --look-idle-fps
inline constexpr double IDLE_FPS = 20;
// Input or a store change keeps the drawing active this long.
inline constexpr double ACTIVE_AFTER_INPUT_MS = 1500;
// Display frames on coarse-pointer devices are capped at this rate.
inline constexpr double COARSE_FPS_CAP = 60;

class FrameClock {
public:
    // Receives the step in seconds; returns whether it still moves.
    using Callback = std::function<bool(double step)>;

    struct Report {
        bool moved = false;
        bool looped = false;
        std::optional<double> due;  // the earliest time declared, in seconds from now
    };

    // Returns the function that unregisters it.
    std::function<void()> onFrame(Callback callback);
    // During a frame: something loops and should keep drawing at the idle rate.
    void keepLooping() { looped_ = true; }
    // During a frame: the next thing is due in that many seconds.
    void dueIn(double seconds);
    double gameTime() const { return time_; }

    // A drawn frame that took `realSeconds`: the clock advances by it capped at MAX_STEP_S.
    Report frame(double realSeconds);
    // A timer's wake-up advances by the whole wait in one step.
    Report advance(double seconds);

private:
    struct Entry {
        int id;
        Callback fn;
    };
    std::vector<Entry> callbacks_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int nextId_ = 1;
    double time_ = 0;
    bool looped_ = false;
    std::optional<double> due_;
};

// A fault in a frame (a callback or the drawing throwing) is written to the page's console, the
// first few times and then every 600th, and the frame goes on: one scene's fault never freezes the
// page on its last picture with nothing said. Returns how many there have been.
long reportFrameFault(std::string_view what);
long frameFaults();

enum class DrawState { active, idle, stopped };
std::string_view drawStateName(DrawState state);

struct ScheduleFacts {
    FrameClock::Report last;              // what the last frame reported
    double sinceInputMs = 1e9;            // since input or a store change
    bool hidden = false;
    bool artLoading = false;
    bool batterySaver = false;
    bool wallOrRuns = false;              // the wanted-poster wall or past-runs panel is open
    bool quietScene = false;
};

struct Schedule {
    DrawState state = DrawState::active;
    // Stopped in a quiet scene with something due: wake after this many seconds.
    std::optional<double> wakeIn;
};

Schedule schedule(const ScheduleFacts& facts);

// The quiet scenes: the gunslinger choice, the map, and a fight waiting for a spin or a line outside
// a bonus.
bool isQuietScene(std::string_view scene, bool fightWaiting);

// On coarse pointers a display frame earlier than the next 1/60 s slot is skipped.
class FrameCap {
public:
    explicit FrameCap(bool capped) : capped_(capped) {}
    bool take(double nowMs);

private:
    bool capped_;
    double next_ = -1e18;
};

// Device pixels per CSS px: min(--look-max-pixel-ratio (2), 1.5 on coarse pointers else 2, the
// device's ratio or 1 when it reports none).
float rendererResolution(float devicePixelRatio, bool coarsePointer, float maxPixelRatio = 2);

}  // namespace view
