// The words through which a content node's children become game effects: symbol abilities, charm and
// trophy words, outlaw moves, heat levels and risk words. Each table maps a word's name to its number of
// number arguments and to the maker that turns the arguments into the record the rules switch on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace content {

// The most number arguments any word takes (the Twelve Gauge's `gauge` takes three).
inline constexpr std::size_t MAX_WORD_ARGS = 3;

// One word as written: which word, its number arguments, and (in texted lists) its card text with the
// argument placeholders already filled in ("{suit}" and "{pair}" stay for the card to fill).
template <class Id>
struct Word {
    Id id{};
    std::array<double, MAX_WORD_ARGS> args{};
    std::uint8_t argc = 0;  // how many arguments were written
    std::string text;       // texted lists only

    // The i-th argument, or `fallback` when the word was written without it (`pays 3` has no step).
    double arg(std::size_t i, double fallback = 0) const { return i < argc ? args[i] : fallback; }
    bool has(std::size_t i) const { return i < argc; }
    friend bool operator==(const Word&, const Word&) = default;
};

// ---- Symbol words (abilities): what a symbol does when it fires in a line. ----
enum class SymbolWordId : std::uint8_t {
    Shoot, Guard, Pays, Hex, Weakness, Kin, Odds, Double, Wild, Once, Wreck, Brittle, Shatter, Bankroll,
    Bonus, Multiply, Jackpot, Lullaby, Dust, Fleeting, Jinx, Bite, Scraps, Gore, Bloom,
    // Accepted by the engine though no shipped symbol uses them.
    Boost, Next, Respin, Grows, Vein, Harvest, Lawful, Spice, Bridge, Posse, Mimic, Sure, Aim, Rally,
};
using SymbolWord = Word<SymbolWordId>;

// ---- Charm words: fold into `Mods`, or act once when the charm is taken. ----
enum class CharmWordId : std::uint8_t {
    Chain, FlatChains, LineX, Twin, Bullet, Fuse, Flush, FragileValues, Mirror, MirrorShatter, SureAll,
    LuckyX, Misfire, Buff, SuitPosse, PosseAll, Partner, Gilded, Boneyard, Bullion, Herald, Prime,
    SuitGrows, Midas, Idol, Ghost, Brittle, BrittleWilds, Rearguard, GuardCut, Volley, Steady, TitheCoins,
    StickyWilds, WalkingWilds, SpinCostX, SpinTax, HouseSpins, Confess, Pierce, Armor, Thorns, OutlawHp,
    OutlawX, FullBounty, TurnCoins, Interest, DeadSwitch, FightDue, Bell, WorthX, SureEpic, DeepPockets,
    UpgradedBags, ExtraChoice,
    // Acting when the charm is taken (they leave `Mods` alone).
    SweepDust, Removals, DevilsDue, Dust, EachCurse,
    // Accepted though no shipped charm or trophy uses them.
    Sharpen, Luck, RarityLuck, Respins, FreeSpins, ExtraDust, Discount, SuitBoost, ArmorShot, FirstAim,
    LastAim, SparePays, Bounty, BlankShot, Bridge, Saw, Straight, Sandstorm, WideKin, Center, Rebate, Gang,
    Wagon, CurseX, StealX, Echo, Clockwork, SuitRespin, SuitBankroll, SuitMimic, SuitSure, SuitRally,
    Lockpick, TrailBoss, Ledger,
};
using CharmWord = Word<CharmWordId>;

// ---- Trophy words: fold into the trophy rig (`Rig`). A trophy may also carry any charm word. ----
enum class RigWordId : std::uint8_t {
    LastRites, Gauge, Nudge, Hold, Wilds, Cascade, Reroll, CharmSlots, MirrorCharm, ChargeMax, BetSwitch,
    ChargeStart,
};
using RigWord = Word<RigWordId>;

// A word on a trophy: either a charm word (folded into `Mods` after the charms) or a rig word.
struct TrophyWord {
    enum class Table : std::uint8_t { Charm, Rig };
    Table table = Table::Rig;
    CharmWordId charm{};  // when table == Charm
    RigWordId rig{};      // when table == Rig
    std::array<double, MAX_WORD_ARGS> args{};
    std::uint8_t argc = 0;
    std::string text;

    bool isCharmWord() const { return table == Table::Charm; }
    double arg(std::size_t i, double fallback = 0) const { return i < argc ? args[i] : fallback; }
    CharmWord asCharmWord() const { return {charm, args, argc, text}; }
    RigWord asRigWord() const { return {rig, args, argc, text}; }
    friend bool operator==(const TrophyWord&, const TrophyWord&) = default;
};

// ---- Outlaw words (moves): each builds the `Move` an outlaw makes on its turn. ----
enum class OutlawWordId : std::uint8_t {
    Steal, Guard, Stand, Heal, Feast, Corrupt, Heartstrings, Rampage, Blind, Snub, Enrage, Tax, Doze,
};

enum class MoveTag : std::uint8_t { Attack, Defend, Heal, Curse, Rest };

struct Move {
    OutlawWordId word{};
    std::string text;   // the intent sentence ("Steals 13 coins")
    std::string brief;  // the short form ("steals 13")
    MoveTag tag = MoveTag::Rest;
    int steal = 0;
    int guard = 0;
    int heal = 0;
    int corrupt = 0;     // cursed symbols put in the bag
    int heartsMin = 0;   // kisses: from heartsMin to heartsMax slots (both 0: none)
    int heartsMax = 0;
    int rampage = 0;     // the cap of a doubling steal (0: not a rampage)
    int blind = 0;       // reels blinded on the next spin
    bool snub = false;
    int enrage = 0;      // steals take this much more from now on
    int tax = 0;         // the next spin costs this much more
    bool open = false;   // the outlaw's guard is down this turn
    friend bool operator==(const Move&, const Move&) = default;
};

std::string_view moveTagName(MoveTag tag);  // "attack", "defend", "heal", "curse", "rest"

// ---- Heat words: what a heat level adds to a run. ----
enum class HeatWordId : std::uint8_t { Curse, Forks, Fury };
using HeatWord = Word<HeatWordId>;

// ---- Risk words: the price a risky place takes on arrival. ----
enum class RiskWordId : std::uint8_t { Pay, Tithe, Curse, Harder, Enraged, Blanker, SpinTax, Haunt, Vendetta, Jam };
using RiskWord = Word<RiskWordId>;

// ---- The tables. ----

// One row of a word table: the word's name, how many number arguments it takes (a range for words
// with an optional last argument, such as `pays n [step]`) and its id.
template <class Id>
struct WordRow {
    std::string_view name;
    std::uint8_t minArgs;
    std::uint8_t maxArgs;
    Id id;
};

std::span<const WordRow<SymbolWordId>> symbolWords();
std::span<const WordRow<CharmWordId>> charmWords();
std::span<const WordRow<RigWordId>> rigWords();
std::span<const WordRow<OutlawWordId>> outlawWords();
std::span<const WordRow<HeatWordId>> heatWords();
std::span<const WordRow<RiskWordId>> riskWords();

// The word's name as written in the documents ("shoot", "spin-cost-x").
std::string_view wordName(SymbolWordId id);
std::string_view wordName(CharmWordId id);
std::string_view wordName(RigWordId id);
std::string_view wordName(OutlawWordId id);
std::string_view wordName(HeatWordId id);
std::string_view wordName(RiskWordId id);
std::string_view wordName(const TrophyWord& word);

// The makers: the record of a word from its (already counted and checked) number arguments.
SymbolWord makeSymbolWord(SymbolWordId id, std::span<const double> args);
CharmWord makeCharmWord(CharmWordId id, std::span<const double> args);
RigWord makeRigWord(RigWordId id, std::span<const double> args);
Move makeMove(OutlawWordId id, std::span<const double> args);
HeatWord makeHeatWord(HeatWordId id, std::span<const double> args);
RiskWord makeRiskWord(RiskWordId id, std::span<const double> args);

// A number written as the documents and card texts write it: 3, 0.35, -2 (no trailing zeros).
std::string plainNumber(double n);

}  // namespace content
