// The trapper's hunt: a card under every cell, a shot a reel, the multiplier a row plus the golden
// heads picked; a spook takes the whole haul unless it was banked first.
#include "src/rules/bonus_steps.h"

namespace rules::bonus {

namespace {

// startHunt picks uniformly from this list, so each card has a one in five chance in every cell; a
// new or repeated entry shifts those odds.
constexpr std::string_view CARDS[] = {"shoot", "guard", "pays", "golden", "spooked"};

// golden holds 0 under every card that is not golden, so all picks can be summed without looking
// at the deck. With x0 at 3 and one golden head of 2 picked, the result is 5.
int multiplierOf(const HuntRound& h) {
    int m = h.x0;
    for (int c : h.picked) m += h.golden[static_cast<std::size_t>(c)];
    return m;
}

bool spookedOf(const HuntRound& h) {
    for (int c : h.picked) {
        const auto& card = h.deck[static_cast<std::size_t>(c)];
        if (card && *card == "spooked") return true;
    }
    return false;
}

// The end is worked out from the round each time rather than stored, so huntShoot, huntBank and
// advanceHunt agree on it. A spooked card counts only once it is picked.
bool overOf(const HuntRound& h) { return h.banked || spookedOf(h) || static_cast<int>(h.picked.size()) >= h.shots; }

int valueOf(const HuntRound& h, const std::string& card) {
    if (card == "shoot") return h.values.shoot;
    if (card == "guard") return h.values.guard;
    if (card == "pays") return h.values.pays;
    return 0;
}

}  // namespace

void startHunt(Work& w) {
    const Mods& m = mods(w.run);
    HuntRound h;
    int cells = w.run.reels * w.run.rows;
    int wilds = 0;
    for (const SymbolInstance& s : w.readBag()) wilds += tables().info(s.def).wild ? 1 : 0;
    for (int c = 0; c < cells; ++c) {
        std::string_view card = CARDS[w.rng.integer(static_cast<int>(std::size(CARDS)))];
        if (card == "golden") {
            // A golden card is stored as an empty deck entry, and its value sits in golden at the
            // same index. Both vectors must grow by one per cell, since the cell number indexes
            // each of them. With no wilds in the bag the head is still worth 1.
            h.deck.emplace_back(std::nullopt);
            h.golden.push_back(std::max(1, wilds));
        } else {
            h.deck.emplace_back(std::string(card));
            h.golden.push_back(0);
        }
    }
    h.shots = w.run.reels;
    h.x0 = w.run.rows;
    h.values = belled(m, bagWorth(w.run));
    w.run.huntRound = share(std::move(h));
    w.emit(EventType::HuntStart, coinsHp(w));
}

// The closing step, once the round is over.
bool advanceHunt(Work& w) {
    if (!w.run.huntRound || !overOf(*w.run.huntRound)) return false;
    const HuntRound& h = *w.run.huntRound;
    bool spooked = spookedOf(h);
    int mult = multiplierOf(h);
    // The multiplier is applied only here, to the whole haul, so a golden head also raises shots
    // taken before it: totals of 12 shoot and 4 guard at multiplier 5 pay 60 and 20.
    Amounts won = spooked ? Amounts{} : Amounts{h.totals.shoot * mult, h.totals.guard * mult, h.totals.pays * mult};
    w.emit(EventType::HuntEnd, HuntEndFields{.totals = won,
                                             .deck = h.deck,
                                             .picked = h.picked,
                                             .values = h.values,
                                             .golden = h.golden,
                                             .multiplier = mult,
                                             .baseTotals = h.totals,
                                             .spooked = spooked});
    bank(w, "buffalo-hunt", won);
    return true;
}

}  // namespace rules::bonus

namespace rules {

using namespace bonus;

RunPtr huntShoot(const RunPtr& run, int cell) {
    if (!run || run->phase != Phase::BuffaloHunt || !run->huntRound) return run;
    const HuntRound& old = *run->huntRound;
    // A cell off the board, a cell already picked or a finished round hands back the same run, so
    // no shot is used. The range test also protects the deck and golden lookups below.
    if (cell < 0 || cell >= static_cast<int>(old.deck.size()) || contains(old.picked, cell) || overOf(old)) return run;
    Work w(run);
    HuntRound h = old;
    h.picked.push_back(cell);
    // This refers into h.deck, so every use of it, the event included, has to come before h is
    // moved into the run.
    const auto& card = h.deck[static_cast<std::size_t>(cell)];
    int value = 0;
    if (!card) {
        value = h.golden[static_cast<std::size_t>(cell)];
    } else if (*card != "spooked") {
        value = valueOf(h, *card);
        if (*card == "shoot") h.totals.shoot += value;
        else if (*card == "guard") h.totals.guard += value;
        else h.totals.pays += value;
    }
    bool spooked = card && *card == "spooked";
    // picked already holds this cell: with 5 shots, the third pick leaves 2. A spook ends the
    // round, so nothing remains whatever the count.
    int remaining = spooked ? 0 : h.shots - static_cast<int>(h.picked.size());
    w.emit(EventType::HuntShot, HuntShotFields{.slot = cell,
                                               .action = card,
                                               .value = value,
                                               .totals = h.totals,
                                               .remaining = remaining,
                                               .multiplier = multiplierOf(h)});
    w.run.huntRound = share(std::move(h));
    return w.finish();
}

RunPtr huntBank(const RunPtr& run) {
    if (!run || run->phase != Phase::BuffaloHunt || !run->huntRound) return run;
    const HuntRound& old = *run->huntRound;
    // Banking needs at least one shot taken and a round still open, so a haul already lost to a
    // spook cannot be rescued. Setting the flag pays nothing by itself; it makes overOf true, and
    // advanceHunt then pays.
    if (old.picked.empty() || overOf(old)) return run;
    Work w(run);
    HuntRound h = old;
    h.banked = true;
    w.run.huntRound = share(std::move(h));
    return w.finish();
}

}  // namespace rules
