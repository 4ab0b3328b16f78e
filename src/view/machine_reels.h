// The machine's reels as numbers: the cabinet's geometry and its fit into the HUD's box, the cell under
// a point, the machine's own generator, and each reel's spin (its strip, its tease, its motion and
// its landing), planned at once from the landed grid so the same spin always plays the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "src/gfx/geometry.h"
#include "src/rules/run.h"

namespace view {

// Design px before the whole cabinet is scaled.
struct CabinetLook {
    float cellW = 106, cellH = 106, gap = 4, pad = 15, radius = 20, tab = 30, tuck = 10;
    static CabinetLook shipped();  // the look numbers of the shared sheet
};

struct MachineShape {
    int reels = 3, rows = 3;
    bool tabs = false;  // the trophy gives holds, nudges or rerolls: a row of tabs under the reels
    bool operator==(const MachineShape&) const = default;
};

gfx::Size cabinetSize(MachineShape shape, const CabinetLook& look);
// A cell's centre in the cabinet's own space.
gfx::Point cellCentre(int cell, MachineShape shape, const CabinetLook& look);
// The cell whose centre lies within half a cell plus half a gap of the point.
std::optional<int> cellAt(gfx::Point local, MachineShape shape, const CabinetLook& look);

// The cabinet's scale and top-left corner in design px.
struct CabinetFit {
    float k = 1;
    gfx::Point at;
};
// Scaled so that its width plus 10 fits the box (at most the screen width − 4, about the box's
// centre) and its height plus the charm strip under it plus 10 fits the box's height.
CabinetFit fitCabinet(gfx::Size cabinet, gfx::Rect box, float screenWidth, float tuckPx);

// Park–Miller: the machine's looks (scatter, glints, fillers) never draw from the run's generator.
class ViewRandom {
public:
    explicit ViewRandom(std::int64_t seed = 1) : state_(seed % 2147483647 <= 0 ? 1 : seed % 2147483647) {}
    // Reseeded at the start of each reveal, so a replayed turn looks the same.
    static ViewRandom forReveal(int spins, bool firedLine) { return ViewRandom(1 + spins * 7919LL + (firedLine ? 4241 : 0)); }
    double next() {
        state_ = state_ * 16807 % 2147483647;
        return static_cast<double>(state_) / 2147483647.0;
    }

private:
    std::int64_t state_;
};

struct SpinTimings {
    double kickS = 0.12, kick = 0.18, spinS = 0.8, staggerS = 0.18, symbols = 14, teaseS = 1.25, teaseSpeed = 1.7;
    static SpinTimings shipped();
};

// One entry of a strip: a symbol id, or blank ("").
using StripEntry = std::string;

// One reel's motion: the strip position `top` goes from `from` to `to` over `duration`.
struct ReelMotion {
    std::vector<StripEntry> strip;  // entry 0 is a spare above the window
    double from = 1, to = 1;
    double elapsed = 0, duration = 0;
    bool moving = false, teasing = false;
    bool kicks = true;  // a spin kicks back first; a hurried approach does not
    bool hurried = false;
    bool reworked = false;  // a nudge or reroll: it settles without a spin's landing
    bool bonusLanded = false;  // the landed symbols hold a bonus symbol
    int passing = 0;           // symbols flying past
};

// What a spin's reels do, reel by reel (held reels stay put).
std::vector<ReelMotion> planSpin(const rules::Run& run, const std::vector<std::vector<StripEntry>>& shownBefore,
                                 const SpinTimings& timings);
// The strip position at the motion's elapsed time.
double reelTop(const ReelMotion& reel, const SpinTimings& timings);
// The tease's own easing: most of the way quickly, then a slow crawl with a small overshoot.
double teaseEase(double e);
double reelEase(double e);

// A tap while reels move: every moving reel restarts its final approach from where it is, the k-th
// still moving finishing 0.12 + 0.07 k s later. Returns the time saved (what the reveal's beats are
// pulled forward by).
double hurrySpin(std::vector<ReelMotion>& reels, const SpinTimings& timings);
// The time until the last reel stops.
double spinLeft(const std::vector<ReelMotion>& reels);

// What a cell shows: a symbol id, or blank.
StripEntry shownAt(const rules::Cell& cell);
// The fixed arrangement before a fight's first spin: reel r, row i shows bag symbol (5r + 3i + r·i)
// modulo the bag's size.
std::vector<std::vector<StripEntry>> restingArrangement(const rules::Run& run);
// The landed grid, reel by reel.
std::vector<std::vector<StripEntry>> landedColumns(const rules::Run& run);
// The practice spin's prescribed line, one cell per reel, when the script has one for this spin and
// its shape matches the machine; else nothing.
std::vector<int> prescribedLine(const rules::Run& run);
// A grid an event carries as a list of symbol ids (null for an empty cell), reel by reel; Dust and
// ids no table knows show blank.
std::vector<std::vector<StripEntry>> kindColumns(const rules::Grid& kinds, int reels, int rows);

}  // namespace view
