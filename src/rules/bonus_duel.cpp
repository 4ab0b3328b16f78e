// The sheriff's quick-draw duel: a draw a reel on a sweeping bar; left of centre banks attack, right
// banks guard, dead centre both; clean draws raise the multiplier and the first miss ends it.
#include "src/rules/bonus_steps.h"

namespace rules::bonus {

void startDuel(Work& w) {
    const Mods& m = mods(w.run);
    DuelRound d;
    d.base = belled(m, bagWorth(w.run));
    d.base.pays = 0;
    int sin = 0, size = 0;
    for (const SymbolInstance& s : w.readBag()) {
        ++size;
        sin += tables().info(s.def).sin ? 1 : 0;
    }
    // The share of the bag that is not Sin: 20 symbols with 5 Sin give 0.75, which narrows the
    // zone in duelZonePct. An empty bag gives 1 and avoids a division by zero.
    d.zoneX = size > 0 ? 1 - static_cast<double>(sin) / size : 1;
    d.turns = w.run.reels;
    w.run.duelRound = share(std::move(d));
    w.emit(EventType::DuelStart, coinsHp(w));
}

// The closing step, once the duel is over.
bool advanceDuel(Work& w) {
    if (!w.run.duelRound || !w.run.duelRound->over) return false;
    Amounts won = w.run.duelRound->won;
    w.emit(EventType::DuelEnd, RoundEndFields{.coins = w.run.coins, .hp = w.readFight().hp, .totals = won});
    bank(w, "quick-draw", won);
    return true;
}

}  // namespace rules::bonus

namespace rules {

using namespace bonus;

double duelZonePct(const Run& run) {
    if (!run.duelRound) return 0;
    // The clamp keeps the last table entry in use once draws runs past the end of the table.
    std::size_t i = static_cast<std::size_t>(std::clamp(run.duelRound->draws, 0, static_cast<int>(RULES.DUEL_ZONE_PCT.size()) - 1));
    return RULES.DUEL_ZONE_PCT[i] * run.duelRound->zoneX;
}

RunPtr duelDraw(const RunPtr& run, std::optional<double> offset) {
    if (!run || run->phase != Phase::QuickDraw || !run->duelRound || run->duelRound->over) return run;
    // A NaN or infinite offset is refused and costs no draw, while an absent offset goes on and
    // counts as a miss.
    if (offset && !std::isfinite(*offset)) return run;
    Work w(run);
    DuelRound d = *run->duelRound;
    bool hit = offset && std::abs(*offset) <= 1;
    std::optional<std::string> kind;
    if (hit) {
        if (std::abs(*offset) * 100 <= RULES.DUEL_CENTRE_PCT) kind = "both";
        else kind = *offset < 0 ? "shoot" : "guard";
        // The multiplier rises before the payout, so a clean draw is paid at its own new value: if
        // x goes from 1 to 2, a base.shoot of 10 adds 20.
        d.x += *kind == "both" ? RULES.DUEL_CENTRE_X : 1;
        if (*kind != "guard") d.won.shoot += roundHalfUp(static_cast<double>(d.base.shoot) * d.x);
        if (*kind != "shoot") d.won.guard += roundHalfUp(static_cast<double>(d.base.guard) * d.x);
        d.clean += 1;
    }
    d.draws += 1;
    // A miss ends the duel but keeps what was won; the payout waits for duelEnd, which runs
    // advanceDuel.
    d.over = !hit || d.draws >= d.turns;
    w.emit(EventType::DuelDraw, DuelDrawFields{.clean = d.clean, .draws = d.draws, .hit = kind, .multiplier = d.x, .totals = d.won});
    w.run.duelRound = share(std::move(d));
    return w.finish();
}

RunPtr duelEnd(const RunPtr& run) {
    if (!run || run->phase != Phase::QuickDraw || !run->duelRound || !run->duelRound->over) return run;
    Work w(run);
    advanceDuel(w);
    return w.finish();
}

}  // namespace rules
