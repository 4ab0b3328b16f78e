// The street of the trail map: where its blocks, plazas, lots, doors and the rider stand, worked out
// from the run's fork counts and the "map" scene's sizes, and the route ridden over it. The map screen
// lays its slots out against these figures, and the street painting draws over the same ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/content/content.h"
#include "src/rules/run.h"

namespace view {

enum class BlockKind { Full, Short, Lone };

struct StreetBlock {
    int fork = -1;    // the fork this block holds; -1 for a lone plaza
    int outlaw = -1;  // the outlaw whose plaza ends the block; -1 for a short block
    BlockKind kind = BlockKind::Full;
    double top = 0, height = 0, ground = 0;
    double home = 0;   // the map's scroll rest for this block, px up from the street's bottom
    double reach = 0;  // its top edge up from the street's bottom, padded
};

struct StreetPoint {
    double x = 0, y = 0;
    bool operator==(const StreetPoint&) const = default;
};

struct StreetCircle {
    StreetPoint at;
    double radius = 0;
    bool operator==(const StreetCircle&) const = default;
};

struct StreetLayout {
    std::string key;                  // the fork counts joined by "."
    std::vector<StreetBlock> blocks;  // from the start upwards
    double start = 0;                 // the start section's top
    double height = 0;                // the whole column
    double width = 390;

    // Outlaw k's plaza centre (the first stands in the start section).
    StreetPoint plaza(int outlaw) const;
    // The door of the fork's first (0) or second (1) place, its lot's top-left, its name plate's foot
    // (where the route's lines to it end), and where the rider waits.
    StreetPoint door(int fork, int lot) const;
    StreetPoint lot(int fork, int lot) const;
    StreetPoint label(int fork, int lot) const;
    StreetPoint waiting(int fork) const;
    StreetPoint gate() const;
    const StreetBlock* blockOfFork(int fork) const;
    const StreetBlock* blockOfOutlaw(int outlaw) const;
    // Every outlaw with a plaza on this street, from the start up.
    std::vector<int> plazaOutlaws() const;

    // The sizes read from the scene (named as the scene-art document names them).
    double size(const char* name) const;
    const content::SceneDef* scene = nullptr;
};

StreetLayout streetLayout(const content::Content& content, const std::vector<int>& forks);

// An outlaw's size on the street: the Devil stands a size up.
double outlawScale(const content::Content& content, int outlaw);
// The painted clearing round a plaza, and how far its name plate reaches below the centre.
double clearingRadius(double scale);
double plateReach(double scale);

// The route ridden and to ride: the trail behind (from the town gate), the stretch to the picked
// destination, the lines to the current fork's places, the circles the portraits cover, and the rider.
struct StreetRoute {
    std::vector<StreetPoint> history;
    std::vector<StreetPoint> active;  // two points, or none
    std::vector<StreetPoint> choices;
    std::vector<StreetCircle> holes;
    StreetPoint marker;
    bool destination = false;
};

// `pick` is the subject picked on the map ("place:<fork>:<id>", ...), if any.
StreetRoute streetRoute(const content::Content& content, const rules::Run& run, const StreetLayout& street,
                        const std::optional<std::string>& pick);

// ---- The pen sketches on the street and in the margins ----

// The generator every drawing of the map draws from, started at a fixed seed.
class SurveyDraws {
public:
    explicit SurveyDraws(std::uint32_t seed) : state_(seed) {}
    double next() {
        state_ = 1664525u * state_ + 1013904223u;
        return state_ / 4294967296.0;
    }
    std::uint32_t state() const { return state_; }
    // Jumps ahead by `steps` draws at once (the step composed by repeated squaring).
    void skip(std::uint64_t steps);

private:
    std::uint32_t state_;
};

enum class SketchKind { Cactus, Pear, Stone, Sagebrush, Fence };

struct Sketch {
    SketchKind kind = SketchKind::Cactus;
    double x = 0, y = 0, scale = 1;
    int variant = 0;
    bool operator==(const Sketch&) const = default;
};

// The sketches between the street's buildings, clear of the road, the lots and the plazas.
std::vector<Sketch> streetSketches(const content::Content& content, const StreetLayout& street);

}  // namespace view
