// A place's screen: what riding in cost, what the place did or offers (cards, tiles, a machine that
// grew) and the way back to the map.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "src/rules/constants.h"
#include "src/rules/events.h"
#include "src/rules/rules.h"
#include "src/rules/trail.h"
#include "src/screens/map_parts.h"
#include "src/screens/place.h"
#include "src/screens/screens.h"

namespace screens {

namespace {

using content::PlaceKind;
using engine::Descriptor;
using engine::record;
using engine::use;
using engine::Value;
using rules::Phase;
using Values = std::map<std::string, std::string, std::less<>>;

// What the drawing of one visit reads.
struct Visit {
    // A Visit only borrows these and lives for one call of placeScreen. Tap handlers run later, so
    // they capture the controller pointer and copies of keys, never the Visit itself.
    const Context& ctx;
    const state::GameState& game;
    const state::ViewState& view;
    const rules::Run& run;
    const content::PlaceDef& place;
    // The keys of what the place still offers. Empty is a normal state, and many kinds of place
    // choose another line or button for it.
    std::vector<std::string> offer;
    bool showing = false;  // the arrival's show still runs: the way back waits for it

    const content::Content& content() const { return ctx.content; }
    std::string text(std::string_view id, Values values = {}) const { return content().locationText(id, values); }
    int bagSize() const { return run.bag ? static_cast<int>(run.bag->size()) : 0; }
};

// "Next: Gluttony, 125 health." with the next outlaw's health as riding in left it.
std::string onward(const Visit& v) {
    // The index is held to the last outlaw, so once all are beaten the line still has a name to
    // show: with 8 outlaws and 8 beaten it reads index 7.
    const content::OutlawDef& next = v.content().outlawAt(std::min(v.run.beaten, static_cast<int>(v.content().outlaws.size()) - 1));
    const auto& arrival = v.run.placeState.arrival;
    // The stored arrival wins over a fresh calculation, so the line agrees with the health row of
    // the ledger. The calculation serves only a run that has no arrival.
    int health = arrival ? arrival->after.health : rules::nextOutlawHealth(v.run);
    return v.text("onward", {{"outlaw", trail::nameForm(next.name)},
                             {"health", std::to_string(health)},
                             {"coins", std::to_string(v.run.coins)}});
}

// ---- The head and its ledger ----

struct LedgerLine {
    // The row's id, also used as the key and, behind "ledger-", to look up its name.
    const char* row;
    int was, now;
    // Whether a rise is good for the player: true for coins, income and bounty, false for spin,
    // health, steal and jams.
    bool upGood;
    // Whether a figure above zero is written with a plus sign, as income and steal are.
    bool plus;
};

// With plus set, 3 becomes "+3", while 0 stays "0" and -2 stays "-2".
std::string figure(int n, bool plus) { return plus && n > 0 ? fmt::format("+{}", n) : std::to_string(n); }

// What riding in changed: the bad changes, the symbols the price put in the bag, then the good ones.
std::vector<Descriptor> ledgerRows(const Visit& v) { return placeLedger(v.ctx, v.view, v.run); }

}  // namespace

// Compares the figures stored before and after the arrival, not the run's present ones, so the
// rows stay the same whatever the player does at the place afterwards. Without a stored arrival
// there are no rows. It takes its parts singly, so it can be called without a Visit.
std::vector<Descriptor> placeLedger(const Context& ctx, const state::ViewState& view, const rules::Run& run) {
    std::vector<Descriptor> bad, good;
    const auto& arrival = run.placeState.arrival;
    auto text = [&](const std::string& id) { return ctx.content.locationText(id, {}); };
    if (!arrival) return {};
    const rules::ArrivalLedger &b = arrival->before, &a = arrival->after;
    const LedgerLine lines[] = {
        {"coins", b.coins, a.coins, true, false},       {"income", b.income, a.income, true, true},
        {"bounty", b.bounty, a.bounty, true, false},    {"spin", b.spin, a.spin, false, false},
        {"health", b.health, a.health, false, false},   {"steal", b.steal, a.steal, false, true},
        {"jams", b.jams, a.jams, false, false},
    };
    // The id serves as key and as name lookup. Only the bag row passes cards; the others leave
    // that slot empty.
    auto row = [&](const std::string& id, const std::string& state, const std::string& was, const std::string& now,
                   std::vector<Descriptor> cards = {}) {
        return use("trail-ledger-row", record({{"key", id},
                                               {"state", state},
                                               {"name", text("ledger-" + id)},
                                               {"was", was},
                                               {"now", now}}),
                   {{"cards", std::move(cards)}});
    };
    for (const LedgerLine& l : lines) {
        // Unchanged figures must be skipped before the test below, which would take "not higher"
        // for a fall and list them as good or bad.
        if (l.was == l.now) continue;
        // Good when the direction matches upGood. Spin going from 5 to 4 did not rise and a rise
        // is not good, so it is good; coins going from 10 to 7 did not rise though a rise is good,
        // so it is bad.
        bool isGood = (l.now > l.was) == l.upGood;
        (isGood ? good : bad).push_back(row(l.row, isGood ? "good" : "bad", figure(l.was, l.plus), figure(l.now, l.plus)));
    }
    // The bag row joins the bad list after the figures and before the good rows are added, which
    // gives the order the ledger promises.
    if (!arrival->added.empty()) {
        std::vector<Descriptor> cards;
        for (const rules::ArrivalAdded& added : arrival->added)
            cards.push_back(use("trail-ledger-card", record({{"key", added.kind},
                                                             {"pic", trail::symbolPicture(added.kind)},
                                                             {"count", fmt::format("+{}", added.count)}})));
        // The bag row shows the bag as the price left it.
        bad.push_back(row("bag", "bad", std::to_string(b.bag), std::to_string(a.bag), std::move(cards)));
    }
    // From here on bad holds the whole ledger. The show then cuts it from the end, so the bad rows
    // appear first and the good ones last; a negative row count is taken as none.
    for (Descriptor& d : good) bad.push_back(std::move(d));
    // While the arrival's show plays, its rows come in one by one.
    if (view.arrivalShow && view.arrivalShow->rows < static_cast<int>(bad.size()))
        bad.resize(static_cast<std::size_t>(std::max(0, view.arrivalShow->rows)));
    return bad;
}

namespace {

Descriptor head(const Visit& v, const std::string& price) {
    return use("trail-head", record({{"key", "head"},
                                     {"pic", v.place.pic},
                                     {"title", trail::upper(v.place.name)},
                                     {"price", price},
                                     {"sub", ""}}),
               {{"ledger", ledgerRows(v)}});
}

// ---- Cards and tiles ----

struct Body {
    // Placed after the "through the door" line, if there is one, to make the screen's subtitle.
    std::string line;  // the place's own line
    // Each list fills the slot of the same name in the place-screen component. Whatever a kind of
    // place leaves empty draws nothing there.
    std::vector<Descriptor> cards, tiles, actions, machines, footer;
    std::optional<Descriptor> help;
    bool hint = false;  // "TAP TO CHOOSE" over the cards
};

std::string rarityClass(std::string_view rarity) { return std::string(rarity); }

// The shared shape of charm, trophy and symbol cards. Tag and text pass through painted; the name
// and flavor go in as they are. The state carries the style classes, separated by spaces.
Descriptor card(const Visit& v, const std::string& key, const std::string& state, const std::string& pic,
                const std::string& name, const std::string& tag, const std::string& text, const std::string& flavor, Value tap) {
    return use("trail-card", record({{"key", key},
                                     {"state", state},
                                     {"pic", pic},
                                     {"name", name},
                                     {"tag", trail::painted(v.content(), tag)},
                                     {"text", trail::painted(v.content(), text)},
                                     {"flavor", flavor},
                                     {"tap", std::move(tap)}}));
}

// An offer key may be a charm or a trophy. Charms are tried first and anything else is looked up
// as a trophy, so offerCards serves the trophy, charm and duel places alike.
Descriptor charmCard(const Visit& v, const std::string& id, Value tap) {
    if (const content::CharmDef* charm = v.content().charms.find(id)) {
        // A rarity that content doesn't define leaves the tag empty instead of stopping the card.
        const content::RarityDef* rarity = v.content().rarityOf(charm->rarity);
        return card(v, "charm-" + id, rarityClass(charm->rarity) + " charm", charm->picture, trail::upper(charm->name),
                    rarity ? trail::upper(rarity->name) : "", v.content().charmDescription(*charm), charm->flavor, std::move(tap));
    }
    const content::TrophyDef& trophy = v.content().trophyById(id);
    return card(v, "trophy-" + id, "trophy", trophy.pic, trail::upper(trophy.name), "TROPHY", v.content().trophyDescription(trophy),
                trophy.flavor, std::move(tap));
}

// The key holds both kind and tier, and the tier changes the tag line and the description. The
// index goes into the card's key because the same symbol can be offered twice. Extra is glued
// straight onto the rarity class, so it must begin with a space.
Descriptor symbolCard(const Visit& v, const std::string& key, std::size_t index, Value tap, const std::string& extra = {}) {
    rules::OfferKey k = rules::splitKey(key);
    const content::SymbolDef& symbol = v.content().symbolById(k.kind);
    return card(v, fmt::format("symbol-{}-{}", index, key), rarityClass(symbol.rarity) + extra, trail::symbolPicture(symbol.id),
                trail::upper(symbol.name), v.content().symbolTagLine(symbol, k.tier),
                v.content().symbolDescription(symbol, k.tier), symbol.flavor, std::move(tap));
}

// ---- The machine that grew ----

// A machine whose new slots show lit, or, while a show lights them (`lit`), only the first `lit` of them.
Descriptor machine(const std::string& key, int reels, int rows, int oldReels, int oldRows, const std::string& state,
                   const std::string& caption = {}, std::optional<int> lit = std::nullopt) {
    std::vector<Descriptor> columns;
    // Counts the new slots passed so far, across all reels, so they light in drawing order: reel
    // by reel and, within a reel, row by row.
    int fresh = 0;
    for (int r = 0; r < reels; ++r) {
        std::vector<Descriptor> slots;
        for (int row = 0; row < rows; ++row) {
            // A slot is new if its reel or its row lies beyond the old size. Growing from 3 by 3
            // to 4 reels of 3 rows makes the three slots of reel 3 new.
            bool isNew = r >= oldReels || row >= oldRows;
            // Fresh is compared before it is raised, so with those three new slots and lit at 2,
            // the first two are "new" and the third "unlit". With no lit value all new slots are
            // lit, and with 0 none are.
            std::string look = !isNew ? "" : !lit || fresh < *lit ? "new" : "unlit";
            if (isNew) ++fresh;
            slots.push_back(use("trail-slot", record({{"key", fmt::format("{}-{}", r, row)}, {"state", look}})));
        }
        columns.push_back(use("trail-reel", record({{"key", std::to_string(r)}}), {{"slots", std::move(slots)}}));
    }
    return use("trail-machine", record({{"key", key}, {"state", state}, {"caption", caption}}), {{"reels", std::move(columns)}});
}

// Takes the old size; the new one is read from the run. The first machine is measured against
// itself, so none of its slots count as new.
void grewFrom(const Visit& v, int reels, int rows, Body& body) {
    body.machines.push_back(machine("before", reels, rows, reels, rows, ""));
    body.machines.push_back(use("trail-arrow", record({{"key", "arrow"}})));
    // Stays empty when no show is running, which lights all the new slots at once, as after a
    // reload.
    std::optional<int> lit;
    if (v.view.arrivalShow) lit = v.view.arrivalShow->lit;
    body.machines.push_back(machine("after", v.run.reels, v.run.rows, reels, rows, "", {}, lit));
}

// ---- What each kind of place shows ----

Value leave(const Visit& v) {
    state::Controller* c = &v.ctx.controller;
    // While the arrival plays, the way back gets a handler that does nothing, to go with the "off"
    // look its buttons take on.
    if (v.showing) return Value::handler([] {});
    return trail::onRun(v.ctx, v.game, [c] { c->leavePlaceView(); });
}

// The "off" look wins over primary for as long as the show runs. Callers pass primary as false
// when the offer should stand out more than leaving.
void returnButton(const Visit& v, Body& body, bool primary = true) {
    body.footer.push_back(trail::button("way-back", "RETURN TO MAP", v.showing ? "off" : primary ? "primary" : "", leave(v)));
}

void offerCards(const Visit& v, Body& body) {
    state::Controller* c = &v.ctx.controller;
    for (const std::string& key : v.offer)
        body.cards.push_back(charmCard(v, key, trail::onRun(v.ctx, v.game, [c, key] { c->chooseOffer(key); })));
    // The hint to tap is set only when there is a card to tap.
    body.hint = !body.cards.empty();
}

// Whether riding in merged any pair. The events are gone once the page reloads, but the stored arrival
// keeps the bag's size after the price: every merge left one symbol fewer than that.
bool pairsMerged(const rules::Run& run) {
    const std::optional<rules::Arrival>& arrival = run.placeState.arrival;
    // If the price left 12 symbols and the bag now holds 10, two pairs merged. The stored sizes
    // are asked before the events because they survive a reload.
    if (arrival && run.bag) return static_cast<int>(run.bag->size()) < arrival->after.bag;
    if (!run.events) return false;
    return std::any_of(run.events->begin(), run.events->end(), [](const rules::RunEvent& e) { return e.type == rules::EventType::Merged; });
}

// The Crossroads' merged cards land one after another (the sheet staggers them by their place); a tap
// picks one to read. The events that name them are gone after a reload, and the line says it alone.
void landMerged(const Visit& v, Body& body) {
    // No events means no cards, but pairsMerged can still tell from the bag's size that merging
    // happened, so the line stays right.
    if (!v.run.events) return;
    state::Controller* c = &v.ctx.controller;
    std::size_t k = 0;
    for (const rules::RunEvent& e : *v.run.events) {
        const auto* merged = e.type == rules::EventType::Merged ? e.get<rules::MergedFields>() : nullptr;
        if (!merged || merged->kind.empty()) continue;
        std::string key = rules::symbolKey(merged->kind, merged->tier);
        // symbolCard looks the symbol up by id, so a kind that content doesn't know is passed over
        // here first.
        if (!v.content().symbols.find(rules::splitKey(key).kind)) continue;
        // The steps run from land-0 to land-7, and the eighth card and all after it share the last
        // one. The counter rises only for cards really drawn, so skipped events leave no gap in
        // the sequence.
        std::string landing = fmt::format(" landing land-{}", std::min<std::size_t>(k, 7));
        body.cards.push_back(symbolCard(v, key, k++, Value::handler([c, key] { c->select("symbol:" + key); }), landing));
    }
}

// Chooses the line, cards, machines and buttons by the kind of place. It only describes the
// screen: changes to the run happen when one of the handlers is tapped.
Body bodyOf(const Visit& v) {
    Body body;
    state::Controller* c = &v.ctx.controller;
    std::string next = onward(v);
    const PlaceKind kind = v.place.kind;
    switch (kind) {
        case PlaceKind::Symbol:
            // Tapping any of these cards opens the pack rather than taking that symbol, so they
            // all share the same action. The index tells equal symbols apart.
            for (std::size_t i = 0; i < v.offer.size(); ++i)
                body.cards.push_back(symbolCard(v, v.offer[i], i, trail::onRun(v.ctx, v.game, [c] { c->openPack(); })));
            body.hint = !body.cards.empty();
            // Leaving is the main button only when nothing is on offer; otherwise it steps back in
            // favour of the cards.
            returnButton(v, body, v.offer.empty());
            break;
        case PlaceKind::Trophy:
            if (v.offer.empty()) body.line = v.text("trophy-empty", {{"onward", next}});
            offerCards(v, body);
            returnButton(v, body);
            break;
        case PlaceKind::Charm:
            if (v.offer.empty()) body.line = v.text("charm-empty", {{"onward", next}});
            offerCards(v, body);
            returnButton(v, body);
            break;
        case PlaceKind::Forge:
        case PlaceKind::Upgrade:
        case PlaceKind::Double:
        case PlaceKind::Transmute:
        case PlaceKind::Cut:
        case PlaceKind::Barter:
            // The card picker works these; its words are the trade screen's.
            returnButton(v, body);
            break;
        case PlaceKind::Row:
        case PlaceKind::Reel:
        case PlaceKind::Machine: {
            // A Row place grew rows only, a Reel place reels only, and a Machine place both.
            bool row = kind != PlaceKind::Reel, reel = kind != PlaceKind::Row;
            const char* id = kind == PlaceKind::Row ? "row-result" : kind == PlaceKind::Reel ? "reel-result" : "machine-result";
            body.line = v.text(id, {{"onward", next}, {"reels", std::to_string(v.run.reels)}, {"rows", std::to_string(v.run.rows)}});
            // The run already has its new size, so the old one is worked back by taking one off,
            // but never below 3. A Machine place with 5 reels and 4 rows now draws 4 by 3 before
            // it.
            grewFrom(v, reel ? std::max(3, v.run.reels - 1) : v.run.reels, row ? std::max(3, v.run.rows - 1) : v.run.rows, body);
            returnButton(v, body);
            break;
        }
        case PlaceKind::Grow:
            // Unlike the places above, the machine has not grown yet: each option is drawn one row
            // or one reel larger than the run, with the addition shown as new.
            if (v.offer.empty()) {
                body.line = v.text("grow-empty", {{"onward", next}});
            } else {
                body.line = v.text("grow-instructions");
                // Once one is chosen its new slots light as the machine grows and the other fades.
                int chose = v.view.arrivalShow ? v.view.arrivalShow->chose : 0;
                for (const std::string& key : v.offer) {
                    bool row = key == "row";
                    // The show's chose is 0 until something is picked, then 1 for the row and 2
                    // for the reel.
                    bool chosen = chose == (row ? 1 : 2);
                    std::optional<int> lit;
                    // The chosen machine lights as many new slots as the show has reached; the
                    // other gets 0, so its additions go dark as it fades. Before a choice lit
                    // stays empty, and both options show their new slots lit.
                    if (chose) lit = chosen ? v.view.arrivalShow->lit : 0;
                    body.machines.push_back(machine("grow-" + key, v.run.reels + (row ? 0 : 1), v.run.rows + (row ? 1 : 0),
                                                    v.run.reels, v.run.rows, chose && !chosen ? "fade" : "", {}, lit));
                    // Once a choice is made both buttons look off, the chosen one included.
                    body.actions.push_back(trail::button(row ? "ADD A ROW" : "ADD A REEL", chose ? "off" : "primary",
                                                         trail::onRun(v.ctx, v.game, [c, key] { c->chooseOffer(key); })));
                }
            }
            body.footer.push_back(trail::button("way-back", "SKIP", v.showing ? "off" : "", leave(v)));
            break;
        case PlaceKind::Coins:
            body.line = v.text("coins-result", {{"onward", next}, {"amount", std::to_string(v.place.amount)}});
            returnButton(v, body);
            break;
        case PlaceKind::Bounty: {
            const content::OutlawDef& o = v.content().outlawAt(v.run.beaten);
            body.line = v.text("bounty-result", {{"onward", next}, {"outlaw", trail::nameForm(o.name)}, {"amount", std::to_string(v.place.amount)}});
            returnButton(v, body);
            break;
        }
        case PlaceKind::Income:
            body.line = v.text("income-result", {{"onward", next}, {"amount", std::to_string(v.place.amount)}});
            returnButton(v, body);
            break;
        case PlaceKind::LevelAll:
            // When pairs merged, the cards tell the story and the line only points onward.
            // Otherwise the text says that nothing merged.
            body.line = pairsMerged(v.run) ? next : v.text("level-all-none", {{"onward", next}});
            landMerged(v, body);
            returnButton(v, body);
            break;
        case PlaceKind::Duel:
            // Only a result of "won" brings the offer. The player may then take a card or skip, so
            // leaving is never the primary button here.
            if (rules::gamble(v.run) == std::optional<std::string>("won")) {
                body.line = v.text("duel-won", {{"onward", next}, {"amount", std::to_string(v.place.amount)}});
                offerCards(v, body);
                body.footer.push_back(trail::button("way-back", "SKIP", v.showing ? "off" : "", leave(v)));
            } else {
                body.line = v.text("duel-lost", {{"onward", next}, {"stake", std::to_string(v.place.stake)}});
                returnButton(v, body);
            }
            break;
        case PlaceKind::Mystery:
            returnButton(v, body);
            break;
    }
    return body;
}

// "Through the Unmarked Door: the Bank! " when the stop taken was a door that led here.
std::string throughLine(const Visit& v) {
    // A fork outside the route, below zero or past its end, means no stop to name, so the line is
    // left out.
    int fork = rules::currentFork(v.run);
    if (fork < 0 || fork >= static_cast<int>(v.run.route.size())) return {};
    const content::PlaceDef* door = v.content().places.find(v.run.route[static_cast<std::size_t>(fork)]);
    // The route keeps the stop that was taken and the run's place the one it led to. They differ
    // only when a door opened onto somewhere else; if they are the same there is nothing to
    // announce.
    if (!door || door->kind != PlaceKind::Mystery || door->id == v.place.id) return {};
    return v.text("through", {{"via", door->name}, {"place", v.place.name}});
}

}  // namespace

// Each test below gives the screen up to another state: a review, an open panel, an unboxing, the
// history or a phase other than Place. The run and its place are tested before they are
// dereferenced.
std::optional<Descriptor> placeScreen(const Context& ctx, const state::GameState& game, const state::ViewState& view) {
    if (view.screen != state::Screen::Run || !game.run || view.review) return std::nullopt;
    const rules::Run& run = *game.run;
    if (run.phase != Phase::Place || !run.place || view.panel != state::Panel::None || view.unboxing || view.history)
        return std::nullopt;
    const content::PlaceDef* place = ctx.content.places.find(*run.place);
    // An id that content doesn't know draws nothing, and neither does a place that is worked card
    // by card.
    if (!place || rules::worksCardByCard(ctx.content, run)) return std::nullopt;
    // Filled in field order. The last value is true while the arrival's show is in the view, and
    // it holds back the way out in leave and returnButton.
    Visit v{ctx, game, view, run, *place, rules::offerKeys(run), view.arrivalShow.has_value()};
    state::Controller* c = &ctx.controller;
    // A tap anywhere while the arrival plays ends the show with every row shown.
    Value hurry = Value::handler([c] { c->sceneReport([](state::ViewState& s) { s.arrivalShow.reset(); }); });

    Body body = bodyOf(v);
    std::string price;
    // Only a barter place names a price beside its title: the trophy the run holds, or a line
    // saying there is none. Elsewhere the price stays empty.
    if (place->kind == PlaceKind::Barter)
        price = run.trophy ? v.text("trophy-price", {{"trophy", trail::upper(ctx.content.trophyById(*run.trophy).name)}})
                           : v.text("no-trophy");
    // Three cases come out of this below: "won" gives WON!, any other result gives LOST, and no
    // gamble at all leaves the field blank.
    std::optional<std::string> gamble = rules::gamble(run);
    std::string sub = throughLine(v) + body.line;
    std::vector<Descriptor> help;
    if (body.help) help.push_back(std::move(*body.help));
    // The body's lists are moved out here, so body must not be read after this. The subtitle and
    // the hint flag are taken from it, not moved.
    return use("place-screen",
               record({{"stamp", trail::runStamp(game)},
                       {"kind", std::string(place->does)},
                       {"gamble", gamble == std::optional<std::string>("won") ? "WON!" : gamble ? "LOST" : ""},
                       {"sub", sub},
                       {"hint", body.hint ? v.text("slot-hint") : ""},
                       {"showing", v.showing},
                       {"hurry", std::move(hurry)}}),
               {{"head", {head(v, price)}},
                {"machines", std::move(body.machines)},
                {"cards", std::move(body.cards)},
                {"tiles", std::move(body.tiles)},
                {"help", std::move(help)},
                {"actions", std::move(body.actions)},
                {"footer", std::move(body.footer)}});
}

}  // namespace screens
