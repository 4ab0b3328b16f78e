// The gunslinger picker's pure pieces, beside the screen that uses them.
#pragma once

#include <string>
#include <vector>

#include "src/content/content.h"

namespace screens {

// A card's place in the carousel: its index among the cards and its distance from the chosen one
// round the ring (wrapping, at most half the ring either way).
struct CarouselSlot {
    int index = 0, offset = 0;
    friend bool operator==(const CarouselSlot&, const CarouselSlot&) = default;
};
// Every card's slot, furthest from the chosen first (the order they are drawn in).
std::vector<CarouselSlot> carousel(int count, int chosen);

// What a heat level adds to the trail: every level up to it, joined by " · ".
std::string heatRules(const content::Content& content, int level);

}  // namespace screens
