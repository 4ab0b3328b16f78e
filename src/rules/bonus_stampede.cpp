// The cowboy's stampede: every open cell of the machine draws from the bag's coin pool each spin; a
// coin locks the cell with its amount, a horseshoe (a wild) raises the multiplier, anything else misses.
#include "src/rules/bonus_steps.h"

namespace rules::bonus {

namespace {

struct PoolCoin {
    std::string coin;  // empty: a blank; "spur": a horseshoe
    int damage = 0, guard = 0, pays = 0;
};

std::vector<PoolCoin> coinPool(const Work& w) {
    const Mods& m = mods(w.run);
    std::vector<PoolCoin> pool;
    for (const SymbolInstance& s : w.readBag()) {
        // Broken symbols are left out altogether, so they do not count as blanks and do not lower
        // the chance of a coin.
        if (contains(w.readFight().broken, s.uid)) continue;
        const SymbolInfo& info = tables().info(s.def);
        PoolCoin c;
        int stat = statOf(info);
        double worth = symbolWorth(s, m);
        if (info.wild) c.coin = "spur";
        else if (stat == static_cast<int>(content::Stat::Shoot)) c = {"nugget", roundHalfUp(worth), 0, 0};
        else if (stat == static_cast<int>(content::Stat::Guard)) c = {"shield", 0, static_cast<int>(std::floor(worth * m.guardPct / 100 + 1e-9)), 0};
        else if (stat == static_cast<int>(content::Stat::Pays)) c = {"minor", 0, 0, roundHalfUp(worth)};
        // Symbols that pay nothing go in as blanks, which sets the odds: a pool of 10 with 4 coins
        // locks an open cell 4 times in 10.
        pool.push_back(std::move(c));
    }
    return pool;
}

// Plays one spin on a copy of the round, which must exist, as it is read without a check. The
// finishing spin banks and returns without storing the copy.
void stampedeSpin(Work& w) {
    const Mods& m = mods(w.run);
    StampedeRound b = *w.run.stampedeRound;
    std::vector<PoolCoin> pool = coinPool(w);
    int cells = w.run.reels * w.run.rows;
    // Taken before the new coins join, so the event can tell the coins already locked from those
    // that have just landed.
    std::vector<StampedeCoin> before = b.locked;
    std::vector<StampedeCoin> landed;
    std::vector<int> spurs;
    // One running sum per stat serves the whole spin, and the coins are fed to it in cell order;
    // what it returns for each is the amount locked.
    BellSum damage{&m}, guard{&m}, pays{&m};
    for (int cell = 0; cell < cells; ++cell) {
        bool locked = false;
        for (const StampedeCoin& c : b.locked) locked = locked || c.slot == cell;
        if (locked) continue;
        int pick = w.rng.integer(static_cast<int>(pool.size()));
        if (pool.empty()) continue;
        const PoolCoin& p = pool[static_cast<std::size_t>(pick)];
        if (p.coin.empty()) continue;
        if (p.coin == "spur") {
            // A horseshoe leaves its cell open, so that cell draws again on the next spin.
            spurs.push_back(cell);
            continue;
        }
        landed.push_back({cell, p.coin, damage.add(p.damage), guard.add(p.guard), pays.add(p.pays)});
    }
    b.x += static_cast<int>(spurs.size());
    // The totals are kept without the multiplier, which is applied once at the finish.
    for (const StampedeCoin& c : landed) {
        b.damage += c.damage;
        b.guard += c.guard;
        b.coins += c.pays;
        b.locked.push_back(c);
    }
    // New coins are appended at the end, so the list is put back in cell order.
    std::sort(b.locked.begin(), b.locked.end(), [](const StampedeCoin& a, const StampedeCoin& c) { return a.slot < c.slot; });
    b.remaining -= 1;
    bool first = b.first;
    b.first = false;
    w.emit(EventType::StampedeSpin, StampedeSpinFields{.coins = w.run.coins,
                                                       .hp = w.readFight().hp,
                                                       .landed = std::move(landed),
                                                       .locked = std::move(before),
                                                       .spurs = spurs,
                                                       .remaining = b.remaining,
                                                       .multiplier = b.x,
                                                       .first = first});
    // A full board ends the round early, since no open cell is left to draw, whatever spins
    // remain.
    bool full = static_cast<int>(b.locked.size()) >= cells;
    if (b.remaining <= 0 || full) {
        // The final multiplier covers every coin, including those locked before the horseshoes
        // came: 12 damage at multiplier 3 pays 36.
        Amounts won{b.damage * b.x, b.guard * b.x, b.coins * b.x};
        w.emit(EventType::StampedeFinish, StampedeFinishFields{.damage = won.shoot, .guard = won.guard, .coins = won.pays, .multiplier = b.x});
        bank(w, "stampede", won);
        return;
    }
    w.run.stampedeRound = share(std::move(b));
}

}  // namespace

void startStampede(Work& w) {
    StampedeRound b;
    b.remaining = w.run.reels;
    w.run.stampedeRound = share(std::move(b));
    // The round has to be stored first, because the spin reads it from the run. This opening spin
    // uses up one of the total: with 5 reels, 4 are left for advanceStampede.
    stampedeSpin(w);
}

bool advanceStampede(Work& w) {
    if (!w.run.stampedeRound) return false;
    stampedeSpin(w);
    return true;
}

}  // namespace rules::bonus
