/*
 * Turns a run's fork counts into a column of blocks, then answers where things stand on it. The
 * first pass lists the blocks and sums their heights; the second can place them only once that sum
 * has fixed the start's position. Y grows downwards from the top of the column, while the scroll
 * figures count upwards from its bottom. Point lookups add a size to a block's ground, or to the
 * start section's top when no block matches.
 */
#include "src/screens/map_street.h"

#include <fmt/format.h>

namespace screens {

namespace {

// The street's figures when the scene document leaves one out.
double fallback(std::string_view name) {
    static const std::pair<std::string_view, double> SIZES[] = {
        {"width", 390},        {"sky-height", 280},   {"end-height", 40}, {"start-height", 260},
        {"foot-height", 60},   {"full-height", 330},  {"short-height", 210}, {"lone-height", 180},
        {"ground-y", 40},      {"short-crop", 80},    {"plaza-x", 195},   {"plaza-y", -15},
        {"start-plaza-y", 54}, {"lot-x", 30},         {"lot-right", 240}, {"lot-y", 90},
        {"lot-size", 120},     {"door-y", 210},       {"fork-y", 228},    {"road-half", 32},
        {"reach-pad", 284},
    };
    for (const auto& [n, v] : SIZES)
        if (n == name) return v;
    return 0;
}

}  // namespace

double StreetLayout::size(const char* name) const {
    // A size the scene gives wins even when it is 0. The built-in figure serves for a missing name
    // or a null scene, and a name unknown to both gives 0.
    if (scene) {
        auto it = scene->sizes.find(name);
        if (it != scene->sizes.end()) return it->second;
    }
    return fallback(name);
}

StreetLayout streetLayout(const content::Content& content, const std::vector<int>& forks) {
    StreetLayout out;
    // Set before the first size call, which would otherwise see no scene and use the built-in
    // figures.
    out.scene = content.scenes.find("map");
    out.width = out.size("width");
    for (std::size_t i = 0; i < forks.size(); ++i) out.key += (i ? "." : "") + std::to_string(forks[i]);

    // Blocks from the start upwards: the gap's forks, the last of them under the next outlaw's plaza.
    int fork = 0;
    // Fork numbers run on across gaps: counts {2, 0, 1} give fork 0 short, fork 1 full with outlaw
    // 1, a lone plaza for outlaw 2, and fork 2 full with outlaw 3.
    for (std::size_t g = 0; g < forks.size(); ++g) {
        int outlaw = static_cast<int>(g) + 1;
        if (forks[g] <= 0) {
            out.blocks.push_back({-1, outlaw, BlockKind::Lone, 0, out.size("lone-height")});
            continue;
        }
        for (int f = 0; f < forks[g]; ++f, ++fork) {
            bool last = f == forks[g] - 1;
            out.blocks.push_back({fork, last ? outlaw : -1, last ? BlockKind::Full : BlockKind::Short, 0,
                                  out.size(last ? "full-height" : "short-height")});
        }
    }
    double total = 0;
    for (const StreetBlock& b : out.blocks) total += b.height;
    double top = out.size("sky-height") + out.size("end-height");
    out.start = top + total;
    out.height = out.start + out.size("start-height") + out.size("foot-height");
    double below = 0;  // heights of the blocks under this one
    double foot = out.size("foot-height"), startH = out.size("start-height"), pad = out.size("reach-pad");
    // With the built-in sizes, counts {2, 0, 1} total 1050, so start is 320 + 1050 = 1370. The
    // first block, 210 high, gets top 1160, home 60 and reach 60 + 260 + 210 + 284 = 814.
    for (StreetBlock& b : out.blocks) {
        b.top = out.start - below - b.height;
        b.ground = b.kind == BlockKind::Short ? b.top - out.size("short-crop") : b.top + out.size("ground-y");
        b.home = foot + below;
        b.reach = foot + startH + below + b.height + pad;
        below += b.height;
    }
    return out;
}

const StreetBlock* StreetLayout::blockOfFork(int fork) const {
    // Lone plazas carry fork -1 themselves, so without the check for a negative argument a search
    // for -1 would return one of them.
    for (const StreetBlock& b : blocks)
        if (b.fork == fork && fork >= 0) return &b;
    return nullptr;
}

const StreetBlock* StreetLayout::blockOfOutlaw(int outlaw) const {
    for (const StreetBlock& b : blocks)
        if (b.outlaw == outlaw && outlaw >= 0) return &b;
    return nullptr;
}

StreetPoint StreetLayout::plaza(int outlaw) const {
    if (const StreetBlock* b = blockOfOutlaw(outlaw)) return {size("plaza-x"), b->ground + size("plaza-y")};
    return {size("plaza-x"), start + size("start-plaza-y")};
}

StreetPoint StreetLayout::door(int fork, int lot) const {
    const StreetBlock* b = blockOfFork(fork);
    double ground = b ? b->ground : start;
    // The middle of the lot: 30 + 60 = 90 for the first and 240 + 60 = 300 for the second, with
    // the built-in sizes.
    double x = size(lot ? "lot-right" : "lot-x") + size("lot-size") / 2;
    return {x, ground + size("door-y")};
}

StreetPoint StreetLayout::lot(int fork, int lot) const {
    const StreetBlock* b = blockOfFork(fork);
    double ground = b ? b->ground : start;
    return {size(lot ? "lot-right" : "lot-x"), ground + size("lot-y")};
}

StreetPoint StreetLayout::waiting(int fork) const {
    const StreetBlock* b = blockOfFork(fork);
    return {size("plaza-x"), (b ? b->ground : start) + size("fork-y")};
}

StreetPoint StreetLayout::gate() const { return {size("plaza-x"), start + 207}; }

}  // namespace screens
