/*
 * Compiles loaded content into flat per-symbol records and first-of-kind indexes, then keeps one
 * shared set of them in use. makeTables works in dependency order: suit stats and the blank suit
 * come first, because the symbol pass reads both. The set in use sits behind slot(): installTables
 * fills it once, the two readers fill it from content::load when it is empty, and TablesInUse
 * swaps it for a scope. An id that matches nothing becomes -1 or a null pointer rather than an
 * error, so test a looked-up index before using it.
 */
#include "src/rules/tables.h"

#include <stdexcept>

namespace rules {

namespace {

using W = content::SymbolWordId;

int suitIndex(const content::Content& c, std::string_view id) {
    for (std::size_t i = 0; i < c.suits.size(); ++i) {
        if (c.suits[i].id == id) return static_cast<int>(i);
    }
    return NO_SUIT;
}

int symbolIndex(const content::Content& c, std::string_view id) {
    for (std::size_t i = 0; i < c.symbols.size(); ++i) {
        if (c.symbols[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

// A word's sum over a symbol (brittle 10 + brittle 5...).
double sumOf(const content::SymbolDef& s, W id) {
    double t = 0;
    for (const auto& w : s.words) if (w.id == id) t += w.arg(0);
    return t;
}

// Constant-initialised, so reading it needs no guard: the rules read their tables on every step.
std::shared_ptr<const Tables> current;

std::shared_ptr<const Tables>& slot() { return current; }

}  // namespace

const SymbolInfo* Tables::find(std::string_view id) const {
    for (const SymbolInfo& s : symbols) {
        if (s.def->id == id) return &s;
    }
    return nullptr;
}

std::shared_ptr<const Tables> makeTables(std::shared_ptr<const content::Content> content) {
    if (!content) throw std::invalid_argument("rules::makeTables: no content; load the content tables first");
    auto t = std::make_shared<Tables>();
    const content::Content& c = *content;
    // The tables share ownership of the content because each info.def points into its symbols;
    // without this the pointers could outlive what they point at.
    t->content = content;
    // The array starts as zeros, and the symbol pass takes 0 or more as "has a stat", so suits
    // without one need -1.
    t->suitStat.fill(-1);
    // Checked before the loop below, which writes suitStat[i] into an array of MAX_SUITS entries.
    if (c.suits.size() > static_cast<std::size_t>(MAX_SUITS)) {
        throw std::invalid_argument("rules::makeTables: more suits than the rules hold; at most 16 suits");
    }
    for (std::size_t i = 0; i < c.suits.size(); ++i) {
        const auto& s = c.suits[i];
        if (!s.stat) continue;
        t->suitStat[i] = static_cast<int>(*s.stat);
        // The "< 0" tests keep the first suit of each stat when several share it.
        if (*s.stat == content::Stat::Pays && t->moneySuit < 0) t->moneySuit = static_cast<int>(i);
        if (*s.stat == content::Stat::Guard && t->desertSuit < 0) t->desertSuit = static_cast<int>(i);
        if (*s.stat == content::Stat::Shoot && t->cowboySuit < 0) t->cowboySuit = static_cast<int>(i);
    }
    // Must run before the symbol pass, which compares each suit with blankSuit to set sin.
    for (std::size_t i = 0; i < c.symbols.size(); ++i) {
        const auto& s = c.symbols[i];
        if (s.dust || s.has(W::Dust)) {
            t->dustSymbol = static_cast<int>(i);
            t->blankSuit = suitIndex(c, s.suit);
            break;
        }
    }
    t->symbols.resize(c.symbols.size());
    for (std::size_t i = 0; i < c.symbols.size(); ++i) {
        const auto& s = c.symbols[i];
        SymbolInfo& info = t->symbols[i];
        info.def = &s;
        info.index = static_cast<int>(i);
        info.suit = suitIndex(c, s.suit);
        // A rarity missing from the table leaves rank 0, weight 0 and not legendary.
        if (const auto* r = c.rarities.find(s.rarity)) {
            info.rarityRank = static_cast<int>(r->rank);
            info.rarityWeight = r->weight;
            info.legendary = r->fixed;
        }
        info.cursed = s.rarity == "cursed";
        info.blankRarity = s.rarity == "blank";
        // With no Dust symbol blankSuit is -1, and so is an unknown suit; without the first test
        // the two would match and mark the symbol as sin.
        info.sin = info.suit >= 0 && info.suit == t->blankSuit;
        info.wild = s.has(W::Wild);
        info.bonus = s.has(W::Bonus);
        info.dust = s.has(W::Dust);
        bool statWord = false;
        if (info.suit >= 0 && t->suitStat[info.suit] >= 0) {
            // Any stat other than shoot or guard falls through to the pays word.
            W want = t->suitStat[info.suit] == static_cast<int>(content::Stat::Shoot)   ? W::Shoot
                     : t->suitStat[info.suit] == static_cast<int>(content::Stat::Guard) ? W::Guard
                                                                                        : W::Pays;
            statWord = s.has(want);
        }
        // Basic means the symbol carries its own suit's stat word and has no bloom.
        info.basic = statWord && !s.has(W::Bloom);
        info.once = s.has(W::Once);
        info.fleeting = s.has(W::Fleeting);
        info.jinx = s.has(W::Jinx);
        info.bite = s.has(W::Bite);
        info.bridge = s.has(W::Bridge);
        info.sure = s.has(W::Sure);
        info.lullaby = s.has(W::Lullaby);
        info.gore = s.has(W::Gore);
        info.mimic = s.has(W::Mimic);
        info.lawful = s.has(W::Lawful);
        info.vein = s.has(W::Vein);
        info.hasOdds = s.has(W::Odds);
        info.hasShoot = s.has(W::Shoot);
        info.hasBankroll = s.has(W::Bankroll);
        // The sum is cut to an int after adding, so words of 1.5 and 1.5 give 3, not 1 + 1.
        info.hex = static_cast<int>(sumOf(s, W::Hex));
        info.scraps = static_cast<int>(sumOf(s, W::Scraps));
        info.brittle = sumOf(s, W::Brittle);
        info.wreck = sumOf(s, W::Wreck);
        info.bloom = sumOf(s, W::Bloom);
        info.fires = s.fires ? symbolIndex(c, *s.fires) : -1;
        info.jackpot = s.word(W::Jackpot);
        for (const auto& w : s.words) {
            switch (w.id) {
                case W::Shatter: case W::Multiply: case W::Aim: case W::Double: info.lineWords = true; break;
                case W::Kin: info.lineReadWords = info.readsKin = true; break;
                case W::Posse: case W::Odds: info.lineReadWords = true; break;
                case W::Spice: info.readsKin = info.sideWords = true; break;
                case W::Weakness: info.sideWords = true; break;
                // Boost and rally multiply from 1, so 2 and 3 fold to 6; next, grows and respin
                // add from 0, so 2 and 3 fold to 5.
                case W::Boost: info.boostX *= w.arg(0, 1); break;
                case W::Rally: info.rallyX *= w.arg(0, 1); break;
                case W::Next: info.next += w.arg(0); break;
                case W::Grows: info.grows += w.arg(0); break;
                case W::Respin: info.respin += w.arg(0); break;
                default: break;
            }
        }
        if (info.bonus && t->bonusSymbol < 0) t->bonusSymbol = static_cast<int>(i);
        if (info.cursed) t->cursedSymbols.push_back(static_cast<int>(i));
    }
    t->multiplierSymbol = symbolIndex(c, "multiplier");
    t->goldSymbol = symbolIndex(c, "gold-nugget");
    // Content without herds keeps the default trigger of 3.
    if (!c.herds.empty()) t->trigger = c.herd().trigger;
    return t;
}

void installTables(std::shared_ptr<const Tables> t) {
    if (!t) throw std::invalid_argument("rules::installTables: no tables; build them with makeTables");
    auto& s = slot();
    // Compares pointers, not contents: equal tables from a second makeTables call are still
    // refused below.
    if (s == t) return;
    if (s) throw std::logic_error("rules::installTables: other tables are already in use; install the game's tables once, at its start");
    s = std::move(t);
}

// Hands out shared ownership, so the caller's tables stay alive after a scope puts others in use.
std::shared_ptr<const Tables> currentTables() {
    auto& s = slot();
    if (!s) s = makeTables(content::load());
    return s;
}

// The reference holds no ownership: it lasts as long as the slot or another owner keeps these
// tables.
const Tables& tables() {
    auto& s = slot();
    if (!s) s = makeTables(content::load());
    return *s;
}

// before_ may be empty if nothing was in use yet; the first read after the scope then loads the
// content. On null the constructor throws before touching the slot, and no destructor runs.
TablesInUse::TablesInUse(std::shared_ptr<const Tables> t) : before_(slot()) {
    if (!t) throw std::invalid_argument("rules::TablesInUse: no tables; build them with makeTables");
    slot() = std::move(t);
}

// Each scope puts back what it found, so nested scopes must end in reverse order, as local objects
// do.
TablesInUse::~TablesInUse() { slot() = std::move(before_); }

}  // namespace rules
