// Riding the trail: which fork the player stands at, entering a place (an unmarked door first picks
// where it leads), the price a risky place takes on arrival, and the arrival ledger.
#include <numeric>

#include "src/rules/work.h"

namespace rules {

namespace {

using content::PlaceKind;
using content::RiskWordId;

const content::PlaceDef* placeNamed(std::string_view id) { return tables().content->places.find(id); }

// Matches by definition pointer, so copies of one symbol in different tiers count together.
int symbolsOf(const Bag& bag, const content::SymbolDef* def) {
    return static_cast<int>(std::count_if(bag.begin(), bag.end(), [&](const SymbolInstance& s) { return s.def == def; }));
}

// The figures of the arrival ledger, as the run stands.
ArrivalLedger ledgerOf(const Run& run) {
    const content::Content& c = *tables().content;
    int health = 0;
    // Without outlaws in the content there is no next one to ask about, so the ledger shows 0
    // health.
    if (!c.outlaws.empty()) health = nextOutlawHealth(run);
    ArrivalLedger l;
    l.coins = run.coins;
    l.spin = spinCost(run);
    l.health = health;
    l.bounty = wantedBounty(run);
    // Both kinds of rage add up here, so an Enraged and a Vendetta price show in the same figure.
    l.steal = run.deals.rage + run.omen.rage;
    l.jams = run.deals.jams;
    l.income = run.deals.income;
    l.bag = static_cast<int>(run.bag->size());
    return l;
}

// A risky place's price, paid the moment the rider arrives. Trail boss charms cut every price but a
// jam, which always counts in full.
void payRisk(Work& w, const content::PlaceDef& place) {
    const Mods& m = mods(w.run);
    // Held to 0..100 so that a cut can neither raise a price nor turn it into a gift.
    double cut = std::clamp(m.trailBossPct, 0.0, 100.0);
    for (const content::RiskWord& word : place.words) {
        int n = static_cast<int>(word.arg(0));
        // Rounds down, in the rider's favour: a price of 5 under a 30 percent cut is 3.5 and
        // becomes 3, and a price of 1 under the same cut vanishes.
        if (word.id != RiskWordId::Jam) n = static_cast<int>(std::floor(n * (100 - cut) / 100.0));
        switch (word.id) {
            case RiskWordId::Pay: w.run.coins = std::max(0, w.run.coins - n); break;
            // Takes a share of the purse as it stands now, so the order of the words matters: from
            // 10 coins, Pay 4 then Tithe 50 leaves 3, while Tithe 50 then Pay 4 leaves 1.
            case RiskWordId::Tithe: w.run.coins -= static_cast<int>(std::floor(w.run.coins * n / 100.0)); break;
            case RiskWordId::Curse: {
                const SymbolInfo* curse = place.curse ? tables().find(*place.curse) : nullptr;
                if (!curse) break;
                // The curse multiplier applies after the cut and rounds half up: 3 curses at 0.5
                // give 1.5, hence 2 copies. A count of 0 never asks for the writable bag.
                int copies = roundHalfUp(n * m.curseX);
                for (int i = 0; i < copies; ++i) w.bag().push_back(w.fresh(curse->index));
                break;
            }
            case RiskWordId::Harder: w.run.omen.hardPct += n; break;
            case RiskWordId::Enraged: w.run.omen.rage += n; break;
            case RiskWordId::Blanker: w.run.deals.blankPct += n; break;
            case RiskWordId::SpinTax: w.run.deals.spinTax += n; break;
            case RiskWordId::Haunt: w.run.deals.haunt += n; break;
            case RiskWordId::Vendetta: w.run.deals.rage += n; break;
            case RiskWordId::Jam: w.run.deals.jams += n; break;
        }
    }
}

// Where an unmarked door leads: any other place the machine still has room for, all alike.
const content::PlaceDef* doorTarget(Work& w) {
    const content::Content& c = *tables().content;
    bool rowRoom = w.run.rows < RULES.MAX_ROWS, reelRoom = w.run.reels < RULES.MAX_REELS;
    std::vector<const content::PlaceDef*> pool;
    for (const content::PlaceDef& p : c.places) {
        if (p.kind == PlaceKind::Mystery) continue;
        if (p.kind == PlaceKind::Row && !rowRoom) continue;
        if (p.kind == PlaceKind::Reel && !reelRoom) continue;
        // These two stay in the pool while either direction has room; only a machine full both
        // ways rules them out.
        if ((p.kind == PlaceKind::Machine || p.kind == PlaceKind::Grow) && !rowRoom && !reelRoom) continue;
        pool.push_back(&p);
    }
    // With null the caller keeps the unmarked door itself as the place entered.
    if (pool.empty()) return nullptr;
    // Draws from the work's generator, whose seed finish() stores in the run, so the same run
    // always opens the same door.
    return pool[static_cast<std::size_t>(w.rng.integer(static_cast<int>(pool.size())))];
}

}  // namespace

// ---- Offer keys and the visit's state ----

OfferKey splitKey(std::string_view key) {
    // Searching from the end lets the id hold colons itself: "a:b:1" splits into "a:b" and tier 1.
    std::size_t colon = key.rfind(':');
    if (colon == std::string_view::npos) return {std::string(key), 0};
    OfferKey k{std::string(key.substr(0, colon)), 0};
    std::string_view tier = key.substr(colon + 1);
    // Anything but exactly "1" after the colon reads as tier 0.
    k.tier = tier == "1" ? 1 : 0;
    return k;
}

std::string symbolKey(std::string_view kind, int tier) { return std::string(kind) + ":" + std::to_string(tier); }

PlaceState clearedPlace() { return {}; }

int picksLeft(const Run& run) { return run.placeState.picks; }
int cutsLeft(const Run& run) { return run.placeState.cuts.value_or(0); }
std::optional<std::string> pendingSwap(const Run& run) { return run.placeState.swap; }

bool worksCardByCard(const content::Content& content, const Run& run) {
    if (!run.place) return false;
    // Checked before the place is looked up, so a swap that is due counts at a place of any kind.
    if (pendingSwap(run)) return true;
    const content::PlaceDef* place = content.places.find(*run.place);
    if (!place) return false;
    switch (place->kind) {
        case PlaceKind::Cut:
        case PlaceKind::Upgrade:
        case PlaceKind::Double:
        case PlaceKind::Transmute:
        case PlaceKind::Forge:
        case PlaceKind::Barter: return true;
        default: return false;
    }
}
std::vector<std::string> barterDrops(const Run& run) { return run.placeState.barterDrops.value_or(std::vector<std::string>{}); }
std::optional<std::string> gamble(const Run& run) { return run.placeState.gamble; }
std::vector<std::string> offerKeys(const Run& run) { return run.offer ? run.offer->keys : std::vector<std::string>{}; }

// Clears place, offer and visit state together, so nothing of the visit lingers in the next phase,
// which the caller picks.
void leaveTo(Work& w, Phase phase) {
    w.run.phase = phase;
    w.run.place.reset();
    w.run.offer.reset();
    w.run.placeState = clearedPlace();
}

// ---- Where the player is ----

ForkRange forkRange(const Run& run) {
    int b = run.beaten;
    if (b <= 0 || b > static_cast<int>(run.forks.size())) return {0, 0};
    // Entry b - 1 of `forks` is the number of forks in the gap after outlaw b; the sum of the
    // earlier entries is where that gap starts. With forks {2, 1, 3} and 3 beaten, first is 3 and
    // last is 6.
    int first = std::accumulate(run.forks.begin(), run.forks.begin() + (b - 1), 0);
    return {first, first + run.forks[static_cast<std::size_t>(b - 1)]};
}

namespace {

// A false result guarantees that the trail exists and holds places at this fork; forkPlaces relies
// on that when it reads the trail without checks of its own.
bool chosen(const Run& run, int fork) {
    if (fork < static_cast<int>(run.route.size()) && !run.route[static_cast<std::size_t>(fork)].empty()) return true;
    // A fork the trail could not fill offers nothing to choose.
    return !run.trail || fork >= static_cast<int>(run.trail->size()) || (*run.trail)[static_cast<std::size_t>(fork)].empty();
}

}  // namespace

int currentFork(const Run& run) {
    ForkRange r = forkRange(run);
    if (r.first >= r.last) return -1;
    for (int f = r.first; f < r.last; ++f) {
        if (!chosen(run, f)) return f;
    }
    // With the whole gap ridden this still names its last fork, so a result of 0 or more does not
    // mean a choice is open; forkPlaces asks chosen() again for that reason.
    return r.last - 1;
}

std::vector<std::string> forkPlaces(const Run& run) {
    int f = currentFork(run);
    if (f < 0 || chosen(run, f)) return {};
    return (*run.trail)[static_cast<std::size_t>(f)];
}

bool gapDone(const Run& run) {
    if (run.phase != Phase::Map) return false;
    // An empty range, as before the first outlaw, skips the loop and counts as ridden.
    ForkRange r = forkRange(run);
    for (int f = r.first; f < r.last; ++f) {
        if (!chosen(run, f)) return false;
    }
    return true;
}

// ---- Visiting ----

RunPtr visitPlace(const RunPtr& run, std::string_view id) {
    if (!run || run->phase != Phase::Map) return run;
    std::vector<std::string> offered = forkPlaces(*run);
    // Passing this check also proves that an open fork exists, so `fork` below cannot be -1 when
    // the route is resized to it.
    if (std::find(offered.begin(), offered.end(), id) == offered.end()) return run;
    const content::PlaceDef* chosenPlace = placeNamed(id);
    if (!chosenPlace) return run;
    int fork = currentFork(*run);
    Work w(run);
    const content::PlaceDef* place = chosenPlace;
    if (place->kind == PlaceKind::Mystery) {
        if (const content::PlaceDef* target = doorTarget(w)) place = target;
    }
    // Pads forks that had nothing to offer with empty ids so the new entry lands at its own index:
    // with one entry in the route and fork 1 unfilled, choosing at fork 2 resizes to 2 and appends
    // at index 2.
    w.run.route.resize(static_cast<std::size_t>(fork));
    // The route records the door that was picked, while run.place below holds where it led.
    w.run.route.emplace_back(id);
    w.run.phase = Phase::Place;
    w.run.place = place->id;
    w.run.offer = Offer{};
    w.run.placeState = PlaceState{};
    w.run.placeState.cuts = 0;
    ArrivalLedger before = ledgerOf(w.run);
    // Copied by value before the price is paid, as the baseline for counting the curses it adds.
    Bag bagBefore = w.readBag();
    payRisk(w, *place);
    std::vector<ArrivalAdded> added;
    for (const content::SymbolDef& s : tables().content->symbols) {
        int grew = symbolsOf(w.readBag(), &s) - symbolsOf(bagBefore, &s);
        if (grew > 0) added.push_back({s.id, grew});
    }
    // Measured between price and entry, so the ledger's bag figure shows only what the risk added.
    // The other `after` figures are read once enterPlace has run.
    int bagAfterRisk = static_cast<int>(w.readBag().size());
    enterPlace(w, *place);
    ArrivalLedger after = ledgerOf(w.run);
    after.bag = bagAfterRisk;
    w.run.placeState.arrival = Arrival{before, after, std::move(added)};
    return w.finish();
}

RunPtr leavePlace(const RunPtr& run) {
    if (!run || run->phase != Phase::Place) return run;
    Work w(run);
    // The route keeps its entry, so back on the map currentFork moves on to the next open fork of
    // the gap.
    leaveTo(w, Phase::Map);
    return w.finish();
}

}  // namespace rules
