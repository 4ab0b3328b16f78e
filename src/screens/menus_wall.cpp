// The Wanted Wall: every gunslinger, outlaw, trophy, charm and symbol, found or not, under its
// filters, with the card of the item picked.
#include <algorithm>

#include <fmt/format.h>

#include "src/screens/menus_parts.h"
#include "src/screens/menus_wall.h"

namespace screens {

using namespace menus;
using state::WallEntry;
using state::WallFilter;

namespace {

// A linear search for an exact id. An empty list gives false, so a fresh meta marks nothing as won
// or noticed.
bool has(const std::vector<std::string>& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Rarities as the wall orders them; a blank one is drawn as common.
constexpr std::string_view RARITY_ORDER[] = {"blank", "common", "rare", "epic", "legendary", "trophy", "cursed"};
// The rank is the index in RARITY_ORDER: "blank" is 0, "common" 1, "legendary" 4, "cursed" 6. A
// rarity the table doesn't hold gets 7, the table's size, so it sorts after the known ones instead
// of failing.
int rarityRank(std::string_view rarity) {
    for (std::size_t i = 0; i < std::size(RARITY_ORDER); ++i)
        if (RARITY_ORDER[i] == rarity) return static_cast<int>(i);
    return static_cast<int>(std::size(RARITY_ORDER));
}
// Folds blank into common for drawing only. Sorting still uses the raw rarity, so blank items
// stand before the common ones, and because both then carry the same drawn name they fall into one
// unbroken group.
std::string drawnRarity(const std::string& rarity) { return rarity == "blank" ? "common" : rarity; }

// Sorts pointers, so the definitions stay where content holds them and must outlive the list. It
// works for any definition with a rarity and a name; two that share both keep their content order,
// since the sort is stable.
template <class Def>
void byRarityThenName(std::vector<const Def*>& defs) {
    std::stable_sort(defs.begin(), defs.end(), [](const Def* a, const Def* b) {
        int ra = rarityRank(a->rarity), rb = rarityRank(b->rarity);
        if (ra != rb) return ra < rb;
        return a->name < b->name;
    });
}

}  // namespace

// The order made here is a contract: wallScreen cuts the list into sections and groups wherever
// the section or group string changes. Items of one section, and of one group within it, must
// therefore stay side by side, or the same heading would be drawn twice with split counts.
std::vector<WallItem> wallItems(const content::Content& content, const state::Meta& meta) {
    std::vector<WallItem> out;
    // Fills in what depends on the player's meta, so the calls below give only the fixed fields,
    // in WallItem's own order: kind, section, group, id, picture, rarity, big.
    auto add = [&](WallItem item) {
        // Gunslingers count as found from the start, so their tiles never show as hidden. The
        // isNew flag asks wallFound again rather than reading this one, so a gunslinger isn't
        // marked new merely for being on the wall.
        item.found = item.kind == WallEntry::Gunslinger || state::wallFound(meta, item.kind, item.id);
        item.won = has(meta.won, item.id);
        item.isNew = state::wallFound(meta, item.kind, item.id) && !has(meta.noticed, item.id);
        out.push_back(std::move(item));
    };
    for (const auto& g : content.gunslingers) add({WallEntry::Gunslinger, "reelhands", "", g.id, g.portrait, "common", true});
    for (const auto& o : content.outlaws) add({WallEntry::Outlaw, "outlaws", "", o.id, outlawPicture(o), "common", true});
    std::vector<std::string> locked = state::lockedTrophies(meta);
    std::vector<const content::TrophyDef*> trophies;
    for (const auto& t : content.trophies) trophies.push_back(&t);
    // Name alone decides here, because each trophy is given the same rarity, "trophy".
    std::stable_sort(trophies.begin(), trophies.end(), [](auto* a, auto* b) { return a->name < b->name; });
    for (const auto* t : trophies) {
        WallItem item{WallEntry::Collectible, "trophies", "", t->id, trophyPicture(*t), "trophy", false};
        add(std::move(item));
        // This has to follow add, which works out found and puts the item at the back of the list.
        // A trophy already found is not shown as locked, even when its id is in the locked list.
        out.back().locked = has(locked, t->id) && !out.back().found;
    }
    std::vector<const content::CharmDef*> charms;
    for (const auto& ch : content.charms) charms.push_back(&ch);
    byRarityThenName(charms);
    // Group and rarity both use the drawn rarity, so a blank charm is counted under the common
    // heading and gets the common style.
    for (const auto* ch : charms) add({WallEntry::Collectible, "charms", drawnRarity(ch->rarity), ch->id, ch->picture, drawnRarity(ch->rarity), false});
    // Going suit by suit keeps each suit's symbols together and in the order content lists the
    // suits. A symbol whose suit matches none of them gets no tile, and tokens are left out.
    for (const auto& suit : content.suits) {
        std::vector<const content::SymbolDef*> symbols;
        for (const auto& s : content.symbols)
            if (s.rarity != "token" && s.suit == suit.id) symbols.push_back(&s);
        byRarityThenName(symbols);
        for (const auto* s : symbols) add({WallEntry::Collectible, "symbols", suit.id, s->id, "symbol-" + s->id, drawnRarity(s->rarity), true});
    }
    return out;
}

namespace {

// The first figure means different things: for reelhands the caller passes the number that won a
// run, for the other sections the number found. With 2 of 6 reelhands won this reads "REELHANDS ·
// 2 / 6 WON".
std::string sectionHead(const std::string& section, int found, int of) {
    if (section == "reelhands") return fmt::format("REELHANDS · {} / {} WON", found, of);
    if (section == "outlaws") return fmt::format("OUTLAWS · {} / {}", found, of);
    return fmt::format("{} · {} / {}", upper(section), found, of);
}

// Builds one tile from flags already worked out. The isNew passed in replaces item.isNew, because
// the caller also takes off what was read during this visit.
Descriptor tile(state::Controller& ctl, const WallItem& item, bool picked, bool isNew) {
    std::string state = item.found ? "found" : "hidden";
    if (item.kind == WallEntry::Outlaw && item.found) state = "found downed";
    Items inside{box("plate", "tile-plate", {picture("pic", "tile-pic", item.picture)})};
    if (item.kind == WallEntry::Outlaw && item.found) inside.push_back(label("stamp", "tile-paid", "BOUNTY PAID"));
    if (item.locked) inside.push_back(picture("lock", "tile-lock", "ui-padlock"));
    if (item.won) inside.push_back(box("star", "tile-star", {label("glyph", "tile-star-glyph", "★")}));
    if (isNew) inside.push_back(label("new", "tile-new", "NEW"));
    // The tap handler keeps its own copies of the id and the found flag. The item belongs to a
    // list local to wallScreen, which is gone by the time anyone taps.
    std::string id = item.id;
    bool found = item.found;
    return tapBox("tile-" + item.id,
                  classes({"tile", item.section, item.big ? "big" : "small", "rarity-" + item.rarity, state, item.locked ? "locked" : "",
                           item.won ? "won" : "", picked ? "picked" : "", isNew ? "new" : ""}),
                  [&ctl, id, found] { ctl.pickWallEntry(id, found); }, std::move(inside));
}

// Expects an item made by wallItems from the same content: the gunslinger and outlaw lookups are
// dereferenced without a check, and hold because the ids were read from those very tables.
Descriptor card(const content::Content& content, const WallItem& item, bool won) {
    Help help;
    switch (item.kind) {
        case WallEntry::Gunslinger: {
            const content::GunslingerDef& g = *content.gunslingers.find(item.id);
            help = {g.name, g.title, (won ? "Won a run. " : "") + g.description, ""};
            break;
        }
        case WallEntry::Outlaw: {
            const content::OutlawDef& o = *content.outlaws.find(item.id);
            if (item.found)
                help = {o.name, upper(o.alias),
                        fmt::format("Bounty paid. {} health, {} coins and a bounty of {}.", o.health, o.reward, o.bounty),
                        fmt::format("\"{}\"", o.quip)};
            else
                help = {o.name, upper(o.alias), "Still riding the Strip.", ""};
            break;
        }
        // Trophies, charms and symbols share one kind, so the id is tried in each table in that
        // order. If no table knows it, the help stays empty and an empty card is drawn.
        case WallEntry::Collectible: {
            if (const auto* t = content.trophies.find(item.id)) {
                // Locked is asked first so that the card tells how to unlock the trophy rather
                // than where to look for it. Locked and found never hold together, as wallItems
                // sees to that.
                if (item.locked) help = {"LOCKED", "", state::lockedTrophyText(*t), ""};
                else if (item.found) help = trophyHelp(content, *t);
                else help = {t->name, "NOT FOUND YET", "Ride the trail: it turns up in a strongbox, a store or the vault.", ""};
            } else if (const auto* ch = content.charms.find(item.id)) {
                if (item.found) help = charmHelp(content, *ch);
                else help = {ch->name, "NOT FOUND YET", "Ride the trail: it turns up in a strongbox, a store or the vault.", ""};
            } else if (const auto* s = content.symbols.find(item.id)) {
                if (item.found) help = symbolHelp(content, *s);
                else help = {upper(s->name), "NOT FOUND YET", "Ride the trail: it turns up in a saddlebag, a store, or an outlaw's dirty work.", ""};
            }
            break;
        }
    }
    return helpCard(content, help, "wall-card");
}

}  // namespace

std::optional<engine::Descriptor> wallScreen(const Context& c, const state::GameState& game, const state::ViewState& view) {
    if (view.panel != state::Panel::Wall) return std::nullopt;
    state::Controller& ctl = c.controller;
    const state::Meta& meta = *game.meta;
    const engine::ViewportInfo& vp = engine::currentViewport();
    // Both widths only choose classes on the page: "wide" or "narrow" at 1000, and "centred" at
    // 1240.
    bool wide = engine::isWide(vp, 1000), centred = engine::isWide(vp, 1240);
    std::vector<WallItem> items = wallItems(c.content, meta);
    const std::vector<std::string>& read = view.wallRead;

    // The item's own flag comes from the saved meta; the view's read list is laid over it, so a
    // tile loses its NEW mark as soon as its id is in that list.
    auto isNew = [&](const WallItem& i) { return i.isNew && !has(read, i.id); };
    auto shows = [&](const WallItem& i) {
        return !view.wallFilter || state::wallShows(meta, i.kind, i.id, *view.wallFilter, read);
    };
    // These totals run over all items, whatever the filter, so the numbers on the chips stay put
    // when a filter is chosen.
    int newCount = 0, missing = 0, starred = 0;
    for (const WallItem& i : items) {
        newCount += isNew(i) ? 1 : 0;
        missing += state::wallShows(meta, i.kind, i.id, WallFilter::Missing, read) ? 1 : 0;
        starred += i.won ? 1 : 0;
    }
    std::optional<std::string> picked;
    // A pick can name other things than wall items, so only one that starts with "wall:" counts.
    // The prefix is five characters long: "wall:ace" gives "ace".
    if (view.pick && view.pick->rfind("wall:", 0) == 0) picked = view.pick->substr(5);
    // Points into items, which must not grow or be reordered from here on. It stays null when
    // nothing is picked or the id matches no item, and the rest of the screen uses it as the test
    // for a card being up.
    const WallItem* cardItem = nullptr;
    for (const WallItem& i : items)
        if (picked && i.id == *picked) cardItem = &i;

    // The chips: a chip sets its filter, the lit one clears it; while a card is up they only put it away.
    auto chip = [&](std::string text, std::optional<WallFilter> filter) {
        // Compares two optionals, so ALL, which carries no filter, is lit exactly when the view
        // has none.
        bool lit = view.wallFilter == filter;
        Tap tap;
        if (cardItem) tap = [&ctl] { ctl.clearSelection(); };
        else if (filter) tap = [&ctl, f = *filter] { ctl.filterWall(f); };
        else if (view.wallFilter) tap = [&ctl, f = *view.wallFilter] { ctl.filterWall(f); };
        else tap = [] {};
        // The key is the first word, so "NEW 3" and "NEW 2" are both "chip-NEW" and the chip keeps
        // its identity as the count changes. "ALL" has no space and is taken whole. The key must
        // be cut before text is moved away below.
        std::string key = text.substr(0, text.find(' '));
        return tapBox("chip-" + key, classes({"chip", lit ? "lit" : ""}), std::move(tap), {label("label", "chip-label", std::move(text))});
    };
    Items chips{chip("ALL", std::nullopt), chip(fmt::format("NEW {}", newCount), WallFilter::New),
                chip(fmt::format("MISSING {}", missing), WallFilter::Missing), chip(fmt::format("STARRED {}", starred), WallFilter::Starred)};

    // The sections in order, each only when its filter leaves something; charms group by rarity and
    // symbols by suit.
    Items sections;
    std::size_t i = 0;
    while (i < items.size()) {
        std::string section = items[i].section;
        std::size_t end = i;
        int found = 0, of = 0;
        // Finds the end of the section and counts all of it before the filter applies, so the
        // heading shows true progress even when few tiles are visible.
        while (end < items.size() && items[end].section == section) {
            bool counts = section == "reelhands" ? items[end].won : items[end].found;
            found += counts ? 1 : 0;
            ++of;
            ++end;
        }
        Items groups;
        std::size_t g = i;
        while (g < end) {
            std::string group = items[g].group;
            Items tiles;
            int gFound = 0, gOf = 0;
            std::size_t gEnd = g;
            // Each item of the group is counted, but only those that pass the filter get a tile.
            // With 8 charms, 3 found and one shown, the heading still says 3 / 8.
            for (; gEnd < end && items[gEnd].group == group; ++gEnd) {
                gFound += items[gEnd].found ? 1 : 0;
                ++gOf;
                if (shows(items[gEnd])) tiles.push_back(tile(ctl, items[gEnd], cardItem == &items[gEnd], isNew(items[gEnd])));
            }
            // A group with no visible tile is dropped together with its heading, and a section
            // with no groups left goes the same way below.
            if (!tiles.empty()) {
                Items groupItems;
                // Reelhands, outlaws and trophies have an empty group: they form one group without
                // a heading, and its box is named after the section instead.
                if (!group.empty()) {
                    std::string name = group;
                    Items head;
                    if (section == "symbols") {
                        const content::SuitDef* suit = c.content.suits.find(group);
                        name = suit ? suit->name : group;
                        head.push_back(picture("medal", "group-medal", "medal-" + group));
                    } else if (const content::RarityDef* r = c.content.rarityOf(group)) {
                        name = r->name;
                    }
                    head.push_back(label("head", "group-head", painted(c.content, fmt::format("{} · {} / {}", upper(name), gFound, gOf))));
                    groupItems.push_back(box("head", "group-head-row", std::move(head)));
                }
                groupItems.push_back(box("tiles", "wall-tiles", std::move(tiles)));
                groups.push_back(box("group-" + (group.empty() ? section : group), "wall-group", std::move(groupItems)));
            }
            g = gEnd;
        }
        if (!groups.empty()) {
            Items sectionItems{label("head", "wall-section-head", sectionHead(section, found, of))};
            for (auto& d : groups) sectionItems.push_back(std::move(d));
            sections.push_back(box("section-" + section, "wall-section", std::move(sectionItems)));
        }
        i = end;
    }
    // Without a filter each item is shown, so on a filled wall this text answers a filter that
    // left nothing. The last wording is the one for STARRED.
    if (sections.empty()) {
        std::string empty = view.wallFilter == WallFilter::New        ? "Nothing new since you last looked. Ride the trail."
                            : view.wallFilter == WallFilter::Missing ? "Nothing left to find. The wall is complete."
                                                                     : "No stars yet: win a run, and what you rode with gets one.";
        sections.push_back(label("empty", "wall-empty", empty));
    }
    state::Progress p = state::progress(meta);
    std::string sub = fmt::format("Outlaws {}/{} · Found {}/{} · Riders won {}/{}", p.outlaws, p.outlawsOf, p.found, p.foundOf,
                                  p.riders, p.ridersOf);
    // A tap on the wall beside the tiles puts the card away.
    Items middle{tapBox("wall", "wall-scroll", cardItem ? Tap([&ctl] { ctl.clearSelection(); }) : Tap(), std::move(sections))};
    if (cardItem) middle.push_back(card(c.content, *cardItem, cardItem->won));
    Items footer;
    bool title = view.screen == state::Screen::Title;
    // Past runs can be opened only when the wall was reached from the title screen, and not while
    // a card is up.
    if (title && !cardItem) footer.push_back(button("PAST RUNS", [&ctl] { ctl.openPastRuns(); }));
    // Closing takes two steps while a card is up: the first tap puts the card away, the next
    // closes the panel.
    footer.push_back(button("CLOSE", cardItem ? Tap([&ctl] { ctl.clearSelection(); }) : Tap([&ctl] { ctl.closePanel(); }), "primary"));
    Items inner{label("title", "modal-title", "WANTED WALL"), label("sub", "wall-sub", sub), box("chips", "wall-chips", std::move(chips)),
                box("middle", "wall-middle", std::move(middle)), box("footer", "modal-footer", std::move(footer))};
    std::string cls = classes({"modal-page", "wall-page", wide ? "wide" : "narrow", centred ? "centred" : "", cardItem ? "carded" : "",
                               view.wallBack ? "swap" : ""});
    return box("wall-page", cls, {box("box", "modal-box wall-box", std::move(inner))});
}

}  // namespace screens
