// The player's half of a turn up to the line: paying for a spin, filling the machine, and the tools
// that change a landed grid (holds, respins, nudges, rerolls, wild cards, the bet switch).
#include "src/rules/work.h"

namespace rules {

namespace {

// Looks only at the gauge round. The tools that call it have already turned away any phase but
// Line.
bool inBonusOrGauge(const Run& run) { return run.gaugeRound.has_value(); }
bool cascading(const Run& run) { return run.fight->combo.step > 0; }

std::vector<int> reelsOf(int reels) {
    std::vector<int> out(static_cast<std::size_t>(reels));
    for (int i = 0; i < reels; ++i) out[static_cast<std::size_t>(i)] = i;
    return out;
}

// The grid is stored reel by reel, top row first: cell = reel * rows + row. With 3 rows, reel 1 is
// cells 3, 4 and 5, so cell / rows gives the reel back.
std::vector<int> cellsOfReel(int reel, int rows) {
    std::vector<int> out;
    for (int r = 0; r < rows; ++r) out.push_back(reel * rows + r);
    return out;
}

// Wilds that stick or walk, from the grid before the spin.
std::vector<Pin> computePins(const Work& w) {
    const Tables& t = tables();
    const Mods& m = mods(w.run);
    const Fight& f = w.readFight();
    const Grid& g = w.readGrid();
    int rows = w.run.rows;
    std::vector<Pin> pins;
    // A grid that does not fit the current machine has no usable slots, so nothing is pinned from
    // it.
    if (g.size() != static_cast<std::size_t>(w.run.reels * rows)) return pins;
    for (std::size_t c = 0; c < g.size(); ++c) {
        const Cell& cell = g[c];
        if (!cell || !t.info(cell->def).wild || contains(f.broken, cell->uid)) continue;
        int slot = static_cast<int>(c);
        if (m.walkingWilds) {
            // Slots below rows belong to the first reel, and there is no reel further left to walk
            // to.
            if (slot / rows == 0) continue;  // walks off the machine
            // One reel to the left, same row: with 3 rows a wild in cell 7 moves to cell 4. It is
            // pinned afresh on each spin, so no countdown applies.
            pins.push_back({slot - rows, *cell, 1});
        } else if (m.stickyWilds > 0) {
            // A sticky wild listed as played is let go instead of being pinned again.
            if (contains(f.playedWilds, cell->uid)) continue;
            // A wild seen for the first time starts at the full count. One already pinned, matched
            // by both slot and uid, goes down by one. With stickyWilds at 2 it is pinned with 2,
            // then 1, then reaches 0 and is dropped. Respins store their pins too, so they use up
            // the count as well.
            int left = m.stickyWilds;
            for (const Pin& p : f.pins) {
                if (p.slot == slot && p.sym.uid == cell->uid) left = p.left - 1;
            }
            if (left >= 1) pins.push_back({slot, *cell, left});
        }
    }
    return pins;
}

// Must run after the fill, because it overwrites whatever was drawn into the pinned slots. With no
// pins it leaves the grid alone and emits nothing.
void writePins(Work& w, const std::vector<Pin>& pins) {
    if (pins.empty()) return;
    Grid& g = w.grid();
    std::vector<int> slots;
    for (const Pin& p : pins) {
        g[static_cast<std::size_t>(p.slot)] = p.sym;
        slots.push_back(p.slot);
    }
    std::sort(slots.begin(), slots.end());
    Json fields{{"slots", slots}};
    if (mods(w.run).walkingWilds) fields["walked"] = true;
    w.emit(EventType::Pinned, std::move(fields));
}

// Clears whole reels to empty cells, so it has to follow the fill and the pins or they would put
// symbols back.
void blankGaugeReels(Work& w, const std::vector<int>& reels) {
    if (reels.empty()) return;
    Grid& g = w.grid();
    for (int reel : reels) {
        for (int c : cellsOfReel(reel, w.run.rows)) g[static_cast<std::size_t>(c)].reset();
    }
}

// The charge's call: Golden Buffalo onto enough cells to trigger the bonus.
void callHerd(Work& w) {
    const Tables& t = tables();
    if (t.bonusSymbol < 0) return;
    const Mods& m = mods(w.run);
    // With bellPct set, one bonus symbol is reckoned as two towards the trigger.
    int mult = m.bellPct > 0 ? 2 : 1;
    const Grid& g = w.readGrid();
    int raw = 0;
    for (const Cell& c : g) {
        if (c && t.info(c->def).bonus) ++raw;
    }
    // How many more symbols to place, rounded up so the trigger is reached. With a trigger of 5,
    // one on the grid and mult 2, (5 - 2) / 2 = 1.5 gives 2. A grid already past the trigger gives
    // 0.
    int needed = std::max(0, static_cast<int>(std::ceil((t.trigger - raw * mult) / static_cast<double>(mult))));
    int rows = w.run.rows;
    const Fight& f = w.readFight();
    std::vector<int> kissedEmptied;
    // On a reel with a heart, only the heart's own cell may take a called symbol. The other cells
    // of that reel are ruled out.
    for (int kiss : f.hearts) {
        for (int c : cellsOfReel(kiss / rows, rows)) {
            if (c != kiss) kissedEmptied.push_back(c);
        }
    }
    std::vector<int> open, heldCells;
    for (std::size_t c = 0; c < g.size(); ++c) {
        int cell = static_cast<int>(c);
        if ((g[c] && t.info(g[c]->def).bonus) || contains(kissedEmptied, cell)) continue;
        if (contains(w.run.held, cell / rows)) heldCells.push_back(cell);
        else open.push_back(cell);
    }
    std::vector<int> candidates = open;
    // Held reels are touched only when the other cells cannot supply enough. Then all their free
    // cells join the pool, so the picks may fall on them before the open ones run out.
    if (static_cast<int>(open.size()) < needed) candidates.insert(candidates.end(), heldCells.begin(), heldCells.end());
    std::sort(candidates.begin(), candidates.end());
    std::vector<int> slots;
    Grid& grid = w.grid();
    // Each pick leaves the pool, so no cell is chosen twice. If the pool runs dry first, fewer
    // than needed are placed.
    for (int i = 0; i < needed && !candidates.empty(); ++i) {
        int k = w.rng.integer(static_cast<int>(candidates.size()));
        int cell = candidates[static_cast<std::size_t>(k)];
        candidates.erase(candidates.begin() + k);
        grid[static_cast<std::size_t>(cell)] = w.fresh(t.bonusSymbol);
        slots.push_back(cell);
    }
    std::sort(slots.begin(), slots.end());
    // A call that needed nothing is still announced, with an empty slot list. One that needed
    // symbols but found no cell is silent.
    if (!slots.empty() || needed == 0) w.emit(EventType::Called, {{"slots", slots}});
}

// The practice script's grid for this spin (the draws above it still happen). The spin is counted once
// it has landed, so the one being made is the next number.
bool scriptGrid(Work& w) {
    const content::SpinDef* s = scriptedSpin(w.run, w.run.spins + 1);
    if (!s) return false;
    const Tables& t = tables();
    int rows = w.run.rows;
    // Starts blank, so "-", an unknown kind or a short script row leaves an empty cell. Script
    // rows and reels beyond the machine's size are ignored.
    Grid g(static_cast<std::size_t>(w.run.reels * rows));
    for (std::size_t r = 0; r < s->rows.size() && static_cast<int>(r) < rows; ++r) {
        for (std::size_t reel = 0; reel < s->rows[r].size() && static_cast<int>(reel) < w.run.reels; ++reel) {
            const auto& cell = s->rows[r][reel];
            if (cell.kind == "-") continue;
            const SymbolInfo* info = t.find(cell.kind);
            if (!info) continue;
            // The scripted symbol is the bag's copy of that kind when there is one.
            const SymbolInstance* own = nullptr;
            for (const auto& b : w.readBag()) {
                if (b.def == info->def) {
                    own = &b;
                    break;
                }
            }
            // The script is written row by row but the grid is stored reel by reel: with 3 rows,
            // script row 1, reel 2 goes to cell 2 * 3 + 1 = 7.
            g[reel * static_cast<std::size_t>(rows) + r] = own ? *own : w.fresh(info->index);
        }
    }
    // Replaces the whole grid, so the pins, kisses, snub, blanks and called symbols written
    // earlier in the spin do not survive a scripted one.
    w.setGrid(std::move(g));
    return true;
}

// Lists every cell outside the held reels as landed, even when the same symbol came up again or
// the cell is blank.
std::vector<int> changedCells(const Grid& before, const Grid& after, const std::vector<int>& held, int rows) {
    std::vector<int> out;
    for (std::size_t c = 0; c < after.size(); ++c) {
        if (contains(held, static_cast<int>(c) / rows)) continue;
        out.push_back(static_cast<int>(c));
    }
    (void)before;
    return out;
}

}  // namespace

// The discount comes off the price of one bet unit and cannot push it below 0, the taxes are added
// once whatever the bet, and the rebate comes off after rounding. With a unit cost of 5, discount
// 1, bet 3, taxes of 2, spinCostX 1.5 and rebate 1: 4 * 3 + 2 = 14, times 1.5 is 21, less 1 is 20.
int spinCostOf(const Run& run, const Fight& fight, const Mods& m, int bet, bool ignoreHouse) {
    if (fight.freeSpins > 0) return 0;
    if (m.houseSpins && !ignoreHouse) return 0;
    double base = std::max(0.0, RULES.SPIN_COST_COINS - m.discount) * bet + run.deals.spinTax + m.spinTax + fight.tax;
    return std::max(0, roundHalfUp(base * m.spinCostX) - fight.rebate);
}

int spinCost(const Run& run, std::optional<int> bet, bool ignoreHouse) {
    return spinCostOf(run, *run.fight, mods(run), bet.value_or(run.bet), ignoreHouse);
}

// The rig's extra bet goes on the end, so the list need not be in ascending order.
std::vector<int> bets(const Run& run) {
    std::vector<int> out(RULES.BETS.begin(), RULES.BETS.end());
    int x = rig(run).betX;
    if (x > 0 && !contains(out, x)) out.push_back(x);
    return out;
}

// Finds the largest affordable bet that is not above the current one. House spins are priced as if
// paid for, while free spins still make each bet cost 0. The answer is 1 when nothing is
// affordable, so the caller cannot take it as proof that the coins are there.
int bestBet(const Run& run) {
    int best = 1;
    bool found = false;
    for (int b : bets(run)) {
        if (b > run.bet) continue;
        if (run.coins >= spinCost(run, b, true) && (!found || b > best)) {
            best = b;
            found = true;
        }
    }
    return found ? best : 1;
}

RunPtr switchBet(const RunPtr& run, int bet) {
    // A refused switch hands back the same run pointer. Choosing the bet already set is refused
    // too, so it does not use up a switch.
    if (!run || run->phase != Phase::Spin || bet == run->bet || run->fight->switches <= 0 || !contains(bets(*run), bet)) return run;
    Work w(run);
    w.run.bet = bet;
    w.fight().switches -= 1;
    return w.finish();
}

RunPtr spin(const RunPtr& run) {
    if (!run || run->phase != Phase::Spin || run->fight->hp <= 0) return run;
    // Priced before anything changes, since the bookkeeping below clears the tax and rebate and
    // may use up the free spin that this price depends on.
    int price = spinCost(*run);
    if (run->coins < price) return run;
    const Tables& t = tables();
    Work w(run);
    const Rig& r = rig(w.run);
    int rows = w.run.rows, reels = w.run.reels;
    int coinsBefore = w.run.coins;
    bool free = w.readFight().freeSpins > 0;
    // 1.
    w.emit(EventType::Spun, {{"coins", coinsBefore - price}, {"hp", w.readFight().hp}, {"cost", price}, {"respin", false}});
    // 2. The Twelve Gauge's reload lands one or two reels blank.
    bool reload = w.readFight().gaugeReload;
    std::vector<int> blanks;
    if (reload) {
        // A reload refills the whole machine, so holds are dropped before the pins and the fill
        // look at them.
        w.run.held.clear();
        // One chance per machine width: 3 reels or fewer use entry 0, 4 use entry 1, 5 or more use
        // entry 2. With a chance of 25, a roll below 0.25 blanks two reels and any other roll
        // blanks one.
        int pct = static_cast<int>(r.gaugeTwo[static_cast<std::size_t>(std::clamp(reels - 3, 0, 2))]);
        int n = w.rng.next() * 100 < pct ? 2 : 1;
        n = std::min(n, reels);
        std::vector<int> order = reelsOf(reels);
        w.rng.shuffle(std::span<int>(order));
        blanks.assign(order.begin(), order.begin() + n);
        std::sort(blanks.begin(), blanks.end());
    }
    // 3. Pins from the old grid.
    std::vector<Pin> pins = computePins(w);
    // 4. Fill.
    if (w.readGrid().size() != static_cast<std::size_t>(reels * rows)) w.setGrid(Grid(static_cast<std::size_t>(reels * rows)));
    // These copies of the held reels and the old grid serve the steps after the fill as well.
    std::vector<int> held = w.run.held;
    Grid before = w.readGrid();
    Drawer d = makeDrawer(w, w.readFight().spun == 0);
    fillGrid(w, d, held);
    // 5. - 8.
    writePins(w, pins);
    applyKisses(w);
    std::string snubbed = w.readFight().snubbing;
    applySnub(w, snubbed, true);
    // Comes after pins, kisses and snub so that none of them leaves a symbol on a blanked reel.
    blankGaugeReels(w, blanks);
    // 9. The charge calls the herd.
    if (charged(w.run) && !reload) {
        // During a reload the charge is neither used nor cleared, so it waits for a later spin.
        callHerd(w);
        w.run.charge = 0;
    }
    // 10. The practice script.
    bool scripted = scriptGrid(w);
    (void)scripted;
    // 11. Blind reels.
    std::vector<int> blind;
    if (w.readFight().blinding > 0) {
        std::vector<int> open;
        for (int i = 0; i < reels; ++i) {
            if (!contains(held, i)) open.push_back(i);
        }
        // Shuffling and taking the front picks distinct reels. Held reels were left out, so fewer
        // than blinding may be covered.
        w.rng.shuffle(std::span<int>(open));
        int n = std::min<int>(w.readFight().blinding, static_cast<int>(open.size()));
        blind.assign(open.begin(), open.begin() + n);
        std::sort(blind.begin(), blind.end());
    }
    // 12. Bookkeeping and the turn's draft.
    w.run.coins = clampCoins(static_cast<long long>(w.run.coins) - price);
    // Raised only after the script step, which looks up spins + 1 for the spin being made.
    w.run.spins += 1;
    Fight& f = w.fight();
    f.spun += 1;
    f.blind = blind;
    TurnRecord draft;
    // Turns count from 1: the finished turns in the log plus this one, or 1 when there is no log
    // yet.
    draft.turn = static_cast<int>(f.log ? f.log->size() : 0) + 1;
    // Uses the coins from before the price was taken. The price is its own entry below, and a spin
    // that cost nothing adds none.
    draft.before = {coinsBefore, f.hp, bountyNow(w.run)};
    draft.maxHp = f.maxHp;
    if (price != 0) draft.coins.push_back({"spin", -price});
    f.draft = share(std::move(draft));
    // Kept so that the next computePins can count sticky wilds down.
    f.pins = pins;
    f.playedWilds.clear();
    f.herded = false;
    f.tax = 0;
    if (free) f.freeSpins -= 1;
    // Blinding and the snub to come have been used by now and are cleared so they do not hit the
    // next spin. The snub moves to f.snub, where respins, nudges and rerolls read it to apply it
    // again.
    f.blinding = 0;
    f.snubbing.clear();
    f.snub = snubbed;
    f.gaugeReload = false;
    // The blank reels are remembered for the turn: a respin blanks them again, and they cannot be
    // nudged or rerolled.
    f.gaugeBlanks = blanks;
    f.rebate = 0;
    // The turn's allowances are refilled from the rig, so unused ones do not carry over.
    f.nudges = r.nudges;
    f.holds = r.holds;
    f.rerolls = r.rerolls;
    f.nudged.clear();
    for (const Cell& c : w.readGrid()) {
        // Keeps nextUid above every uid on the grid, so a symbol numbered later cannot share one
        // with a symbol already there.
        if (c && c->uid >= w.run.nextUid) w.run.nextUid = c->uid + 1;
    }
    w.run.phase = Phase::Line;
    // 13. Landing, last rites, the trigger.
    landingEffects(w, changedCells(before, w.readGrid(), held, rows), d.dustLanded);
    if (price > 0 && r.lastRites) lastRites(w);
    triggerBonus(w, false, nullptr);
    (void)t;
    return w.finish();
}

// Works as a toggle: holding a held reel releases it, whatever the current limit. An entirely
// blank grid has nothing to hold.
RunPtr holdReel(const RunPtr& run, int reel) {
    if (!run || run->phase != Phase::Spin || run->fight->gaugeReload || reel < 0 || reel >= run->reels) return run;
    bool any = std::any_of(run->grid->begin(), run->grid->end(), [](const Cell& c) { return c.has_value(); });
    if (!any) return run;
    Work w(run);
    auto& held = w.run.held;
    auto it = std::find(held.begin(), held.end(), reel);
    if (it != held.end()) {
        held.erase(it);
        return w.finish();
    }
    // At the limit the oldest hold gives way. With one hold allowed, holding reel 0 and then reel
    // 2 leaves only reel 2.
    int holds = rig(w.run).holds;
    if (holds <= 0) return run;
    while (static_cast<int>(held.size()) >= holds) held.erase(held.begin());
    held.push_back(reel);
    return w.finish();
}

namespace {

// The core of a respin: like a spin without the charge call, blinding or a new turn record.
RunPtr respinCore(Work& w, int price, bool free) {
    // Callers must make sure that a respin is left and the price can be paid, as nothing is
    // checked here. It works through the Work it is given and finishes it, so the caller must not
    // go on using that Work.
    int rows = w.run.rows, reels = w.run.reels;
    w.emit(EventType::Spun, {{"coins", w.run.coins - price}, {"hp", w.readFight().hp}, {"cost", price}, {"respin", true}});
    std::vector<Pin> pins = computePins(w);
    std::vector<int> held = w.run.held;
    Grid before = w.readGrid();
    Drawer d = makeDrawer(w, false);
    fillGrid(w, d, held);
    writePins(w, pins);
    applyKisses(w);
    applySnub(w, w.readFight().snub, false);
    // The fill has put symbols on the blanked reels again, so they are cleared once more.
    blankGaugeReels(w, w.readFight().gaugeBlanks);
    w.run.coins = clampCoins(static_cast<long long>(w.run.coins) - price);
    ledger(w, "spin", -price);
    Fight& f = w.fight();
    // Taken without a check, and the free spin goes as well when one paid for this respin.
    f.respins -= 1;
    if (free) f.freeSpins -= 1;
    f.pins = pins;
    (void)reels;
    landingEffects(w, changedCells(before, w.readGrid(), held, rows), d.dustLanded);
    if (price > 0 && rig(w.run).lastRites) lastRites(w);
    triggerBonus(w, false, nullptr);
    return w.finish();
}

bool reelBlanked(const Run& run, int reel) { return contains(run.fight->gaugeBlanks, reel); }

}  // namespace

RunPtr respin(const RunPtr& run) {
    if (!run || run->phase != Phase::Line || run->fight->respins <= 0 || cascading(*run) || inBonusOrGauge(*run)) return run;
    // A respin costs the same as a spin, so a waiting free spin makes it cost 0 and is then used
    // up.
    int price = spinCost(*run);
    if (run->coins < price) return run;
    Work w(run);
    bool free = w.readFight().freeSpins > 0;
    return respinCore(w, price, free);
}

RunPtr nudgeReel(const RunPtr& run, int reel) {
    if (!run || run->phase != Phase::Line || reel < 0 || reel >= run->reels || inBonusOrGauge(*run) || reelBlanked(*run, reel)) return run;
    const Fight& f0 = *run->fight;
    // Nudges are counted per reel, not shared: with 2 allowed, every reel can be nudged twice in
    // the turn.
    int done = static_cast<int>(std::count(f0.nudged.begin(), f0.nudged.end(), reel));
    if (f0.nudges - done <= 0) return run;
    Work w(run);
    int rows = w.run.rows;
    Grid before = w.readGrid();
    Drawer d = makeDrawer(w, false);
    std::vector<int> changed;
    bool kissed = false;
    for (int kiss : w.readFight().hearts) {
        if (kiss / rows == reel) kissed = true;
    }
    Grid& g = w.grid();
    // A kissed reel is not shifted. All its cells are drawn anew and the kisses applied again, so
    // the whole reel counts as landed.
    if (kissed) {
        for (int r = 0; r < rows; ++r) {
            g[static_cast<std::size_t>(reel * rows + r)] = drawCell(d, w.rng, reel);
            changed.push_back(reel * rows + r);
        }
        applyKisses(w);
    } else {
        // The symbols that stay on the reel are noted on the drawer before the new one is drawn.
        // The bottom one is left out because it drops off.
        for (int r = 0; r < rows - 1; ++r) {
            const Cell& c = g[static_cast<std::size_t>(reel * rows + r)];
            if (c) d.onReel[static_cast<std::size_t>(reel)].push_back(c->uid);
        }
        // Runs from the bottom up so that each symbol is copied before it is overwritten: A, B, C
        // becomes A, A, B, and the draw then replaces the top A. Only that top cell counts as
        // landed.
        for (int r = rows - 1; r > 0; --r) g[static_cast<std::size_t>(reel * rows + r)] = g[static_cast<std::size_t>(reel * rows + r - 1)];
        g[static_cast<std::size_t>(reel * rows)] = drawCell(d, w.rng, reel);
        changed.push_back(reel * rows);
    }
    applySnub(w, w.readFight().snub, false);
    w.fight().nudged.push_back(reel);
    w.emit(EventType::Nudged, {{"reel", reel}});
    landingEffects(w, changed, d.dustLanded);
    // Nudges and rerolls hand over the grid from before the change, which spins and respins do
    // not.
    triggerBonus(w, true, &before);
    return w.finish();
}

RunPtr rerollReel(const RunPtr& run, int reel) {
    if (!run || run->phase != Phase::Line || run->fight->rerolls <= 0 || cascading(*run) || reel < 0 || reel >= run->reels ||
        inBonusOrGauge(*run) || reelBlanked(*run, reel)) {
        return run;
    }
    Work w(run);
    int rows = w.run.rows;
    Grid before = w.readGrid();
    Drawer d = makeDrawer(w, false);
    std::vector<int> changed;
    Grid& g = w.grid();
    for (int r = 0; r < rows; ++r) {
        g[static_cast<std::size_t>(reel * rows + r)] = drawCell(d, w.rng, reel);
        changed.push_back(reel * rows + r);
    }
    applyKisses(w);
    applySnub(w, w.readFight().snub, false);
    // Rerolls are one pool for all reels, unlike nudges.
    w.fight().rerolls -= 1;
    w.emit(EventType::Rerolled, {{"reel", reel}});
    landingEffects(w, changed, d.dustLanded);
    triggerBonus(w, true, &before);
    return w.finish();
}

RunPtr dropWildCard(const RunPtr& run, int cell) {
    if (!run || run->phase != Phase::Line || run->tokens <= 0 || inBonusOrGauge(*run)) return run;
    if (cell < 0 || cell >= static_cast<int>(run->grid->size())) return run;
    if (!run->trophy) return run;
    const auto* trophy = tables().content->trophies.find(*run->trophy);
    if (!trophy || !trophy->token) return run;
    const SymbolInfo* token = tables().find(*trophy->token);
    if (!token) return run;
    const Cell& now = (*run->grid)[static_cast<std::size_t>(cell)];
    // Dropping the card on a symbol of its own kind would change nothing, so the token is kept.
    if (now && now->def == token->def) return run;
    Work w(run);
    // Replaces whatever is in the cell, blank or not. No landing effects and no bonus trigger
    // follow, unlike a nudge or reroll.
    w.grid()[static_cast<std::size_t>(cell)] = w.fresh(token->index);
    w.run.tokens -= 1;
    w.emit(EventType::Wild, {{"slot", cell}});
    return w.finish();
}

// The Twelve Gauge: a free respin, then every fireable straight row fires in turn.
RunPtr fireGauge(const RunPtr& run) {
    if (!run || run->phase != Phase::Line || !rig(*run).gauge) return run;
    const Fight& f = *run->fight;
    if (f.gaugeReload || !f.gaugeBlanks.empty() || run->gaugeRound || f.combo.step > 0 || run->lastStand) return run;
    // At least one straight row must be legal on the grid as it stands, before the respin.
    // Otherwise nothing is spent.
    bool anyRow = false;
    for (int r = 0; r < run->rows && !anyRow; ++r) {
        Path p;
        for (int reel = 0; reel < run->reels; ++reel) p.push_back(reel * run->rows + r);
        anyRow = lineLegal(*run, p);
    }
    if (!anyRow) return run;
    Work w(run);
    // respinCore takes one respin and one free spin, so both are lent here first and the player's
    // own stay untouched.
    w.fight().respins += 1;
    w.fight().freeSpins += 1;
    // Without this, held reels would be left out of the respin.
    w.run.held.clear();
    RunPtr spun = respinCore(w, 0, true);
    // If the respin ended in any other phase, no gauge round starts and no reload is owed.
    if (spun->phase != Phase::Line && spun->phase != Phase::Bonus) return spun;
    Run next = *spun;
    next.gaugeRound = GaugeRound{};
    // The fight is shared, so it is copied, changed and put back instead of being edited in place.
    Fight fight = *next.fight;
    // Makes the next spin the reload, which lands blank reels, and until then no reel can be held.
    fight.gaugeReload = true;
    next.fight = share(std::move(fight));
    return share(std::move(next));
}

// Takes a practice run from the bonus straight back to the line. Only the phase changes, and the
// event marks it.
RunPtr practiceBonus(const RunPtr& run) {
    if (!run || !run->practice || run->phase != Phase::Bonus) return run;
    Work w(run);
    w.run.phase = Phase::Line;
    w.emit(EventType::PracticeBonus);
    return w.finish();
}

}  // namespace rules
