// What happens as symbols land: tithes and scraps, snubs and kisses, the bonus trigger, the charge's
// call for the herd, and the last rites after a bad spin.
#include "src/rules/work.h"

namespace rules {

namespace {


}  // namespace

// Applies what follows when symbols come to rest: coins gained or lost, cells cleared, the switch
// to the bonus phase, and a chance to mend a bad grid. The functions share one Work: they look
// through its read accessors, change the run through the writable ones, and emit events describing
// what happened. Coin changes in landingEffects also go through ledger, which adds to the draft's
// entry with the same id or appends a new one, and does nothing for zero or when there is no
// draft. Only lastRites draws from the run's random numbers here, so the order of its draws shapes
// its result.
void ledger(Work& w, const char* id, int n) {
    if (n == 0 || !w.hasDraft()) return;
    auto& coins = w.draft().coins;
    for (auto& e : coins) {
        if (e.id == id) {
            e.n += n;
            return;
        }
    }
    coins.push_back({id, n});
}

// The tithe is paid before the scraps are charged, so the charge falls on a balance that already
// holds the tithe. Both parts give the ledger the difference left after clampCoins, while their
// events carry the amount before clamping.
void landingEffects(Work& w, const std::vector<int>& changedCells, int dustLanded) {
    const Tables& t = tables();
    const Mods& m = mods(w.run);
    if (m.titheCoins > 0) {
        int sins = dustLanded;
        const Grid& g = w.readGrid();
        for (int c : changedCells) {
            const Cell& cell = g[static_cast<std::size_t>(c)];
            if (cell && t.info(cell->def).sin) ++sins;
        }
        // Rounding happens once, on the total: half a coin for each of 3 sins makes 1.5 and pays
        // 2, where rounding sin by sin would pay 3.
        int gain = roundHalfUp(m.titheCoins * sins);
        if (gain > 0) {
            int before = w.run.coins;
            w.run.coins = clampCoins(static_cast<long long>(w.run.coins) + gain);
            ledger(w, "charms", w.run.coins - before);
            w.emit(EventType::TurnCoins, CoinsFields{.coins = gain});
        }
    }
    // Table Scraps: a copy still in the bag costs its scraps and leaves the bag for good.
    std::vector<int> slots;
    int lost = 0;
    std::vector<int> gone;
    const Grid& g = w.readGrid();
    for (std::size_t c = 0; c < g.size(); ++c) {
        const Cell& cell = g[c];
        if (!cell) continue;
        const SymbolInfo& info = t.info(cell->def);
        // The uid list makes a symbol that shows in several cells count once, and the bag check
        // passes over symbols on the grid that the bag does not hold.
        if (info.scraps <= 0 || contains(gone, cell->uid) || !bagHas(w.readBag(), cell->uid)) continue;
        slots.push_back(static_cast<int>(c));
        gone.push_back(cell->uid);
        // A positive idolShot waives the cost only; the symbol still leaves the bag and is still
        // reported.
        if (m.idolShot <= 0) lost += info.scraps;
    }
    if (!slots.empty()) {
        Bag& bag = w.bag();
        bag.erase(std::remove_if(bag.begin(), bag.end(), [&](const SymbolInstance& s) { return contains(gone, s.uid); }), bag.end());
        int before = w.run.coins;
        w.run.coins = clampCoins(static_cast<long long>(w.run.coins) - lost);
        ledger(w, "curse", w.run.coins - before);
        w.emit(EventType::Scrapped, ScrappedFields{.slots = slots, .coins = lost});
    }
}

// With bellPct above zero each bonus symbol counts twice, so 2 on the grid count as 4 towards the
// trigger.
int bonusCount(const Run& run, const Grid& grid) {
    const Tables& t = tables();
    int n = 0;
    for (const Cell& c : grid) {
        if (c && t.info(c->def).bonus) ++n;
    }
    return mods(run).bellPct > 0 ? n * 2 : n;
}

// The herded flag lets this fire once until something clears it. With onlyIfNotBefore and an
// earlier grid, the count must have crossed the trigger since that grid: at a trigger of 3, going
// from 2 to 3 fires and going from 3 to 4 does not. A null earlier grid skips that test.
bool triggerBonus(Work& w, bool onlyIfNotBefore, const Grid* before) {
    if (w.readFight().herded) return false;
    int trigger = tables().trigger;
    if (bonusCount(w.run, w.readGrid()) < trigger) return false;
    if (onlyIfNotBefore && before && bonusCount(w.run, *before) >= trigger) return false;
    const Tables& t = tables();
    Fight& f = w.fight();
    f.herded = true;
    for (const Cell& c : w.readGrid()) {
        // Wild bonus symbols that helped set off the round are marked as played, once per uid.
        if (c && t.info(c->def).bonus && t.info(c->def).wild && !contains(f.playedWilds, c->uid)) f.playedWilds.push_back(c->uid);
    }
    w.run.phase = Phase::Bonus;
    w.emit(EventType::BonusTrigger);
    return true;
}

// Empties the cells holding the given kind. With report set, an event goes out even when nothing
// matched, with no slots; an empty kind does nothing at all.
void applySnub(Work& w, const std::string& kind, bool report) {
    if (kind.empty()) return;
    std::vector<int> slots;
    const Grid& g = w.readGrid();
    for (std::size_t c = 0; c < g.size(); ++c) {
        if (g[c] && g[c]->kind() == kind) slots.push_back(static_cast<int>(c));
    }
    if (slots.empty()) {
        if (report) w.emit(EventType::Snubbed, SnubbedFields{.kind = kind, .slots = {}});
        return;
    }
    Grid& grid = w.grid();
    for (int c : slots) grid[static_cast<std::size_t>(c)].reset();
    if (report) w.emit(EventType::Snubbed, SnubbedFields{.kind = kind, .slots = slots});
}

// Keeps the kissed cell and empties the rest of its reel. Cells run reel by reel, so with 3 rows a
// kiss on cell 4 belongs to reel 1 and clears cells 3 and 5.
void applyKisses(Work& w) {
    const auto& hearts = w.readFight().hearts;
    if (hearts.empty()) return;
    int rows = w.run.rows;
    Grid& g = w.grid();
    for (int kiss : hearts) {
        int reel = kiss / rows;
        for (int r = 0; r < rows; ++r) {
            int c = reel * rows + r;
            if (c != kiss && c < static_cast<int>(g.size())) g[static_cast<std::size_t>(c)].reset();
        }
    }
}

// Last rites: a bad spin (half the cells or more empty, Dust or cursed) may be saved, a third of the time.
void lastRites(Work& w) {
    const Tables& t = tables();
    const Grid& g = w.readGrid();
    int rows = w.run.rows;
    auto bad = [&](const Cell& c) { return !c || t.info(c->def).dust || t.info(c->def).cursed; };
    std::vector<int> badCells;
    for (std::size_t c = 0; c < g.size(); ++c) {
        if (bad(g[c])) badCells.push_back(static_cast<int>(c));
    }
    // The share is compared in whole numbers, and meeting the limit exactly is enough. At 50
    // percent of 15 cells, 7 bad ones give 700 against 750 and stop here, while 8 give 800 and go
    // on.
    if (g.empty() || badCells.size() * 100 < g.size() * static_cast<std::size_t>(RULES.LAST_RITES_BLANK_PCT)) return;
    if (w.rng.next() * 100 >= RULES.LAST_RITES_TRIGGER_PCT) {
        w.emit(EventType::LastRitesSnuffed);
        return;
    }
    // A copy by value, because the grid is edited below and the event shows it both before and
    // after.
    Grid before = g;
    std::vector<int> targets;
    std::string outcome;
    if (badCells.size() == g.size()) {
        outcome = "gold";
        Grid& grid = w.grid();
        for (std::size_t c = 0; c < grid.size(); ++c) {
            SymbolInstance s = w.fresh(t.goldSymbol >= 0 ? t.goldSymbol : 0);
            // The added one makes the maximum reachable: for a range of 2 to 5 the draw is
            // integer(4), which gives 0 to 3.
            s.coinValue = RULES.LAST_RITES_GOLD_MIN + w.rng.integer(RULES.LAST_RITES_GOLD_MAX - RULES.LAST_RITES_GOLD_MIN + 1);
            grid[c] = s;
            targets.push_back(static_cast<int>(c));
        }
    } else {
        // Not simply the reverse of bad: this rules out sin, where bad looks at cursed.
        auto good = [&](const Cell& c) { return c && !t.info(c->def).dust && !t.info(c->def).sin; };
        std::vector<int> goodReels;
        for (int reel = 0; reel < w.run.reels; ++reel) {
            for (int r = 0; r < rows; ++r) {
                if (good(g[static_cast<std::size_t>(reel * rows + r)])) {
                    goodReels.push_back(reel);
                    break;
                }
            }
        }
        // The chance is drawn only when enough reels have a good cell, so a grid with too few uses
        // up no random number here.
        if (static_cast<int>(goodReels.size()) >= RULES.LAST_RITES_VULTURE_MIN_REELS &&
            w.rng.next() * 100 < RULES.LAST_RITES_VULTURE_PCT) {
            outcome = "vultures";
            int k = 1 + w.rng.integer(static_cast<int>(goodReels.size()));
            w.rng.shuffle(std::span<int>(goodReels));
            std::vector<int> chosen(goodReels.begin(), goodReels.begin() + k);
            // Shuffling picks which k reels are used; sorting then has them worked in reel order,
            // which also fixes the order of the tie draws below.
            std::sort(chosen.begin(), chosen.end());
            Grid& grid = w.grid();
            for (int reel : chosen) {
                double best = 0;
                std::vector<int> ties;
                for (int r = 0; r < rows; ++r) {
                    int c = reel * rows + r;
                    const Cell& cell = grid[static_cast<std::size_t>(c)];
                    if (!good(cell)) continue;
                    // The lowest score wins, so a small rarityWeight and a high tier both help:
                    // weight 3 at tier 2 scores 2 and beats weight 2.5 at tier 0.
                    double score = t.info(cell->def).rarityWeight - cell->tier / 2.0;
                    if (ties.empty() || score < best) {
                        best = score;
                        ties = {c};
                    } else if (score == best) {
                        ties.push_back(c);
                    }
                }
                if (ties.empty()) continue;
                // A random number is spent only when cells tie for the best score.
                int from = ties.size() > 1 ? ties[static_cast<std::size_t>(w.rng.integer(static_cast<int>(ties.size())))] : ties.front();
                SymbolInstance model = *grid[static_cast<std::size_t>(from)];
                auto buff = w.readFight().buffs.find(model.uid);
                for (int r = 0; r < rows; ++r) {
                    int c = reel * rows + r;
                    if (c == from) continue;
                    SymbolInstance copy = w.fresh(t.info(model.def).index, model.tier);
                    copy.bonus = model.bonus;
                    copy.coinValue = model.coinValue;
                    if (buff != w.readFight().buffs.end()) {
                        int n = buff->second;
                        w.fight().buffs[copy.uid] = n;
                    }
                    grid[static_cast<std::size_t>(c)] = copy;
                    targets.push_back(c);
                }
            }
        } else {
            outcome = "shots";
            int low = std::max(1, w.run.reels + RULES.LAST_RITES_SHOTS_MIN_REEL_OFFSET);
            // Holding high to at least low, and low to at least 1, keeps the draw's range from
            // being empty. With offsets of -2 and 0, 5 reels give 3 to 5 shots.
            int high = std::max(low, w.run.reels + RULES.LAST_RITES_SHOTS_MAX_REEL_OFFSET);
            int k = low + w.rng.integer(high - low + 1);
            w.rng.shuffle(std::span<int>(badCells));
            // There cannot be more shots than bad cells; the shuffle makes the first k of them a
            // random choice without repeats.
            k = std::min<int>(k, static_cast<int>(badCells.size()));
            Grid& grid = w.grid();
            for (int i = 0; i < k; ++i) {
                int c = badCells[static_cast<std::size_t>(i)];
                grid[static_cast<std::size_t>(c)] = w.fresh(t.multiplierSymbol >= 0 ? t.multiplierSymbol : 0);
                targets.push_back(c);
            }
        }
    }
    // The shuffled shots were added in random order, so the event's cells are put back in grid
    // order.
    std::sort(targets.begin(), targets.end());
    w.emit(EventType::LastRites, LastRitesFields{.outcome = outcome, .before = before, .after = w.readGrid(), .targets = targets});
}

}  // namespace rules
