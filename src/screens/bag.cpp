// The bag panel: the symbols held by kind and tier, the odds of each basic suit on a reel with its
// worth to a bonus, the help of what is hovered or picked, and a cut when a charm grants one.
#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "src/rules/rules.h"
#include "src/screens/bag_parts.h"
#include "src/screens/map_parts.h"
#include "src/screens/screens.h"

namespace screens {

namespace {

using engine::Value;

// The prefix keeps suit keys apart from symbol keys, since both share view.pick and view.peek: the
// suit desert becomes "suit:desert", while an upgraded Gold Nugget is "gold-nugget:1".
std::string suitKey(std::string_view suit) { return fmt::format("suit:{}", suit); }

// Names the unit a suit's worth is counted in. A suit with no stat, or with one other than Shoot
// or Guard, reads as coins.
std::string_view statWord(const content::SuitDef& suit) {
    if (!suit.stat) return "coins";
    switch (*suit.stat) {
        case content::Stat::Shoot: return "attack";
        case content::Stat::Guard: return "guard";
        default: return "coins";
    }
}

// Counts over the bag, not the fight's broken list, so a broken uid that is no longer held adds
// nothing. Outside a fight the answer is 0.
int brokenInBag(const rules::Run& run) {
    if (!run.fight) return 0;
    return static_cast<int>(std::count_if(run.bag->begin(), run.bag->end(), [&](const rules::SymbolInstance& s) {
        return std::find(run.fight->broken.begin(), run.fight->broken.end(), s.uid) != run.fight->broken.end();
    }));
}

std::string subLine(const rules::Run& run, const rules::BagOdds& odds) {
    int dust = static_cast<int>(std::count_if(run.bag->begin(), run.bag->end(),
                                              [](const rules::SymbolInstance& s) { return s.def && s.def->dust; }));
    // The sizes come from two places: cards and Dust are counted over the whole bag, while live
    // and total come from bagOdds. With ten cards, four of them Dust and one other broken, the
    // line reads "10 cards" but "5 of 9 can land".
    std::string out = fmt::format(
        "{} cards, {} of them Dust: {} of {} can land. Each of the {} reels draws {}; on a reel, the chance of each "
        "suit, and its symbols' worth to a bonus:",
        run.bag->size(), dust, odds.live, odds.total, run.reels, run.rows);
    if (int broken = brokenInBag(run); broken > 0) out += fmt::format(" ({} broken this fight)", broken);
    return out;
}

// Whether the bury rule would take a copy of that symbol now.
std::optional<int> cuttable(const rules::Run& run, const std::string& key) {
    // A cut needs a removal to spend, a bag that still holds something afterwards, and a run that
    // has not ended.
    if (run.removals <= 0 || run.bag->size() < 2 || run.phase == rules::Phase::Lost || run.phase == rules::Phase::Won)
        return std::nullopt;
    rules::OfferKey k = rules::splitKey(key);
    // Copies of one kind and tier stand for each other, so the uid of the first match will do. A
    // key that matches no held symbol, such as a suit's, falls through to no cut.
    for (const rules::SymbolInstance& s : *run.bag) {
        if (s.kind() != k.kind || s.tier != k.tier) continue;
        // In practice a pick that is not Dust ends the search at its first copy, so the button
        // stays off.
        if (run.practice && !s.def->dust) return std::nullopt;
        return s.uid;
    }
    return std::nullopt;
}

}  // namespace

// Merges copies by kind and tier, so a plain and an upgraded copy of one symbol get separate
// entries. The search through the output keeps first-held order, which a sorted map would lose.
std::vector<HeldKind> heldKinds(const rules::Bag& bag) {
    std::vector<HeldKind> out;
    for (const rules::SymbolInstance& s : bag) {
        std::string kind(s.kind());
        auto at = std::find_if(out.begin(), out.end(), [&](const HeldKind& h) { return h.kind == kind && h.tier == s.tier; });
        if (at == out.end()) out.push_back({kind, s.tier, 1});
        else ++at->count;
    }
    return out;
}

std::string cutHint(const rules::Run& run) {
    // The same lower limits as in cuttable: a bag of one gives no hint even with removals left.
    if (run.removals <= 0 || run.bag->size() < 2) return "";
    return fmt::format("Pick {} to cut: {} {} left", run.practice ? "the Dust" : "a symbol", run.removals,
                       run.removals == 1 ? "cut" : "cuts");
}

std::optional<engine::Descriptor> bagScreen(const Context& context, const state::GameState& game,
                                            const state::ViewState& view) {
    // The helpers below dereference the run's bag without checking it, so a missing run or bag has
    // to stop here.
    if (view.screen != state::Screen::Run || view.panel != state::Panel::Bag || !game.run || !game.run->bag) return std::nullopt;
    state::Controller& c = context.controller;
    const content::Content& content = context.content;
    const rules::Run& run = *game.run;
    rules::BagOdds odds = rules::bagOdds(run);
    // A hover wins over the pick for the help text. The picked style and the cut read view.pick
    // alone, so hovering never changes what would be cut.
    std::optional<std::string> looked = view.peek ? view.peek : view.pick;

    std::vector<engine::Descriptor> suits;
    // Stays as it is unless a suit or tile below matches the looked-at key.
    CardFace help{"", "YOUR SYMBOLS", "", "Hover over a symbol, or tap it, to see what it does.", ""};
    for (const rules::SuitOdds& o : odds.suits) {
        // A suit that content does not know is still shown, with its id as its name and coins as
        // its unit.
        const content::SuitDef* suit = content.suits.find(o.suit);
        std::string name = suit ? suit->name : o.suit;
        std::string key = suitKey(o.suit);
        if (looked == key) {
            help.name = fmt::format("{}: {}% · BONUS {}", capitals(name), o.pct, o.worth);
            help.tag = "";
            help.text = fmt::format(
                "{}% chance a reel lands at least one {} or Wild. BONUS {} is the {} your {} symbols in your bag add up "
                "to in a bonus. Rarer and upgraded symbols are worth more.",
                o.pct, name, o.worth, suit ? statWord(*suit) : "coins", name);
        }
        // The handlers run after this call has returned, so they hold their own copy of the key.
        // The controller is held by reference and must outlive the descriptor.
        suits.push_back(engine::use(
            "bag-suit", engine::record({{"key", o.suit},
                                        {"state", fmt::format("suit-{}{}", o.suit, view.pick == key ? " picked" : "")},
                                        {"name", capitals(name)},
                                        {"pct", fmt::format("{}%", o.pct)},
                                        {"worth", fmt::format("BONUS {}", o.worth)},
                                        {"tap", Value::handler([&c, key] { c.select(key); })},
                                        {"hover", Value::handler([&c, key](const Value& on) { c.peek(key, on.truthy()); })}})));
    }

    std::vector<engine::Descriptor> tiles;
    for (const HeldKind& held : heldKinds(*run.bag)) {
        std::string key = rules::symbolKey(held.kind, held.tier);
        std::string state = view.pick == key ? "picked" : "";
        // The space goes in only after "picked", giving "picked tier-1", "tier-1", "picked" or an
        // empty state.
        if (held.tier > 0) state += fmt::format("{}tier-{}", state.empty() ? "" : " ", held.tier);
        if (looked == key) {
            CardFace face = symbolFace(content, held.kind, held.tier);
            help = {"", face.name, face.tag, face.text, ""};
        }
        tiles.push_back(engine::use(
            "trail-tile", engine::record({{"key", key},
                                        {"state", state},
                                          {"pic", fmt::format("symbol-{}", held.kind)},
                                          {"count", fmt::format("×{}", held.count)},
                                          {"tap", Value::handler([&c, key] { c.select(key); })},
                                          {"hover", Value::handler([&c, key](const Value& on) { c.peek(key, on.truthy()); })}})));
    }

    // The symbol is chosen while drawing and its uid kept in the handler. A second tap on the same
    // drawn button therefore names the symbol already buried, not another copy of its kind.
    std::optional<int> uid = view.pick ? cuttable(run, *view.pick) : std::nullopt;
    // The pick is let go with the cut, so a second tap of a double tap buries nothing more.
    Value cut = uid ? Value::handler([&c, u = *uid] {
        c.bury(u, false);
        c.clearSelection();
    })
                    : Value();
    engine::Descriptor helpCard = engine::use(
        "trail-help", engine::record({{"key", "help"}, {"name", help.name}, {"tag", help.tag}, {"text", help.text}, {"flavor", ""}}));
    // The cut button is drawn even when nothing can be cut, as "off" and with an empty handler.
    std::vector<engine::Descriptor> footer = {trail::button("cut", "CUT ONE", uid ? "danger" : "off", cut),
                                              trail::button("close", "CLOSE", "primary", Value::handler([&c] { c.closePanel(); }))};
    return engine::use("bag", engine::record({{"sub", subLine(run, odds)}, {"hint", cutHint(run)}}),
                       {{"odds", std::move(suits)}, {"tiles", std::move(tiles)}, {"help", {helpCard}}, {"footer", std::move(footer)}});
}

}  // namespace screens
