// Drawing the machine's cells from the bag. Within one reel an instance appears at most once while the
// bag allows; the same instance may land on several reels at once.
#include "src/rules/work.h"

namespace rules {

// Gathers what drawCell needs for one round of drawing. The pool points into the bag itself, so
// the bag must not be changed while the Drawer is in use. Symbols broken in this fight are left
// out.
Drawer makeDrawer(Work& w, bool firstSpin) {
    const Mods& m = mods(w.run);
    const Fight& f = w.readFight();
    Drawer d;
    d.mods = &m;
    for (const SymbolInstance& s : w.readBag()) {
        if (!contains(f.broken, s.uid)) d.pool.push_back(&s);
    }
    d.jammed.assign(static_cast<std::size_t>(w.run.reels), false);
    if (firstSpin && w.run.deals.jams > 0) {
        std::vector<int> order(static_cast<std::size_t>(w.run.reels));
        for (int i = 0; i < w.run.reels; ++i) order[static_cast<std::size_t>(i)] = i;
        // Jamming the first reels of a shuffled order makes them distinct: with the order 3, 0, 1
        // and two jams, reels 3 and 0 are jammed. Without jams nothing is drawn from the
        // generator.
        w.rng.shuffle(std::span<int>(order));
        for (int i = 0; i < w.run.deals.jams && i < w.run.reels; ++i) d.jammed[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = true;
    }
    d.steady = m.steady;
    d.extraDust = m.extraDust;
    d.ghost = m.ghost;
    d.blankPct = std::min(95, w.run.deals.blankPct);
    d.onReel.assign(static_cast<std::size_t>(w.run.reels), {});
    return d;
}

Cell drawCell(Drawer& d, Rng& rng, int reel) {
    const Tables& t = tables();
    if (reel < 0 || reel >= static_cast<int>(d.jammed.size()) || d.jammed[static_cast<std::size_t>(reel)]) return std::nullopt;
    std::vector<int>& used = d.onReel[static_cast<std::size_t>(reel)];
    // The first d.steady reels take neither sins nor extra dust.
    bool steadyReel = reel < d.steady;
    auto eligible = [&](const SymbolInstance* s) { return !(steadyReel && t.info(s->def).sin); };
    // Candidates are counted, then the u-th found: no list is built.
    int candidates = 0;
    for (const SymbolInstance* s : d.pool) {
        if (eligible(s) && !contains(used, s->uid)) ++candidates;
    }
    int extras = 0;
    if (!steadyReel) {
        // Extra dust has no instance, so the reel records the n-th one as -n among its used uids.
        for (int n = 1; n <= d.extraDust; ++n) {
            if (!contains(used, -n)) ++extras;
        }
    }
    bool anyOnReel = true;
    if (candidates == 0 && extras == 0) {
        anyOnReel = false;
        for (const SymbolInstance* s : d.pool) {
            if (eligible(s)) ++candidates;
        }
        if (candidates == 0) return std::nullopt;
    }
    // One draw covers both groups. With 7 candidates and 2 extras, 0 to 6 pick a symbol, and 8
    // leaves k at 1, the second extra still unused.
    int u = rng.integer(candidates + extras);
    if (u >= candidates) {
        int k = u - candidates;
        for (int n = 1; n <= d.extraDust; ++n) {
            if (contains(used, -n)) continue;
            if (k-- == 0) {
                used.push_back(-n);
                break;
            }
        }
        return std::nullopt;
    }
    const SymbolInstance* chosen = nullptr;
    for (const SymbolInstance* s : d.pool) {
        if (!eligible(s) || (anyOnReel && contains(used, s->uid))) continue;
        if (u-- == 0) {
            chosen = s;
            break;
        }
    }
    if (!chosen) return std::nullopt;
    // Recorded before the dust and blank tests, so a symbol that ends as an empty cell still
    // counts as drawn on this reel.
    used.push_back(chosen->uid);
    const SymbolInfo& info = t.info(chosen->def);
    if (info.dust && !d.ghost && !d.mods->hasBrittle(info.index)) {
        ++d.dustLanded;
        return std::nullopt;
    }
    if (d.blankPct > 0 && !info.bonus) {
        if (rng.next() * 100 < d.blankPct) return std::nullopt;
    }
    return *chosen;
}

// Redraws the reels not kept, reel by reel and top to bottom. That order decides which random
// number each cell gets, so changing it changes the grid for a seed.
void fillGrid(Work& w, Drawer& d, const std::vector<int>& keepReels) {
    Grid& g = w.grid();
    int rows = w.run.rows;
    // Kept reels' symbols count as already on their reel.
    for (int reel : keepReels) {
        if (reel < 0 || reel >= w.run.reels) continue;
        for (int r = 0; r < rows; ++r) {
            const Cell& c = g[static_cast<std::size_t>(reel * rows + r)];
            if (c) d.onReel[static_cast<std::size_t>(reel)].push_back(c->uid);
        }
    }
    for (int reel = 0; reel < w.run.reels; ++reel) {
        if (contains(keepReels, reel)) continue;
        for (int r = 0; r < rows; ++r) g[static_cast<std::size_t>(reel * rows + r)] = drawCell(d, w.rng, reel);
    }
}

}  // namespace rules
