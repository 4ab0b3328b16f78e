// Scoring a line: each symbol's attack, guard and coins, the chain, the luck, the breaks, the shots it
// sets off, the mirror pass and the guard cut. A pure function of (grid, path, rows, context); the
// previews call it for every legal path on every drag step, so it builds nothing it is not asked for.
#include <array>
#include <span>

#include "src/rules/work.h"

namespace rules {

namespace {

using W = content::SymbolWordId;
constexpr int MAX_LINE = 8;

struct Pos : CellFacts {
    int slot;
};

struct Line {
    std::array<Pos, MAX_LINE> pos;
    int n = 0;
    bool pays = false;  // some symbol on it has a jackpot or a lullaby
    bool gore = false;
};

struct Chances {
    bool sure = false, jinx = false;
};

bool decide(const ScoreContext& ctx, const Chances& ch, int slot, double pct) {
    if (ch.jinx) return false;
    if (ch.sure || ctx.allLucky) return true;
    if (ctx.fixedLucky) return contains(*ctx.fixedLucky, slot);
    if (!ctx.rng) return pct >= 100;
    return ctx.rng->next() * 100 < pct;
}

// A break chance: certain at 100, always under Devil's Bargain, else one draw.
bool breaks(const ScoreContext& ctx, const Mods& m, double pct) {
    if (pct >= 100) return true;
    if (pct <= 0) return false;
    if (m.sureAll) return true;
    if (ctx.fixedLucky || !ctx.rng || ctx.allLucky || ctx.alone) return false;
    return ctx.rng->next() * 100 < pct;
}

void step(std::optional<Why>& why, std::vector<WhyStep> Why::*stat, const char* id, char op, double n) {
    if (!why) return;
    if ((op == '+' && n == 0) || (op == 'x' && n == 1)) return;
    ((*why).*stat).push_back({id, op, n});
}

// The multipliers of one symbol, split by what makes them, for the explanation steps.
struct Factors {
    double tier = 1, chain = 1, lucky = 1, boost = 1, eagle = 1, rally = 1, pickaxe = 1, multiplier = 1, center = 1,
           bullet = 1, fuse = 1, flush = 1, cascade = 1, charms = 1, mirror = 1;
};

// The multiplying steps of a contribution, in the order they are told; the tier only when the
// contribution is upgraded with the symbol, the bet only for attack and guard.
void factorSteps(std::optional<Why>& why, std::vector<WhyStep> Why::*stat, const Factors& f, bool withTier, double bet) {
    if (withTier) step(why, stat, "tier", 'x', f.tier);
    step(why, stat, "chain", 'x', f.chain);
    step(why, stat, "lucky", 'x', f.lucky);
    step(why, stat, "boost", 'x', f.boost);
    step(why, stat, "eagle", 'x', f.eagle);
    step(why, stat, "rally", 'x', f.rally);
    step(why, stat, "pickaxe", 'x', f.pickaxe);
    step(why, stat, "multiplier", 'x', f.multiplier);
    step(why, stat, "center", 'x', f.center);
    step(why, stat, "bullet", 'x', f.bullet);
    step(why, stat, "fuse", 'x', f.fuse);
    step(why, stat, "flush", 'x', f.flush);
    step(why, stat, "cascade", 'x', f.cascade);
    step(why, stat, "charms", 'x', f.charms);
    step(why, stat, "mirror", 'x', f.mirror);
    step(why, stat, "bet", 'x', bet);
}

std::vector<WhyStep> Why::*whyOf(int stat) { return stat == 0 ? &Why::shoot : stat == 1 ? &Why::guard : &Why::pays; }

// One pass's sums; its acts and shots are added to the line's own lists, the pass's acts from `first`.
struct PassOut {
    std::vector<Act>& acts;
    std::vector<Shot>& volley;
    std::size_t first = 0;
    Amounts totals;
    int hex = 0, next = 0, respin = 0, rebate = 0;
    double weakness = 0;

    bool keep = true;  // the acts are kept (else only the sums)

    PassOut(std::vector<Act>& acts, std::vector<Shot>& volley, bool keep)
        : acts(acts), volley(volley), first(acts.size()), keep(keep) {}
    auto passActs() { return std::span<Act>(acts.data() + first, acts.size() - first); }
};

// What the whole line brings to each of its symbols, read before any of them is scored.
struct LineValues {
    bool bridge = false;  // a blank does not break the chain
    Chances ch;
    double aim = 0;           // added to every chance on the line
    double doubleChance = 0;  // the stars' chance for each symbol to double what it makes
    // Per cell: its pickaxe and multiplier on the others. Set for the line's cells only: a line is
    // scored for every path on every drag step, and clearing the whole arrays shows.
    std::array<double, MAX_LINE> shatter, multiply;
    bool anyShatter = false;
    bool anyFactor = false;  // some cell's pickaxe or multiplier is not 1
    bool anyWreck = false;
    std::array<bool, MAX_LINE> bitten{};  // broken by a bite or a wreck next door
    double flush = 1;
    bool chain = false;  // a complete chain
    double chainX = 1;
    // The factor on every symbol of the line: the charms', the cascade's, the flush's and the chain's.
    double lineFactor = 1;
    int centre = -1;  // the middle cell of a line of odd length
};

// What carries along the line from one symbol to the next; a blank without a bridge drops most of it.
struct Carry {
    int chain = 0;  // the running chain count
    int chainSuit = NO_SUIT;
    double boost = 1, rally = 1;
    bool hasHerald = false, hasPrev = false;
    int heraldSuit = NO_SUIT;
    double heraldX = 1;
    Amounts prev;  // what the last symbol made, for a mimic

    void breakChain() {
        chain = 0;
        chainSuit = NO_SUIT;
        boost = 1;
        hasHerald = false;
        hasPrev = false;
    }
};

struct Scorer {
    const Grid& grid;
    int rows;
    const ScoreContext& ctx;
    const Tables& t;
    const Mods& m;

    int matchSuit(const SymbolInfo& info) const { return m.midas && t.moneySuit >= 0 ? t.moneySuit : info.suit; }
    bool presentCell(const Cell& c) const { return c && (!t.info(c->def).dust || m.ghost); }
    bool bullet() const { return m.bullet > 0; }
    const SymbolInfo* infoOf(const Act& act) const {
        return act.symbol >= 0 ? &t.symbols[static_cast<std::size_t>(act.symbol)] : nullptr;
    }

    // Other symbols on the whole grid of the suit or wild (all of them when this one acts as wild).
    int gridCount(int selfSlot, int suit, bool selfWild) const {
        int n = 0;
        if (facts) {
            for (std::size_t c = 0; c < grid.size(); ++c) {
                const CellFacts& o = facts[c];
                if (static_cast<int>(c) == selfSlot || !o.present) continue;
                if (selfWild || o.info->wild || (o.info->dust && m.ghost) || m.linked(o.suit, suit)) ++n;
            }
            return n;
        }
        for (std::size_t c = 0; c < grid.size(); ++c) {
            if (static_cast<int>(c) == selfSlot || !presentCell(grid[c])) continue;
            const SymbolInfo& o = t.info(grid[c]->def);
            bool oWild = o.wild || (o.dust && m.ghost);
            if (selfWild || oWild || m.linked(matchSuit(o), suit)) ++n;
        }
        return n;
    }

    int buffOf(int uid) const {
        if (!ctx.buffs) return 0;
        auto it = ctx.buffs->find(uid);
        return it == ctx.buffs->end() ? 0 : it->second;
    }

    // One shot of a copy of a firing kind (a `fires` symbol or a charm volley), at the line's factor.
    Shot shotOf(int slot, int from, const Chances& ch, double aim, double lineFactor) const {
        const SymbolInstance& s = *grid[static_cast<std::size_t>(slot)];
        const SymbolInfo& info = t.info(s.def);
        double lucky = 1;
        bool wasLucky = false;
        for (const auto& w : s.def->words) {
            if (w.id != W::Odds) continue;
            double pct = w.arg(0) * m.luckX + aim;
            if (decide(ctx, ch, slot, pct)) {
                lucky *= m.luckyX.has(info.suit) ? m.luckyX.get(info.suit) : w.arg(1, 1);
                wasLucky = true;
            }
        }
        double shootN = 0;
        for (const auto& w : s.def->words) {
            if (w.id == W::Shoot) shootN += w.arg(0);
        }
        double tierX = RULES.TIER_X[static_cast<std::size_t>(std::clamp(s.tier, 0, 1))];
        double buff = info.basic ? (m.buff + buffOf(s.uid)) / tierX : 0;
        double fpart = info.sin ? 1 : m.fragileX;
        Shot shot;
        shot.slot = slot;
        shot.from = from;
        shot.shot = std::max(0, roundHalfUp((shootN + s.bonus + buff) * lucky * tierX * ctx.betX * lineFactor * fpart));
        if (wasLucky) shot.lucky = lucky;
        return shot;
    }

    void fireKind(int kind, int from, const Chances& ch, double aim, double lineFactor, std::vector<Shot>& out) const {
        for (std::size_t c = 0; c < grid.size(); ++c) {
            if (grid[c] && t.info(grid[c]->def).index == kind) out.push_back(shotOf(static_cast<int>(c), from, ch, aim, lineFactor));
        }
    }

    // The words that reach along the line: shatter and multiply (factors on the other symbols), aim and
    // the star's double (chances for every symbol), the bite on the neighbours, the bridge, sure and jinx.
    void lineWords(const Line& line, LineValues& lv) const {
        const int n = line.n;
        bool bridge = m.bridge, anyShatter = false;
        Chances ch;
        ch.sure = m.sureAll;
        double aim = 0, doubleChance = 0;
        for (int i = 0; i < n; ++i) {
            double shatter = 1, multiply = 1;
            const Pos& p = line.pos[i];
            if (p.present) {
                const SymbolInfo& info = *p.info;
                int tier = p.sym->tier;
                if (info.bridge) bridge = true;
                if (info.sure || m.suitSure.has(info.suit)) ch.sure = true;
                if (info.jinx) ch.jinx = true;
                for (const auto& w : info.lineWords ? p.sym->def->words : std::span<const content::SymbolWord>{}) {
                    switch (w.id) {
                        case W::Shatter: shatter *= w.arg(0) + w.arg(1) * tier; anyShatter = true; break;
                        case W::Multiply: multiply *= w.arg(0, 1); break;
                        case W::Aim: aim += w.arg(0) + w.arg(1) * tier; break;
                        case W::Double: doubleChance += w.arg(0) + w.arg(1) * tier; break;
                        default: break;
                    }
                }
                if (shatter != 1 || multiply != 1) lv.anyFactor = true;
                if (info.wreck > 0) lv.anyWreck = true;
                if (info.bite) {
                    if (i > 0) lv.bitten[i - 1] = true;
                    if (i + 1 < n) lv.bitten[i + 1] = true;
                }
            }
            lv.shatter[i] = shatter;
            lv.multiply[i] = multiply;
        }
        lv.bridge = bridge;
        lv.ch = ch;
        lv.aim = aim;
        lv.doubleChance = doubleChance;
        lv.anyShatter = anyShatter;
    }

    // A wreck breaks its neighbours: certainly at 100 or under Devil's Bargain, else on one draw each.
    void wrecks(const Line& line, LineValues& lv) const {
        if (!lv.anyWreck) return;
        const int n = line.n;
        for (int i = 0; i < n; ++i) {
            const Pos& p = line.pos[i];
            if (!p.present || p.info->wreck <= 0) continue;
            double wv = p.info->wreck;
            bool hit = wv >= 100 || m.sureAll;
            if (!hit && ctx.rng && !ctx.fixedLucky && !ctx.allLucky && !ctx.alone) hit = ctx.rng->next() * 100 < wv;
            if (hit) {
                if (i > 0) lv.bitten[i - 1] = true;
                if (i + 1 < n) lv.bitten[i + 1] = true;
            }
        }
    }

    // Flush: every cell present and the suits all different.
    double flushOf(const Line& line) const {
        const int n = line.n;
        double flush = 1;
        if (m.flushX > 0 && n >= 3) {
            bool ok = true;
            for (int i = 0; i < n && ok; ++i) {
                if (!line.pos[i].present) ok = false;
                for (int j = 0; j < i && ok; ++j) {
                    if (line.pos[j].suit == line.pos[i].suit) ok = false;
                }
            }
            if (ok) flush = m.flushX * n;
        }
        return flush;
    }

    // A complete chain: every symbol of the line linked to the first suit (wilds join any), blanks only
    // across a bridge. Never for a bullet, an illegal path or the mirror pass.
    bool completeChain(const Line& line, bool bridge, bool mirror, bool legalPath) const {
        if (bullet() || !legalPath || mirror) return false;
        bool chain = true;
        int first = NO_SUIT;
        bool anyPresent = false;
        for (int i = 0; i < line.n && chain; ++i) {
            const Pos& p = line.pos[i];
            if (!p.present) {
                if (!bridge) chain = false;
                continue;
            }
            anyPresent = true;
            if (p.wildish) continue;
            if (first == NO_SUIT) first = p.suit;
            else if (!m.linked(first, p.suit)) chain = false;
        }
        return chain && anyPresent;
    }

    LineValues lineValues(const Line& line, double lineX, bool mirror, bool legalPath) const {
        LineValues lv;
        lineWords(line, lv);
        wrecks(line, lv);
        lv.flush = flushOf(line);
        lv.chain = completeChain(line, lv.bridge, mirror, legalPath);
        lv.chainX = lv.chain && !m.flatChains && !ctx.alone ? RULES.CHAIN_X + m.chainBonus : 1;
        lv.lineFactor = lineX * ctx.comboX * lv.flush * lv.chainX;
        lv.centre = line.n % 2 == 1 ? line.n / 2 : -1;
        return lv;
    }

    // The suits' respins, once for each suit on the line.
    int suitRespins(const Line& line) const {
        int respins = 0;
        if (!m.suitRespin.any()) return 0;
        std::uint16_t seen = 0;
        for (int i = 0; i < line.n; ++i) {
            const Pos& p = line.pos[i];
            if (!p.present || p.suit < 0 || (seen >> p.suit & 1u)) continue;
            seen |= static_cast<std::uint16_t>(1u << p.suit);
            respins += static_cast<int>(m.suitRespin.get(p.suit));
        }
        return respins;
    }

    // Brittle dust on the line breaks, on its own chance.
    Act brittleDust(const Pos& p, bool mirror) const {
        Act act;
        act.slot = p.slot;
        act.uid = p.sym->uid;
        act.kind = p.sym->kind();
        act.symbol = p.info->index;
        double breakPct = p.info->brittle + m.brittleOf(p.info->index);
        act.broke = breaks(ctx, m, breakPct);
        act.back = mirror;
        return act;
    }

    void scoreSymbol(const Line& line, int i, const LineValues& lv, Carry& carry, double mirrorX, bool mirror, PassOut& out) const;

    // Gore: a gored symbol adds the line's whole guard to its attack, at its tier and factor.
    void gore(PassOut& out) const {
        for (Act& act : out.passActs()) {
            const SymbolInfo* info = infoOf(act);
            if (!info || !info->gore) continue;
            int g = roundHalfUp(out.totals.guard * RULES.TIER_X[static_cast<std::size_t>(act.tier)] * act.factor);
            act.gored = g;
            act.amounts.shoot += g;
            if (act.why && g != 0) act.why->shoot.push_back({"gore", '+', static_cast<double>(g)});
            out.totals.shoot += g;
        }
    }

    // The rearguard: each desert symbol guards a share of the line's attack (not under Midas).
    void rearguard(PassOut& out) const {
        if (m.rearguardPct > 0 && !m.midas && t.desertSuit >= 0) {
            int attack = out.totals.shoot;
            for (Act& act : out.passActs()) {
                const SymbolInfo* info = infoOf(act);
                if (!info || info->suit != t.desertSuit) continue;
                int g = roundHalfUp(attack * m.rearguardPct / 100.0);
                act.amounts.guard += g;
                if (act.why && g != 0) act.why->guard.push_back({"rearguard", '+', static_cast<double>(g)});
                out.totals.guard += g;
            }
        }
    }

    // Glass values: a symbol of glass that made something may break after the line.
    void fragileBreaks(PassOut& out) const {
        if (m.fragileX > 1 && m.fragileBreakPct > 0) {
            for (Act& act : out.passActs()) {
                const SymbolInfo* info = infoOf(act);
                if (!info || info->sin || info->dust || info->legendary) continue;
                bool produced = act.amounts.shoot > 0 || act.amounts.guard > 0 || act.amounts.pays > 0;
                if (!produced || act.broke) continue;
                if (breaks(ctx, m, m.fragileBreakPct)) act.broke = true;
            }
        }
    }

    // One pass over the line, left to right; the mirror pass runs over what survived, right to left.
    // `mirrorX` is the mirror pass's share of `lineX`, told apart from the charms' in the explanation.
    PassOut pass(const Line& line, double lineX, double mirrorX, bool mirror, bool legalPath, std::vector<Act>& acts,
                 std::vector<Shot>& volley) const {
        PassOut out(acts, volley, keepActs);
        const LineValues lv = lineValues(line, lineX, mirror, legalPath);
        chainFlag = lv.chain;
        out.respin += suitRespins(line);
        const double betX = ctx.betX;
        Carry carry;
        for (int i = 0; i < line.n; ++i) {
            const Pos& p = line.pos[i];
            if (bullet() && i > 0) continue;
            if (p.present) {
                scoreSymbol(line, i, lv, carry, mirrorX, mirror, out);
                continue;
            }
            // An empty cell, or dust: brittle dust breaks, a blank shot fires, and without a bridge
            // the chain, the boost, the herald and the mimic's model are lost.
            if (keepActs && p.sym && p.info->dust && m.hasBrittle(p.info->index)) out.acts.push_back(brittleDust(p, mirror));
            if (m.blankShot > 0 && !bullet()) out.totals.shoot += roundHalfUp(m.blankShot * betX * lv.lineFactor);
            if (!lv.bridge) carry.breakChain();
        }
        // After the symbols: the charm volley (first pass only), gore, the rearguard, the glass.
        if (!mirror) {
            for (int kind : m.volleys) fireKind(kind, -1, lv.ch, lv.aim, lv.lineFactor, out.volley);
        }
        gore(out);
        rearguard(out);
        fragileBreaks(out);
        return out;
    }

    mutable bool chainFlag = false;
    const CellFacts* facts = nullptr;  // every cell of the grid read once, when the caller has them
    bool keepActs = true;
};

// One symbol's scoring on the line, step by step in the order the parts are worked out. The formula:
// each reward word makes (base + added [+ sharpen + edge for attack] [+ partners for pays] [+ buff for
// the suit's stat]) x mult [x the bet for attack and guard], rounded; what the symbol makes is then
// multiplied by its own factor and rounded again. By name:
//   added     what every reward adds to its base: grown, suit, primed, haunt, saw, wagon, posse, vein, kin
//   partners  pays for the symbols of other suits on the line
//   edge      attack from the armor, the burnt and the coins (armor shot, boneyard, gilded)
//   lucky     its odds' factor; own: its factor on what it made (glass values, the star's double)
//   tierX     its tier's factor; placeX: its place's (the centre, the bullet, the fuse)
//   mult      every factor on a reward: the chain's (boost, eagle, rally and the other symbols'
//             pickaxes and multipliers), lucky, tierX, placeX and the line's
struct SymbolScore {
    SymbolScore(const Scorer& sc, const Line& line, int i, const LineValues& lv, Carry& carry, double mirrorX, bool mirror,
                PassOut& out)
        : sc(sc), ctx(sc.ctx), t(sc.t), m(sc.m), line(line), lv(lv), carry(carry), out(out), i(i), p(line.pos[i]), s(*p.sym),
          info(*p.info), tier(info.legendary ? 0 : std::clamp(s.tier, 0, 1)), suit(p.suit), betX(ctx.betX), mirrorX(mirrorX),
          mirror(mirror) {
        if (ctx.explain) why.emplace();
    }

    const Scorer& sc;
    const ScoreContext& ctx;
    const Tables& t;
    const Mods& m;
    const Line& line;
    const LineValues& lv;
    Carry& carry;
    PassOut& out;
    const int i;
    const Pos& p;
    const SymbolInstance& s;
    const SymbolInfo& info;
    const int tier;
    const int suit;
    const double betX;  // the bet's factor on attack and guard
    const double mirrorX;
    const bool mirror;

    int gridN = -1;  // the grid count, worked out on first need
    int kin = 0;     // the symbols of its suit (or wild) on the line, or on the grid with wide kin
    double added = 0, posseAdd = 0, kinAdd = 0, vein = 0;
    double partners = 0, edge = 0;
    bool tapped = false;  // a vein already spent this fight makes 1 of each reward
    double posAim = 0;    // aim for the first or last cell of the line
    double lucky = 1;
    bool oddsIn = false, anyOdds = false;
    double boostOut = 1, rallyX = 1, next = 0, grows = 0, respins = 0;
    bool doubled = false;
    double own = 1;
    bool broke = false;
    double tierX = 1, placeX = 1, mult = 1;
    std::optional<Factors> fx;  // only when explaining: the previews score without
    std::optional<Why> why;
    std::array<bool, 3> made{};  // per stat: its explanation has begun
    double buff = 0;
    int statOfSuit = -1;
    double shoot = 0, guard = 0, pays = 0;
    double hex = 0;

    int gridCountOnce() {
        if (gridN < 0) gridN = sc.gridCount(p.slot, suit, p.wildish);
        return gridN;
    }

    // The chain count: one more while the suits link (wilds link to any), else a new chain begins.
    void countChain() {
        if (carry.chain > 0 && (p.wildish || carry.chainSuit == NO_SUIT || m.linked(suit, carry.chainSuit))) ++carry.chain;
        else {
            carry.chain = 1;
            carry.chainSuit = NO_SUIT;
        }
        if (!p.wildish && carry.chainSuit == NO_SUIT) carry.chainSuit = suit;
    }

    int kinCount() {
        const int n = line.n;
        int count = 0;
        if (m.wideKin.has(suit)) {
            count = gridCountOnce();
        } else {
            for (int j = 0; j < n; ++j) {
                if (j == i || !line.pos[j].present) continue;
                if (p.wildish || line.pos[j].wildish || m.linked(line.pos[j].suit, suit)) ++count;
            }
        }
        if (m.gang.has(suit)) {
            for (int j = 0; j < n; ++j) {
                if (j != i && line.pos[j].present && line.pos[j].wildish) ++count;
            }
        }
        return count;
    }

    // What the charms and the fight add to the base before the symbol's words: the posse, the
    // partners and the edge.
    void addToBase() {
        const int n = line.n;
        double posse = m.suitPosse.get(suit) + m.posseAll;
        added = s.bonus + m.suitBoost.get(suit) + ctx.primed - ctx.beguiled + m.saw * ctx.sawn + m.wagon * ctx.emptySlots;
        posseAdd = posse != 0 ? posse * gridCountOnce() : 0;
        added += posseAdd;
        if (m.partner.has(suit)) {
            int others = 0;
            for (int j = 0; j < n; ++j) {
                if (j != i && line.pos[j].present && !m.linked(line.pos[j].suit, suit)) ++others;
            }
            partners = m.partner.get(suit) * others;
        }
        if (m.armorShot.has(suit) && m.armorShot.get(suit) > 0) edge += std::floor(ctx.armor / m.armorShot.get(suit));
        if (m.boneyard.has(suit)) edge += m.boneyard.get(suit) * ctx.burnt;
        if (m.gilded.has(suit) && m.gilded.get(suit) > 0) edge += std::floor(ctx.coins / m.gilded.get(suit));
    }

    // The symbol's words that shape its rewards: veins, kin, posse, odds, boost, rally, next, grows, respin.
    void readWords() {
        tapped = info.vein && ctx.spent && contains(*ctx.spent, s.uid);
        if (info.vein && !tapped && ctx.veins) {
            auto it = ctx.veins->find(s.uid);
            if (it != ctx.veins->end()) vein = it->second;
        }
        double base = added + vein, kinPart = 0, possePart = posseAdd;
        posAim = (i == 0 ? m.firstAim.get(suit) : 0) + (i == line.n - 1 ? m.lastAim.get(suit) : 0);
        // Summed here and kept at the end: the words loop stays in registers on the previews' hot path.
        double oddsX = 1;
        bool in = false, any = false;
        for (const auto& w : info.lineReadWords ? s.def->words : std::span<const content::SymbolWord>{}) {
            switch (w.id) {
                case W::Kin: {
                    double add = w.arg(0) * kin;
                    base += add;
                    kinPart += add;
                    break;
                }
                case W::Posse: {
                    double add = w.arg(0) * gridCountOnce();
                    base += add;
                    possePart += add;
                    break;
                }
                case W::Odds: {
                    any = true;
                    if (decide(ctx, lv.ch, p.slot, w.arg(0) * m.luckX + lv.aim + posAim)) {
                        in = true;
                        oddsX *= m.luckyX.has(suit) ? m.luckyX.get(suit) : w.arg(1, 1);
                    }
                    break;
                }
                default: break;
            }
        }
        added = base;
        kinAdd = kinPart;
        posseAdd = possePart;
        lucky = oddsX;
        oddsIn = in;
        anyOdds = any;
        boostOut = info.boostX;
        rallyX = info.rallyX;
        next = info.next;
        grows = info.grows;
        respins = info.respin;
    }

    // The star's double, the symbol's own factor and its break test.
    void rollChances() {
        doubled = lv.doubleChance > 0 && decide(ctx, lv.ch, p.slot, lv.doubleChance * m.luckX + lv.aim + posAim);
        own = (info.sin || info.dust ? 1 : m.fragileX) * (doubled ? 2 : 1);
        double breakPct = info.brittle + m.brittleOf(info.index) + (info.wild ? m.brittleWilds : 0);
        broke = breakPct > 0 && breaks(ctx, m, breakPct);
    }

    // The factors on every reward, and the same split by cause for the explanation.
    void multipliers() {
        double others = 1, pickaxe = 1, multiplier = 1;
        if (!info.bonus && !ctx.alone && lv.anyFactor) {
            for (int j = 0; j < line.n; ++j) {
                if (j == i) continue;
                others *= lv.shatter[j] * lv.multiply[j];
                pickaxe *= lv.shatter[j];
                multiplier *= lv.multiply[j];
            }
        }
        const bool bullet = sc.bullet();
        placeX = (i == lv.centre ? m.centerX.get(suit, 1) : 1) * (bullet ? m.bullet : 1) * (info.once ? m.fuseX : 1);
        double eagle = carry.hasHerald && carry.heraldSuit != suit ? carry.heraldX : 1;
        double chainPart = ctx.alone ? 1 : carry.boost * eagle * carry.rally * others;
        tierX = tapped ? 1 : RULES.TIER_X[static_cast<std::size_t>(tier)];
        mult = chainPart * lucky * tierX * placeX * lv.lineFactor;
        if (!why) return;
        Factors& f = fx.emplace();
        f.tier = tierX;
        f.chain = lv.chainX;
        f.lucky = lucky;
        if (!ctx.alone) {
            f.boost = carry.boost;
            f.eagle = eagle;
            f.rally = carry.rally;
            f.pickaxe = pickaxe;
            f.multiplier = multiplier;
        }
        f.center = i == lv.centre ? m.centerX.get(suit, 1) : 1;
        f.bullet = bullet ? m.bullet : 1;
        f.fuse = info.once ? m.fuseX : 1;
        f.flush = lv.flush;
        f.cascade = ctx.comboX;
        f.charms = m.lineX;
        f.mirror = mirrorX;
    }

    // A contribution made apart from the reward words (an edge without a gun, spice, the mother lode,
    // the idol): told in full when it is the first to its stat, else as one step.
    void apart(int stat, const char* id, double n, bool withTier, double kx, double amount) {
        if (!why || amount == 0) return;
        auto member = whyOf(stat);
        if (made[static_cast<std::size_t>(stat)]) {
            step(why, member, id, '+', amount);
            return;
        }
        step(why, member, id, '+', n);
        factorSteps(why, member, *fx, withTier, kx);
        ((*why).*member).push_back({"round", '=', amount});
        made[static_cast<std::size_t>(stat)] = true;
    }

    // A contribution taken from amounts already made (bullion, mimic, lawful): one step.
    void plus(int stat, const char* id, double amount) {
        if (!why || amount == 0) return;
        step(why, whyOf(stat), id, '+', amount);
        made[static_cast<std::size_t>(stat)] = true;
    }

    // One reward word's amount; the first to its stat tells every addition and factor.
    void reward(int stat, double base) {
        double value = base + added;
        double kx = stat == static_cast<int>(content::Stat::Pays) ? 1 : betX;
        if (stat == static_cast<int>(content::Stat::Shoot)) value += m.sharpen + edge;
        if (stat == static_cast<int>(content::Stat::Pays)) value += partners;
        if (stat == statOfSuit) value += buff;
        double amount = std::max(0, roundHalfUp(value * mult * kx));
        (stat == 0 ? shoot : stat == 1 ? guard : pays) += amount;
        if (!why) return;
        auto member = whyOf(stat);
        if (made[static_cast<std::size_t>(stat)]) {
            step(why, member, "base", '+', amount);
            return;
        }
        made[static_cast<std::size_t>(stat)] = true;
        step(why, member, "base", '+', base);
        step(why, member, "grown", '+', s.bonus);
        step(why, member, "suit", '+', m.suitBoost.get(suit));
        step(why, member, "primed", '+', ctx.primed);
        step(why, member, "haunt", '+', -ctx.beguiled);
        step(why, member, "saw", '+', m.saw * ctx.sawn);
        step(why, member, "wagon", '+', m.wagon * ctx.emptySlots);
        step(why, member, "posse", '+', posseAdd);
        step(why, member, "vein", '+', vein);
        step(why, member, "kin", '+', kinAdd);
        if (stat == 0) {
            step(why, member, "sharpen", '+', m.sharpen);
            step(why, member, "edge", '+', edge);
        }
        if (stat == 2) step(why, member, "partners", '+', partners);
        // The buff is not upgraded: it is told after the tier, at its full size.
        step(why, member, "tier", 'x', tierX);
        if (stat == statOfSuit) step(why, member, "buff", '+', buff * tierX);
        factorSteps(why, member, *fx, false, kx);
        ((*why).*member).push_back({"round", '=', amount});
    }

    // The reward words; a spent vein makes 1 of each.
    void rewardWords() {
        buff = info.basic ? (m.buff + sc.buffOf(s.uid)) / tierX : 0;
        statOfSuit = info.suit >= 0 ? t.suitStat[static_cast<std::size_t>(info.suit)] : -1;
        for (const auto& w : s.def->words) {
            switch (w.id) {
                case W::Shoot: reward(0, tapped ? 1 : w.arg(0)); break;
                case W::Guard: reward(1, tapped ? 1 : w.arg(0)); break;
                case W::Pays: {
                    double base = w.has(1) ? (w.arg(0) + w.arg(1) * tier) / tierX : w.arg(0);
                    if (s.coinValue > 0) base = s.coinValue;
                    reward(2, tapped ? 1 : base);
                    break;
                }
                case W::Bankroll: reward(0, tapped ? 1 : std::floor(ctx.coins * w.arg(0) / 100.0)); break;
                case W::Harvest: reward(2, tapped ? 1 : w.arg(0) * (1 + gridCountOnce())); break;
                default: break;
            }
        }
    }

    // Attack beside the reward words: an edge without a gun of its own, spice, the mother lode and the
    // bullion (which turns pays to attack); weakness on the outlaw; Midas takes the pays.
    void sideRewards() {
        if (edge != 0 && !info.hasShoot && !info.hasBankroll) {
            int edgeShot = std::max(0, roundHalfUp(edge * mult * betX));
            shoot += edgeShot;
            apart(0, "edge", edge, true, betX, edgeShot);
        }
        for (const auto& w : info.sideWords ? s.def->words : std::span<const content::SymbolWord>{}) {
            if (w.id == W::Weakness) out.weakness += (w.arg(0) + w.arg(1) * tier) * (mult / tierX) * betX;
            if (w.id == W::Spice) {
                double spiceBase = (w.arg(0) + w.arg(1) * tier) * kin;
                int spice = std::max(0, roundHalfUp(spiceBase * (mult / tierX) * betX));
                shoot += spice;
                apart(0, "spice", spiceBase, false, betX, spice);
            }
        }
        if (m.suitBankroll.has(suit)) {
            double lodeBase = std::floor(ctx.coins * m.suitBankroll.get(suit) / 100.0);
            int lode = roundHalfUp(lodeBase * mult * betX);
            shoot += lode;
            apart(0, "lode", lodeBase, true, betX, lode);
        }
        if (m.bullion.has(suit) && pays > 0) {
            int bullion = roundHalfUp(pays * m.bullion.get(suit) * betX);
            shoot += bullion;
            plus(0, "bullion", bullion);
            pays = 0;
            if (why) why->pays.push_back({"bullion", '=', 0});
        }
        if (m.midas && pays != 0) {
            pays = 0;
            if (why) why->pays.push_back({"midas", '=', 0});
        }
    }

    // A mimic makes again what the symbol before it made.
    void mimic() {
        if ((info.mimic || m.suitMimic.has(suit)) && carry.hasPrev) {
            shoot += carry.prev.shoot;
            guard += carry.prev.guard;
            pays += carry.prev.pays;
            plus(0, "mimic", carry.prev.shoot);
            plus(1, "mimic", carry.prev.guard);
            plus(2, "mimic", carry.prev.pays);
        }
    }

    // The hex it puts on the player: a misfire's, none for a cursed symbol under the idol (which
    // shoots instead), a share of it on the mirror pass.
    void hexOf() {
        hex = info.hex;
        if (anyOdds && !oddsIn) hex += m.misfire.get(suit);
        if (info.cursed && m.idolShot > 0) {
            int idol = roundHalfUp(m.idolShot * mult * betX);
            shoot += idol;
            apart(0, "idol", m.idolShot, true, betX, idol);
            hex = 0;
        }
        if (mirror) hex = std::ceil(hex * m.mirrorPct / 100.0);
    }

    // The symbol's own factor on what it made, added to the pass's totals.
    Amounts ownAmounts() {
        Amounts amounts{roundHalfUp(shoot * own), roundHalfUp(guard * own), roundHalfUp(pays * own)};
        if (own != 1 && why) {
            // Glass values and the star's double, on what the symbol made.
            const std::array<std::pair<double, int>, 3> stats{{{shoot, amounts.shoot}, {guard, amounts.guard}, {pays, amounts.pays}}};
            for (int st = 0; st < 3; ++st) {
                if (stats[static_cast<std::size_t>(st)].first == 0) continue;
                auto member = whyOf(st);
                step(why, member, "fragile", 'x', info.sin || info.dust ? 1 : m.fragileX);
                step(why, member, "star", 'x', doubled ? 2 : 1);
                ((*why).*member).push_back({"round", '=', static_cast<double>(stats[static_cast<std::size_t>(st)].second)});
            }
        }
        out.totals.shoot += amounts.shoot;
        out.totals.guard += amounts.guard;
        out.totals.pays += amounts.pays;
        out.rebate += static_cast<int>(m.rebate.get(suit));
        out.hex += static_cast<int>(hex);
        return amounts;
    }

    void addAct(const Amounts& amounts) {
        const int nextN = static_cast<int>(next + m.prime.get(suit));
        const int respinN = static_cast<int>(respins);
        out.next += nextN;
        out.respin += respinN;
        if (!out.keep) return;
        Act& act = out.acts.emplace_back();
        act.slot = p.slot;
        act.uid = s.uid;
        act.kind = s.kind();
        act.symbol = info.index;
        act.amounts = amounts;
        act.chain = carry.chain;
        act.mult = mult;
        bool produced = amounts.shoot > 0 || amounts.guard > 0 || amounts.pays > 0;
        act.lucky = oddsIn || (doubled && (produced || info.gore));
        act.hex = static_cast<int>(hex);
        act.next = nextN;
        act.respin = respinN;
        act.grows = static_cast<int>(grows + m.suitGrows.get(suit));
        act.burnt = info.once;
        act.broke = (lv.anyShatter && !info.legendary) || broke || (lv.bitten[i] && !info.legendary);
        act.back = mirror;
        act.tier = tier;
        act.factor = own;
        act.legendary = info.legendary;
        act.why = std::move(why);
    }

    // What the next symbol reads of this one.
    void carryOn(const Amounts& amounts) {
        carry.boost = boostOut;
        carry.hasHerald = m.herald.has(suit);
        carry.heraldSuit = suit;
        carry.heraldX = m.herald.get(suit, 1);
        carry.rally *= rallyX * m.suitRally.get(suit, 1);
        carry.prev = amounts;
        carry.hasPrev = true;
    }

    void score() {
        countChain();
        if (info.readsKin) kin = kinCount();
        addToBase();
        readWords();
        rollChances();
        multipliers();
        rewardWords();
        sideRewards();
        mimic();
        hexOf();
        if (info.fires >= 0) sc.fireKind(info.fires, p.slot, lv.ch, lv.aim, lv.lineFactor, out.volley);
        // Lawful: its attack guards as well.
        if (info.lawful) {
            guard += shoot;
            plus(1, "lawful", shoot);
        }
        const Amounts amounts = ownAmounts();
        addAct(amounts);
        carryOn(amounts);
    }
};

void Scorer::scoreSymbol(const Line& line, int i, const LineValues& lv, Carry& carry, double mirrorX, bool mirror, PassOut& out) const {
    SymbolScore(*this, line, i, lv, carry, mirrorX, mirror, out).score();
}

// The line's cells in order; `facts`, when given, holds every cell of the grid already read.
Line lineOf(const Scorer& sc, const Grid& grid, const int* cells, std::size_t count, std::span<const int> skipSlots,
            const CellFacts* facts) {
    Line line;
    for (std::size_t k = 0; k < count; ++k) {
        const int c = cells[k];
        if (line.n >= MAX_LINE) break;
        Pos& p = line.pos[line.n++];
        p.slot = c;
        const bool seen = c >= 0 && c < static_cast<int>(grid.size()) && std::find(skipSlots.begin(), skipSlots.end(), c) == skipSlots.end();
        static_cast<CellFacts&>(p) = !seen ? EMPTY_CELL : facts ? facts[c] : cellFacts(sc.t, sc.m, grid[static_cast<std::size_t>(c)]);
        if (p.pays) line.pays = true;
        if (p.info && p.info->gore) line.gore = true;
    }
    return line;
}

// A straight line under the straight charm: every symbol on it acts as wild.
void straightWilds(Line& line, int rows) {
    bool straight = true;
    for (int i = 1; i < line.n; ++i) {
        if (rows > 0 && line.pos[i].slot % rows != line.pos[0].slot % rows) straight = false;
    }
    if (straight) {
        for (int i = 0; i < line.n; ++i) line.pos[i].wildish = line.pos[i].present;
    }
}

// Jackpot and lull, from the copies of one kind on the line (the first pass only).
void jackpotAndLull(const Line& line, LineResult& r) {
    if (!line.pays) return;
    std::array<int, MAX_LINE> counted{};
    for (int i = 0; i < line.n; ++i) {
        const Pos& p = line.pos[i];
        if (!p.sym || counted[i]) continue;
        int copies = 0;
        for (int j = i; j < line.n; ++j) {
            if (line.pos[j].sym && line.pos[j].sym->def == p.sym->def) {
                ++copies;
                counted[j] = 1;
            }
        }
        if (p.info->jackpot) {
            const auto* w = p.info->jackpot;
            int add = copies >= RULES.TRIPS ? static_cast<int>(w->arg(0)) : copies == 2 ? static_cast<int>(w->arg(1)) : 0;
            if (add > 0) {
                r.flat += add;
                if (r.jackpotKind.empty()) r.jackpotKind = std::string(p.sym->kind());
            }
        }
        if (p.info->lullaby) r.lull = std::max(r.lull, copies >= RULES.TRIPS ? 2 : copies == 2 ? 1 : 0);
    }
}

// The mirror pass: right to left over what survived the first pass (the mirror's shatter may break
// more), at mirrorPct, added to the first pass's result.
void mirrorPass(const Scorer& sc, const Grid& grid, const int* sorted, std::size_t count, const CellFacts* facts, LineResult& r) {
    const Mods& m = sc.m;
    const ScoreContext& c = sc.ctx;
    if (m.mirrorShatterPct > 0) {
        for (Act& act : r.acts) {
            if (act.broke || act.burnt || act.legendary) continue;
            bool sure = m.sureAll;
            if (sure) act.broke = true;
            else if (c.rng && !c.fixedLucky && !c.allLucky && !c.alone) act.broke = c.rng->next() * 100 < m.mirrorShatterPct * m.luckX;
        }
    }
    // A line's acts are one per cell at most, so what is gone fits beside the line on the stack.
    std::array<int, MAX_LINE> gone{};
    std::size_t goneCount = 0;
    for (const Act& act : r.acts) {
        if ((act.broke || act.burnt) && goneCount < gone.size()) gone[goneCount++] = act.slot;
    }
    std::array<int, MAX_LINE> small{};
    Path big;
    const int* back = small.data();
    if (count <= small.size()) {
        std::reverse_copy(sorted, sorted + count, small.begin());
    } else {
        big.assign(sorted, sorted + count);
        std::reverse(big.begin(), big.end());
        back = big.data();
    }
    Line mline = lineOf(sc, grid, back, count, std::span<const int>(gone.data(), goneCount), facts);
    PassOut second = sc.pass(mline, m.lineX * m.mirrorPct / 100.0, m.mirrorPct / 100.0, true, c.legal, r.acts, r.volley);
    r.totals.shoot += second.totals.shoot;
    r.totals.guard += second.totals.guard;
    r.totals.pays += second.totals.pays;
    r.hex += second.hex;
    r.next += second.next;
    r.respin += second.respin;
    r.rebate += second.rebate;
    r.weakness += second.weakness;
}

// The guard cut on the running total: each act keeps what the cut total grew by with it.
void guardCut(const Mods& m, LineResult& r) {
    int running = 0, cutBefore = 0;
    for (Act& act : r.acts) {
        running += act.amounts.guard;
        int cut = static_cast<int>(std::floor(running * m.guardPct / 100.0 + 1e-9));
        if (act.why && cut - cutBefore != act.amounts.guard) act.why->guard.push_back({"guard-cut", '=', static_cast<double>(cut - cutBefore)});
        act.amounts.guard = cut - cutBefore;
        cutBefore = cut;
    }
    r.totals.guard = cutBefore;
}

}  // namespace

LineResult scoreLine(const Grid& grid, const Path& path, int rows, const ScoreContext& ctx) {
    LineResult r;
    scoreLineInto(grid, path, rows, ctx, r);
    return r;
}

void scoreLineInto(const Grid& grid, const Path& path, int rows, const ScoreContext& ctx, LineResult& r) {
    scoreLineInto(grid, path, rows, ctx, r, nullptr);
}

CellFacts cellFacts(const Tables& t, const Mods& m, const Cell& cell) {
    CellFacts f = EMPTY_CELL;
    if (!cell) return f;
    f.sym = &*cell;
    f.info = &t.info(cell->def);
    f.present = !f.info->dust || m.ghost;
    f.suit = m.midas && t.moneySuit >= 0 ? t.moneySuit : f.info->suit;
    f.wildish = f.present && (f.info->wild || (f.info->dust && m.ghost));
    f.pays = f.info->jackpot || f.info->lullaby;
    return f;
}

void scoreLineInto(const Grid& grid, const Path& path, int rows, const ScoreContext& ctx, LineResult& r, const CellFacts* facts) {
    static const Mods none;
    const ScoreContext& c = ctx;
    const Tables& t = tables();
    const Mods& m = c.mods ? *c.mods : none;
    Scorer sc{grid, rows, c, t, m};
    sc.facts = facts;
    // The cells in reel order; a machine's line fits on the stack.
    std::array<int, MAX_LINE> small{};
    Path big;
    const int* sorted = small.data();
    const std::size_t count = path.size();
    if (count <= small.size()) {
        std::copy(path.begin(), path.end(), small.begin());
        const auto end = small.begin() + static_cast<std::ptrdiff_t>(count);
        if (!std::is_sorted(small.begin(), end)) std::sort(small.begin(), end);
    } else {
        big = path;
        std::sort(big.begin(), big.end());
        sorted = big.data();
    }
    Line line = lineOf(sc, grid, sorted, count, {}, facts);
    if (m.straight) straightWilds(line, rows);
    // The steps after the symbols read the acts: gore, the rearguard, the glass, the mirror, the cut.
    sc.keepActs = !c.totalsOnly || c.rng || line.gore || m.rearguardPct > 0 || (m.fragileX > 1 && m.fragileBreakPct > 0) ||
                  m.mirrorPct > 0 || m.guardPct < 100;
    // Emptied, not freed: a previewer scores every line of a grid into the same lists.
    r.acts.clear();
    if (sc.keepActs) r.acts.reserve(static_cast<std::size_t>(m.mirrorPct > 0 ? 2 * line.n : line.n));
    r.volley.clear();
    r.jackpotKind.clear();
    r.flat = 0;
    r.lull = 0;
    PassOut first = sc.pass(line, m.lineX, 1, false, c.legal, r.acts, r.volley);
    r.chain = sc.chainFlag;
    jackpotAndLull(line, r);
    r.totals = first.totals;
    r.hex = first.hex;
    r.next = first.next;
    r.respin = first.respin;
    r.rebate = first.rebate;
    r.weakness = first.weakness;
    if (m.mirrorPct > 0) mirrorPass(sc, grid, sorted, count, facts, r);
    if (m.guardPct < 100) guardCut(m, r);
}

}  // namespace rules

namespace rules {

std::vector<SlotValue> playSlots(const LineResult& line) {
    std::vector<SlotValue> slots;
    auto at = [&](int slot) -> SlotValue* {
        for (SlotValue& v : slots) {
            if (v.slot == slot) return &v;
        }
        return nullptr;
    };
    // A later contribution to a cell already told: one step per stat it adds to.
    auto addTo = [](SlotValue& v, const char* id, const Amounts& a) {
        if (!v.why) v.why.emplace();
        if (a.shoot != 0) v.why->shoot.push_back({id, '+', static_cast<double>(a.shoot)});
        if (a.guard != 0) v.why->guard.push_back({id, '+', static_cast<double>(a.guard)});
        if (a.pays != 0) v.why->pays.push_back({id, '+', static_cast<double>(a.pays)});
        v.shoot += a.shoot;
        v.guard += a.guard;
        v.pays += a.pays;
    };
    for (const Act& act : line.acts) {
        if (SlotValue* v = at(act.slot)) {
            addTo(*v, act.back ? "back" : "again", act.amounts);
            v->hex += act.hex;
            continue;
        }
        SlotValue v;
        v.slot = act.slot;
        v.shoot = act.amounts.shoot;
        v.guard = act.amounts.guard;
        v.pays = act.amounts.pays;
        v.hex = act.hex;
        v.why = act.why;
        slots.push_back(std::move(v));
    }
    for (const Shot& shot : line.volley) {
        SlotValue* v = at(shot.slot);
        if (!v) {
            SlotValue fresh;
            fresh.slot = shot.slot;
            slots.push_back(std::move(fresh));
            v = &slots.back();
        }
        addTo(*v, "volley", Amounts{shot.shot, 0, 0});
    }
    return slots;
}

}  // namespace rules
