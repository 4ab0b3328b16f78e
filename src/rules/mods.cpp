// Folding the charms' words into `Mods` and the trophy's rig words into `Rig`. A word acts on its
// charm's `suit` (per-suit words), `pair` (twin) or `symbol` (volley, brittle); without them it does
// nothing.
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "src/rules/rules.h"

namespace rules {

namespace {

using C = content::CharmWordId;

// The resolved targets of one charm or trophy. The defaults mean "none", and the folds that need a
// target test for them.
struct Carrier {
    int suit = NO_SUIT, pair = NO_SUIT, symbol = -1;
};

// An id that matches no suit gives the same NO_SUIT as a missing id, so a per-suit word on such a
// charm falls away quietly.
int suitOf(const content::Content& c, const std::optional<std::string>& id) {
    if (!id) return NO_SUIT;
    for (std::size_t i = 0; i < c.suits.size(); ++i) {
        if (c.suits[i].id == *id) return static_cast<int>(i);
    }
    return NO_SUIT;
}

void sumSuit(SuitValues& m, int suit, double n) {
    if (suit != NO_SUIT) m.set(suit, m.get(suit) + n);
}
// The fallback of 1 lets the first factor stand as it is: 2 and then 3 on the same suit give 2 and
// then 6.
void productSuit(SuitValues& m, int suit, double n) {
    if (suit != NO_SUIT) m.set(suit, m.get(suit, 1) * n);
}
// The has test lets the first value in whatever its size. Without it, the value read for an unset
// suit would join the comparison and could win.
void maxSuit(SuitValues& m, int suit, double n) {
    if (suit != NO_SUIT) m.set(suit, m.has(suit) ? std::max(m.get(suit), n) : n);
}
// The lowest value wins, so a second charm with a weaker (higher) number changes nothing: 4 and
// then 6 stays 4.
void minSuit(SuitValues& m, int suit, double n) {
    if (suit != NO_SUIT) m.set(suit, m.has(suit) ? std::min(m.get(suit), n) : n);
}
// Stores 1 as a flag, so repeating the word makes no difference.
void setSuit(SuitValues& m, int suit) {
    if (suit != NO_SUIT) m.set(suit, 1);
}

using Fold = void (*)(Mods&, const content::CharmWord&, const Carrier&);

// Pairs a word with a captureless lambda, which converts to a plain function pointer and lets the
// whole table be constexpr.
struct FoldRow {
    C word;
    Fold fold;
};

// One row per word that changes `Mods`; words that act when a charm is taken are not here.
constexpr FoldRow FOLDS[] = {
    {C::Chain, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.chainBonus += w.arg(0); }},
    {C::FlatChains, [](Mods& m, const content::CharmWord&, const Carrier&) { m.flatChains = true; }},
    {C::LineX, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.lineX *= w.arg(0, 1); }},
    {C::Twin,
     [](Mods& m, const content::CharmWord&, const Carrier& c) {
         // Both suits must resolve; NO_SUIT must not reach the array index or the shift below.
         if (c.suit == NO_SUIT || c.pair == NO_SUIT) return;
         // The link is written both ways so that either suit finds the other: for suits 1 and 3,
         // links[1] gains bit 3 (value 8) and links[3] gains bit 1 (value 2). The masks are 16
         // bits wide, so suit indexes must stay below 16.
         m.links[c.suit] |= static_cast<std::uint16_t>(1u << c.pair);
         m.links[c.pair] |= static_cast<std::uint16_t>(1u << c.suit);
     }},
    {C::Bullet, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.bullet = std::max(m.bullet, w.arg(0)); }},
    {C::Fuse, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.fuseX *= w.arg(0, 1); }},
    {C::Flush, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.flushX += w.arg(0); }},
    {C::FragileValues,
     [](Mods& m, const content::CharmWord& w, const Carrier&) {
         // The first argument multiplies and falls back to 1, so leaving it out changes nothing.
         // The second adds to the chance of breaking, so more such words raise both sides.
         m.fragileX *= w.arg(0, 1);
         m.fragileBreakPct += w.arg(1);
     }},
    {C::Mirror, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.mirrorPct += w.arg(0); }},
    {C::MirrorShatter, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.mirrorShatterPct += w.arg(0); }},
    {C::SureAll, [](Mods& m, const content::CharmWord&, const Carrier&) { m.sureAll = true; }},
    {C::LuckyX, [](Mods& m, const content::CharmWord& w, const Carrier& c) { maxSuit(m.luckyX, c.suit, w.arg(0)); }},
    {C::Misfire, [](Mods& m, const content::CharmWord& w, const Carrier& c) { sumSuit(m.misfire, c.suit, w.arg(0)); }},
    {C::Buff, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.buff += w.arg(0); }},
    {C::SuitPosse, [](Mods& m, const content::CharmWord& w, const Carrier& c) { sumSuit(m.suitPosse, c.suit, w.arg(0)); }},
    {C::PosseAll, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.posseAll += w.arg(0); }},
    {C::Partner, [](Mods& m, const content::CharmWord& w, const Carrier& c) { sumSuit(m.partner, c.suit, w.arg(0)); }},
    {C::Gilded, [](Mods& m, const content::CharmWord& w, const Carrier& c) { minSuit(m.gilded, c.suit, w.arg(0)); }},
    {C::Boneyard, [](Mods& m, const content::CharmWord& w, const Carrier& c) { sumSuit(m.boneyard, c.suit, w.arg(0)); }},
    {C::Bullion, [](Mods& m, const content::CharmWord& w, const Carrier& c) { sumSuit(m.bullion, c.suit, w.arg(0)); }},
    {C::Herald, [](Mods& m, const content::CharmWord& w, const Carrier& c) { productSuit(m.herald, c.suit, w.arg(0, 1)); }},
    {C::Prime, [](Mods& m, const content::CharmWord& w, const Carrier& c) { sumSuit(m.prime, c.suit, w.arg(0)); }},
    {C::SuitGrows, [](Mods& m, const content::CharmWord& w, const Carrier& c) { sumSuit(m.suitGrows, c.suit, w.arg(0)); }},
    {C::Midas, [](Mods& m, const content::CharmWord&, const Carrier&) { m.midas = true; }},
    {C::Idol, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.idolShot += w.arg(0); }},
    {C::Ghost, [](Mods& m, const content::CharmWord&, const Carrier&) { m.ghost = true; }},
    {C::Brittle,
     [](Mods& m, const content::CharmWord& w, const Carrier& c) {
         if (c.symbol < 0) return;
         for (auto& [s, p] : m.brittle) {
             // Words for the same symbol add up in one entry, 25 and 10 making 35. The return
             // leaves the whole fold, so the append below runs only for a symbol not yet listed.
             if (s == c.symbol) { p += w.arg(0); return; }
         }
         m.brittle.emplace_back(c.symbol, w.arg(0));
     }},
    {C::BrittleWilds, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.brittleWilds += w.arg(0); }},
    {C::Rearguard, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.rearguardPct += w.arg(0); }},
    {C::GuardCut, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.guardPct = m.guardPct * (100 - w.arg(0)) / 100; }},
    {C::Volley,
     [](Mods& m, const content::CharmWord&, const Carrier& c) {
         // Not merged, unlike brittle: two words naming the same symbol leave it in the list
         // twice.
         if (c.symbol >= 0) m.volleys.push_back(c.symbol);
     }},
    {C::Steady, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.steady += static_cast<int>(w.arg(0)); }},
    {C::TitheCoins, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.titheCoins += w.arg(0); }},
    {C::StickyWilds, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.stickyWilds = std::max(m.stickyWilds, static_cast<int>(w.arg(0))); }},
    {C::WalkingWilds, [](Mods& m, const content::CharmWord&, const Carrier&) { m.walkingWilds = true; }},
    {C::SpinCostX, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.spinCostX *= w.arg(0, 1); }},
    {C::SpinTax, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.spinTax += w.arg(0); }},
    {C::HouseSpins, [](Mods& m, const content::CharmWord&, const Carrier&) { m.houseSpins = true; }},
    {C::Confess, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.confess += w.arg(0); }},
    {C::Pierce, [](Mods& m, const content::CharmWord&, const Carrier&) { m.pierce = true; }},
    {C::Armor, [](Mods& m, const content::CharmWord&, const Carrier&) { m.armor = true; }},
    {C::Thorns, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.thornsPct += w.arg(0); }},
    {C::OutlawHp, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.outlawHpPct = m.outlawHpPct * w.arg(0, 100) / 100; }},
    {C::OutlawX, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.outlawX *= w.arg(0, 1); }},
    {C::FullBounty, [](Mods& m, const content::CharmWord&, const Carrier&) { m.fullBounty = true; }},
    {C::TurnCoins, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.turnCoins += w.arg(0); }},
    {C::Interest,
     [](Mods& m, const content::CharmWord& w, const Carrier&) {
         // Rate and cap grow together: two words of 5 and 10 give a rate of 10 with a cap of 20.
         m.interestPct += w.arg(0);
         m.interestCap += w.arg(1);
     }},
    {C::DeadSwitch, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.deadSwitch = std::max(m.deadSwitch, w.arg(0)); }},
    {C::FightDue, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.fightDue += static_cast<int>(w.arg(0)); }},
    {C::Bell, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.bellPct = m.bellPct > 0 ? m.bellPct * w.arg(0) / 100 : w.arg(0); }},
    {C::WorthX, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.worthX *= w.arg(0, 1); }},
    {C::SureEpic, [](Mods& m, const content::CharmWord&, const Carrier&) { m.sureEpic = true; }},
    {C::DeepPockets, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.deepPockets += static_cast<int>(w.arg(0)); }},
    {C::UpgradedBags, [](Mods& m, const content::CharmWord&, const Carrier&) { m.upgradedBags = true; }},
    {C::ExtraChoice, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.extraChoice += static_cast<int>(w.arg(0)); }},
    // Accepted words no shipped charm uses.
    {C::Sharpen, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.sharpen += w.arg(0); }},
    {C::Luck, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.luckX *= w.arg(0, 1); }},
    {C::RarityLuck, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.rarityLuckPct += w.arg(0); }},
    {C::Respins, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.respins += static_cast<int>(w.arg(0)); }},
    {C::FreeSpins, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.freeSpins += static_cast<int>(w.arg(0)); }},
    {C::ExtraDust, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.extraDust += static_cast<int>(w.arg(0)); }},
    {C::Discount, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.discount += w.arg(0); }},
    {C::SuitBoost, [](Mods& m, const content::CharmWord& w, const Carrier& c) { sumSuit(m.suitBoost, c.suit, w.arg(0)); }},
    {C::ArmorShot, [](Mods& m, const content::CharmWord& w, const Carrier& c) { minSuit(m.armorShot, c.suit, w.arg(0)); }},
    {C::FirstAim, [](Mods& m, const content::CharmWord& w, const Carrier& c) { sumSuit(m.firstAim, c.suit, w.arg(0)); }},
    {C::LastAim, [](Mods& m, const content::CharmWord& w, const Carrier& c) { sumSuit(m.lastAim, c.suit, w.arg(0)); }},
    {C::SparePays, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.sparePaysPct += w.arg(0); }},
    {C::Bounty, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.bountyX *= w.arg(0, 1); }},
    {C::BlankShot, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.blankShot += w.arg(0); }},
    {C::Bridge, [](Mods& m, const content::CharmWord&, const Carrier&) { m.bridge = true; }},
    {C::Saw, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.saw += w.arg(0); }},
    {C::Straight, [](Mods& m, const content::CharmWord&, const Carrier&) { m.straight = true; }},
    {C::Sandstorm, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.sandstorm = std::max(m.sandstorm, w.arg(0)); }},
    {C::WideKin, [](Mods& m, const content::CharmWord&, const Carrier& c) { setSuit(m.wideKin, c.suit); }},
    {C::Center, [](Mods& m, const content::CharmWord& w, const Carrier& c) { productSuit(m.centerX, c.suit, w.arg(0, 1)); }},
    {C::Rebate, [](Mods& m, const content::CharmWord& w, const Carrier& c) { sumSuit(m.rebate, c.suit, w.arg(0)); }},
    {C::Gang, [](Mods& m, const content::CharmWord&, const Carrier& c) { setSuit(m.gang, c.suit); }},
    {C::Wagon, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.wagon += w.arg(0); }},
    {C::CurseX, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.curseX *= w.arg(0, 1); }},
    {C::StealX, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.stealX *= w.arg(0, 1); }},
    {C::Echo, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.echoPct += w.arg(0); }},
    {C::Clockwork, [](Mods& m, const content::CharmWord&, const Carrier&) { m.clockwork = true; }},
    {C::SuitRespin, [](Mods& m, const content::CharmWord& w, const Carrier& c) { sumSuit(m.suitRespin, c.suit, w.arg(0)); }},
    {C::SuitBankroll, [](Mods& m, const content::CharmWord& w, const Carrier& c) { sumSuit(m.suitBankroll, c.suit, w.arg(0)); }},
    {C::SuitMimic, [](Mods& m, const content::CharmWord&, const Carrier& c) { setSuit(m.suitMimic, c.suit); }},
    {C::SuitSure, [](Mods& m, const content::CharmWord&, const Carrier& c) { setSuit(m.suitSure, c.suit); }},
    {C::SuitRally, [](Mods& m, const content::CharmWord& w, const Carrier& c) { productSuit(m.suitRally, c.suit, w.arg(0, 1)); }},
    {C::Lockpick, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.lockpick += w.arg(0); }},
    {C::TrailBoss, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.trailBossPct += w.arg(0); }},
    {C::Ledger, [](Mods& m, const content::CharmWord& w, const Carrier&) { m.ledgerPct += w.arg(0); }},
};

// Gives null for a word that has no row in FOLDS. A found pointer leads into the static table and
// so stays valid.
const Fold* foldFor(C word) {
    // Built once, on the first call; the language makes that initialisation safe when several
    // threads arrive together.
    static const auto table = [] {
        // The braces set every slot to null, which is how a word without a row is recognised. Word
        // values index the table directly and must be below 256. Should a word have two rows, the
        // later one replaces the earlier.
        std::array<Fold, 256> t{};
        for (const FoldRow& row : FOLDS) t[static_cast<std::size_t>(row.word)] = row.fold;
        return t;
    }();
    const Fold& f = table[static_cast<std::size_t>(word)];
    return f ? &f : nullptr;
}

// A word without a fold is passed over without complaint, so a new word that should change Mods
// has no effect until it gets a row in FOLDS.
void foldWord(Mods& m, const content::CharmWord& w, const Carrier& carrier) {
    if (const Fold* f = foldFor(w.id)) (*f)(m, w, carrier);
}

Carrier carrierOf(const Tables& t, const std::optional<std::string>& suit, const std::optional<std::string>& pair,
                  const std::optional<std::string>& symbol) {
    Carrier c;
    c.suit = suitOf(*t.content, suit);
    c.pair = suitOf(*t.content, pair);
    if (symbol) {
        // An id the tables do not know leaves symbol at -1, which the volley and brittle folds
        // test before using it.
        if (const SymbolInfo* s = t.find(*symbol)) c.symbol = s->index;
    }
    return c;
}

// The carrier is worked out once and shared by all the charm's words. Folding adds to what m
// already holds, so calling this again for the same charm applies it again.
void foldCharm(Mods& m, const Tables& t, const content::CharmDef& charm) {
    Carrier carrier = carrierOf(t, charm.suit, charm.pair, charm.symbol);
    for (const auto& w : charm.words) foldWord(m, w, carrier);
}

using R = content::RigWordId;
using RigFold = void (*)(Rig&, const content::RigWord&);
// Rig folds take no Carrier: a rig word acts through its own arguments, not through a suit or a
// symbol.
struct RigRow {
    R word;
    RigFold fold;
};
constexpr RigRow RIG_FOLDS[] = {
    {R::LastRites, [](Rig& r, const content::RigWord&) { r.lastRites = true; }},
    {R::Gauge,
     [](Rig& r, const content::RigWord& w) {
         r.gauge = true;
         // Replaces all three numbers at once, so with two such words the later one holds and
         // nothing is summed.
         r.gaugeTwo = {w.arg(0), w.arg(1), w.arg(2)};
     }},
    {R::Nudge, [](Rig& r, const content::RigWord& w) { r.nudges += static_cast<int>(w.arg(0)); }},
    {R::Hold, [](Rig& r, const content::RigWord& w) { r.holds += static_cast<int>(w.arg(0)); }},
    {R::Wilds, [](Rig& r, const content::RigWord& w) { r.wilds += static_cast<int>(w.arg(0)); }},
    {R::Cascade, [](Rig& r, const content::RigWord& w) { r.cascades += static_cast<int>(w.arg(0)); }},
    {R::Reroll, [](Rig& r, const content::RigWord& w) { r.rerolls += static_cast<int>(w.arg(0)); }},
    {R::CharmSlots, [](Rig& r, const content::RigWord& w) { r.slots += static_cast<int>(w.arg(0)); }},
    {R::MirrorCharm, [](Rig& r, const content::RigWord&) { r.mirror += 1; }},
    {R::ChargeMax,
     [](Rig& r, const content::RigWord& w) {
         int n = static_cast<int>(w.arg(0));
         // Zero stands for "not set yet", so the first word must be taken as it is; a plain min
         // would keep 0. Words of 8 and then 6 go 0, 8, 6.
         r.chargeMax = r.chargeMax != 0 ? std::min(r.chargeMax, n) : n;
     }},
    {R::BetSwitch,
     [](Rig& r, const content::RigWord& w) {
         // The highest multiplier wins while the switches add up: 2 with 1 switch and 3 with 2
         // switches give a betX of 3 and 3 switches.
         r.betX = std::max(r.betX, static_cast<int>(w.arg(0)));
         r.betSwitches += static_cast<int>(w.arg(1));
     }},
    {R::ChargeStart, [](Rig& r, const content::RigWord& w) { r.chargeStart = static_cast<int>(w.arg(0)); }},
};

// The result may be null, as it is when there is no trophy, and both folds test it before reading
// any words.
const content::TrophyDef* trophyOf(const Tables& t, const std::optional<std::string>& trophy) {
    return trophy ? t.content->trophies.find(*trophy) : nullptr;
}

}  // namespace

// Without a trophy definition the result is a default Rig, so callers need no separate case for a
// run that carries none.
Rig foldRig(const std::optional<std::string>& trophy) {
    Rig r;
    const content::TrophyDef* def = trophyOf(tables(), trophy);
    if (!def) return r;
    for (const auto& w : def->rigWords) {
        // The rows are searched in full for each word, and a word that matches none leaves the rig
        // as it is.
        for (const RigRow& row : RIG_FOLDS) {
            if (row.word == w.id) row.fold(r, w);
        }
    }
    return r;
}

// Charms fold first, then the mirrored copies of the first charm, then the trophy's own charm
// words. An id listed twice folds twice, and one not found in the content is skipped.
Mods foldMods(const std::vector<std::string>& charms, const std::optional<std::string>& trophy) {
    const Tables& t = tables();
    Mods m;
    for (const std::string& id : charms) {
        if (const auto* charm = t.content->charms.find(id)) foldCharm(m, t, *charm);
    }
    Rig r = foldRig(trophy);
    // The empty test must come before front(), which is undefined on an empty vector.
    if (r.mirror > 0 && !charms.empty()) {
        if (const auto* first = t.content->charms.find(charms.front())) {
            // Each mirror folds the leading charm once more in full. With one mirror, a chain
            // bonus of 3 becomes 6 and a line multiplier of 3 becomes 9. This makes the order of
            // the charms matter.
            for (int i = 0; i < r.mirror; ++i) foldCharm(m, t, *first);
        }
    }
    if (const content::TrophyDef* def = trophyOf(t, trophy)) {
        // A trophy gives a suit and a pair but no symbol, so words that need a symbol do nothing
        // when a trophy carries them.
        Carrier carrier = carrierOf(t, def->suit, def->pair, std::nullopt);
        for (const auto& w : def->charmWords) foldWord(m, w, carrier);
    }
    return m;
}

// Memoised by everything the fold reads: the tables in use (held, so their address names them alone),
// then the identity of the charms list with the trophy, then a text key of the charm ids and the trophy
// id. The memo can never change a result. A Mods handed out stays where it is while its tables are in
// use and for at least 4096 further folds: the text table is kept in two generations, and only the
// older is let go when the newer fills. Each thread of a tool that rides runs side by side keeps its own.
const Mods& mods(const Run& run) {
    using ByText = std::unordered_map<std::string, std::shared_ptr<const Mods>>;
    struct Memo {
        std::shared_ptr<const Tables> tables;
        // Compared by address alone; the list is not read through this pointer.
        const std::vector<std::string>* charms = nullptr;
        std::optional<std::string> trophy;
        // Shares ownership of the latest result, apart from the share held in the text tables.
        std::shared_ptr<const Mods> value;
        Ref<std::vector<std::string>> keep;  // keeps the keyed list alive so its address stays unique
        ByText byText, older;
    };
    thread_local Memo memo;
    // Stands in for a missing charms list. Being static, it keeps one address, so runs without a
    // list can also match on the quick test.
    static const std::vector<std::string> none;
    const Tables* t = &tables();
    const std::vector<std::string>* charms = run.charms ? run.charms.get() : &none;
    // Other tables make every stored fold stale, so the whole memo is dropped before the new ones
    // are held. Mods references handed out under the old tables must not be used past this point.
    if (memo.tables.get() != t) {
        memo = Memo{};
        memo.tables = currentTables();
    }
    // The quick way out, without building a key. It takes the same address to mean the same
    // charms, so a list must be replaced, not edited in place, for a change to be seen.
    if (memo.value && memo.charms == charms && memo.trophy == run.trophy) return *memo.value;
    std::string key;
    // Ids keep their order because a mirror depends on which charm comes first. Charms a and b
    // with trophy t give "a,b|t"; without a trophy, "a,b|". Ids must contain neither separator for
    // the keys to stay distinct.
    for (std::size_t i = 0; i < charms->size(); ++i) key += (i ? "," : "") + (*charms)[i];
    key += "|";
    if (run.trophy) key += *run.trophy;
    auto it = memo.byText.find(key);
    if (it == memo.byText.end()) {
        // The full table becomes the older one, and the previous older one is let go. This comes
        // before the search below, so that the search covers the table just set aside.
        if (memo.byText.size() >= 4096) memo.older = std::exchange(memo.byText, ByText{});
        auto old = memo.older.find(key);
        // A hit in the older table is carried forward by sharing the same object, not by folding
        // again, so references to it stay good and it survives the next turnover.
        auto value = old != memo.older.end() ? old->second : std::make_shared<const Mods>(foldMods(*charms, run.trophy));
        it = memo.byText.emplace(key, std::move(value)).first;
    }
    // These four fields describe one result and must change together, or the quick test could pair
    // one run's list and trophy with another's Mods.
    memo.charms = charms;
    memo.keep = run.charms;
    memo.trophy = run.trophy;
    memo.value = it->second;
    return *memo.value;
}

// A copy of the last fold, memoised by the tables in use (held) and the trophy: all the fold reads.
Rig rig(const Run& run) {
    // Holds just the latest rig, so runs with different trophies called in turn fold again each
    // time; the results stay the same.
    struct Memo {
        std::shared_ptr<const Tables> tables;
        std::optional<std::string> trophy;
        Rig value;
    };
    thread_local Memo memo;
    // A new thread's memo holds no tables, so its first call always folds. The trophy is compared
    // as an optional, so having none is a key of its own.
    if (memo.tables.get() != &tables() || memo.trophy != run.trophy) {
        memo.value = foldRig(run.trophy);
        // Holding the tables keeps their address from being reused, which the comparison by
        // address above depends on.
        memo.tables = currentTables();
        memo.trophy = run.trophy;
    }
    // Returned by value, so a later call with another trophy cannot change a rig the caller still
    // has.
    return memo.value;
}

int maxCharms(const Run& run) { return RULES.MAX_CHARMS + rig(run).slots; }
// A limit from the trophy replaces the standard one outright, whether lower or higher; 0 means
// that no rig word set one.
int chargeMax(const Run& run) {
    int m = rig(run).chargeMax;
    return m != 0 ? m : RULES.CHARGE_MAX;
}
// At or above the limit, so a charge that overshoots, or was built up under a higher limit, still
// counts as full.
bool charged(const Run& run) { return run.charge >= chargeMax(run); }

}  // namespace rules
