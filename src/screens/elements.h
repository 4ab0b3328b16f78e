// The game's own custom elements: `radar` (a bonus round's measured profile beside every other
// round's), `flame` (the heat level), `shrine` (the church's picture) and `map-marker` (the rider's
// spot and route arrow).
#pragma once

#include <array>
#include <string_view>

#include "src/content/content.h"

namespace screens {

// The radar's five axes, in the order they are drawn clockwise from the top.
inline constexpr std::array<std::string_view, 5> RADAR_AXES = {"volatility", "attack", "block", "coins", "scalability"};

// A bonus round's five ratings, each its figure over the largest figure of that axis among all bonus
// rounds (0 when no round has any); nothing for a bonus the metrics do not know.
std::optional<std::array<double, 5>> radarRatings(const content::Content& content, std::string_view bonus);

// Registers them with the screen engine; the radar reads `content`'s bonus metrics, which must
// outlive every screen.
void defineGameElements(const content::Content& content);

}  // namespace screens
