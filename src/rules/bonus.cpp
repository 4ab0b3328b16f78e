// The bonus rounds' common rules: the table of rounds, the worth of the bag, the bell, banking, and
// starting and stepping whichever round the run is in.
#include <fmt/format.h>

#include "src/rules/bonus_steps.h"

namespace rules {

namespace bonus {

// Takes a run through its bonus round, from the start to the banked winnings. startBonus finds the
// round's row in ROUNDS by id, sets the phase and calls the row's start; advanceBonus finds the
// row again from the phase alone and steps it. bank adds the winnings to the fight, drops the
// round states and puts the phase back to Line. The worth functions turn the bag into amounts, and
// the last three functions only read the round states, to report progress, check them and write
// them as text.
CoinsHpFields coinsHp(const Work& w) { return {w.run.coins, w.readFight().hp}; }

// Gives -1 for wilds and symbols without a suit. symbolWorth prices those at 0, and addStat and
// getStat have no branch for -1, so they add nothing anywhere.
int statOf(const SymbolInfo& info) {
    if (info.wild || info.suit < 0) return -1;
    return tables().suitStat[static_cast<std::size_t>(info.suit)];
}

void addStat(Amounts& a, int stat, int v) {
    if (stat == static_cast<int>(content::Stat::Shoot)) a.shoot += v;
    else if (stat == static_cast<int>(content::Stat::Guard)) a.guard += v;
    else if (stat == static_cast<int>(content::Stat::Pays)) a.pays += v;
}

int getStat(const Amounts& a, int stat) {
    if (stat == static_cast<int>(content::Stat::Shoot)) return a.shoot;
    if (stat == static_cast<int>(content::Stat::Guard)) return a.guard;
    if (stat == static_cast<int>(content::Stat::Pays)) return a.pays;
    return 0;
}

// Each stat is rounded on its own, so scaling parts and then adding can differ from scaling the
// sum: 1 and 1 at 1.5 give 2 + 2 = 4, but 2 at 1.5 gives 3.
Amounts times(const Amounts& a, double x) {
    return {roundHalfUp(a.shoot * x), roundHalfUp(a.guard * x), roundHalfUp(a.pays * x)};
}

Amounts plus(const Amounts& a, const Amounts& b) { return {a.shoot + b.shoot, a.guard + b.guard, a.pays + b.pays}; }

void bank(Work& w, std::string_view id, const Amounts& won) {
    Fight& f = w.fight();
    f.combo.attack += won.shoot;
    // Only guard has a ceiling. What goes over it is lost to the combo, while the entry in the
    // draft's bonuses keeps the full amount won.
    f.combo.guard = std::min(RULES.GUARD_MAX, f.combo.guard + won.guard);
    f.combo.coins += won.pays;
    f.combo.bonus = true;
    w.draft().bonuses.push_back({std::string(id), won});
    w.run.phase = Phase::Line;
    // All the round states are cleared, not just the one in play, because bonusProgress picks its
    // branch by which pointer is set and a leftover would be reported in a later round. A new kind
    // of round needs its line here too.
    w.run.spinRound = nullptr;
    w.run.blastRound = nullptr;
    w.run.huntRound = nullptr;
    w.run.buffaloRound = nullptr;
    w.run.skyRound = nullptr;
    w.run.duelRound = nullptr;
    w.run.dropRound = nullptr;
    w.run.rushRound = nullptr;
    w.run.stampedeRound = nullptr;
}

Drawer boardDrawer(Work& w) { return makeDrawer(w, false); }

}  // namespace bonus

namespace {

using namespace bonus;

// When advance returns false, advanceBonus discards the step and hands back the run it was given.
struct RoundRow {
    Phase phase;
    void (*start)(Work&);
    bool (*advance)(Work&);
};

// A round is played in the phase of its own name.
constexpr RoundRow ROUNDS[] = {
    {Phase::Stampede, startStampede, advanceStampede}, {Phase::BuffaloJump, startJump, advanceJump},
    {Phase::BuffaloHunt, startHunt, advanceHunt},     {Phase::BuffaloBlast, startBlast, advanceBlast},
    {Phase::BuffaloSpin, startSpin, advanceSpin},     {Phase::GoldRush, startRush, advanceRush},
    {Phase::QuickDraw, startDuel, advanceDuel},       {Phase::BigSky, startSky, advanceSky},
    {Phase::Drop, startDrop, advanceDrop},
};

// Null means the phase is not a round in play. That includes Phase::Bonus, in which a round may be
// started but has not begun.
const RoundRow* roundOf(Phase phase) {
    for (const RoundRow& r : ROUNDS) {
        if (r.phase == phase) return &r;
    }
    return nullptr;
}

// Null both for an id without a phase and for one whose phase has no row in ROUNDS.
const RoundRow* roundOf(std::string_view id) {
    auto phase = bonusRoundPhase(id);
    return phase ? roundOf(*phase) : nullptr;
}

// The result indexes BONUS_WORTH and BONUS_PAYS_WORTH, so both need an entry for 0, 1 and 2.
int rarityIndex(const content::SymbolDef& def) {
    if (def.rarity == "common") return 0;
    if (def.rarity == "rare") return 1;
    return 2;  // epic, and every other rarity of a basic suit
}

}  // namespace

// Built on first use and not changed afterwards, so the pointers that bonusInfo returns into it
// stay valid.
const std::vector<BonusInfo>& bonusTable() {
    static const std::vector<BonusInfo> table = {
        {"stampede", "cowboy", "STAMPEDE", "SPIN", false, "", "STAMPEDE", "SPIN", "SPINS"},
        {"buffalo-jump", "scout", "JUMP", "WAVE", false, "", "JUMP", "CASCADE", "CASCADES"},
        {"buffalo-hunt", "trapper", "HUNT", "SHOT", true, "TAP A BUFFALO", "SHOOT OR BANK", "SHOT", "SHOTS"},
        {"buffalo-blast", "powderman", "BLAST", "BLAST", true, "", "BLAST", "STOP", "LOCK THE DYNAMITE"},
        {"buffalo-spin", "croupier", "SPIN", "SPIN", true, "TAP THE WHEEL", "SPIN", "SPIN", "SPINS"},
        {"gold-rush", "prospector", "RUSH", "SPIN", false, "", "RUSH", "FREE SPIN", "FREE SPINS"},
        {"quick-draw", "sheriff", "SHOWDOWN", "DRAW", true, "TAP IN THE ZONE", "SHOWDOWN", "DRAW", "DRAWS"},
        {"big-sky", "rancher", "STARGAZE", "SPIN", true, "GOOD LUCK", "STARGAZE", "SPIN", "SPINS"},
        {"drop", "vaquero", "DROP", "BALL", true, "TAP TO DROP", "DROP", "BALL", "BALLS"},
    };
    return table;
}

const BonusInfo* bonusInfo(std::string_view id) {
    for (const BonusInfo& b : bonusTable()) {
        if (b.id == id) return &b;
    }
    return nullptr;
}

// Falls back to stampede when the gunslinger is not in the content or names a bonus without a row
// in ROUNDS. startBonus accepts no other id than this one.
std::string_view bonusOf(const Run& run) {
    const auto* g = tables().content->gunslingers.find(run.gunslinger);
    if (g && roundOf(g->bonus)) return g->bonus;
    return "stampede";
}

bool inBonusRound(const Run& run) { return roundOf(run.phase) != nullptr; }

double symbolWorth(const SymbolInstance& s, const Mods& m) {
    const SymbolInfo& info = tables().info(s.def);
    int stat = statOf(info);
    if (stat < 0) return 0;
    std::size_t r = static_cast<std::size_t>(rarityIndex(*s.def));
    double base = stat == static_cast<int>(content::Stat::Pays) ? RULES.BONUS_PAYS_WORTH[r] : RULES.BONUS_WORTH[r];
    // The clamp keeps the index within the two tiers used here: tier 3 is priced as tier 1, and a
    // negative tier as 0.
    return base * RULES.TIER_X[static_cast<std::size_t>(std::clamp(s.tier, 0, 1))] * m.worthX;
}

Amounts bagWorth(const Run& run) {
    const Mods& m = mods(run);
    double attack = 0, guard = 0, coins = 0;
    for (const SymbolInstance& s : *run.bag) {
        int stat = statOf(tables().info(s.def));
        double v = symbolWorth(s, m);
        if (stat == static_cast<int>(content::Stat::Shoot)) attack += v;
        else if (stat == static_cast<int>(content::Stat::Guard)) guard += v;
        else if (stat == static_cast<int>(content::Stat::Pays)) coins += v;
    }
    // Guard is rounded down after its percentage, unlike the other two. The tiny addition stops
    // floating-point error from costing a point: 6.9999999999 becomes 7, while 6.99 still becomes
    // 6.
    return {roundHalfUp(attack), static_cast<int>(std::floor(guard * m.guardPct / 100 + 1e-9)), roundHalfUp(coins)};
}

// A percentage of zero or less means no bell, not a worth of nothing. With bellPct 150, a value of
// 5 becomes 7.5 and rounds to 8.
int bell(const Mods& m, double v) { return m.bellPct > 0 ? roundHalfUp(v * m.bellPct / 100) : roundHalfUp(v); }

Amounts belled(const Mods& m, Amounts a) { return {bell(m, a.shoot), bell(m, a.guard), bell(m, a.pays)}; }

// A refused start returns the same pointer it was given. The run must be in Phase::Bonus, so a
// round already under way cannot be started again.
RunPtr startBonus(const RunPtr& run, std::string_view id) {
    if (!run || run->phase != Phase::Bonus) return run;
    const RoundRow* round = roundOf(id);
    // The gunslinger decides the round; the practice run has only its own skip.
    if (!round || run->practice || id != bonusOf(*run)) return run;
    Work w(run);
    // Set before start is called, so start sees the round's own phase and any phase it sets itself
    // stands.
    w.run.phase = round->phase;
    round->start(w);
    return w.finish();
}

RunPtr advanceBonus(const RunPtr& run) {
    if (!run) return run;
    const RoundRow* round = roundOf(run->phase);
    if (!round) return run;
    Work w(run);
    if (!round->advance(w)) return run;
    return w.finish();
}

// The phase decides whether there is a round at all, and the state pointer decides which figures
// are read. If no state is set, only the id is filled in.
std::optional<BonusProgress> bonusProgress(const Run& run) {
    const RoundRow* round = roundOf(run.phase);
    if (!round) return std::nullopt;
    BonusProgress p;
    p.id = std::string(phaseName(round->phase));
    if (const auto* b = run.stampedeRound.get()) {
        p.totals = {b->damage, b->guard, b->coins};
        p.remaining = b->remaining;
        p.multiplier = b->x;
    } else if (const auto* b = run.buffaloRound.get()) {
        p.totals = b->totals;
        // The jump takes one step per reel: with 5 reels and step 2, 3 remain.
        p.remaining = run.reels - b->step;
        p.multiplier = 1 + b->extra;
    } else if (const auto* b = run.huntRound.get()) {
        p.totals = b->totals;
        // The multiplier is recounted from the picks: x0 of 1 with picked golden values 2 and 0
        // gives 3.
        int mult = b->x0;
        bool spooked = false;
        for (int c : b->picked) {
            mult += b->golden[static_cast<std::size_t>(c)];
            // Compared as an optional because a golden cell has no card text; an empty card simply
            // doesn't match.
            spooked = spooked || b->deck[static_cast<std::size_t>(c)] == std::optional<std::string>("spooked");
        }
        // A spooked card ends the hunt early: with 5 shots and 2 picks, the second one spooked, 0
        // remain instead of 3.
        bool over = b->banked || spooked || static_cast<int>(b->picked.size()) >= b->shots;
        p.remaining = over ? 0 : b->shots - static_cast<int>(b->picked.size());
        p.multiplier = mult;
    } else if (const auto* b = run.blastRound.get()) {
        // The blast reports its totals only; remaining and multiplier keep their defaults.
        p.totals = b->totals;
    } else if (const auto* b = run.spinRound.get()) {
        p.totals = b->totals;
        p.remaining = b->remaining;
        p.multiplier = b->multiplier;
    } else if (const auto* b = run.rushRound.get()) {
        p.totals = b->totals;
        p.remaining = b->remaining;
        p.multiplier = b->multiplier;
    } else if (const auto* b = run.duelRound.get()) {
        p.totals = b->won;
        p.remaining = b->over ? 0 : b->turns - b->draws;
        p.multiplier = b->x;
    } else if (const auto* b = run.skyRound.get()) {
        p.totals = b->totals;
        p.remaining = b->remaining;
        p.multiplier = b->mult;
    } else if (const auto* b = run.dropRound.get()) {
        p.totals = b->sums;
        p.remaining = b->balls - static_cast<int>(b->landed.size());
        p.multiplier = b->mult;
    }
    return p;
}

// Returns the first fault found as text, or nothing when the states that are set hold together. It
// looks at the pointers and not at the phase, so a run without any round state passes.
std::optional<std::string> checkBonusBoards(const Run& run) {
    const std::size_t cells = static_cast<std::size_t>(run.reels * run.rows);
    if (const auto* s = run.spinRound.get()) {
        // landed may be empty, but once set it must index an existing wedge.
        if (s->wedges.empty() || (s->landed && (*s->landed < 0 || *s->landed >= static_cast<int>(s->wedges.size())))) {
            return std::string("Invalid Buffalo Spin wheel");
        }
    }
    if (const auto* b = run.blastRound.get()) {
        const char* bad = "Invalid blast board or rewards";
        if (!b->grid || b->grid->size() != cells) return std::string(bad);
        // The board must hold exactly one blast multiplier.
        int blasts = 0;
        for (const Cell& c : *b->grid) blasts += c && c->kind() == "blast-multiplier" ? 1 : 0;
        if (blasts != 1) return std::string(bad);
        // The stored totals must equal the row line, the column line and each chain line added
        // together, stat by stat.
        Amounts sum = plus(b->rowLine.totals, b->columnLine.totals);
        for (const BlastLine& l : b->chain) sum = plus(sum, l.totals);
        if (!(sum == b->totals)) return std::string(bad);
        // Until something is chosen, nothing may have been won.
        if (!b->chosen && !(b->totals == Amounts{})) return std::string(bad);
        // Each act must name a slot on the board whose cell holds the same kind that the act
        // recorded.
        auto actsPoint = [&](const BlastLine& l) {
            for (const BlastAct& a : l.acts) {
                if (a.slot < 0 || static_cast<std::size_t>(a.slot) >= cells) return false;
                const Cell& c = (*b->grid)[static_cast<std::size_t>(a.slot)];
                if (!c || c->kind() != a.kind) return false;
            }
            return true;
        };
        if (!actsPoint(b->rowLine) || !actsPoint(b->columnLine)) return std::string(bad);
        for (const BlastLine& l : b->chain) {
            if (!actsPoint(l)) return std::string(bad);
        }
    }
    if (const auto* h = run.huntRound.get()) {
        const char* bad = "Invalid hunt board or rewards";
        // Checked before the picks, since a pick indexes the deck here and both lists in
        // bonusProgress.
        if (h->deck.size() != cells || h->golden.size() != cells) return std::string(bad);
        if (static_cast<int>(h->picked.size()) > h->shots) return std::string(bad);
        Amounts sum;
        std::vector<int> seen;
        for (int c : h->picked) {
            // A repeated pick is refused because it would count the same card twice in the sum.
            if (c < 0 || static_cast<std::size_t>(c) >= cells || contains(seen, c)) return std::string(bad);
            seen.push_back(c);
            const auto& card = h->deck[static_cast<std::size_t>(c)];
            // A golden cell raises the multiplier in bonusProgress but adds nothing to the totals.
            if (!card) continue;
            if (*card == "shoot") sum.shoot += h->values.shoot;
            else if (*card == "guard") sum.guard += h->values.guard;
            else if (*card == "pays") sum.pays += h->values.pays;
        }
        // The totals are proved from the picks: two shoot cards with a shoot value of 4 must have
        // left exactly 8.
        if (!(sum == h->totals)) return std::string(bad);
    }
    if (const auto* d = run.dropRound.get()) {
        if (static_cast<int>(d->landed.size()) > d->balls) return std::string("Drop phase requires its pending round");
        for (int l : d->landed) {
            if (l < 0 || l >= static_cast<int>(d->buckets.size())) return std::string("Drop phase requires its pending round");
        }
    }
    if (const auto* d = run.duelRound.get()) {
        if (d->clean > d->draws) return std::string("Quick-Draw Duel phase requires its pending round");
    }
    if (const auto* r = run.rushRound.get()) {
        // Each sticky cell must lie on the run's own grid and hold a wild there.
        for (int c : r->sticky) {
            if (c < 0 || static_cast<std::size_t>(c) >= run.grid->size()) return std::string("Gold Rush phase requires its pending round");
            const Cell& cell = (*run.grid)[static_cast<std::size_t>(c)];
            if (!cell || !tables().info(cell->def).wild) return std::string("Gold Rush phase requires its pending round");
        }
    }
    return std::nullopt;
}

// Appends one line for each round state that is set and nothing when there is none. The field
// names and their order are part of the text, so changing either changes the result for the same
// run.
void bonusCanonical(std::string& out, const Run& run) {
    auto am = [](const Amounts& a) { return fmt::format("{}/{}/{}", a.shoot, a.guard, a.pays); };
    auto ints = [](const std::vector<int>& v) {
        std::string s;
        for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
        return s;
    };
    auto cell = [](const Cell& c) { return c ? fmt::format("{}:{}", c->uid, c->kind()) : std::string("-"); };
    if (const auto* b = run.stampedeRound.get()) {
        std::string locked;
        for (const StampedeCoin& c : b->locked) locked += fmt::format("{}:{}:{}:{}:{},", c.slot, c.coin, c.damage, c.guard, c.pays);
        out += fmt::format("stampede remaining={} sums={}/{}/{} first={} x={} locked={}\n", b->remaining, b->damage, b->guard, b->coins,
                           b->first, b->x, locked);
    }
    if (const auto* b = run.buffaloRound.get()) out += fmt::format("jump step={} totals={} extra={}\n", b->step, am(b->totals), b->extra);
    if (const auto* b = run.huntRound.get()) {
        std::string deck;
        // An empty card is written as golden, followed by its golden value. Both lists are read
        // with one index, so they need the equal lengths that checkBonusBoards asks for.
        for (std::size_t i = 0; i < b->deck.size(); ++i) deck += fmt::format("{}:{},", b->deck[i].value_or("golden"), b->golden[i]);
        out += fmt::format("hunt deck={} picked={} shots={} x0={} values={} totals={} banked={}\n", deck, ints(b->picked), b->shots, b->x0,
                           am(b->values), am(b->totals), b->banked);
    }
    if (const auto* b = run.blastRound.get()) {
        std::string grid;
        if (b->grid) for (const Cell& c : *b->grid) grid += cell(c) + " ";
        // No choice is written as -1. The first row and column are the round's own fields, the
        // second pair the totals of its two lines; the chain gives only its length.
        out += fmt::format("blast chosen={} row={} column={} totals={} row={} column={} chain={} grid={}\n", b->chosen.value_or(-1), b->row,
                           b->column, am(b->totals), am(b->rowLine.totals), am(b->columnLine.totals), b->chain.size(), grid);
    }
    if (const auto* b = run.spinRound.get()) {
        std::string wedges;
        for (const auto& s : b->wedges) wedges += s + ",";
        // A wheel that has not landed is written as -1, which no wedge index can be.
        out += fmt::format("spin wedges={} remaining={} x={} spins={} landed={} totals={} base={}\n", wedges, b->remaining, b->multiplier,
                           b->spins, b->landed.value_or(-1), am(b->totals), am(b->base));
    }
    if (const auto* b = run.rushRound.get()) {
        out += fmt::format("rush remaining={} spins={} x={} sticky={} totals={}\n", b->remaining, b->spins, b->multiplier, ints(b->sticky),
                           am(b->totals));
    }
    if (const auto* b = run.duelRound.get()) {
        out += fmt::format("duel base={} draws={} clean={} over={} x={} won={} zoneX={} turns={}\n", am(b->base), b->draws, b->clean, b->over,
                           b->x, am(b->won), b->zoneX, b->turns);
    }
    if (const auto* b = run.skyRound.get()) {
        std::string reels;
        // A bar closes each reel, so the same cells split differently among the reels give
        // different text.
        for (const auto& r : b->reels) {
            for (const Cell& c : r) reels += cell(c) + " ";
            reels += "| ";
        }
        out += fmt::format("sky remaining={} spins={} suit={} mult={} amounts={} totals={} won={} fired={} reels={}\n", b->remaining, b->spins,
                           b->suit.value_or("-"), b->mult, am(b->amounts), am(b->totals), am(b->won), b->fired, reels);
    }
    if (const auto* b = run.dropRound.get()) {
        std::string buckets;
        for (const DropBucket& k : b->buckets) buckets += fmt::format("{}:{}:{},", k.kind, k.width, k.value);
        out += fmt::format("drop buckets={} balls={} landed={} sums={} mult={}\n", buckets, b->balls, ints(b->landed), am(b->sums), b->mult);
    }
}

}  // namespace rules
