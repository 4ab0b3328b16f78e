// The card text of a symbol: what each of its words says, with the numbers of its tier.
#include <cctype>

#include <fmt/format.h>

#include "src/content/content.h"

namespace content {

namespace {

// What a tier multiplies a symbol's plain values by.
constexpr double TIER_X[] = {1, 2};

using S = SymbolWordId;

// How a word's numbers grow with the tier: not at all, doubled, or by their step (base + step × tier).
enum class Growth { None, Doubled, Stepped };

// Decides how valueAt reads a word's arguments: a Stepped word uses its second argument as the
// step, a Doubled one ignores it. A new word whose number should grow needs a case here, since the
// default leaves it the same at both tiers.
Growth growthOf(const SymbolWord& w) {
    switch (w.id) {
        case S::Shoot: case S::Guard: case S::Kin: case S::Bankroll: case S::Bloom: case S::Posse: case S::Vein:
        case S::Harvest:
            return Growth::Doubled;
        case S::Pays:
            // The step of `pays` is optional and its presence picks the rule: `pays 3` doubles
            // from 3 to 6, while `pays 3 1` steps from 3 to 4.
            return w.has(1) ? Growth::Stepped : Growth::Doubled;
        case S::Weakness: case S::Shatter: case S::Double: case S::Spice: case S::Aim:
            return Growth::Stepped;
        default:
            return Growth::None;
    }
}

// The word's first number at a tier.
double valueAt(const SymbolWord& w, int tier) {
    // For example, `shoot 4` gives 4 and then 8, `weakness 20 10` gives 20 and then 30, and `hex
    // 2` gives 2 at both tiers.
    switch (growthOf(w)) {
        case Growth::Doubled: return w.arg(0) * TIER_X[tier > 0 ? 1 : 0];
        case Growth::Stepped: return w.arg(0) + w.arg(1) * tier;
        case Growth::None: return w.arg(0);
    }
    return w.arg(0);
}

// Keeps the number ready for print, so that wordText can drop "4" or "4 (8)" into the same
// sentence without knowing about previews.
struct Numbers {
    std::string n;  // the tier's first number, with the next tier's in brackets when previewed
    double plain;   // the tier's first number
};

// Turns one word into its sentence. Only the first argument arrives adjusted for the tier, as
// first.n; other arguments are printed as written. The suit is the display name, used by the words
// that count symbols of their own suit.
std::string wordText(const SymbolWord& w, const Numbers& first, std::string_view suit, int tier) {
    const std::string& n = first.n;
    auto num = [&](std::size_t i) { return plainNumber(w.arg(i)); };
    switch (w.id) {
        case S::Shoot: return "Shoot " + n;
        case S::Guard: return "Guard " + n;
        case S::Pays: return fmt::format("+{} coins", n);
        case S::Hex:
            // The test reads the written argument, not the text in n. That works because growthOf
            // leaves `hex` alone, so the number is the same at both tiers and never carries a
            // bracket.
            return w.arg(0) == 1 ? "Lose 1 coin when this symbol fires in your line"
                                 : fmt::format("Lose {} coins when this symbol fires in your line", n);
        case S::Weakness:
            return fmt::format("Reduce the outlaw's Guard, steal and healing for this turn by {}%. Chains and multipliers "
                               "strengthen the reduction, up to 100%", n);
        case S::Kin: return fmt::format("Gain +{} base Guard per other {} or Wild in your line", n, suit);
        case S::Odds:
            // The second argument is the multiplier, and 3 gets its own wording: `odds 25 3` says
            // "25% chance to triple", `odds 25 2` says "multiply this symbol's attack by 2".
            return w.arg(1) == 3 ? fmt::format("{}% chance to triple this symbol's attack", n)
                                 : fmt::format("{}% chance to multiply this symbol's attack by {}", n, num(1));
        case S::Double: return fmt::format("Each symbol in your line has a {}% chance to double its attack, guard and coins", n);
        case S::Wild: return "Wild: joins any chain";
        case S::Once: return "Once a fight: then out of your bag till the next";
        case S::Wreck:
            return fmt::format("{}% chance the symbols either side of it in your line break too: out of your bag till the "
                               "fight is over", n);
        case S::Brittle:
            // A chance of 100 or more is certain, so the percentage is left out of the sentence.
            return w.arg(0) >= 100 ? "Breaks in your line: out of your bag till the fight is over"
                                   : fmt::format("{}% chance it breaks in your line: out of your bag till the fight is over", n);
        case S::Shatter:
            return fmt::format("Other symbols in your line gain x{}. After firing, all non-legendary symbols break for this fight", n);
        case S::Bankroll:
            return fmt::format("Gain base attack equal to {}% of the coins you hold, rounded down. Coins aren't spent", n);
        case S::Bonus: return "3 anywhere on the reels trigger your gunslinger's bonus";
        case S::Multiply: return fmt::format("Multiply normal reward values for other symbols in your line by {}", n);
        case S::Jackpot:
            // The first argument is the damage for three and the optional second the damage for
            // two, the reverse of the order in the sentence: `jackpot 100 20` reads "2 in your
            // line: 20 damage. 3: 100 damage."
            return w.has(1) ? fmt::format("2 in your line: {} damage. 3: {} damage. Nothing changes that", num(1), n)
                            : fmt::format("3 in your line: {} damage, and nothing changes that", n);
        case S::Lullaby:
            return "2 in your line: the outlaw dozes off this turn. 3: this turn and the next (they do nothing, and your "
                   "shots do 50% more)";
        case S::Dust: return "Lands blank: does nothing and breaks a chain";
        case S::Fleeting: return "Leaves your bag after the fight";
        case S::Jinx: return "Every lucky chance in your line misses";
        case S::Bite: return "The symbols either side of it in your line break: out of your bag till the fight is over";
        case S::Scraps:
            return fmt::format("When this copy first lands, lose {} coins and permanently remove it from your bag", n);
        case S::Gore:
            // This word has no number to grow, so its upgrade is told by a second sentence. A
            // preview adds no bracket to it either, and the text changes only once the symbol is
            // really at tier 1.
            return tier > 0 ? "Gain attack equal to twice your line's total Guard before Guard reductions"
                            : "Gain attack equal to your line's total Guard before Guard reductions";
        case S::Bloom:
            return fmt::format("When fired, adjacent symbols above, below, left and right gain +{} to their suit's base "
                               "reward for this fight", n);
        case S::Boost: return fmt::format("The next symbol in your line does x{}", n);
        case S::Next: return fmt::format("Next turn, every symbol in your line +{}", n);
        case S::Respin: return w.arg(0) == 1 ? "+1 respin this fight" : fmt::format("+{} respins this fight", n);
        case S::Grows: return fmt::format("Grows +{} each time you use it", n);
        case S::Vein:
            return fmt::format("Grows +{} for every line that passes it over; pick it and it's tapped out (worth 1) till the "
                               "fight is over", n);
        case S::Harvest: return fmt::format("+{} coins per {} on the reels", n, suit);
        case S::Lawful: return "Lawful: guards as much as it shoots";
        case S::Spice: return fmt::format("Shoots {} per other {} in your line", n, suit);
        case S::Bridge: return "Blanks in your line don't break a chain";
        case S::Posse: return fmt::format("+{} per {} anywhere on the reels", n, suit);
        case S::Mimic: return "Also does everything the symbol before it did";
        case S::Sure: return "Every chance in your line comes in";
        case S::Aim: return fmt::format("Every chance in your line is {}% more likely", n);
        case S::Rally: return fmt::format("Every symbol after it in your line does x{}", n);
    }
    // Each id of the enum has a case above, so this serves only an id added later without a
    // sentence, which then shows its name from the word table.
    return std::string(wordName(w.id));
}

std::string upper(std::string s) {
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which bytes of UTF-8 text can be. In the default C locale such bytes come back unchanged, so
    // the star in a tag line survives.
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

}  // namespace

// Builds one sentence per word in the order the words are written, then the sentence for `fires`,
// and hands them to joinCardText. With preview set, numbers that the upgrade would change carry
// their next value in brackets.
std::string Content::symbolDescription(const SymbolDef& symbol, int tier, bool preview) const {
    const RarityDef* rarity = rarities.find(symbol.rarity);
    bool fixed = rarity && rarity->fixed;
    if (fixed || tier < 0) tier = 0;  // a fixed rarity is never upgraded
    // Two tiers exist, 0 and 1, and a higher request shows the upgraded text. Without this limit a
    // stepped word would go on growing, since valueAt multiplies its step by the tier.
    if (tier > 1) tier = 1;
    // Only an unupgraded symbol whose rarity allows upgrades has a next tier to show. A rarity
    // that isn't found counts as upgradable.
    bool next = preview && !fixed && tier < 1;
    const SuitDef* suit = suits.find(symbol.suit);
    // An unknown suit shows its id instead of failing; unknown rarities and fired symbols are
    // handled the same way.
    std::string suitName = suit ? suit->name : symbol.suit;
    std::vector<std::string> parts;
    for (const SymbolWord& w : symbol.words) {
        double now = valueAt(w, tier);
        Numbers first{plainNumber(now), now};
        if (next && w.argc > 0) {
            double then = valueAt(w, tier + 1);
            // The bracket appears only for a number that moves: `shoot 4` reads "Shoot 4 (8)",
            // while a `wreck` chance stays a single number.
            if (then != now) first.n += fmt::format(" ({})", plainNumber(then));
        }
        parts.push_back(wordText(w, first, suitName, tier));
    }
    if (symbol.fires) {
        const SymbolDef* fired = symbols.find(*symbol.fires);
        parts.push_back(fmt::format("Fires every {} on the reels", fired ? fired->name : *symbol.fires));
    }
    return joinCardText(parts);
}

// Builds the line of rarity and suit in capitals: an upgraded symbol of a rarity named Epic and a
// suit named Desert reads "EPIC ★ · DESERT". A fixed rarity gets no star whatever tier is passed,
// in step with symbolDescription, which shows such a symbol at tier 0.
std::string Content::symbolTagLine(const SymbolDef& symbol, int tier) const {
    const RarityDef* rarity = rarities.find(symbol.rarity);
    const SuitDef* suit = suits.find(symbol.suit);
    std::string label = rarity ? rarity->name : symbol.rarity;
    if (tier > 0 && !(rarity && rarity->fixed)) label += " ★";
    return upper(label) + " · " + upper(suit ? suit->name : symbol.suit);
}

}  // namespace content
