/*
 * Turns a scene's name and the window's shape into bundle names, and those into the page indices
 * that ArtLoader takes. It also checks the texture switches and lists a set's files. Nothing here
 * keeps state.
 */
#include "src/view/art_plan.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

namespace view {

// Cross-multiplying compares the two shapes without a division; the exact design shape is not
// wide, nor is a window of no height.
bool isWide(float width, float height) { return height > 0 && width * 844 > height * 390; }

// The names are string literals, so the returned views stay valid.
std::vector<std::string_view> nowBundles(std::string_view scene, bool wide, bool wallOrRuns) {
    if (scene == "title") {
        std::vector<std::string_view> out{"chrome", "title"};
        if (wide) out.push_back("title-wide");
        if (wallOrRuns) out.push_back("shared");
        return out;
    }
    std::vector<std::string_view> out{"chrome", "shared"};
    if (scene != "map") {
        out.push_back("fight");
        if (wide) out.push_back("fight-wide");
    }
    if (scene == "map" || scene == "place") out.push_back("map");
    return out;
}

std::vector<std::string_view> laterBundles(std::string_view scene, bool wide) {
    if (scene != "title") return {};
    std::vector<std::string_view> out{"shared", "fight"};
    if (wide) out.push_back("fight-wide");
    return out;
}

// Each page appears once even if a bundle is named twice, and a name that no page has adds
// nothing.
std::vector<int> pagesOf(const AtlasSet& set, const std::vector<std::string_view>& bundles) {
    std::vector<int> out;
    for (std::size_t i = 0; i < set.pages.size(); ++i)
        if (std::find(bundles.begin(), bundles.end(), set.pages[i].bundle) != bundles.end()) out.push_back(static_cast<int>(i));
    return out;
}

bool astcWanted(std::string_view textures, std::string_view compression) {
    // Both switches are checked before either is used, so a bad one throws even when the answer
    // would be no.
    if (textures != "" && textures != "high" && textures != "low") throw std::runtime_error("Texture quality must be high or low");
    if (compression != "" && compression != "off" && compression != "astc")
        throw std::runtime_error("GPU compression must be off or astc");
    return compression == "astc" && textures == "low";
}

std::vector<std::string> artPageUrls(const AtlasSet& set, bool astc) {
    std::vector<std::string> out;
    for (const AtlasPage& p : set.pages) {
        out.emplace_back(p.file);
        if (astc && !p.astc.empty()) out.emplace_back(p.astc);
    }
    return out;
}

std::string artSetRow(const AtlasSet* set, bool astc) {
    if (!set || set->pages.empty()) return "none";
    return fmt::format("{:g}x, {} pages{}", set->pages.front().res, set->pages.size(), astc ? ", ASTC" : "");
}

}  // namespace view
