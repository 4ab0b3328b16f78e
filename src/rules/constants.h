// The rules' constants: one table shared by all the rules, the views and the tools.
#pragma once

#include <array>
#include <string_view>

namespace rules {

// Keeps the game's fixed numbers as default member values of one struct, with a single constant
// instance that the rules read. Several arrays are looked up by position, so the order of their
// entries matters as much as the values.
struct RulesTable {
    int START_REELS = 3, MAX_REELS = 5;
    int START_ROWS = 3, MAX_ROWS = 5;
    int START_COINS = 100;
    int MAX_COINS = 999;
    int SPIN_COST_COINS = 6;
    std::array<int, 1> BETS{1};
    int GUARD_MAX = 99;
    int OPEN_PCT = 50;
    int TRIPS = 3;
    int CHARGE_MAX = 5;
    double CHAIN_X = 2;
    std::array<double, 3> CASCADE_X{1.5, 2, 3};
    // A symbol's tier is an index into this array, and the church code loops over its size.
    std::array<std::string_view, 2> TIERS{"Plain", "Upgraded"};
    // Lines up with TIERS, so it needs one entry per tier.
    std::array<double, 2> TIER_X{1, 2};
    std::array<int, 3> BOUNTY_BY_SPIN_PCT{100, 67, 33};
    int BUFFALO_MIN_GROUP = 3;
    // By rarity: common, rare, epic.
    std::array<int, 3> BONUS_WORTH{3, 5, 10};
    std::array<int, 3> BONUS_PAYS_WORTH{1, 3, 5};
    int RUSH_PAYS_X = 2;
    std::array<int, 5> DUEL_ZONE_PCT{68, 50, 36, 26, 18};
    std::array<double, 5> DUEL_SPEED{0.8, 1.1, 1.5, 2, 2.6};
    int DUEL_RAMP_PCT = 20, DUEL_CENTRE_PCT = 15, DUEL_CENTRE_X = 2;
    int DROP_ROWS = 10, DROP_COLUMNS = 12;
    double DROP_ROW_GAP = 0.9, DROP_BALL_R = 0.28, DROP_PEG_R = 0.12, DROP_BUMPER_R = 0.45, DROP_BUMPER_BOUNCE = 1.5,
           DROP_GRAVITY = 55, DROP_BOUNCE = 0.4, DROP_MAX_SPEED = 16;
    std::array<double, 2> DROP_LAUNCH_SPEED{1, 4};
    double DROP_LAUNCH_DEG = 8;
    int LAST_RITES_BLANK_PCT = 50, LAST_RITES_TRIGGER_PCT = 33, LAST_RITES_VULTURE_MIN_REELS = 1,
        LAST_RITES_VULTURE_PCT = 66, LAST_RITES_SHOTS_MIN_REEL_OFFSET = -1, LAST_RITES_SHOTS_MAX_REEL_OFFSET = 0,
        LAST_RITES_GOLD_MIN = 1, LAST_RITES_GOLD_MAX = 5;
    int WHEEL_MAX_WEDGES = 24;
    int MAX_CHARMS = 3;
    int BOOSTER_SIZE = 3;
    std::array<int, 2> BOOSTER_TIER_WEIGHTS{14, 1};
    // As many picks as charms on offer, so a full draft takes all three.
    int BOOSTER_MAX_TOP = 2, BOOSTER_MIN_FOR_COMMON = 3, DRAFT_OFFER = 3, DRAFT_PICKS = 3, VAULT_OFFER = 3,
        FORK_SIZE = 2, OFFER_SIZE = 3;
    int SCORE_SPIN_PAR = 100;
    // Reaching a limit counts: a score of exactly 5000 has two badges, 10000 three.
    std::array<int, 2> SCORE_BADGES{5000, 10000};
};

// inline gives the program one shared object however many files include this header.
inline constexpr RulesTable RULES{};

}  // namespace rules
