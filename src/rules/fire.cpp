// Firing a line: the scored line meets the outlaw's guard, the outlaw answers, the turn closes; or the
// outlaw falls, the reels tumble, the gauge fires on, or the player busts.
#include <fmt/format.h>

#include "src/rules/work.h"

namespace rules {

namespace {

const double OPEN_X = 1 + RULES.OPEN_PCT / 100.0;

int reduced(int value, double w) {
    double factor = 1 - w / 100.0;
    return static_cast<int>(std::floor(value * factor + 0.000000001));
}

ScoreContext contextFor(const Run& run, const Fight& f, Rng* rng, const std::vector<int>* fixedLucky) {
    ScoreContext c = scoreContextOf(run, f);
    c.rng = rng;
    c.fixedLucky = fixedLucky;
    return c;
}

// The scripted lucky cells of a practice spin.
std::vector<int> scriptLucky(const Run& run, bool& scripted) {
    std::vector<int> out;
    scripted = false;
    const content::SpinDef* s = scriptedSpin(run);
    if (!s) return out;
    scripted = true;
    for (std::size_t r = 0; r < s->rows.size(); ++r) {
        for (std::size_t reel = 0; reel < s->rows[r].size(); ++reel) {
            if (s->rows[r][reel].lucky) out.push_back(static_cast<int>(reel) * run.rows + static_cast<int>(r));
        }
    }
    return out;
}

void winFight(Work& w);

// End-of-turn coins and the turn's close, then on to the next spin (or a bust).
void closeTurn(Work& w, bool income) {
    const Mods& m = mods(w.run);
    int charmCoins = roundHalfUp(m.turnCoins);
    int inc = income ? w.run.deals.income : 0;
    int before = w.run.coins;
    w.run.coins = clampCoins(static_cast<long long>(w.run.coins) + charmCoins + inc);
    int gained = w.run.coins - before;
    if (gained != 0) w.emit(EventType::TurnCoins, CoinsFields{.coins = gained});
    int fromCharms = std::min(gained, charmCoins);
    ledger(w, "charms", fromCharms);
    ledger(w, "income", gained - fromCharms);
}

void finishDraft(Work& w) {
    if (!w.hasDraft()) return;
    TurnRecord& d = w.draft();
    d.after = {w.run.coins, w.readFight().hp, bountyNow(w.run)};
    int sum = 0;
    for (const auto& e : d.coins) sum += e.n;
    int diff = (d.after.coins - d.before.coins) - sum;
    if (diff != 0) d.coins.push_back({"other", diff});
    TurnLog log = w.readFight().log ? *w.readFight().log : TurnLog{};
    w.closeDraftInto(log);
    w.fight().log = share(std::move(log));
}

const SymbolInfo* symbolNamed(std::string_view id) { return tables().find(id); }

void winFight(Work& w) {
    const Tables& t = tables();
    const content::OutlawDef& o = outlawOf(w.run);
    Fight& f = w.fight();
    f.hp = 0;
    w.run.held.clear();
    if (w.run.practice) {
        w.emit(EventType::Defeated, DefeatedFields{.outlaw = o.id, .reward = 0, .bounty = 0});
        w.run.phase = Phase::Spin;
        return;
    }
    const Mods& m = mods(w.run);
    int rew = reward(w.run);
    int bounty = bountyNow(w.run);
    w.emit(EventType::Defeated, DefeatedFields{.outlaw = o.id, .reward = rew, .bounty = bounty});
    int interest = 0;
    if (m.interestPct > 0) {
        interest = std::min(static_cast<int>(m.interestCap), static_cast<int>(std::floor((w.run.coins + rew + bounty) * m.interestPct / 100.0)));
    }
    FinishedFight done;
    done.outlaw = f.outlaw;
    done.turns = f.log ? f.log : share(TurnLog{});
    done.reward = rew;
    done.bounty = bounty;
    if (interest != 0) done.interest = interest;
    std::vector<FinishedFight> fights = w.run.fights ? *w.run.fights : std::vector<FinishedFight>{};
    fights.push_back(std::move(done));
    w.run.fights = share(std::move(fights));
    w.run.beaten += 1;
    w.run.coins = clampCoins(static_cast<long long>(w.run.coins) + rew + bounty + interest);
    if (m.saw > 0) w.run.removals += 1;
    w.run.lastStand = false;
    Bag& bag = w.bag();
    bag.erase(std::remove_if(bag.begin(), bag.end(), [&](const SymbolInstance& s) { return t.info(s.def).fleeting; }), bag.end());
    if (m.fightDue > 0) {
        if (const SymbolInfo* due = symbolNamed("devils-due")) {
            for (int i = 0; i < m.fightDue; ++i) bag.push_back(w.fresh(due->index));
        }
    }
    if (w.run.beaten >= static_cast<int>(t.content->outlaws.size())) {
        w.emit(EventType::Won);
        w.run.phase = Phase::Won;
    } else {
        w.run.phase = Phase::Map;
    }
}

// Tumble: for each fired cell, left to right, the symbols above move down and a new one drops in on top.
void tumble(Work& w, const Path& sorted) {
    int rows = w.run.rows;
    Drawer d = makeDrawer(w, false);
    Grid& g = w.grid();
    std::vector<int> tops;
    for (int cell : sorted) {
        int reel = cell / rows, row = cell % rows;
        for (int r = 0; r < rows; ++r) {
            if (r == row) continue;
            const Cell& c = g[static_cast<std::size_t>(reel * rows + r)];
            if (c) d.onReel[static_cast<std::size_t>(reel)].push_back(c->uid);
        }
        for (int r = row; r > 0; --r) g[static_cast<std::size_t>(reel * rows + r)] = g[static_cast<std::size_t>(reel * rows + r - 1)];
        g[static_cast<std::size_t>(reel * rows)] = drawCell(d, w.rng, reel);
        tops.push_back(reel * rows);
    }
    applySnub(w, w.readFight().snub, false);
    landingEffects(w, tops, d.dustLanded);
}

struct Resolution {
    int damage = 0, blocked = 0, lineDamage = 0;
    bool open = false;
    std::vector<std::pair<int, int>> shots;  // per shot: damage, blocked
    int hpAfter = 0;
    int coinsAfterLine = 0;
    int braced = 0;  // the outlaw's reduced guard minus what was banked
};

}  // namespace

void bustOrContinue(Work& w, bool afterTurn) {
    const Fight& f = w.readFight();
    int price = spinCostOf(w.run, f, mods(w.run), 1, true);
    if (w.run.coins >= price) {
        if (afterTurn) {
            w.run.phase = Phase::Spin;
            w.run.bet = bestBet(w.run);
        }
        return;
    }
    if (w.run.coins > 0 && !f.wheeled) {
        w.run.wheel = share(dealWheel(w.run.coins, price));
        w.fight().wheeled = true;
        w.run.phase = Phase::Wheel;
        w.emit(EventType::Busted, BustedFields{.reprieve = true});
        return;
    }
    const Mods& m = mods(w.run);
    if (afterTurn && m.deadSwitch > 0 && !w.run.lastStand) {
        w.run.phase = Phase::Spin;
        w.run.bet = 1;
        w.run.lastStand = true;
        w.fight().freeSpins += 1;
        return;
    }
    w.run.phase = Phase::Lost;
    w.emit(EventType::Busted);
}

namespace {

// The outlaw fell to the line or to its thorns: the turn closes without income and the fight is won.
RunPtr outlawFalls(Work& w, Outcome* outcome) {
    closeTurn(w, false);
    if (outcome) outcome->coinsAfter = w.run.coins;
    w.fight().combo = Combo{};
    finishDraft(w);
    w.run.gaugeRound.reset();
    winFight(w);
    return w.finish();
}

// Desert Bloom: before the line is scored, each blooming symbol on it buffs the basic symbols above,
// below and beside it; what each one gave is told with the firing.
std::vector<BloomedFields> bloom(Work& w, const Tables& t, const Mods& m, const Path& sorted) {
    std::vector<BloomedFields> bloomed;
    const int rows = w.run.rows;
    const Grid& g = w.readGrid();
    for (int cell : sorted) {
        const Cell& c = g[static_cast<std::size_t>(cell)];
        if (!c) continue;
        const SymbolInfo& info = t.info(c->def);
        if (info.bloom <= 0 || (info.dust && !m.ghost)) continue;
        int n = roundHalfUp(info.bloom * RULES.TIER_X[static_cast<std::size_t>(std::clamp(c->tier, 0, 1))]);
        int reel = cell / rows, row = cell % rows;
        std::vector<int> slots;
        const int beside[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};  // (reel, row) steps: above, below, left, right
        for (const auto& d : beside) {
            int nearReel = reel + d[0], nearRow = row + d[1];
            if (nearReel < 0 || nearReel >= w.run.reels || nearRow < 0 || nearRow >= rows) continue;
            int near = nearReel * rows + nearRow;
            const Cell& other = g[static_cast<std::size_t>(near)];
            if (!other || !t.info(other->def).basic) continue;
            w.fight().buffs[other->uid] += n;
            slots.push_back(near);
        }
        std::sort(slots.begin(), slots.end());
        bloomed.push_back({.from = cell, .slots = std::move(slots), .n = n});
    }
    return bloomed;
}

// The last stand ends with the line: the run is lost.
RunPtr lastStandEnds(Work& w) {
    w.fight().combo = Combo{};
    finishDraft(w);
    w.run.gaugeRound.reset();
    w.run.phase = Phase::Lost;
    w.emit(EventType::Busted);
    return w.finish();
}

// End of turn: the turn's coins, then the clockwork's second line or the next spin.
RunPtr endTurn(Work& w, const Mods& m, Outcome* outcome) {
    closeTurn(w, true);
    if (outcome) outcome->coinsAfter = w.run.coins;
    w.fight().combo = Combo{};
    finishDraft(w);
    w.run.gaugeRound.reset();
    if (m.clockwork && !w.readFight().second) {
        w.fight().second = true;
        w.run.phase = Phase::Line;
        return w.finish();
    }
    w.fight().second = false;
    bustOrContinue(w, true);
    return w.finish();
}

// The outlaw's answer to the line: its steal against the guard, its heal and the thorns it takes, its
// draws (the kisses, the snub, the curses), and how the events and the turn record tell it.
struct Answer {
    int steal = 0;     // what the move would take, less the weakness
    int cover = 0;     // the guard against it: the combo's, the line's and the armor kept
    int guarded = 0;   // the part of the steal the cover stopped
    int leftover = 0;  // the cover the steal did not use: armor, or spare coins
    int stolen = 0, hpAfter = 0, healed = 0, thorns = 0, armor = 0, spare = 0, coinsAfter = 0;
    std::vector<int> hearts;
    std::string snubKind;
    int snubAt = -1;
    int corrupted = 0;
    bool enraged = false;
    int turnUsed = 0;

    void tell(Work& w, const content::Move& move) const {
        w.emit(EventType::Outlaw, OutlawFields{.text = move.text,
                                               .tag = std::string(content::moveTagName(move.tag)),
                                               .turn = turnUsed,
                                               .fury = w.readFight().fury,
                                               .stole = stolen,
                                               .blocked = guarded,
                                               .healed = healed,
                                               .corrupted = corrupted,
                                               .hearts = hearts,
                                               .blind = move.blind,
                                               .snub = snubKind,
                                               .snubAt = snubAt,
                                               .enraged = enraged ? w.readFight().enraged : 0,
                                               .enrage = move.enrage,
                                               .tax = move.tax,
                                               .reflected = thorns});
    }

    // The reply in the turn record: each thing the move did, or a doze when it did nothing.
    Reply reply(const content::Move& move, int blocked) const {
        Reply reply;
        reply.text = move.text;
        reply.stole = stolen;
        reply.blocked = guarded;
        reply.healed = healed;
        reply.reflected = thorns;
        reply.spare = spare;
        auto did = [&](const char* name, int n, bool always = false) {
            if (n > 0 || always) reply.did.push_back({name, n});
        };
        if (move.guard > 0) did("guard", blocked);
        if (move.steal > 0 || move.rampage > 0) did("steal", stolen, true);
        did("rampage", enraged ? 1 : 0);
        if (move.heal > 0) did("heal", healed, true);
        did("corrupt", corrupted);
        did("hearts", static_cast<int>(hearts.size()));
        did("blind", move.blind);
        did("snub", snubKind.empty() ? 0 : 1);
        did("enrage", move.enrage);
        did("tax", move.tax);
        did("thorns", thorns);
        if (reply.did.empty() && thorns == 0) reply.did.push_back({"doze", 0});
        return reply;
    }
};

// One firing of a line, step by step: the line scored and met by the outlaw's guard, told and written
// in the turn record, the state after it; then the outlaw falls, the gauge fires on, the reels
// cascade, the last stand ends, or the outlaw answers and the turn ends.
struct Firing {
    Firing(Work& w, const Tables& t, const Mods& m, const Rig& r, const Path& sorted, bool gauge, Outcome* outcome,
           std::vector<BloomedFields> bloomed)
        : w(w), t(t), m(m), trophyRig(r), sorted(sorted), gauge(gauge), outcome(outcome), rows(w.run.rows), bloomed(std::move(bloomed)),
          f0(w.readFight()), combo(f0.combo) {}

    Work& w;
    const Tables& t;
    const Mods& m;
    const Rig& trophyRig;
    const Path& sorted;
    const bool gauge;
    Outcome* const outcome;  // a preview's: filled in, and no luck drawn
    const int rows;
    std::vector<BloomedFields> bloomed;
    const Fight& f0;    // the fight as the line is fired, its blooms given
    const Combo combo;  // the combo the line joins
    Ref<Grid> firedGrid;
    LineResult line;
    Amounts totals;  // the line's, with the echo of the line before
    int gain = 0;    // what the line adds to the charge meter
    int lull = 0;
    content::Move move;
    double weak = 0;  // the weakness on the outlaw's numbers, in percent
    Resolution res;
    int shotTotal = 0;  // the firing symbols' shots, before the guard
    int chargeNow = 0;

    // The line scored on the grid as fired, with the practice script's luck.
    void scoreFired() {
        bool scripted = false;
        std::vector<int> lucky = scriptLucky(w.run, scripted);
        ScoreContext ctx = contextFor(w.run, f0, outcome ? nullptr : &w.rng, scripted ? &lucky : nullptr);
        ctx.explain = true;
        firedGrid = w.run.grid;
        if (w.readGrid() != *firedGrid) firedGrid = share(w.readGrid());
        line = scoreLine(*firedGrid, sorted, rows, ctx);
        totals = line.totals;
        totals.shoot += f0.echo.shoot;
        totals.guard += f0.echo.guard;
        totals.pays += f0.echo.pays;
        gain = chargeGain(w.run, *firedGrid, sorted);
    }

    void tellFired() {
        w.emit(EventType::Fired, FiredFields{.coins = w.run.coins, .hp = f0.hp, .path = sorted});
        if (combo.bonus) w.emit(EventType::BonusBlock, BonusBlockFields{.guard = combo.guard, .attack = combo.attack, .coins = combo.coins});
        for (BloomedFields& b : bloomed) w.emit(EventType::Bloomed, std::move(b));
    }

    // The line against the outlaw's guard (open moves take more), then the firing symbols' shots
    // against what is left of it.
    void resolve() {
        lull = line.lull;
        if (gauge && w.run.gaugeRound) lull = std::max(lull, w.run.gaugeRound->lull);
        move = lull > 0 ? dozeMove() : currentMove(w.run);
        weak = std::min(100.0, combo.weakness + line.weakness);
        res.open = move.open;
        int guardUp = 0;
        int reducedGuard = reduced(move.guard, weak);
        bool sand = m.sandstorm > 0 && f0.armor >= m.sandstorm;
        if (!m.pierce && !sand) guardUp = std::max(0, reducedGuard - combo.braced);
        res.braced = reducedGuard - combo.braced;
        int attack = (res.open ? roundHalfUp(totals.shoot * OPEN_X) : totals.shoot) + combo.attack;
        res.blocked = std::min(attack, guardUp);
        int guardLeft = guardUp - res.blocked;
        int shotDamage = 0;
        for (const Shot& s : line.volley) {
            int hit = res.open ? roundHalfUp(s.shot * OPEN_X) : s.shot;
            int stopped = std::min(hit, guardLeft);
            guardLeft -= stopped;
            shotDamage += hit - stopped;
            shotTotal += s.shot;
            res.shots.emplace_back(hit - stopped, stopped);
        }
        res.lineDamage = attack - res.blocked + line.flat;
        res.damage = res.lineDamage + shotDamage;
        res.hpAfter = std::max(0, f0.hp - res.damage);
        res.coinsAfterLine = clampCoins(static_cast<long long>(w.run.coins) + totals.pays + combo.coins - line.hex);
        if (outcome) {
            outcome->damage = res.damage;
            outcome->blocked = res.blocked;
            outcome->open = res.open;
            outcome->volley = res.shots;
            outcome->hpAfter = res.hpAfter;
            outcome->kills = res.hpAfter == 0;
            outcome->coinsAfter = res.coinsAfterLine;
        }
    }

    // The play in the turn record (the turn's draft begins with its first play).
    void recordPlay() {
        Play play;
        play.grid = firedGrid;
        play.rows = rows;
        play.path = sorted;
        Amounts sum;
        play.slots = playSlots(line);
        for (const SlotValue& v : play.slots) {
            sum.shoot += v.shoot;
            sum.guard += v.guard;
            sum.pays += v.pays;
        }
        // The cells' values include the firing symbols' shots.
        play.extra = {totals.shoot + shotTotal - sum.shoot, totals.guard - sum.guard, totals.pays - sum.pays};
        play.hit = Hit{totals.shoot + combo.attack + shotTotal, res.open, res.blocked, res.damage};
        if (!w.hasDraft()) {
            TurnRecord d;
            d.turn = static_cast<int>(f0.log ? f0.log->size() : 0) + 1;
            d.before = {w.run.coins, f0.hp, bountyNow(w.run)};
            d.maxHp = f0.maxHp;
            w.fight().draft = share(std::move(d));
        }
        w.draft().plays.push_back(std::move(play));
        ledger(w, "line", totals.pays);
        ledger(w, "bonus", combo.coins);
        ledger(w, "curse", -line.hex);
    }

    void tellLine() {
        if (res.braced > 0) w.emit(EventType::Braced, GuardFields{.guard = res.braced});
        if (lull > 0) w.emit(EventType::Lulled);
        for (const Act& act : line.acts) w.emit(EventType::Act, act);
        for (const Act& act : line.acts) {
            if (act.gored > 0) w.emit(EventType::Gore, GoreFields{.slot = act.slot, .damage = act.gored});
        }
        if (line.flat > 0) w.emit(EventType::Jackpot, JackpotFields{.kind = line.jackpotKind, .damage = line.flat});
        w.emit(EventType::Hit, HitFields{.damage = res.lineDamage, .blocked = res.blocked, .open = res.open});
        if (!line.volley.empty()) {
            VolleyFields volley;
            for (std::size_t i = 0; i < line.volley.size(); ++i) {
                const Shot& s = line.volley[i];
                volley.shots.push_back({.slot = s.slot, .from = s.from, .damage = res.shots[i].first, .blocked = res.shots[i].second, .lucky = s.lucky});
            }
            w.emit(EventType::Volley, std::move(volley));
        }
        chargeNow = std::min(chargeMax(w.run), w.run.charge + gain);
        if (gain > 0 && chargeNow > w.run.charge) w.emit(EventType::Charged, ChargedFields{.charge = chargeNow});
    }

    // What the line leaves on the symbols: uses and growth in the bag (the grid's copies follow), the
    // veins spent or grown, the broken and burnt taken off the grid, the played suits and wilds.
    void wearSymbols(Fight& f) {
        Bag& bag = w.bag();
        Grid& grid = w.grid();
        std::vector<int> newlyBroken;
        int spentNow = 0;
        for (const Act& act : line.acts) {
            if (SymbolInstance* s = inBag(bag, act.uid)) {
                s->used += 1;
                s->bonus += act.grows;
            }
            const SymbolInfo* info = act.symbol >= 0 ? &t.symbols[static_cast<std::size_t>(act.symbol)] : nullptr;
            if (info && info->suit >= 0) w.run.played[t.content->suits[static_cast<std::size_t>(info->suit)].id] += 1;
            if (info && info->vein && !contains(f.spent, act.uid)) f.spent.push_back(act.uid);
            if (act.burnt && !act.back) ++spentNow;
            if ((act.broke || act.burnt) && !contains(f.broken, act.uid) && !contains(newlyBroken, act.uid)) newlyBroken.push_back(act.uid);
        }
        // Grid copies follow the bag's truth for bonus and used.
        for (Cell& c : grid) {
            if (!c) continue;
            if (const SymbolInstance* s = inBag(bag, c->uid)) {
                c->bonus = s->bonus;
                c->used = s->used;
            }
        }
        // Veins passed over grow.
        for (std::size_t c = 0; c < grid.size(); ++c) {
            const Cell& cell = grid[c];
            if (!cell || contains(sorted, static_cast<int>(c))) continue;
            const SymbolInfo& info = t.info(cell->def);
            if (!info.vein || contains(f.spent, cell->uid)) continue;
            for (const auto& wd : cell->def->words) {
                if (wd.id == content::SymbolWordId::Vein) f.veins[cell->uid] += static_cast<int>(wd.arg(0));
            }
        }
        for (const Act& act : line.acts) {
            if (act.broke || act.burnt) grid[static_cast<std::size_t>(act.slot)].reset();
        }
        for (int uid : newlyBroken) f.broken.push_back(uid);
        w.run.burnt += spentNow;
    }

    // The run and the fight after the line: the hit, the coins, the meter, and what the next spin carries.
    void settleLine() {
        Fight& f = w.fight();
        wearSymbols(f);
        w.run.bestHit = std::max(w.run.bestHit, res.damage);
        w.run.charge = chargeNow;
        w.run.coins = res.coinsAfterLine;
        f.hp = res.hpAfter;
        f.respins += line.respin;
        f.primed = line.next;
        f.hearts.clear();
        f.blind.clear();
        f.snub.clear();
        f.rebate = line.rebate;
        f.echo = {roundHalfUp(totals.shoot * m.echoPct / 100.0), roundHalfUp(totals.guard * m.echoPct / 100.0),
                  roundHalfUp(totals.pays * m.echoPct / 100.0)};
        for (int cell : sorted) {
            const Cell& c = (*firedGrid)[static_cast<std::size_t>(cell)];
            if (c && t.info(c->def).wild && !contains(f.playedWilds, c->uid)) f.playedWilds.push_back(c->uid);
        }
    }

    // Fury from the next turn on, once the outlaw is low enough.
    void furyRises() {
        const content::OutlawDef& o = outlawOf(w.run);
        Fight& f = w.fight();
        if (o.fury && !o.fury->turns.empty() && !f.fury && f.hp > 0 && f.hp <= f.maxHp * o.fury->at / 100.0) {
            f.fury = true;
            w.emit(EventType::Fury);
        }
    }

    // The gauge fires on while rows remain: the line's guard, block and weakness join the combo.
    RunPtr gaugeFiresOn() {
        Fight& f = w.fight();
        f.combo.guard = std::min(RULES.GUARD_MAX, f.combo.guard + line.totals.guard);
        f.combo.braced += res.blocked;
        f.combo.weakness = std::min(100, f.combo.weakness + static_cast<int>(std::lround(line.weakness)));
        f.combo.step = 0;
        w.run.gaugeRound->lull = std::max(w.run.gaugeRound->lull, line.lull);
        return w.finish();
    }

    // A complete chain tumbles the reels for another line, at the next cascade step's factor.
    RunPtr cascade() {
        Fight& f = w.fight();
        f.combo.weakness = std::min(100, f.combo.weakness + static_cast<int>(std::lround(line.weakness)));
        f.combo.step += 1;
        f.combo.guard = std::min(RULES.GUARD_MAX, f.combo.guard + line.totals.guard);
        f.combo.braced += res.blocked;
        if (outcome) outcome->cascades = true;
        tumble(w, sorted);
        double x = RULES.CASCADE_X[static_cast<std::size_t>(std::min(f.combo.step, 3) - 1)];
        w.emit(EventType::Tumbled, TumbledFields{.step = w.readFight().combo.step, .x = x});
        w.run.phase = Phase::Line;
        return w.finish();
    }

    // The steal against the guard of the combo, the line and the armor; the heal and the thorns; what
    // is left of the guard (armor, spare coins).
    Answer answerOf(const Fight& f) const {
        Answer a;
        a.steal = reduced(stealOf(w.run, move), weak);
        a.cover = std::min(RULES.GUARD_MAX, combo.guard + line.totals.guard + f.armor);
        a.guarded = std::min(a.steal, a.cover);
        a.leftover = a.cover - a.guarded;
        a.stolen = std::min(res.coinsAfterLine, a.steal - a.guarded);
        a.hpAfter = res.hpAfter;
        a.healed = std::max(0, std::min(f.maxHp - a.hpAfter, reduced(move.heal, weak)));
        // Thorns return only the guard the desert symbols raised (under Midas, none is theirs).
        int nonDesert = 0;
        for (const Act& act : line.acts) {
            const SymbolInfo* info = act.symbol >= 0 ? &t.symbols[static_cast<std::size_t>(act.symbol)] : nullptr;
            if (!info || info->suit != t.desertSuit || m.midas) nonDesert += act.amounts.guard;
        }
        a.thorns = static_cast<int>(std::floor(std::min(a.guarded, std::max(0, a.cover - nonDesert)) * m.thornsPct / 100.0));
        a.hpAfter = std::max(0, a.hpAfter + a.healed - a.thorns);
        a.armor = m.armor ? a.leftover : 0;
        a.spare = static_cast<int>(std::floor(a.leftover * m.sparePaysPct / 100.0));
        a.coinsAfter = clampCoins(static_cast<long long>(res.coinsAfterLine) - a.stolen + a.spare);
        return a;
    }

    void tellOutcome(const Answer& a) const {
        if (!outcome) return;
        outcome->steal = a.steal;
        outcome->guarded = a.guarded;
        outcome->stole = a.stolen;
        outcome->healed = a.healed;
        outcome->reflected = a.thorns;
        outcome->armor = a.armor;
        outcome->spareCoins = a.spare;
        outcome->hpAfter = a.hpAfter;
        outcome->kills = a.hpAfter == 0;
        outcome->coinsAfter = a.coinsAfter;
    }

    // The kisses: some cells of one legal path (a straight one under the straight charm).
    std::vector<int> kissedCells() {
        std::vector<int> hearts;
        if (move.heartsMax <= 0) return hearts;
        std::vector<Path> paths;
        for (const Path& p : allPaths(w.run.reels, rows)) {
            bool ok = true;
            if (m.straight) {
                for (int c : p) ok = ok && c % rows == p.front() % rows;
            }
            if (ok) paths.push_back(p);
        }
        if (!paths.empty()) {
            Path pick = paths[static_cast<std::size_t>(w.rng.integer(static_cast<int>(paths.size())))];
            int lo = std::min(move.heartsMin, w.run.reels), hi = std::min(move.heartsMax, w.run.reels);
            int k = lo + w.rng.integer(std::max(0, hi - lo) + 1);
            w.rng.shuffle(std::span<int>(pick));
            hearts.assign(pick.begin(), pick.begin() + std::min<int>(k, static_cast<int>(pick.size())));
            std::sort(hearts.begin(), hearts.end());
        }
        return hearts;
    }

    // The snub's target: a cell, not a sin, whose kind is in the bag.
    void snubTarget(Answer& a) {
        if (!move.snub) return;
        std::vector<int> cells;
        const Grid& grid = w.readGrid();
        for (std::size_t c = 0; c < grid.size(); ++c) {
            const Cell& cell = grid[c];
            if (!cell || t.info(cell->def).sin) continue;
            bool inBagKind = false;
            for (const auto& b : w.readBag()) inBagKind = inBagKind || b.def == cell->def;
            if (inBagKind) cells.push_back(static_cast<int>(c));
        }
        if (!cells.empty()) {
            a.snubAt = cells[static_cast<std::size_t>(w.rng.integer(static_cast<int>(cells.size())))];
            a.snubKind = std::string(grid[static_cast<std::size_t>(a.snubAt)]->kind());
        }
    }

    // The outlaw's curses put in the bag.
    int corrupt() {
        if (move.corrupt <= 0) return 0;
        const content::OutlawDef& o = outlawOf(w.run);
        const SymbolInfo* curse = symbolNamed(o.corruption);
        if (!curse) return 0;
        Bag& bag = w.bag();
        for (int i = 0; i < move.corrupt; ++i) bag.push_back(w.fresh(curse->index));
        return move.corrupt;
    }

    void settleAnswer(const Answer& a) {
        Fight& fw = w.fight();
        fw.hearts = a.hearts;
        if (!a.hearts.empty()) applyKisses(w);
        if (!a.snubKind.empty()) fw.snubbing = a.snubKind;
        w.run.coins = a.coinsAfter;
        fw.hp = a.hpAfter;
        fw.turn += 1;
        fw.armor = a.armor;
        fw.blinding = move.blind;
        if (a.enraged) fw.enraged += 1;
        fw.dozing = lull == 2 ? 1 : std::max(0, fw.dozing - 1);
        fw.rage += move.enrage;
        fw.tax = move.tax;
    }

    // The outlaw's turn: its numbers, then its draws (the kisses, then the snub target), then the curses.
    void outlawAnswers() {
        const Fight& f = w.readFight();
        Answer answer = answerOf(f);
        tellOutcome(answer);
        answer.hearts = kissedCells();
        snubTarget(answer);
        answer.corrupted = corrupt();
        answer.enraged = move.rampage > 0 && move.steal * std::pow(2.0, f.enraged) < move.rampage;
        answer.turnUsed = f.turn;
        settleAnswer(answer);
        answer.tell(w, move);
        w.draft().reply = answer.reply(move, res.blocked);
        ledger(w, "stolen", -answer.stolen);
        ledger(w, "spare", answer.coinsAfter - (res.coinsAfterLine - answer.stolen));
    }

    RunPtr resolveTurn() {
        scoreFired();
        tellFired();
        resolve();
        recordPlay();
        tellLine();
        settleLine();
        if (res.hpAfter == 0) return outlawFalls(w, outcome);
        furyRises();
        if (gauge && w.run.gaugeRound && w.run.gaugeRound->index < static_cast<int>(w.run.gaugeRound->paths.size())) return gaugeFiresOn();
        if (line.chain && combo.step < trophyRig.cascades) return cascade();
        if (w.run.lastStand) return lastStandEnds(w);
        outlawAnswers();
        // Thorns may fell the outlaw.
        if (w.readFight().hp == 0) return outlawFalls(w, outcome);
        return endTurn(w, m, outcome);
    }
};

RunPtr fireCore(const RunPtr& run, const Path& path, bool gauge, Outcome* outcome = nullptr) {
    const Tables& t = tables();
    Work w(run);
    const Mods& m = mods(w.run);
    const Rig& r = rig(w.run);
    Path sorted = path;
    std::sort(sorted.begin(), sorted.end());
    std::vector<BloomedFields> bloomed = bloom(w, t, m, sorted);
    return Firing(w, t, m, r, sorted, gauge, outcome, std::move(bloomed)).resolveTurn();
}

}  // namespace

std::optional<Outcome> previewOutcome(const Run& run, const Path& path) {
    if (run.phase != Phase::Line || !lineLegal(run, path)) return std::nullopt;
    Outcome out;
    RunPtr copy = share(Run(run));
    fireCore(copy, path, run.gaugeRound.has_value(), &out);
    return out;
}

RunPtr fireLine(const RunPtr& run, const Path& path) {
    if (!run || run->phase != Phase::Line || run->gaugeRound || !lineLegal(*run, path)) return run;
    return fireCore(run, path, false);
}

RunPtr gaugeNext(const RunPtr& run) {
    if (!run || run->phase != Phase::Line || !run->gaugeRound) return run;
    // The fireable straight rows, top to bottom, from where the round stands.
    std::vector<Path> rows;
    for (int r = 0; r < run->rows; ++r) {
        Path p;
        for (int reel = 0; reel < run->reels; ++reel) p.push_back(reel * run->rows + r);
        if (lineLegal(*run, p)) rows.push_back(p);
    }
    Run next = *run;
    GaugeRound round = *run->gaugeRound;
    if (round.paths.empty()) round.paths = rows;
    if (round.index >= static_cast<int>(round.paths.size())) {
        // No straight row can be fired (a kiss off every row): the round ends and the player lines up
        // a line of their own.
        next.gaugeRound.reset();
        next.events = share(Events{});
        return share(std::move(next));
    }
    Path p = round.paths[static_cast<std::size_t>(round.index)];
    round.index += 1;
    next.gaugeRound = round;
    RunPtr staged = share(std::move(next));
    RunPtr fired = fireCore(staged, p, true);
    return fired;
}

}  // namespace rules
