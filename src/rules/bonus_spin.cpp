// The croupier's wheel: one wedge per bag symbol, the most common suit spread evenly round it; a
// paying wedge pays the bag's worth of its suit times the multiplier, a wild wedge raises it.
#include "src/rules/bonus_steps.h"

namespace rules::bonus {

namespace {

// The order settles ties in wedgesOf, and the names are the strings that spinBuffaloWheel
// compares, so a rename has to be made in all three places.
constexpr std::string_view CLASSES[] = {"cowboy", "desert", "gold", "wild", "sin"};

// Wild is tested first, so a wild that also has a suit never becomes a paying wedge. Whatever fits
// none of the three suits, blanks included, ends as a sin wedge. The tests for a suit of at least
// 0 keep a symbol without one from matching a table entry that is negative too.
std::string_view wedgeOf(const SymbolInfo& info) {
    if (info.wild) return "wild";
    const Tables& t = tables();
    if (info.suit >= 0 && info.suit == t.cowboySuit) return "cowboy";
    if (info.suit >= 0 && info.suit == t.desertSuit) return "desert";
    if (info.suit >= 0 && info.suit == t.moneySuit) return "gold";
    return "sin";
}

std::vector<std::string> wedgesOf(const Bag& bag) {
    std::array<int, std::size(CLASSES)> count{};
    for (const SymbolInstance& s : bag) {
        std::string_view w = wedgeOf(tables().info(s.def));
        for (std::size_t i = 0; i < std::size(CLASSES); ++i) count[i] += CLASSES[i] == w ? 1 : 0;
    }
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < std::size(CLASSES); ++i) {
        if (count[i] > 0) order.push_back(i);
    }
    // An empty bag still gives one wedge, so the wheel always has something to land on.
    if (order.empty()) return {"sin"};
    // By count, largest first, ties in class order: the first opens the buckets.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return count[a] > count[b]; });
    // One bucket for each symbol of the largest class, and the others are dealt round them in
    // turn. Four cowboy, two desert and one sin give cowboy desert, cowboy desert, cowboy sin,
    // cowboy: seven wedges in that order.
    std::vector<std::vector<std::string>> buckets(static_cast<std::size_t>(count[order[0]]), {std::string(CLASSES[order[0]])});
    // The position carries over from one class to the next, so each class goes on where the last
    // stopped and bucket sizes differ by at most one.
    std::size_t next = 0;
    for (std::size_t k = 1; k < order.size(); ++k) {
        for (int n = 0; n < count[order[k]]; ++n) {
            buckets[next].emplace_back(CLASSES[order[k]]);
            next = (next + 1) % buckets.size();
        }
    }
    std::vector<std::string> wedges;
    for (const auto& b : buckets) wedges.insert(wedges.end(), b.begin(), b.end());
    return wedges;
}

}  // namespace

void startSpin(Work& w) {
    SpinRound s;
    s.wedges = wedgesOf(w.readBag());
    s.remaining = w.run.reels;
    s.multiplier = w.run.rows;
    // The worth is taken once, before the bell, which is applied to each landing after the
    // multiplier.
    s.base = bagWorth(w.run);
    w.run.spinRound = share(std::move(s));
    w.emit(EventType::SpinStart, coinsHp(w));
}

// The closing step: the last wedge still showing.
bool advanceSpin(Work& w) {
    if (!w.run.spinRound || !w.run.spinRound->landed || w.run.spinRound->remaining > 0) return false;
    Amounts totals = w.run.spinRound->totals;
    w.emit(EventType::SpinEnd, TotalsFields{.totals = totals});
    bank(w, "buffalo-spin", totals);
    return true;
}

}  // namespace rules::bonus

namespace rules {

using namespace bonus;

// Calls alternate: one spins and leaves the wedge showing, the next clears it. After the last spin
// the clearing call closes the round instead, so 5 reels take 10 calls: 5 spins, 4 clears and the
// close.
RunPtr spinBuffaloWheel(const RunPtr& run) {
    if (!run || run->phase != Phase::BuffaloSpin || !run->spinRound) return run;
    const SpinRound& old = *run->spinRound;
    Work w(run);
    if (old.landed) {
        if (old.remaining <= 0) {
            advanceSpin(w);
            return w.finish();
        }
        SpinRound s = old;
        s.landed.reset();
        w.run.spinRound = share(std::move(s));
        return w.finish();
    }
    if (old.remaining <= 0) return run;
    const Mods& m = mods(w.run);
    SpinRound s = old;
    int landed = w.rng.integer(static_cast<int>(s.wedges.size()));
    const std::string& wedge = s.wedges[static_cast<std::size_t>(landed)];
    // A landing is paid at the multiplier as it stands, so a wild wedge helps only the spins after
    // it. A sin wedge matches no branch and just uses up the spin.
    if (wedge == "cowboy") s.totals.shoot += bell(m, static_cast<double>(s.base.shoot) * s.multiplier);
    else if (wedge == "desert") s.totals.guard += bell(m, static_cast<double>(s.base.guard) * s.multiplier);
    else if (wedge == "gold") s.totals.pays += bell(m, static_cast<double>(s.base.pays) * s.multiplier);
    else if (wedge == "wild") s.multiplier += 1;
    s.landed = landed;
    s.spins += 1;
    s.remaining -= 1;
    w.run.spinRound = share(std::move(s));
    return w.finish();
}

}  // namespace rules
