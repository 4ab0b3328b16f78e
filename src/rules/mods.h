// The derived records of a run: the charm modifiers (`Mods`) folded from the charms carried and the
// trophy's charm words, and the trophy rig (`Rig`) folded from the trophy's rig words.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "src/rules/tables.h"

namespace rules {

// A per-suit value that may be absent ("{} per suit"): absent and zero differ for words such as
// `lucky-x` (replaces the odds multiplier) and `armor-shot` (divides).
struct SuitValues {
    std::array<double, MAX_SUITS> v{};
    std::uint16_t present = 0;
    bool has(int suit) const { return suit >= 0 && suit < MAX_SUITS && (present >> suit & 1u); }
    double get(int suit, double fallback = 0) const { return has(suit) ? v[suit] : fallback; }
    void set(int suit, double value) {
        if (suit < 0 || suit >= MAX_SUITS) return;
        v[suit] = value;
        present |= static_cast<std::uint16_t>(1u << suit);
    }
    bool any() const { return present != 0; }
    friend bool operator==(const SuitValues&, const SuitValues&) = default;
};

struct Mods {
    double chainBonus = 0;
    bool flatChains = false;
    double lineX = 1;
    std::array<std::uint16_t, MAX_SUITS> links{};  // per suit, the suits linked to it (twin charms)
    double luckX = 1;
    SuitValues luckyX;
    bool sureAll = false;
    SuitValues misfire;
    double fuseX = 1;
    double bullet = 0;
    double fragileX = 1, fragileBreakPct = 0;
    double mirrorPct = 0, mirrorShatterPct = 0;
    double buff = 0;
    SuitValues suitPosse;
    double posseAll = 0;
    SuitValues partner, gilded, boneyard, bullion, herald, prime, suitGrows;
    double idolShot = 0;
    bool midas = false;
    bool ghost = false;
    std::vector<std::pair<int, double>> brittle;  // (symbol index, added break percent)
    double brittleWilds = 0;
    double flushX = 0;
    double rearguardPct = 0;
    double guardPct = 100;
    std::vector<int> volleys;  // symbol indexes
    int steady = 0;
    double titheCoins = 0;
    int stickyWilds = 0;
    bool walkingWilds = false;
    double spinCostX = 1, spinTax = 0;
    bool houseSpins = false;
    double confess = 0;
    bool pierce = false, armor = false;
    double thornsPct = 0;
    double outlawHpPct = 100, outlawX = 1;
    bool fullBounty = false;
    double turnCoins = 0;
    double interestPct = 0, interestCap = 0;
    double deadSwitch = 0;
    int fightDue = 0;
    double bellPct = 0;
    double worthX = 1;
    bool sureEpic = false;
    int deepPockets = 0;
    bool upgradedBags = false;
    int extraChoice = 0;
    // Accepted words that no shipped charm uses.
    double sharpen = 0, rarityLuckPct = 0;
    int respins = 0, freeSpins = 0, extraDust = 0;
    double discount = 0;
    SuitValues suitBoost, armorShot, firstAim, lastAim;
    double sparePaysPct = 0, bountyX = 1, blankShot = 0;
    bool bridge = false;
    double saw = 0;
    bool straight = false;
    double sandstorm = 0;
    SuitValues wideKin;
    SuitValues centerX, rebate;
    SuitValues gang;
    double wagon = 0, curseX = 1, stealX = 1, echoPct = 0;
    bool clockwork = false;
    SuitValues suitRespin, suitBankroll, suitMimic, suitSure, suitRally;
    double lockpick = 0, trailBossPct = 0, ledgerPct = 0;

    bool linked(int a, int b) const {
        return a == b || (a >= 0 && b >= 0 && a < MAX_SUITS && b < MAX_SUITS && (links[a] >> b & 1u));
    }
    double brittleOf(int symbol) const {
        double t = 0;
        for (const auto& [s, p] : brittle) if (s == symbol) t += p;
        return t;
    }
    bool hasBrittle(int symbol) const {
        for (const auto& [s, p] : brittle) if (s == symbol) return true;
        return false;
    }
};

struct Rig {
    bool lastRites = false;
    int nudges = 0, holds = 0, wilds = 0, cascades = 0, rerolls = 0, slots = 0, mirror = 0;
    int chargeMax = 0;                 // 0: CHARGE_MAX
    std::optional<int> chargeStart;    // null: keep the charge carried over
    int betX = 0;
    int betSwitches = 0;
    bool gauge = false;
    std::array<double, 3> gaugeTwo{};  // percent chance of two blank reels, for 3, 4 and 5 reels
};

}  // namespace rules
