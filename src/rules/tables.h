// What the rules read of the content tables, indexed for the line scoring that runs on every drag step:
// per symbol its suit, rarity and the sums of its words, so scoring never searches by id.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "src/content/content.h"

namespace rules {

inline constexpr int MAX_SUITS = 16;
inline constexpr int NO_SUIT = -1;

struct SymbolInfo {
    const content::SymbolDef* def = nullptr;
    int index = 0;
    int suit = NO_SUIT;         // index in the suit table
    int rarityRank = 0;
    double rarityWeight = 0;
    bool legendary = false;     // a fixed rarity: never upgraded, never broken by a shatter or a bite
    bool cursed = false;        // the "cursed" rarity
    bool blankRarity = false;   // the "blank" rarity (Dust-like)
    bool sin = false;           // of the blank suit (the suit of the first Dust symbol)
    bool wild = false, bonus = false, dust = false, basic = false, once = false, fleeting = false, jinx = false,
         bite = false, bridge = false, sure = false, lullaby = false, gore = false, mimic = false, lawful = false,
         vein = false, hasOdds = false, hasShoot = false, hasBankroll = false;
    // Which of the scorer's passes over the words a symbol needs: the words that reach along the line
    // (shatter, multiply, aim, double), those that read the line (kin, posse, odds), those that count its
    // kin (kin, spice) and those that add beside the rewards (weakness, spice).
    bool lineWords = false, lineReadWords = false, readsKin = false, sideWords = false;
    // Its boost, rally, next, grows and respin words folded in word order, as the scorer reads them.
    double boostX = 1, rallyX = 1, next = 0, grows = 0, respin = 0;
    int hex = 0, scraps = 0;
    double brittle = 0, wreck = 0;
    double bloom = 0;
    int fires = -1;             // the symbol index its shots call out, or -1
    const content::SymbolWord* jackpot = nullptr;
};

struct Tables {
    std::shared_ptr<const content::Content> content;
    std::vector<SymbolInfo> symbols;   // by symbol index (document order)
    int moneySuit = NO_SUIT;           // the suit whose stat is pays (every symbol under Midas)
    int desertSuit = NO_SUIT;          // the suit whose stat is guard
    int cowboySuit = NO_SUIT;          // the suit whose stat is shoot
    int blankSuit = NO_SUIT;           // the suit of the first Dust symbol
    std::array<int, MAX_SUITS> suitStat{};  // -1 none, else content::Stat
    int bonusSymbol = -1;              // the first bonus symbol: the one the charge calls
    int multiplierSymbol = -1;         // the Multiplier (last rites' shots)
    int goldSymbol = -1;               // the Gold Nugget (last rites' gold)
    int dustSymbol = -1;               // the first Dust symbol
    std::vector<int> cursedSymbols;    // in table order
    int trigger = 3;                   // the herd's bonus trigger

    const SymbolInfo& info(const content::SymbolDef* def) const { return symbols[def->index]; }
    const SymbolInfo* find(std::string_view id) const;
};

// Builds the indexes over a content's tables.
std::shared_ptr<const Tables> makeTables(std::shared_ptr<const content::Content> content);

// The game's tables, installed once at its start from the content it loaded, so the page, the stores and
// the tools read one copy. Installing the tables already in use again is nothing; installing others
// once some are in use is refused (std::logic_error): tables are never swapped behind a caller's back.
void installTables(std::shared_ptr<const Tables> t);
// The tables the rules play with. A program that installed none plays the shipped content, read and
// installed on first use.
const Tables& tables();
std::shared_ptr<const Tables> currentTables();

// Tables held in use for a scope, for tests that play a fixture or changed tables: in use while the
// object lives; the tables in use before are back when it goes, whatever the scope did.
class TablesInUse {
public:
    explicit TablesInUse(std::shared_ptr<const Tables> t);
    ~TablesInUse();
    TablesInUse(const TablesInUse&) = delete;
    TablesInUse& operator=(const TablesInUse&) = delete;

private:
    std::shared_ptr<const Tables> before_;
};

}  // namespace rules
