// The prospector's gold rush: free spins whose new wilds stick and raise the multiplier; each spin pays
// its best line by the bag worth of its symbols, Money counting double.
#include "src/rules/bonus_steps.h"

namespace rules::bonus {

namespace {

// A line's worth toward each stat: its non-wild basic symbols' bonus worth, Money doubled, guard cut.
Amounts lineWorth(const Grid& g, const Path& path, const Mods& m) {
    double shoot = 0, guard = 0, pays = 0;
    for (int c : path) {
        const Cell& cell = g[static_cast<std::size_t>(c)];
        if (!cell) continue;
        const SymbolInfo& info = tables().info(cell->def);
        int stat = statOf(info);
        double v = symbolWorth(*cell, m);
        if (stat == static_cast<int>(content::Stat::Shoot)) shoot += v;
        else if (stat == static_cast<int>(content::Stat::Guard)) guard += v;
        else if (stat == static_cast<int>(content::Stat::Pays)) pays += v * RULES.RUSH_PAYS_X;
    }
    // Guard is cut and rounded down once for the whole line: 7 at 50 percent gives 3. The small
    // addition keeps a result such as 2.9999999999, which should be 3, from losing a point.
    return {roundHalfUp(shoot), static_cast<int>(std::floor(guard * m.guardPct / 100 + 1e-9)), roundHalfUp(pays)};
}

}  // namespace

void startRush(Work& w) {
    w.fight().hearts.clear();
    w.fight().blind.clear();
    RushRound r;
    r.remaining = w.run.reels;
    w.run.rushRound = share(std::move(r));
    w.emit(EventType::RushStart, coinsHp(w));
}

// Each call plays one spin, and the payout takes a call of its own after the last: 5 reels mean 5
// spins and a sixth call that banks.
bool advanceRush(Work& w) {
    if (!w.run.rushRound) return false;
    const Mods& m = mods(w.run);
    RushRound r = *w.run.rushRound;
    if (r.remaining <= 0) {
        w.emit(EventType::RushEnd, RoundEndFields{.coins = w.run.coins, .hp = w.readFight().hp, .totals = r.totals});
        bank(w, "gold-rush", r.totals);
        return true;
    }
    int reels = w.run.reels, rows = w.run.rows;
    const Grid old = w.readGrid();
    std::vector<int> stickyUids;
    for (int c : r.sticky) {
        if (old[static_cast<std::size_t>(c)]) stickyUids.push_back(old[static_cast<std::size_t>(c)]->uid);
    }
    Drawer d = boardDrawer(w);
    // A stuck symbol stays on the board, so its instance leaves the pool; otherwise the same uid
    // could be drawn again into another cell.
    std::erase_if(d.pool, [&](const SymbolInstance* s) { return contains(stickyUids, s->uid); });
    Grid g(old.size());
    for (int reel = 0; reel < reels; ++reel) {
        for (int row = 0; row < rows; ++row) {
            int c = reel * rows + row;
            // All stuck cells are placed and recorded in a pass of their own before any draw. In a
            // single pass, the upper cells of a reel would be drawn before a stuck wild lower down
            // was known to the drawer.
            if (contains(r.sticky, c)) {
                g[static_cast<std::size_t>(c)] = old[static_cast<std::size_t>(c)];
                d.onReel[static_cast<std::size_t>(reel)].push_back(old[static_cast<std::size_t>(c)]->uid);
            }
        }
    }
    for (int reel = 0; reel < reels; ++reel) {
        for (int row = 0; row < rows; ++row) {
            int c = reel * rows + row;
            if (!contains(r.sticky, c)) g[static_cast<std::size_t>(c)] = drawCell(d, w.rng, reel);
        }
    }
    std::vector<int> stuck;
    for (int c = 0; c < static_cast<int>(g.size()); ++c) {
        const Cell& cell = g[static_cast<std::size_t>(c)];
        // Only wilds that landed on this spin count as new; those already stuck raised the
        // multiplier when they arrived.
        if (cell && tables().info(cell->def).wild && !contains(r.sticky, c)) stuck.push_back(c);
    }
    r.sticky.insert(r.sticky.end(), stuck.begin(), stuck.end());
    std::sort(r.sticky.begin(), r.sticky.end());
    r.multiplier += static_cast<int>(stuck.size());
    const Path* best = nullptr;
    Amounts bestWorth;
    // Starting below zero lets a line worth nothing still be chosen, so a blank board has a line
    // to show. The strict comparison keeps the earliest of equal lines.
    int top = -1;
    for (const Path& p : allPaths(reels, rows)) {
        Amounts a = lineWorth(g, p, m);
        int sum = a.shoot + a.guard + a.pays;
        if (sum > top) {
            top = sum;
            best = &p;
            bestWorth = a;
        }
    }
    // The multiplier already includes the wilds of this spin: a best line of 6 shoot at multiplier
    // 3 is 18 before the bell. The echo is added outside the multiplier, so it counts once per
    // spin.
    Amounts win = plus(belled(m, times(bestWorth, r.multiplier)), belled(m, w.readFight().echo));
    r.totals = plus(r.totals, win);
    r.remaining -= 1;
    r.spins += 1;
    w.setGrid(g);
    w.emit(EventType::RushSpin, RushSpinFields{.grid = g,
                                               .line = best ? Path(*best) : Path{},
                                               .amounts = win,
                                               .totals = r.totals,
                                               .multiplier = r.multiplier,
                                               .stuck = stuck,
                                               .sticky = r.sticky,
                                               .remaining = r.remaining,
                                               .spins = r.spins});
    w.run.rushRound = share(std::move(r));
    return true;
}

}  // namespace rules::bonus
