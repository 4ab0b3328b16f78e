// The soak: a long stream of random controller operations (any name, any arguments, in whatever state
// the game is in, leaning towards what a player would do there), with page reloads over the same
// storage at random points and stretches where the storage refuses every write. After every step the
// save is checked: the run in memory passes its checks, the stored run loads back as the very text
// stored, storage holds what memory holds once a write has gone through, a reload puts in memory what
// storage held, and the meta record never counts more finished runs than the archive keeps.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace state::soak {

using Json = nlohmann::json;

// One step: a controller operation by name with its arguments, or one of the page's own moments:
// "reload" (a new game store, view store and controller over the same storage), "refuse" and "accept"
// (storage starts and stops refusing writes) and "advance" (the clock moves on by `args[0]` ms,
// running the timers that fall due).
struct Step {
    std::string name;
    Json args = Json::array();
    friend bool operator==(const Step&, const Step&) = default;
};
std::string stepText(const Step& step);
Json stepsJson(const std::vector<Step>& steps);
// A list written by stepsJson; nothing when the text is not one.
std::optional<std::vector<Step>> readSteps(const Json& json);

struct Options {
    std::int64_t ops = 1'000'000;
    std::int32_t seed = 1;      // the first episode's seed; episode k plays seed + k
    int episode = 5000;         // steps from empty storage before the next episode starts afresh
    bool shrink = true;         // shrink a break's steps to a short list that still breaks
    // Told every so often with the steps done so far.
    std::function<void(std::int64_t)> progress;
};

struct Break {
    std::int32_t seed = 0;     // the episode it happened in
    std::int64_t at = 0;       // its step within the episode
    std::string what;
    std::vector<Step> steps;   // the shortest list found that breaks the same way from empty storage
};

struct Report {
    std::int64_t ops = 0;       // operations called (the page's moments not counted)
    std::int64_t steps = 0;
    std::int64_t episodes = 0;
    std::int64_t reloads = 0;
    std::int64_t refusedWrites = 0;
    std::int64_t refusedStretches = 0;
    std::int64_t runsStarted = 0;
    std::int64_t runsArchived = 0;     // real runs finished (won, lost or abandoned) and archived
    std::int64_t replays = 0;       // past runs put up for replay
    int furthest = 0;               // the most outlaws one run brought down
    std::int64_t problems = 0;      // calls answered with a problem (unknown name, unusable arguments)
    // Steps spent in each phase of the run and each place of the view ("panel:runs", "history"...).
    std::map<std::string, std::int64_t> reached;
    std::vector<Break> breaks;      // one per kind of break, from its smallest seed
    double seconds = 0;
};

Report run(const Options& options);
// Plays the steps from empty storage: the first break with its step, or nothing.
std::optional<std::pair<std::int64_t, std::string>> replay(const std::vector<Step>& steps);
Json reportJson(const Report& report);

}  // namespace state::soak
