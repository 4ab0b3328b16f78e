// The rancher's big sky: each spin plays one suit, drawn by the bag's counts, on reels stood taller
// than the machine; every symbol of that suit pays its worth, times the spins so far and the wilds up.
#include "src/rules/bonus_steps.h"

namespace rules::bonus {

void startSky(Work& w) {
    SkyRound s;
    s.remaining = w.run.reels;
    w.run.skyRound = share(std::move(s));
    w.emit(EventType::SkyStart, coinsHp(w));
}

bool advanceSky(Work& w) {
    if (!w.run.skyRound) return false;
    const Tables& t = tables();
    const Mods& m = mods(w.run);
    SkyRound s = *w.run.skyRound;
    if (s.remaining <= 0) {
        w.emit(EventType::SkyEnd, RoundEndFields{.coins = w.run.coins, .hp = w.readFight().hp, .totals = s.totals});
        bank(w, "big-sky", s.totals);
        return true;
    }
    // The suit played, weighted by the bag's Cowboy, Desert and Money symbols.
    const int suits[3] = {t.cowboySuit, t.desertSuit, t.moneySuit};
    double weights[3] = {0, 0, 0};
    for (const SymbolInstance& sym : w.readBag()) {
        const SymbolInfo& info = t.info(sym.def);
        for (int i = 0; i < 3; ++i) weights[i] += !info.wild && info.suit >= 0 && info.suit == suits[i] ? 1 : 0;
    }
    if (weights[0] + weights[1] + weights[2] <= 0) weights[0] = weights[1] = weights[2] = 1;
    int suit = suits[w.rng.weighted(std::span<const double>(weights, 3))];
    int stat = suit >= 0 ? t.suitStat[static_cast<std::size_t>(suit)] : -1;
    int rows = w.run.rows;
    int lo = std::max(1, rows - 2), hi = std::max(lo, 3 * rows - 4);
    Drawer d = boardDrawer(w);
    s.reels.assign(static_cast<std::size_t>(w.run.reels), {});
    s.hits.clear();
    double amount = 0;
    int wilds = 0;
    for (int reel = 0; reel < w.run.reels; ++reel) {
        int height = lo + w.rng.integer(hi - lo + 1);
        auto& tower = s.reels[static_cast<std::size_t>(reel)];
        for (int k = 0; k < height; ++k) {
            Cell c = drawCell(d, w.rng, reel);
            if (c) {
                const SymbolInfo& info = t.info(c->def);
                if (info.wild) ++wilds;
                else if (info.suit == suit) {
                    s.hits.push_back({reel, k});
                    amount += symbolWorth(*c, m);
                }
            }
            tower.push_back(std::move(c));
        }
    }
    if (stat == static_cast<int>(content::Stat::Guard)) amount = std::floor(amount * m.guardPct / 100 + 1e-9);
    s.amounts = {};
    addStat(s.amounts, stat, bell(m, amount));
    s.mult = s.spins + 1 + wilds;
    s.won = times(s.amounts, s.mult);
    s.totals = plus(s.totals, s.won);
    s.fired += static_cast<int>(s.hits.size());
    s.remaining -= 1;
    s.spins += 1;
    if (suit >= 0) s.suit = t.content->suits[static_cast<std::size_t>(suit)].id;
    w.run.skyRound = share(std::move(s));
    return true;
}

}  // namespace rules::bonus
