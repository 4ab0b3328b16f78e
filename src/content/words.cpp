/*
 * Holds the vocabulary of the content documents as one constant table per family of words, and
 * builds the records that the written words become. A row gives a word's name, its allowed number
 * of arguments and its id; the accessors hand out whole tables, and wordName goes back from id to
 * name. Most families share plainWord, which just stores the numbers, while an outlaw's word is
 * worked out at once by makeMove into effects and card text. The makers don't check argument
 * counts against the tables, so that has to happen before they are called. Nothing here changes
 * after start, so calls may come in any order.
 */
#include "src/content/words.h"

#include <cmath>

#include <fmt/format.h>

namespace content {

namespace {

using S = SymbolWordId;
// Rows must stay in the order of SymbolWordId. A row added in a different place from its
// enumerator still compiles, but shifts the names wordName gives for the ids in between. `pays`
// and `jackpot` are the only words in these tables with an optional argument; in the other rows
// both bounds are equal.
constexpr WordRow<S> SYMBOL_WORDS[] = {
    {"shoot", 1, 1, S::Shoot},       {"guard", 1, 1, S::Guard},         {"pays", 1, 2, S::Pays},
    {"hex", 1, 1, S::Hex},           {"weakness", 2, 2, S::Weakness},   {"kin", 1, 1, S::Kin},
    {"odds", 2, 2, S::Odds},         {"double", 2, 2, S::Double},       {"wild", 0, 0, S::Wild},
    {"once", 0, 0, S::Once},         {"wreck", 1, 1, S::Wreck},         {"brittle", 1, 1, S::Brittle},
    {"shatter", 2, 2, S::Shatter},   {"bankroll", 1, 1, S::Bankroll},   {"bonus", 0, 0, S::Bonus},
    {"multiply", 1, 1, S::Multiply}, {"jackpot", 1, 2, S::Jackpot},     {"lullaby", 0, 0, S::Lullaby},
    {"dust", 0, 0, S::Dust},         {"fleeting", 0, 0, S::Fleeting},   {"jinx", 0, 0, S::Jinx},
    {"bite", 0, 0, S::Bite},         {"scraps", 1, 1, S::Scraps},       {"gore", 0, 0, S::Gore},
    {"bloom", 1, 1, S::Bloom},       {"boost", 1, 1, S::Boost},         {"next", 1, 1, S::Next},
    {"respin", 1, 1, S::Respin},     {"grows", 1, 1, S::Grows},         {"vein", 1, 1, S::Vein},
    {"harvest", 1, 1, S::Harvest},   {"lawful", 0, 0, S::Lawful},       {"spice", 2, 2, S::Spice},
    {"bridge", 0, 0, S::Bridge},     {"posse", 1, 1, S::Posse},         {"mimic", 0, 0, S::Mimic},
    {"sure", 0, 0, S::Sure},         {"aim", 2, 2, S::Aim},             {"rally", 1, 1, S::Rally},
};

using C = CharmWordId;
// Some names, such as `brittle`, `dust` and `bridge`, are symbol words too, with different ids and
// sometimes different argument counts. A name therefore means something only together with the
// table it is looked up in.
constexpr WordRow<C> CHARM_WORDS[] = {
    {"chain", 1, 1, C::Chain},                 {"flat-chains", 0, 0, C::FlatChains},
    {"line-x", 1, 1, C::LineX},                {"twin", 0, 0, C::Twin},
    {"bullet", 1, 1, C::Bullet},               {"fuse", 1, 1, C::Fuse},
    {"flush", 1, 1, C::Flush},                 {"fragile-values", 2, 2, C::FragileValues},
    {"mirror", 1, 1, C::Mirror},               {"mirror-shatter", 1, 1, C::MirrorShatter},
    {"sure-all", 0, 0, C::SureAll},            {"lucky-x", 1, 1, C::LuckyX},
    {"misfire", 1, 1, C::Misfire},             {"buff", 1, 1, C::Buff},
    {"suit-posse", 1, 1, C::SuitPosse},        {"posse-all", 1, 1, C::PosseAll},
    {"partner", 1, 1, C::Partner},             {"gilded", 1, 1, C::Gilded},
    {"boneyard", 1, 1, C::Boneyard},           {"bullion", 1, 1, C::Bullion},
    {"herald", 1, 1, C::Herald},               {"prime", 1, 1, C::Prime},
    {"suit-grows", 1, 1, C::SuitGrows},        {"midas", 0, 0, C::Midas},
    {"idol", 1, 1, C::Idol},                   {"ghost", 0, 0, C::Ghost},
    {"brittle", 1, 1, C::Brittle},             {"brittle-wilds", 1, 1, C::BrittleWilds},
    {"rearguard", 1, 1, C::Rearguard},         {"guard-cut", 1, 1, C::GuardCut},
    {"volley", 0, 0, C::Volley},               {"steady", 1, 1, C::Steady},
    {"tithe-coins", 1, 1, C::TitheCoins},      {"sticky-wilds", 1, 1, C::StickyWilds},
    {"walking-wilds", 0, 0, C::WalkingWilds},  {"spin-cost-x", 1, 1, C::SpinCostX},
    {"spin-tax", 1, 1, C::SpinTax},            {"house-spins", 0, 0, C::HouseSpins},
    {"confess", 1, 1, C::Confess},             {"pierce", 0, 0, C::Pierce},
    {"armor", 0, 0, C::Armor},                 {"thorns", 1, 1, C::Thorns},
    {"outlaw-hp", 1, 1, C::OutlawHp},          {"outlaw-x", 1, 1, C::OutlawX},
    {"full-bounty", 0, 0, C::FullBounty},      {"turn-coins", 1, 1, C::TurnCoins},
    {"interest", 2, 2, C::Interest},           {"dead-switch", 1, 1, C::DeadSwitch},
    {"fight-due", 1, 1, C::FightDue},          {"bell", 1, 1, C::Bell},
    {"worth-x", 1, 1, C::WorthX},              {"sure-epic", 0, 0, C::SureEpic},
    {"deep-pockets", 1, 1, C::DeepPockets},    {"upgraded-bags", 0, 0, C::UpgradedBags},
    {"extra-choice", 1, 1, C::ExtraChoice},    {"sweep-dust", 0, 0, C::SweepDust},
    {"removals", 1, 1, C::Removals},           {"devils-due", 1, 1, C::DevilsDue},
    {"dust", 1, 1, C::Dust},                   {"each-curse", 0, 0, C::EachCurse},
    {"sharpen", 1, 1, C::Sharpen},             {"luck", 1, 1, C::Luck},
    {"rarity-luck", 1, 1, C::RarityLuck},      {"respins", 1, 1, C::Respins},
    {"free-spins", 1, 1, C::FreeSpins},        {"extra-dust", 1, 1, C::ExtraDust},
    {"discount", 1, 1, C::Discount},           {"suit-boost", 1, 1, C::SuitBoost},
    {"armor-shot", 1, 1, C::ArmorShot},        {"first-aim", 1, 1, C::FirstAim},
    {"last-aim", 1, 1, C::LastAim},            {"spare-pays", 1, 1, C::SparePays},
    {"bounty", 1, 1, C::Bounty},               {"blank-shot", 1, 1, C::BlankShot},
    {"bridge", 0, 0, C::Bridge},               {"saw", 1, 1, C::Saw},
    {"straight", 0, 0, C::Straight},           {"sandstorm", 1, 1, C::Sandstorm},
    {"wide-kin", 0, 0, C::WideKin},            {"center", 1, 1, C::Center},
    {"rebate", 1, 1, C::Rebate},               {"gang", 0, 0, C::Gang},
    {"wagon", 1, 1, C::Wagon},                 {"curse-x", 1, 1, C::CurseX},
    {"steal-x", 1, 1, C::StealX},              {"echo", 1, 1, C::Echo},
    {"clockwork", 0, 0, C::Clockwork},         {"suit-respin", 1, 1, C::SuitRespin},
    {"suit-bankroll", 1, 1, C::SuitBankroll},  {"suit-mimic", 0, 0, C::SuitMimic},
    {"suit-sure", 0, 0, C::SuitSure},          {"suit-rally", 1, 1, C::SuitRally},
    {"lockpick", 1, 1, C::Lockpick},           {"trail-boss", 1, 1, C::TrailBoss},
    {"ledger", 1, 1, C::Ledger},
};

using R = RigWordId;
// No name here also appears in CHARM_WORDS. A trophy may carry words of either table, so keep it
// that way, or a name on a trophy would fit both. `gauge` fills all MAX_WORD_ARGS places.
constexpr WordRow<R> RIG_WORDS[] = {
    {"last-rites", 0, 0, R::LastRites}, {"gauge", 3, 3, R::Gauge},           {"nudge", 1, 1, R::Nudge},
    {"hold", 1, 1, R::Hold},            {"wilds", 1, 1, R::Wilds},           {"cascade", 1, 1, R::Cascade},
    {"reroll", 1, 1, R::Reroll},        {"charm-slots", 1, 1, R::CharmSlots}, {"mirror-charm", 0, 0, R::MirrorCharm},
    {"charge-max", 1, 1, R::ChargeMax}, {"bet-switch", 2, 2, R::BetSwitch},  {"charge-start", 1, 1, R::ChargeStart},
};

using O = OutlawWordId;
// The counts must agree with what makeMove reads: words with two arguments use both a and b, and
// the others use a alone or neither.
constexpr WordRow<O> OUTLAW_WORDS[] = {
    {"steal", 1, 1, O::Steal},     {"guard", 1, 1, O::Guard},   {"stand", 2, 2, O::Stand},
    {"heal", 1, 1, O::Heal},       {"feast", 2, 2, O::Feast},   {"corrupt", 1, 1, O::Corrupt},
    {"heartstrings", 2, 2, O::Heartstrings}, {"rampage", 2, 2, O::Rampage}, {"blind", 1, 1, O::Blind},
    {"snub", 0, 0, O::Snub},       {"enrage", 1, 1, O::Enrage}, {"tax", 1, 1, O::Tax},
    {"doze", 0, 0, O::Doze},
};

using H = HeatWordId;
// `curse` is also a risk word, and there as here it takes one number, but the ids belong to
// separate enums.
constexpr WordRow<H> HEAT_WORDS[] = {{"curse", 1, 1, H::Curse}, {"forks", 1, 1, H::Forks}, {"fury", 0, 0, H::Fury}};

using K = RiskWordId;
constexpr WordRow<K> RISK_WORDS[] = {
    {"pay", 1, 1, K::Pay},         {"tithe", 1, 1, K::Tithe},       {"curse", 1, 1, K::Curse},
    {"harder", 1, 1, K::Harder},   {"enraged", 1, 1, K::Enraged},   {"blanker", 1, 1, K::Blanker},
    {"spin-tax", 1, 1, K::SpinTax}, {"haunt", 1, 1, K::Haunt},      {"vendetta", 1, 1, K::Vendetta},
    {"jam", 1, 1, K::Jam},
};

// The tables list every id once, in id order, so an id is its row's index.
template <class Id, std::size_t N>
std::string_view nameIn(const WordRow<Id> (&rows)[N], Id id) {
    // The id is used as an index, so SymbolWordId::Pays, with value 2, finds the third row. A
    // value past the end gives "?" instead of reading outside the table.
    auto i = static_cast<std::size_t>(id);
    return i < N ? rows[i].name : std::string_view("?");
}

// Shared by the families whose words are kept as plain numbers. The text stays empty here.
template <class Id>
Word<Id> plainWord(Id id, std::span<const double> args) {
    Word<Id> word;
    word.id = id;
    // Arguments beyond MAX_WORD_ARGS are dropped, which keeps the loop inside the fixed array.
    // argc records how many were written, and that is how has(1) tells `pays 3` from `pays 3 0`,
    // although args[1] is 0 in both.
    word.argc = static_cast<std::uint8_t>(std::min(args.size(), MAX_WORD_ARGS));
    for (std::size_t i = 0; i < word.argc; ++i) word.args[i] = args[i];
    return word;
}

// Outlaw effects are whole numbers. std::lround rounds halves away from zero, so 2.5 becomes 3 and
// -2.5 becomes -3; an argument that wasn't written counts as 0.
int whole(std::span<const double> args, std::size_t i) {
    return i < args.size() ? static_cast<int>(std::lround(args[i])) : 0;
}

}  // namespace

// The spans point into constant tables that last as long as the program, so callers may keep them.
std::span<const WordRow<SymbolWordId>> symbolWords() { return SYMBOL_WORDS; }
std::span<const WordRow<CharmWordId>> charmWords() { return CHARM_WORDS; }
std::span<const WordRow<RigWordId>> rigWords() { return RIG_WORDS; }
std::span<const WordRow<OutlawWordId>> outlawWords() { return OUTLAW_WORDS; }
std::span<const WordRow<HeatWordId>> heatWords() { return HEAT_WORDS; }
std::span<const WordRow<RiskWordId>> riskWords() { return RISK_WORDS; }

// The type of the id picks the table, so equal numeric values from two families can't be mixed up.
// The names are views of string literals and stay valid.
std::string_view wordName(SymbolWordId id) { return nameIn(SYMBOL_WORDS, id); }
std::string_view wordName(CharmWordId id) { return nameIn(CHARM_WORDS, id); }
std::string_view wordName(RigWordId id) { return nameIn(RIG_WORDS, id); }
std::string_view wordName(OutlawWordId id) { return nameIn(OUTLAW_WORDS, id); }
std::string_view wordName(HeatWordId id) { return nameIn(HEAT_WORDS, id); }
std::string_view wordName(RiskWordId id) { return nameIn(RISK_WORDS, id); }
std::string_view wordName(const TrophyWord& word) {
    // Only the id chosen by the table field means anything. The other one keeps its zero value,
    // which would wrongly name the first row of its table.
    return word.isCharmWord() ? wordName(word.charm) : wordName(word.rig);
}

std::string_view moveTagName(MoveTag tag) {
    // Must follow the order of MoveTag, which is used directly as the index; a new tag needs its
    // name added here.
    static constexpr std::string_view NAMES[] = {"attack", "defend", "heal", "curse", "rest"};
    return NAMES[static_cast<std::size_t>(tag)];
}

// These makers differ only in the type they return, which keeps a word of one family from being
// passed where another is expected.
SymbolWord makeSymbolWord(SymbolWordId id, std::span<const double> args) { return plainWord(id, args); }
CharmWord makeCharmWord(CharmWordId id, std::span<const double> args) { return plainWord(id, args); }
RigWord makeRigWord(RigWordId id, std::span<const double> args) { return plainWord(id, args); }
HeatWord makeHeatWord(HeatWordId id, std::span<const double> args) { return plainWord(id, args); }
RiskWord makeRiskWord(RiskWordId id, std::span<const double> args) { return plainWord(id, args); }

// Turns an outlaw's word into a finished move: the full sentence, the short form, the tag and the
// numbers that apply. For example, `stand 5 8` gives "Guards 5 and steals 8", with guard 5 and
// steal 8.
Move makeMove(OutlawWordId id, std::span<const double> args) {
    Move m;
    // Set before the switch so that an id without a case still gives a move that names its word,
    // with no effects and the Rest tag.
    m.word = id;
    int a = whole(args, 0);
    int b = whole(args, 1);
    switch (id) {
        case O::Steal:
            // Assigning the braced list replaces the whole record and puts the fields it doesn't
            // list back to their defaults. The effect fields must therefore be set after it, here
            // and in the cases below.
            m = {id, fmt::format("Steals {} coins", a), fmt::format("steals {}", a), MoveTag::Attack};
            m.steal = a;
            break;
        case O::Guard:
            m = {id, fmt::format("Guards {}", a), fmt::format("guards {}", a), MoveTag::Defend};
            m.guard = a;
            break;
        case O::Stand:
            m = {id, fmt::format("Guards {} and steals {}", a, b), fmt::format("guards {} + steals {}", a, b),
                 MoveTag::Attack};
            m.guard = a;
            m.steal = b;
            break;
        case O::Heal:
            m = {id, fmt::format("Heals {}", a), fmt::format("heals {}", a), MoveTag::Heal};
            m.heal = a;
            m.open = true;  // a healing outlaw lowers its guard; a feasting one does not
            break;
        case O::Feast:
            m = {id, fmt::format("Heals {} and steals {}", a, b), fmt::format("heals {} + steals {}", a, b),
                 MoveTag::Heal};
            m.heal = a;
            m.steal = b;
            break;
        case O::Corrupt:
            m = {id, fmt::format("Curses your bag with {}", a), fmt::format("curses {}", a), MoveTag::Curse};
            m.corrupt = a;
            break;
        case O::Heartstrings:
            m = {id,
                 a == b ? fmt::format("Marks {} slots your next line must pass through", a)
                        : fmt::format("Marks {} to {} slots your next line must pass through", a, b),
                 "blows kisses", MoveTag::Curse};
            // The bounds are sorted so that heartsMin never exceeds heartsMax, whichever order
            // they were written in.
            m.heartsMin = std::min(a, b);
            m.heartsMax = std::max(a, b);
            break;
        case O::Rampage:
            m = {id, fmt::format("Steals {} coins, doubling every turn up to {}", a, b),
                 fmt::format("steals {}, doubling", a), MoveTag::Attack};
            // The move holds just the starting steal and the cap; the doubling isn't worked out
            // here. `rampage 5 40` stores steal 5 and rampage 40.
            m.steal = a;
            m.rampage = b;
            break;
        case O::Blind:
            m = {id, a == 1 ? std::string("Blinds a reel on your next spin") : fmt::format("Blinds {} reels on your next spin", a),
                 fmt::format("blinds {}", a), MoveTag::Curse};
            m.blind = a;
            break;
        case O::Snub:
            m = {id, "Snubs a symbol: it goes up in smoke on your next spin", "snubs", MoveTag::Curse};
            m.snub = true;
            break;
        case O::Enrage:
            m = {id, fmt::format("Every steal takes {} more from now on", a), fmt::format("rages +{}", a), MoveTag::Curse};
            // The steal field stays 0, as this move takes no coins itself and only states how much
            // is added to steals.
            m.enrage = a;
            break;
        case O::Tax:
            m = {id, fmt::format("Your next spin costs {} more", a), fmt::format("taxes {}", a), MoveTag::Curse};
            m.tax = a;
            break;
        case O::Doze:
            m = {id, "Dozes off", "dozes", MoveTag::Rest};
            // Leaves the guard down as `heal` does; these are the only two moves that do.
            m.open = true;
            break;
    }
    return m;
}

std::string plainNumber(double n) {
    if (n == 0) return "0";  // also -0
    // Whole values are printed as integers, so 3.0 reads "3". The finite test and the limit of
    // 1e15 come before the cast because converting a double that doesn't fit in long long is
    // undefined.
    if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 1e15) {
        return fmt::format("{}", static_cast<long long>(n));
    }
    // Fractions get the shortest digits that read back as the same double, so 0.35 stays "0.35".
    // Very large, infinite and NaN values also end up here.
    return fmt::format("{}", n);
}

}  // namespace content
