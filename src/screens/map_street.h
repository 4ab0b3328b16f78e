// The street of the trail map: where its blocks, plazas, lots, doors and the rider stand, worked out
// from the run's fork counts and the "map" scene's sizes. The map screen lays its slots out against it,
// and the street painting draws over the same figures.
#pragma once

#include <string>
#include <vector>

#include "src/content/content.h"

namespace screens {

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
};

struct StreetLayout {
    std::string key;                  // the fork counts joined by "."
    std::vector<StreetBlock> blocks;  // from the start upwards
    double start = 0;                 // the start section's top
    double height = 0;                // the whole column
    double width = 390;

    // Outlaw k's plaza centre (the first stands in the start section).
    StreetPoint plaza(int outlaw) const;
    // The door of the fork's first (0) or second (1) place, its lot's top-left, and where the rider waits.
    StreetPoint door(int fork, int lot) const;
    StreetPoint lot(int fork, int lot) const;
    StreetPoint waiting(int fork) const;
    StreetPoint gate() const;
    const StreetBlock* blockOfFork(int fork) const;
    const StreetBlock* blockOfOutlaw(int outlaw) const;

    // The sizes read from the scene (named as the scene-art document names them).
    double size(const char* name) const;
    const content::SceneDef* scene = nullptr;
};

StreetLayout streetLayout(const content::Content& content, const std::vector<int>& forks);

}  // namespace screens
