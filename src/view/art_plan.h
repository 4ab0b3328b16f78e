// Which art pages a scene needs: the bundles it needs now and those the next scenes will want, the
// window's shape, the pages' addresses and the ASTC switches. Pure functions of the atlas set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "src/view/art_atlas.h"

namespace view {

// Wide: the game's area is wider than the design's 390 x 844.
bool isWide(float width, float height);

// The bundles a scene needs now: "title" takes "chrome", "title" (+ "title-wide" when wide, + "shared"
// with the wanted-poster wall or past-runs panel open); any other scene "chrome" and "shared", "fight"
// (+ "fight-wide" when wide) unless it is the map, and "map" on the map and places.
std::vector<std::string_view> nowBundles(std::string_view scene, bool wide, bool wallOrRuns);
// The bundles the next scenes will want: after the title "shared" and "fight" (+ "fight-wide").
std::vector<std::string_view> laterBundles(std::string_view scene, bool wide);

// The pages of the set in those bundles, in page order.
std::vector<int> pagesOf(const AtlasSet& set, const std::vector<std::string_view>& bundles);

// ASTC is wanted only with compression "astc" and textures "low". The switches are "" (the
// default), and otherwise checked: std::runtime_error "Texture quality must be high or low" or "GPU
// compression must be off or astc".
bool astcWanted(std::string_view textures, std::string_view compression);

// Every page address of the set (the ASTC files too when wanted), for the offline copy.
std::vector<std::string> artPageUrls(const AtlasSet& set, bool astc);

// The "Art set" row of the diagnostics: "<first page's res>x, <pages> pages" (+ ", ASTC"), or "none".
std::string artSetRow(const AtlasSet* set, bool astc);

}  // namespace view
