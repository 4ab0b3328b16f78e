// Scoring a line: each symbol's attack, guard and coins, the chain, the luck, the breaks, the shots it
// sets off, the mirror pass and the guard cut. A pure function of (grid, path, rows, context); the
// previews call it for every legal path on every drag step, so it builds nothing it is not asked for.
#include <array>

#include "src/rules/work.h"

namespace rules {

namespace {

using W = content::SymbolWordId;
constexpr int MAX_LINE = 8;

struct Pos {
    int slot = 0;
    const SymbolInstance* sym = nullptr;  // null: empty cell
    const SymbolInfo* info = nullptr;
    bool present = false;
    int suit = NO_SUIT;  // for matching
    bool wildish = false;
};

struct Line {
    std::array<Pos, MAX_LINE> pos;
    int n = 0;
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
bool breaks(const ScoreContext& ctx, double pct) {
    if (pct >= 100) return true;
    if (pct <= 0) return false;
    if (ctx.mods->sureAll) return true;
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

struct PassOut {
    std::vector<Act> acts;
    Amounts totals;
    int hex = 0, next = 0, respin = 0, rebate = 0;
    std::vector<Shot> volley;
    double weakness = 0;
};

struct Scorer {
    const Grid& grid;
    int rows;
    const ScoreContext& ctx;
    const Tables& t;
    const Mods& m;

    int matchSuit(const SymbolInfo& info) const { return m.midas && t.moneySuit >= 0 ? t.moneySuit : info.suit; }
    bool presentCell(const Cell& c) const { return c && (!t.info(c->def).dust || m.ghost); }

    // Other symbols on the whole grid of the suit or wild (all of them when this one acts as wild).
    int gridCount(int selfSlot, int suit, bool selfWild) const {
        int n = 0;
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

    // One shot of a copy of a firing kind (a `fires` symbol or a charm volley).
    Shot shotOf(int slot, int from, const Chances& ch, double aim, double A) const {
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
        double T = RULES.TIER_X[static_cast<std::size_t>(std::clamp(s.tier, 0, 1))];
        double buff = info.basic ? (m.buff + buffOf(s.uid)) / T : 0;
        double fpart = info.sin ? 1 : m.fragileX;
        Shot shot;
        shot.slot = slot;
        shot.from = from;
        shot.shot = std::max(0, roundHalfUp((shootN + s.bonus + buff) * lucky * T * ctx.betX * A * fpart));
        if (wasLucky) shot.lucky = lucky;
        return shot;
    }

    void fireKind(int kind, int from, const Chances& ch, double aim, double A, std::vector<Shot>& out) const {
        for (std::size_t c = 0; c < grid.size(); ++c) {
            if (grid[c] && t.info(grid[c]->def).index == kind) out.push_back(shotOf(static_cast<int>(c), from, ch, aim, A));
        }
    }

    // `mirrorX` is the mirror pass's share of `lineX`, told apart from the charms' in the explanation.
    PassOut pass(const Line& line, double lineX, double mirrorX, bool mirror, bool legalPath) const {
        PassOut out;
        const int n = line.n;
        out.acts.reserve(static_cast<std::size_t>(n));
        const bool bullet = m.bullet > 0;
        const double k = ctx.betX;
        // Line-level values.
        bool bridge = m.bridge;
        Chances ch;
        ch.sure = m.sureAll;
        double aim = 0, D = 0;
        std::array<double, MAX_LINE> shatter{}, multiply{};
        bool anyShatter = false;
        std::array<bool, MAX_LINE> bitten{};
        for (int i = 0; i < n; ++i) {
            shatter[i] = 1;
            multiply[i] = 1;
            const Pos& p = line.pos[i];
            if (!p.present) continue;
            const SymbolInfo& info = *p.info;
            int tier = p.sym->tier;
            if (info.bridge) bridge = true;
            if (info.sure || m.suitSure.has(info.suit)) ch.sure = true;
            if (info.jinx) ch.jinx = true;
            for (const auto& w : p.sym->def->words) {
                switch (w.id) {
                    case W::Shatter: shatter[i] *= w.arg(0) + w.arg(1) * tier; anyShatter = true; break;
                    case W::Multiply: multiply[i] *= w.arg(0, 1); break;
                    case W::Aim: aim += w.arg(0) + w.arg(1) * tier; break;
                    case W::Double: D += w.arg(0) + w.arg(1) * tier; break;
                    default: break;
                }
            }
            if (info.bite) {
                if (i > 0) bitten[i - 1] = true;
                if (i + 1 < n) bitten[i + 1] = true;
            }
        }
        for (int i = 0; i < n; ++i) {
            const Pos& p = line.pos[i];
            if (!p.present || p.info->wreck <= 0) continue;
            double wv = p.info->wreck;
            bool hit = wv >= 100 || m.sureAll;
            if (!hit && ctx.rng && !ctx.fixedLucky && !ctx.allLucky && !ctx.alone) hit = ctx.rng->next() * 100 < wv;
            if (hit) {
                if (i > 0) bitten[i - 1] = true;
                if (i + 1 < n) bitten[i + 1] = true;
            }
        }
        // Flush: every cell present and the suits all different.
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
        // Complete chain.
        bool chain = false;
        if (!bullet && legalPath && !mirror) {
            chain = true;
            int first = NO_SUIT;
            bool anyPresent = false;
            for (int i = 0; i < n && chain; ++i) {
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
            chain = chain && anyPresent;
        }
        chainFlag = chain;
        double chainX = chain && !m.flatChains && !ctx.alone ? RULES.CHAIN_X + m.chainBonus : 1;
        double A = lineX * ctx.comboX * flush * chainX;
        int centre = n % 2 == 1 ? n / 2 : -1;
        {
            std::uint16_t seen = 0;
            for (int i = 0; i < n; ++i) {
                const Pos& p = line.pos[i];
                if (!p.present || p.suit < 0 || (seen >> p.suit & 1u)) continue;
                seen |= static_cast<std::uint16_t>(1u << p.suit);
                out.respin += static_cast<int>(m.suitRespin.get(p.suit));
            }
        }
        // The symbols.
        int c = 0;
        int chainSuit = NO_SUIT;
        double boost = 1, rally = 1;
        bool hasHerald = false, hasPrev = false;
        int heraldSuit = NO_SUIT;
        double heraldX = 1;
        Amounts prev;
        for (int i = 0; i < n; ++i) {
            const Pos& p = line.pos[i];
            if (bullet && i > 0) continue;
            if (!p.present) {
                if (p.sym && p.info->dust && m.hasBrittle(p.info->index)) {
                    Act act;
                    act.slot = p.slot;
                    act.uid = p.sym->uid;
                    act.kind = p.sym->kind();
                    act.symbol = p.info->index;
                    double tt = p.info->brittle + m.brittleOf(p.info->index);
                    act.broke = breaks(ctx, tt);
                    act.back = mirror;
                    out.acts.push_back(std::move(act));
                }
                if (m.blankShot > 0 && !bullet) out.totals.shoot += roundHalfUp(m.blankShot * k * A);
                if (!bridge) {
                    c = 0;
                    chainSuit = NO_SUIT;
                    boost = 1;
                    hasHerald = false;
                    hasPrev = false;
                }
                continue;
            }
            const SymbolInstance& s = *p.sym;
            const SymbolInfo& info = *p.info;
            const int tier = info.legendary ? 0 : std::clamp(s.tier, 0, 1);
            const int suit = p.suit;
            // 2. Chain count.
            if (c > 0 && (p.wildish || chainSuit == NO_SUIT || m.linked(suit, chainSuit))) ++c;
            else {
                c = 1;
                chainSuit = NO_SUIT;
            }
            if (!p.wildish && chainSuit == NO_SUIT) chainSuit = suit;
            // 3. Kin.
            int gridN = -1;
            auto gridCountOnce = [&] {
                if (gridN < 0) gridN = gridCount(p.slot, suit, p.wildish);
                return gridN;
            };
            int K = 0;
            if (m.wideKin.has(suit)) {
                K = gridCountOnce();
            } else {
                for (int j = 0; j < n; ++j) {
                    if (j == i || !line.pos[j].present) continue;
                    if (p.wildish || line.pos[j].wildish || m.linked(line.pos[j].suit, suit)) ++K;
                }
            }
            if (m.gang.has(suit)) {
                for (int j = 0; j < n; ++j) {
                    if (j != i && line.pos[j].present && line.pos[j].wildish) ++K;
                }
            }
            // 4. Base addition, partners, edge.
            double posse = m.suitPosse.get(suit) + m.posseAll;
            double B = s.bonus + m.suitBoost.get(suit) + ctx.primed - ctx.beguiled + m.saw * ctx.sawn + m.wagon * ctx.emptySlots;
            double posseAdd = posse != 0 ? posse * gridCountOnce() : 0;
            B += posseAdd;
            double P = 0;
            if (m.partner.has(suit)) {
                int others = 0;
                for (int j = 0; j < n; ++j) {
                    if (j != i && line.pos[j].present && !m.linked(line.pos[j].suit, suit)) ++others;
                }
                P = m.partner.get(suit) * others;
            }
            double E = 0;
            if (m.armorShot.has(suit) && m.armorShot.get(suit) > 0) E += std::floor(ctx.armor / m.armorShot.get(suit));
            if (m.boneyard.has(suit)) E += m.boneyard.get(suit) * ctx.burnt;
            if (m.gilded.has(suit) && m.gilded.get(suit) > 0) E += std::floor(ctx.coins / m.gilded.get(suit));
            std::optional<Why> why;
            if (ctx.explain) why.emplace();
            // 5. Words: veins, kin, posse, odds, boost.
            bool tapped = info.vein && ctx.spent && contains(*ctx.spent, s.uid);
            double vein = 0;
            if (info.vein && !tapped && ctx.veins) {
                auto it = ctx.veins->find(s.uid);
                if (it != ctx.veins->end()) vein = it->second;
            }
            B += vein;
            double posAim = (i == 0 ? m.firstAim.get(suit) : 0) + (i == n - 1 ? m.lastAim.get(suit) : 0);
            double L = 1;
            bool oddsIn = false, anyOdds = false;
            double boostOut = 1, rallyX = 1, next = 0, grows = 0, respins = 0, kinAdd = 0;
            for (const auto& w : s.def->words) {
                switch (w.id) {
                    case W::Kin: {
                        double add = w.arg(0) * K;
                        B += add;
                        kinAdd += add;
                        break;
                    }
                    case W::Posse: {
                        double add = w.arg(0) * gridCountOnce();
                        B += add;
                        posseAdd += add;
                        break;
                    }
                    case W::Odds: {
                        anyOdds = true;
                        if (decide(ctx, ch, p.slot, w.arg(0) * m.luckX + aim + posAim)) {
                            oddsIn = true;
                            L *= m.luckyX.has(suit) ? m.luckyX.get(suit) : w.arg(1, 1);
                        }
                        break;
                    }
                    case W::Boost: boostOut *= w.arg(0, 1); break;
                    case W::Rally: rallyX *= w.arg(0, 1); break;
                    case W::Next: next += w.arg(0); break;
                    case W::Grows: grows += w.arg(0); break;
                    case W::Respin: respins += w.arg(0); break;
                    default: break;
                }
            }
            // 6. Double.
            bool doubled = D > 0 && decide(ctx, ch, p.slot, D * m.luckX + aim + posAim);
            // 7. Factor.
            double F = (info.sin || info.dust ? 1 : m.fragileX) * (doubled ? 2 : 1);
            // 8. Break test.
            double bt = info.brittle + m.brittleOf(info.index) + (info.wild ? m.brittleWilds : 0);
            bool broke = breaks(ctx, bt);
            // 9. Multipliers.
            double O = 1, pickaxe = 1, multiplier = 1;
            if (!info.bonus && !ctx.alone) {
                for (int j = 0; j < n; ++j) {
                    if (j == i) continue;
                    O *= shatter[j] * multiply[j];
                    pickaxe *= shatter[j];
                    multiplier *= multiply[j];
                }
            }
            double P2 = (i == centre ? m.centerX.get(suit, 1) : 1) * (bullet ? m.bullet : 1) * (info.once ? m.fuseX : 1);
            double H = hasHerald && heraldSuit != suit ? heraldX : 1;
            double chainPart = ctx.alone ? 1 : boost * H * rally * O;
            double T = tapped ? 1 : RULES.TIER_X[static_cast<std::size_t>(tier)];
            double M = chainPart * L * T * P2 * A;
            Factors fx;
            if (why) {
                fx.tier = T;
                fx.chain = chainX;
                fx.lucky = L;
                if (!ctx.alone) {
                    fx.boost = boost;
                    fx.eagle = H;
                    fx.rally = rally;
                    fx.pickaxe = pickaxe;
                    fx.multiplier = multiplier;
                }
                fx.center = i == centre ? m.centerX.get(suit, 1) : 1;
                fx.bullet = bullet ? m.bullet : 1;
                fx.fuse = info.once ? m.fuseX : 1;
                fx.flush = flush;
                fx.cascade = ctx.comboX;
                fx.charms = m.lineX;
                fx.mirror = mirrorX;
            }
            // A contribution made apart from the reward words (an edge without a gun, spice, the mother
            // lode, the idol): told in full when it is the first to its stat, else as one step.
            std::array<bool, 3> made{};
            auto apart = [&](int stat, const char* id, double n, bool withTier, double kx, double amount) {
                if (!why || amount == 0) return;
                auto member = whyOf(stat);
                if (made[static_cast<std::size_t>(stat)]) {
                    step(why, member, id, '+', amount);
                    return;
                }
                step(why, member, id, '+', n);
                factorSteps(why, member, fx, withTier, kx);
                ((*why).*member).push_back({"round", '=', amount});
                made[static_cast<std::size_t>(stat)] = true;
            };
            // A contribution taken from amounts already made (bullion, mimic, lawful): one step.
            auto plus = [&](int stat, const char* id, double amount) {
                if (!why || amount == 0) return;
                step(why, whyOf(stat), id, '+', amount);
                made[static_cast<std::size_t>(stat)] = true;
            };
            // 10. Buff.
            double buff = info.basic ? (m.buff + buffOf(s.uid)) / T : 0;
            int statOfSuit = info.suit >= 0 ? t.suitStat[static_cast<std::size_t>(info.suit)] : -1;
            // 11. Rewards.
            double shoot = 0, guard = 0, pays = 0;
            auto reward = [&](int stat, double base) {
                double value = base + B;
                double kx = stat == static_cast<int>(content::Stat::Pays) ? 1 : k;
                if (stat == static_cast<int>(content::Stat::Shoot)) value += m.sharpen + E;
                if (stat == static_cast<int>(content::Stat::Pays)) value += P;
                if (stat == statOfSuit) value += buff;
                double amount = std::max(0, roundHalfUp(value * M * kx));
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
                    step(why, member, "edge", '+', E);
                }
                if (stat == 2) step(why, member, "partners", '+', P);
                // The buff is not upgraded: it is told after the tier, at its full size.
                step(why, member, "tier", 'x', T);
                if (stat == statOfSuit) step(why, member, "buff", '+', buff * T);
                factorSteps(why, member, fx, false, kx);
                ((*why).*member).push_back({"round", '=', amount});
            };
            for (const auto& w : s.def->words) {
                switch (w.id) {
                    case W::Shoot: reward(0, tapped ? 1 : w.arg(0)); break;
                    case W::Guard: reward(1, tapped ? 1 : w.arg(0)); break;
                    case W::Pays: {
                        double base = w.has(1) ? (w.arg(0) + w.arg(1) * tier) / T : w.arg(0);
                        if (s.coinValue > 0) base = s.coinValue;
                        reward(2, tapped ? 1 : base);
                        break;
                    }
                    case W::Bankroll: reward(0, tapped ? 1 : std::floor(ctx.coins * w.arg(0) / 100.0)); break;
                    case W::Harvest: reward(2, tapped ? 1 : w.arg(0) * (1 + gridCountOnce())); break;
                    default: break;
                }
            }
            // 12. An edge without a gun of its own.
            if (E != 0 && !info.hasShoot && !info.hasBankroll) {
                int edge = std::max(0, roundHalfUp(E * M * k));
                shoot += edge;
                apart(0, "edge", E, true, k, edge);
            }
            // 13. - 16.
            for (const auto& w : s.def->words) {
                if (w.id == W::Weakness) out.weakness += (w.arg(0) + w.arg(1) * tier) * (M / T) * k;
                if (w.id == W::Spice) {
                    double n0 = (w.arg(0) + w.arg(1) * tier) * K;
                    int spice = std::max(0, roundHalfUp(n0 * (M / T) * k));
                    shoot += spice;
                    apart(0, "spice", n0, false, k, spice);
                }
            }
            if (m.suitBankroll.has(suit)) {
                double n0 = std::floor(ctx.coins * m.suitBankroll.get(suit) / 100.0);
                int lode = roundHalfUp(n0 * M * k);
                shoot += lode;
                apart(0, "lode", n0, true, k, lode);
            }
            if (m.bullion.has(suit) && pays > 0) {
                int bullion = roundHalfUp(pays * m.bullion.get(suit) * k);
                shoot += bullion;
                plus(0, "bullion", bullion);
                pays = 0;
                if (why) why->pays.push_back({"bullion", '=', 0});
            }
            if (m.midas && pays != 0) {
                pays = 0;
                if (why) why->pays.push_back({"midas", '=', 0});
            }
            // 18. Mimic.
            if ((info.mimic || m.suitMimic.has(suit)) && hasPrev) {
                shoot += prev.shoot;
                guard += prev.guard;
                pays += prev.pays;
                plus(0, "mimic", prev.shoot);
                plus(1, "mimic", prev.guard);
                plus(2, "mimic", prev.pays);
            }
            // 19. Hex.
            double hex = info.hex;
            if (anyOdds && !oddsIn) hex += m.misfire.get(suit);
            if (info.cursed && m.idolShot > 0) {
                int idol = roundHalfUp(m.idolShot * M * k);
                shoot += idol;
                apart(0, "idol", m.idolShot, true, k, idol);
                hex = 0;
            }
            if (mirror) hex = std::ceil(hex * m.mirrorPct / 100.0);
            // 20. Firing symbols.
            if (info.fires >= 0) fireKind(info.fires, p.slot, ch, aim, A, out.volley);
            // 21. Lawful.
            if (info.lawful) {
                guard += shoot;
                plus(1, "lawful", shoot);
            }
            // 22. The symbol's own factor.
            Amounts amounts{roundHalfUp(shoot * F), roundHalfUp(guard * F), roundHalfUp(pays * F)};
            if (F != 1 && why) {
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
            // 23. The act.
            Act act;
            act.slot = p.slot;
            act.uid = s.uid;
            act.kind = s.kind();
            act.symbol = info.index;
            act.amounts = amounts;
            act.chain = c;
            act.mult = M;
            bool produced = amounts.shoot > 0 || amounts.guard > 0 || amounts.pays > 0;
            act.lucky = oddsIn || (doubled && (produced || info.gore));
            act.hex = static_cast<int>(hex);
            act.next = static_cast<int>(next + m.prime.get(suit));
            act.respin = static_cast<int>(respins);
            act.grows = static_cast<int>(grows + m.suitGrows.get(suit));
            act.burnt = info.once;
            act.broke = (anyShatter && !info.legendary) || broke || (bitten[i] && !info.legendary);
            act.back = mirror;
            act.tier = tier;
            act.factor = F;
            act.legendary = info.legendary;
            act.why = std::move(why);
            out.next += act.next;
            out.respin += act.respin;
            out.acts.push_back(std::move(act));
            // 24. Running values.
            boost = boostOut;
            hasHerald = m.herald.has(suit);
            heraldSuit = suit;
            heraldX = m.herald.get(suit, 1);
            rally *= rallyX * m.suitRally.get(suit, 1);
            prev = amounts;
            hasPrev = true;
        }
        // After the symbols: the charm volley (first pass only), gore, the rearguard.
        if (!mirror) {
            for (int kind : m.volleys) fireKind(kind, -1, ch, aim, A, out.volley);
        }
        for (Act& act : out.acts) {
            const SymbolInfo* info = act.symbol >= 0 ? &t.symbols[static_cast<std::size_t>(act.symbol)] : nullptr;
            if (!info || !info->gore) continue;
            int g = roundHalfUp(out.totals.guard * RULES.TIER_X[static_cast<std::size_t>(act.tier)] * act.factor);
            act.gored = g;
            act.amounts.shoot += g;
            if (act.why && g != 0) act.why->shoot.push_back({"gore", '+', static_cast<double>(g)});
            out.totals.shoot += g;
        }
        if (m.rearguardPct > 0 && !m.midas && t.desertSuit >= 0) {
            int attack = out.totals.shoot;
            for (Act& act : out.acts) {
                const SymbolInfo* info = act.symbol >= 0 ? &t.symbols[static_cast<std::size_t>(act.symbol)] : nullptr;
                if (!info || info->suit != t.desertSuit) continue;
                int g = roundHalfUp(attack * m.rearguardPct / 100.0);
                act.amounts.guard += g;
                if (act.why && g != 0) act.why->guard.push_back({"rearguard", '+', static_cast<double>(g)});
                out.totals.guard += g;
            }
        }
        if (m.fragileX > 1 && m.fragileBreakPct > 0) {
            for (Act& act : out.acts) {
                const SymbolInfo* info = act.symbol >= 0 ? &t.symbols[static_cast<std::size_t>(act.symbol)] : nullptr;
                if (!info || info->sin || info->dust || info->legendary) continue;
                bool produced = act.amounts.shoot > 0 || act.amounts.guard > 0 || act.amounts.pays > 0;
                if (!produced || act.broke) continue;
                if (breaks(ctx, m.fragileBreakPct)) act.broke = true;
            }
        }
        return out;
    }

    mutable bool chainFlag = false;
};

Line lineOf(const Scorer& sc, const Grid& grid, const Path& sorted, const std::vector<int>* skipSlots) {
    Line line;
    const Tables& t = sc.t;
    for (int c : sorted) {
        if (line.n >= MAX_LINE) break;
        Pos& p = line.pos[line.n++];
        p.slot = c;
        if (c < 0 || c >= static_cast<int>(grid.size())) continue;
        const Cell& cell = grid[static_cast<std::size_t>(c)];
        if (!cell || (skipSlots && contains(*skipSlots, c))) continue;
        p.sym = &*cell;
        p.info = &t.info(cell->def);
        p.present = sc.presentCell(cell);
        p.suit = sc.matchSuit(*p.info);
        p.wildish = p.present && (p.info->wild || (p.info->dust && sc.m.ghost));
    }
    return line;
}

}  // namespace

LineResult scoreLine(const Grid& grid, const Path& path, int rows, const ScoreContext& ctx) {
    static const Mods none;
    ScoreContext c = ctx;
    if (!c.mods) c.mods = &none;
    const Tables& t = tables();
    const Mods& m = *c.mods;
    Scorer sc{grid, rows, c, t, m};
    Path sorted = path;
    std::sort(sorted.begin(), sorted.end());
    Line line = lineOf(sc, grid, sorted, nullptr);
    if (m.straight) {
        bool straight = true;
        for (int i = 1; i < line.n; ++i) {
            if (rows > 0 && line.pos[i].slot % rows != line.pos[0].slot % rows) straight = false;
        }
        if (straight) {
            for (int i = 0; i < line.n; ++i) line.pos[i].wildish = line.pos[i].present;
        }
    }
    PassOut first = sc.pass(line, m.lineX, 1, false, c.legal);
    LineResult r;
    r.chain = sc.chainFlag;
    // Jackpot and lull come from the first pass only.
    {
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
    r.acts = std::move(first.acts);
    r.totals = first.totals;
    r.hex = first.hex;
    r.next = first.next;
    r.respin = first.respin;
    r.rebate = first.rebate;
    r.volley = std::move(first.volley);
    r.weakness = first.weakness;
    // The mirror pass: right to left over what survived, at mirrorPct.
    if (m.mirrorPct > 0) {
        if (m.mirrorShatterPct > 0) {
            Chances ch;
            for (Act& act : r.acts) {
                if (act.broke || act.burnt || act.legendary) continue;
                bool sure = m.sureAll;
                if (sure) act.broke = true;
                else if (c.rng && !c.fixedLucky && !c.allLucky && !c.alone) act.broke = c.rng->next() * 100 < m.mirrorShatterPct * m.luckX;
            }
            (void)ch;
        }
        std::vector<int> gone;
        for (const Act& act : r.acts) {
            if (act.broke || act.burnt) gone.push_back(act.slot);
        }
        Path back(sorted.rbegin(), sorted.rend());
        Line mline = lineOf(sc, grid, back, &gone);
        PassOut second = sc.pass(mline, m.lineX * m.mirrorPct / 100.0, m.mirrorPct / 100.0, true, c.legal);
        for (Act& a : second.acts) r.acts.push_back(std::move(a));
        r.totals.shoot += second.totals.shoot;
        r.totals.guard += second.totals.guard;
        r.totals.pays += second.totals.pays;
        r.hex += second.hex;
        r.next += second.next;
        r.respin += second.respin;
        r.rebate += second.rebate;
        r.weakness += second.weakness;
        for (Shot& s : second.volley) r.volley.push_back(s);
    }
    // The guard cut on the running total.
    if (m.guardPct < 100) {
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
    return r;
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
