// The trail map: the street from the town gate up to the Devil's casino, its forks of places, the
// outlaws at their plazas, the band of the run's figures and the sign that says what is picked.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "src/rules/mods.h"
#include "src/rules/rules.h"
#include "src/rules/trail.h"
#include "src/screens/map_parts.h"
#include "src/screens/screens.h"
#include "src/view/map_paint.h"
#include "src/view/street_layout.h"

namespace screens {

namespace {

using engine::Descriptor;
using engine::record;
using engine::use;
using engine::Value;
using rules::Phase;
using state::Flyover;
using view::StreetBlock;
using view::StreetLayout;
using view::StreetPoint;

// A run that is won or lost has no next outlaw to mark, so the drawing code pairs this test with
// t.next, which stays a valid index after the end.
bool ended(const rules::Run& run) { return run.phase == Phase::Lost || run.phase == Phase::Won; }

// Where the player stands on the trail, worked out once per drawing.
struct Trail {
    // References, so a Trail must not outlive the content or the run; mapScreen keeps it as a
    // local for one drawing. These two and street come first because mapScreen fills them by
    // position in braces and assigns the rest afterwards.
    const content::Content& content;
    const rules::Run& run;
    StreetLayout street;
    // Depends on the pick as well as the run, so tapping a place can move the rider and the drawn
    // route.
    view::StreetRoute route;
    int fork = -1;           // the fork offered now
    bool choosing = false;   // its places are still to be chosen
    bool ready = false;      // the next outlaw may be called out
    // Looking back over an ended run: taps then just select, and the RIDE IN and FIGHT buttons are
    // withheld.
    bool review = false;
    // Clamped to the last outlaw, so with every outlaw beaten it still names the last one rather
    // than running off the list.
    int next = 0;            // the next outlaw's index

    // An empty string means that nothing is recorded for the fork. The default fork of -1 and
    // forks beyond the route get the same answer, so callers need no range check.
    std::string routeAt(int f) const {
        return f >= 0 && f < static_cast<int>(run.route.size()) ? run.route[static_cast<std::size_t>(f)] : std::string();
    }
};

// The key serves both as the drawn item's identity and as the value of view.pick, and signFor
// takes it apart again. A change of format here must be matched there and in the prefix test in
// building.
std::string placeKey(int fork, std::string_view id) { return fmt::format("place:{}:{}", fork, id); }
std::string outlawKey(std::string_view id) { return "outlaw:" + std::string(id); }

// Null when the content has no such id; both callers test for it and go on without the place.
const content::PlaceDef* placeOf(const content::Content& c, std::string_view id) { return c.places.find(id); }

// The medallion on a building, by what the place does.
std::string medallion(const content::PlaceDef& place) {
    using K = content::PlaceKind;
    // Kinds that share a picture are grouped; a kind not listed falls back to the place's own
    // picture.
    switch (place.kind) {
        case K::Mystery: return "ui-mystery";
        case K::Cut: return "ui-shovel";
        case K::Upgrade: case K::LevelAll: case K::Forge: case K::Transmute: case K::Double: return "ui-upgrade";
        case K::Row: case K::Reel: case K::Machine: case K::Grow: return "ui-machine";
        case K::Coins: case K::Bounty: case K::Income: return "ui-coin";
        case K::Charm: case K::Duel: return "ui-strongbox";
        case K::Symbol: return "ui-saddlebag";
        case K::Trophy: return "ui-safe";
        default: return place.pic;
    }
}

// Rounds to whole pixels, halves going away from zero: 12.5 becomes 13 and -12.5 becomes -13.
std::string at(double x, double y) { return fmt::format("left: {}px; top: {}px", std::lround(x), std::lround(y)); }

// The price of a risky place, with what a charm takes off it.
std::string priceText(const Trail& t, const content::PlaceDef& place) {
    if (!place.risky) return {};
    std::string text = t.content.riskText(place);
    // A percentage: 50 is put in words, other positive cuts are shown as a number, so 25 adds a
    // note of 25% off, and zero adds nothing.
    int cut = rules::mods(t.run).trailBossPct;
    if (cut == 50) text += " (Trail Boss: halved)";
    else if (cut > 0) text += fmt::format(" (Trail Boss: \u2212{}%)", cut);
    return text;
}

// ---- The street ----

Descriptor building(const Context& ctx, const state::GameState& game, const state::ViewState& view, const Trail& t,
                    int fork, int lot, const content::PlaceDef& place) {
    std::string key = placeKey(fork, place.id);
    std::string chosen = t.routeAt(fork);
    // Until the first outlaw is beaten no fork is open, so each one counts as ahead, even the one
    // currentFork names. With one beaten and t.fork at 1, fork 0 is past, fork 1 is here and fork
    // 2 is ahead.
    bool here = fork == t.fork && t.run.beaten > 0, past = fork < t.fork && t.run.beaten > 0;
    bool choosing = here && t.choosing;
    bool picked = view.pick == key;
    std::vector<std::string> states = {past ? "past" : here ? "here" : "ahead"};
    if (lot == 1) states.push_back("second");
    if (place.risky) states.push_back("risky");
    if (picked) states.push_back("picked");
    // Dims the other place only when the pick lies in this same fork; picking an outlaw or a charm
    // leaves both lots as they were. The closing colon in the prefix keeps fork 1 from matching a
    // key that starts with "place:10:".
    bool otherPicked = choosing && view.pick && !picked && view.pick->rfind(fmt::format("place:{}:", fork), 0) == 0;
    if (otherPicked) states.push_back("unselected");
    bool visited = !chosen.empty() && chosen == place.id;
    // A past fork's building that was not the one ridden to.
    if (past && !visited) states.push_back("passed-over");
    if (visited) states.push_back("visited");
    // A picked place still reads AVAILABLE until view.standing names it too, so the two must agree
    // before the tag changes.
    std::string tag = choosing ? (picked && view.standing == key ? "SELECTED" : "AVAILABLE") : "";
    // Handlers run after this function has returned, so they copy this pointer and the key instead
    // of capturing locals by reference. The controller itself must outlive the drawing.
    state::Controller* c = &ctx.controller;
    // A place open to choice goes through tapPlace, which gets the id as well; the rest are merely
    // selected, so that the sign can describe them.
    Value tap = choosing && !t.review ? Value::handler([c, key, id = place.id] { c->tapPlace(key, id); })
                                      : Value::handler([c, key] { c->select(key); });
    StreetPoint lotAt = t.street.lot(fork, lot);
    std::string joined;
    // Joins the words with single spaces, as in "here second risky picked".
    for (const std::string& s : states) joined += (joined.empty() ? "" : " ") + s;
    return use("map-building", record({{"key", key},
                                       {"state", joined},
                                       {"tap", tap},
                                       {"at", at(lotAt.x, lotAt.y)},
                                       {"pic", "building-" + place.building},
                                       {"medal", medallion(place)},
                                       {"name", trail::upper(place.name)},
                                       {"risky", place.risky},
                                       {"visited", visited},
                                       {"tag", tag}}));
}

Descriptor outlawOnStreet(const Context& ctx, const state::ViewState& view, const Trail& t, int index) {
    const content::OutlawDef& o = t.content.outlawAt(index);
    std::string key = outlawKey(o.id);
    // The check for an ended run is needed because t.next keeps pointing at an outlaw after the
    // run is over.
    bool beaten = index < t.run.beaten, next = index == t.next && !ended(t.run);
    // Decides both the "ready" look and which handler the tap gets, so the figure cannot look
    // ready while its tap merely selects.
    bool callable = next && t.ready && !t.review;
    bool picked = view.pick == key;
    std::string state = beaten ? "beaten" : next ? (callable ? "next ready" : "next") : "ahead";
    if (o.id == "devil") state += " devil";
    if (picked) state += " picked";
    // The duel mark goes to the picked outlaw. With nothing picked the next one wears it, and a
    // pick of something else, even a place or a charm, takes it away from them.
    bool duel = picked || (!view.pick && next);
    state::Controller* c = &ctx.controller;
    Value tap = callable ? Value::handler([c, key] { c->tapOutlaw(key); }) : Value::handler([c, key] { c->select(key); });
    StreetPoint p = t.street.plaza(index);
    // The plaza point is the figure's centre, so half the size is taken off to get its corner: at
    // x 195 a 90 px figure starts at 150 and the devil's 104 px one at 143.
    double size = o.id == "devil" ? 104 : 90;
    return use("map-outlaw", record({{"key", key},
                                     {"state", state},
                                     {"tap", tap},
                                     {"at", at(p.x - size / 2, p.y - size / 2)},
                                     {"pic", "outlaw-" + o.id},
                                     {"mark", duel ? std::string("duel") : "outlaw-" + o.id},
                                     {"name", o.name},
                                     {"ready", callable}}));
}

// The rider stands on the route: under the outlaw to call out, at the place picked, at the fork's
// waiting point or at the town gate, with the arrow when the route leads somewhere.
Descriptor rider(const Trail& t) {
    StreetPoint spot = t.route.marker;
    // With no active stretch, the rider comes from the last point already travelled. The history
    // must then hold at least one point, since back() on an empty vector is undefined.
    StreetPoint from = t.route.active.empty() ? t.route.history.back() : t.route.active.front();
    bool arrow = t.route.destination && !ended(t.run);
    return use("map-rider", record({{"key", "rider"},
                                    {"x", spot.x},
                                    {"y", spot.y},
                                    {"fromX", from.x},
                                    {"fromY", from.y},
                                    {"arrow", arrow},
                                    {"pic", "townsfolk-gunslinger-" + t.run.gunslinger},
                                    {"at", at(spot.x + 6, spot.y - 22)}}));
}

// The picture's name doubles as the key, so names within one list need to be distinct.
Descriptor strip(const std::string& pic, double x, double y) {
    return use("map-strip", record({{"key", pic}, {"pic", pic}, {"at", at(x, y)}}));
}

std::vector<Descriptor> strips(const std::vector<std::string>& pictures, double x, double y) {
    std::vector<Descriptor> out;
    // Pictures are stacked downward at a fixed step, so their order in the list is their order on
    // the street.
    for (std::size_t n = 0; n < pictures.size(); ++n) out.push_back(strip(pictures[n], x, y + view::MAP_STRIP * static_cast<double>(n)));
    return out;
}

// The painted street's slots: the paper and margins reach past the column on both sides and 136 px
// above and below; the ink and the route lie over the column itself.
std::vector<std::pair<std::string, std::vector<Descriptor>>> paintedSlots(const Trail& t) {
    // The sheet is asked for at no less than the column's 390 px, however narrow the viewport.
    view::MapSheet sheet = view::mapSheet(std::max(390.0f, engine::currentViewport().width), t.street);
    // Centres the sheet on the column: a sheet 1000 px wide starts at (390 - 1000) / 2 = -305.
    double left = (390.0 - sheet.width) / 2, top = -view::MAP_BLEED;
    const view::StreetRoute& r = t.route;
    auto layer = [&](view::RouteLayer l, const std::vector<StreetPoint>& points) {
        return strips(view::routePictures(l, points, r.holes, t.street), 0, 0);
    };
    std::vector<StreetPoint> active = r.active;
    // Each slot is present even when it has nothing to show. Margins need a sheet of at least
    // MAP_RANGE_MIN, and the choices disappear once the route has a destination, leaving the
    // active line to show the way.
    return {{"paper", strips(view::paperPictures(sheet), left, top)},
            {"margins", sheet.width >= view::MAP_RANGE_MIN ? strips(view::marginPictures(sheet), left, top) : std::vector<Descriptor>{}},
            {"ink", strips(view::inkPictures(t.street), 0, 0)},
            {"history", layer(view::RouteLayer::History, r.history)},
            {"choices", r.destination ? std::vector<Descriptor>{} : layer(view::RouteLayer::Choices, r.choices)},
            {"active", layer(view::RouteLayer::Active, active)}};
}

// The survey's words: the compass letter and title at the far end, the parcels' names in the margins.
std::vector<Descriptor> surveyWords(const Trail& t) {
    std::vector<Descriptor> out;
    // Here x is the middle of the text box and y its top: the title at 195 with a width of 380
    // starts at 5.
    auto words = [&](const std::string& key, const std::string& cls, const std::string& text, double x, double y, double w) {
        out.push_back(use("map-words", record({{"key", key}, {"state", cls}, {"text", text},
                                                {"at", fmt::format("left: {}px; top: {}px; width: {}px", std::lround(x - w / 2),
                                                                   std::lround(y), std::lround(w))}})));
    };
    words("north", "north", "N", 195, 65 - 15, 60);
    words("title", "title", "THE EMBERLANE TRAIL", 195, 217 - 19, 380);
    words("survey", "survey", "A survey of the Strip · 1890", 195, 241 - 12, 380);
    view::MapSheet sheet = view::mapSheet(std::max(390.0f, engine::currentViewport().width), t.street);
    // Must agree with the offset in paintedSlots, or the names would drift off the painted
    // parcels.
    double left = (390.0 - sheet.width) / 2;
    // Counts lines across all the parcels, not within each one, so no two lines share a key.
    int n = 0;
    for (const view::Parcel& p : view::marginParcels(sheet)) {
        // Moves from the sheet's coordinates to the column's by taking off the bleed, then raises
        // the first line so that the block stays centred. Lines are 12 * 1.35 = 16.2 px apart, so
        // three lines start 16.2 px higher than one. The size is made a double before the
        // subtraction, as an unsigned zero less one would wrap round.
        double y = p.y + 0.46 * p.h - view::MAP_BLEED - 12 * 1.35 * (static_cast<double>(p.label.size()) - 1) / 2 - 8;
        for (const std::string& line : p.label) {
            words(fmt::format("parcel-{}", n++), "parcel", line, left + p.x + p.w / 2, y, 0.8 * p.w);
            y += 12 * 1.35;
        }
    }
    out.push_back(use("map-compass", record({{"key", "compass"}, {"at", at(290, t.street.start + 150)}})));
    return out;
}

std::vector<Descriptor> streetItems(const Context& ctx, const state::GameState& game, const state::ViewState& view,
                                    const Trail& t) {
    std::vector<Descriptor> out;
    // Safe to dereference here because mapScreen has already turned away a run without a trail.
    const auto& trail = *t.run.trail;
    for (int f = 0; f < static_cast<int>(trail.size()); ++f) {
        const auto& places = trail[static_cast<std::size_t>(f)];
        // The street is drawn with two lots to a fork, so further places are left out. An unknown
        // id leaves its lot empty, and the other place keeps its own side.
        for (std::size_t lot = 0; lot < places.size() && lot < 2; ++lot) {
            if (const content::PlaceDef* p = placeOf(t.content, places[lot]))
                out.push_back(building(ctx, game, view, t, f, static_cast<int>(lot), *p));
        }
    }
    for (int i = 0; i < static_cast<int>(t.content.outlaws.size()); ++i) out.push_back(outlawOnStreet(ctx, view, t, i));
    out.push_back(rider(t));
    return out;
}

// The scroll rest: the block stood at sits just above the sign; once the next outlaw may be called out
// their block's top stays in view too. A new run's first look rests at the far end (its glide is the
// sheet's, by the street's `linger` and `pan` classes).
std::string restStyle(const state::ViewState& view, const Trail& t) {
    // Applies while the view lingers; during the pan the ordinary rest below is used.
    if (view.flyover == Flyover::Linger) return "scroll-home: 100000";
    // The choice goes in steps, each overriding the one before: the current fork's block, then the
    // next outlaw's if they are ready or there is no fork block, then none at all while no outlaw
    // is beaten. The order of these lines matters.
    const StreetBlock* block = t.fork >= 0 ? t.street.blockOfFork(t.fork) : nullptr;
    if (t.ready || !block) block = t.street.blockOfOutlaw(t.next);
    // Dropping the block also drops the reach, so a new run rests at 0 even though its first
    // outlaw may be ready.
    if (t.run.beaten == 0) block = nullptr;
    double home = block ? block->home : 0;
    std::string reach = t.ready && block ? fmt::format("; scroll-reach: {}", std::lround(block->reach)) : "";
    return fmt::format("scroll-home: {}{}", std::lround(home), reach);
}

// ---- The band ----

// On a phone, more than three chips leave the purse and the bag's line for one of their own.
bool tallBand(const Trail& t) {
    // Missing charms count as none and the trophy as one chip, so three charms fit on the line but
    // three and a trophy do not.
    std::size_t chips = (t.run.charms ? t.run.charms->size() : 0) + (t.run.trophy ? 1 : 0);
    return chips > 3 && !engine::isWide(engine::currentViewport(), 600);
}

Descriptor band(const Context& ctx, const state::GameState& game, const state::ViewState& view, const Trail& t) {
    std::vector<Descriptor> mugs, chips;
    for (int i = 0; i < static_cast<int>(t.content.outlaws.size()); ++i) {
        const content::OutlawDef& o = t.content.outlawAt(i);
        // The same three states as on the street, without the "ready" that the figures there can
        // carry.
        std::string state = i < t.run.beaten ? "beaten" : i == t.next && !ended(t.run) ? "next" : "ahead";
        mugs.push_back(use("map-mug", record({{"key", o.id}, {"state", state}, {"pic", "outlaw-" + o.id}})));
    }
    state::Controller* c = &ctx.controller;
    auto chip = [&](const std::string& id, const std::string& pic, bool trophy) {
        // Trophies use the charm prefix too; signFor tells them apart by looking the id up among
        // the charms first and then the trophies.
        std::string key = "charm:" + id;
        std::string state = std::string(view.pick == key ? "picked" : "") + (trophy ? " trophy" : "");
        chips.push_back(use("map-chip", record({{"key", id},
                                                 {"state", state},
                                                 {"pic", pic},
                                                 {"trophy", trophy},
                                                 {"tap", Value::handler([c, key] { c->select(key); })}})));
    };
    // Charms may be null, and an id the content does not know gets no chip.
    if (t.run.charms)
        for (const std::string& id : *t.run.charms)
            if (const content::CharmDef* def = t.content.charms.find(id)) chip(id, def->picture, false);
    if (t.run.trophy)
        if (const content::TrophyDef* def = t.content.trophies.find(*t.run.trophy)) chip(def->id, def->pic, true);
    int bag = t.run.bag ? static_cast<int>(t.run.bag->size()) : 0;
    // From 600 wide the mugs and the purse share one line.
    bool wide = engine::isWide(engine::currentViewport(), 600);
    return use("map-band", record({{"key", "band"},
                                   {"state", std::string(wide ? "wide" : tallBand(t) ? "tall" : "")},
                                   {"coins", t.run.coins},
                                   {"bagSize", bag},
                                   {"bag", Value::handler([c] { c->openBag(); })}}),
               {{"mugs", mugs}, {"chips", chips}});
}

// ---- The sign ----

struct Sign {
    // The look of the sign when nothing else sets it; the functions below replace this word or add
    // to it.
    std::string state = "idle";
    std::string pic, title, text, price;
    std::vector<Descriptor> buttons;
};

// The singular is for exactly 1, so zero reads "0 turns".
std::string plural(int n, std::string_view one, std::string_view many) {
    return fmt::format("{} {}", n, n == 1 ? one : many);
}

// A fight's coins all told: the turns' gains and losses, the reward, the bounty and the interest.
int fightNet(const rules::FinishedFight& f) {
    // Parts that were never set count as zero, so a fight without a bounty still adds up.
    int net = f.reward.value_or(0) + f.bounty.value_or(0) + f.interest.value_or(0);
    // Compares the coins before the first turn with those after the last, so the turns in between
    // need no summing. From 10 coins down to 4, with a reward of 5 and interest of 1, the net is 6
    // - 6 = 0.
    if (f.turns && !f.turns->empty()) net += f.turns->back().after.coins - f.turns->front().before.coins;
    return net;
}

// Uses the true minus sign and so formats the positive amount after it; zero comes out as "+0".
std::string signedCoins(int n) { return n < 0 ? fmt::format("\u2212{}", -n) : fmt::format("+{}", n); }

// Fills in the words, the state and any TURNS button, but leaves FIGHT to signFor, which knows
// whether the outlaw may be called out from where it is used.
void outlawSign(const Context& ctx, const state::GameState& game, const Trail& t, int index, Sign& sign) {
    const content::OutlawDef& o = t.content.outlawAt(index);
    std::string name = trail::nameForm(o.name);
    sign.pic = "outlaw-" + o.id + "-full";
    sign.title = o.name + ": " + trail::upper(o.alias);
    sign.state = "outlaw sized";
    if (o.id == "devil") sign.state += " devil";
    state::Controller* c = &ctx.controller;
    const auto* fights = t.run.fights.get();
    // Outlaws fall in order, so the number beaten is also the index of the one who was being faced
    // when the run was lost.
    bool lastOfLost = t.run.phase == Phase::Lost && index == t.run.beaten;
    // Without a list of fights a beaten outlaw falls to the last branch and shows their hint.
    if (index < t.run.beaten && fights) {
        sign.state += " beaten";
        // Matched by the outlaw's index stored in the record, not by the record's place in the
        // list.
        auto it = std::find_if(fights->begin(), fights->end(), [&](const rules::FinishedFight& f) { return f.outlaw == index; });
        if (it != fights->end()) {
            int turns = it->turns ? static_cast<int>(it->turns->size()) : 0;
            sign.text = turns > 0 ? fmt::format("Here lies {}. Brought down in {}, {} coins all told.", name,
                                                plural(turns, "turn", "turns"), signedCoins(fightNet(*it)))
                                  : fmt::format("Here lies {}. Brought down, and their bounty paid.", name);
            if (turns > 0) {
                // The history is opened by position in the fights list, which is why the index is
                // worked out from the iterator and not taken from the outlaw.
                int fight = static_cast<int>(it - fights->begin());
                sign.buttons.push_back(trail::button("TURNS", "", trail::onRun(ctx, game, [c, fight] { c->openHistory(fight, false); })));
            }
        }
    } else if (lastOfLost) {
        int turns = t.run.fight && t.run.fight->log ? static_cast<int>(t.run.fight->log->size()) : 0;
        // The full stop is held back so that the turns can be added, as in "cleaned you out here
        // after 3 turns."
        sign.text = t.run.abandoned ? fmt::format("You gave up the run here, facing {}", name) : fmt::format("{} cleaned you out here", name);
        if (turns > 0) sign.text += fmt::format(" after {}", plural(turns, "turn", "turns"));
        sign.text += ".";
        // No index is passed, since these turns come from the run's own fight and not from the
        // finished ones.
        if (turns > 0) sign.buttons.push_back(trail::button("TURNS", "", trail::onRun(ctx, game, [c] { c->openHistory(std::nullopt, false); })));
    } else {
        sign.text = o.hint;
    }
}

// The pick is tried first as a place, then as an outlaw, then as a charm or trophy. A pick whose
// id is not found falls through to the review's words or the next outlaw, so a stale pick still
// gives a full sign.
Sign signFor(const Context& ctx, const state::GameState& game, const state::ViewState& view, const Trail& t) {
    Sign sign;
    state::Controller* c = &ctx.controller;
    const std::string pick = view.pick.value_or("");
    if (pick.rfind("place:", 0) == 0) {
        // The search starts at 6, the length of "place:". For "place:3:x" the colon is at 7, so
        // the fork is "3" and the id is what follows from 8.
        std::size_t colon = pick.find(':', 6);
        int fork = std::atoi(pick.substr(6, colon - 6).c_str());
        std::string id = colon == std::string::npos ? std::string() : pick.substr(colon + 1);
        if (const content::PlaceDef* place = placeOf(t.content, id)) {
            // The fork must match because the sign can also describe places elsewhere on the
            // trail; those get their text but no button.
            bool choice = fork == t.fork && t.choosing && t.run.beaten > 0 && !t.review;
            sign.state = place->risky ? "place risky" : "place";
            sign.pic = "building-" + place->building;
            sign.title = trail::upper(place->name);
            // The current fork also reads "Further up the street" when it cannot be chosen from,
            // as does each fork before the first win.
            std::string prefix = choice ? "" : fork < t.fork && t.run.beaten > 0 ? "Back down the street: " : "Further up the street: ";
            sign.text = prefix + place->text;
            sign.price = priceText(t, *place);
            if (choice)
                sign.buttons.push_back(trail::button("RIDE IN", place->risky ? "danger" : "primary",
                                                     trail::onRun(ctx, game, [c, id] { c->goToPlace(id); })));
            return sign;
        }
    }
    if (pick.rfind("outlaw:", 0) == 0) {
        std::string id = pick.substr(7);
        if (const content::OutlawDef* o = t.content.outlaws.find(id)) {
            int index = static_cast<int>(o->index);
            outlawSign(ctx, game, t, index, sign);
            // Unlike the fallback below, this outlaw may be anyone on the street, so the button
            // needs them to be the next one.
            if (index == t.next && t.ready && !t.review && !ended(t.run))
                sign.buttons.push_back(trail::button("FIGHT", "danger", trail::onRun(ctx, game, [c] { c->rideOut(); })));
            return sign;
        }
    }
    if (pick.rfind("charm:", 0) == 0) {
        std::string id = pick.substr(6);
        // Set before either lookup; if both fail, the code below writes its own state over it.
        sign.state = "charm";
        if (const content::CharmDef* charm = t.content.charms.find(id)) {
            sign.pic = charm->picture;
            sign.title = trail::upper(charm->name);
            sign.text = trail::painted(t.content, t.content.charmDescription(*charm));
            return sign;
        }
        if (const content::TrophyDef* trophy = t.content.trophies.find(id)) {
            sign.pic = trophy->pic;
            sign.title = trail::upper(trophy->name);
            sign.text = trail::painted(t.content, t.content.trophyDescription(*trophy));
            return sign;
        }
    }
    if (t.review) {
        sign.state = "idle";
        // After a win the number beaten can equal the number of outlaws, one past the last index,
        // so it is held to the last.
        const content::OutlawDef& o = t.content.outlawAt(std::min(t.run.beaten, static_cast<int>(t.content.outlaws.size()) - 1));
        sign.title = t.run.phase == Phase::Won ? "WINNER"
                     : t.run.abandoned        ? "GAVE UP AT " + trail::upper(o.name)
                                              : "BUSTED BY " + trail::upper(o.name);
        sign.text = "Tap an outlaw to see how the fight went, turn by turn.";
        return sign;
    }
    if (t.next < static_cast<int>(t.content.outlaws.size())) {
        outlawSign(ctx, game, t, t.next, sign);
        // Readiness requires the map phase, so an ended run cannot offer the fight here.
        if (t.ready) sign.buttons.push_back(trail::button("FIGHT", "danger", trail::onRun(ctx, game, [c] { c->rideOut(); })));
        // Must follow outlawSign, which writes its own state; this replaces it so that the sign
        // shows the next outlaw at rest, not as picked.
        sign.state = "idle outlaw sized";
    }
    return sign;
}

}  // namespace

std::optional<Descriptor> mapScreen(const Context& ctx, const state::GameState& game, const state::ViewState& view) {
    // No value means that the map is not the screen to draw. These checks also guard the
    // dereferences of the run and its trail further down.
    if (view.screen != state::Screen::Run || !game.run || !game.run->trail) return std::nullopt;
    const rules::Run& run = *game.run;
    // The view's flag alone is not enough: the run must be over as well, so a run in play is never
    // shown as a review.
    bool review = view.review && ended(run);
    if (run.phase != Phase::Map && !review) return std::nullopt;
    // The bag is the one panel the map stays drawn under.
    if (view.panel != state::Panel::None && view.panel != state::Panel::Bag) return std::nullopt;
    if (view.history) return std::nullopt;

    // The street comes first because the route is laid on it. The remaining fields must be set
    // before signFor and the slot builders read them.
    Trail t{ctx.content, run, view::streetLayout(ctx.content, run.forks)};
    t.route = view::streetRoute(ctx.content, run, t.street, view.pick);
    t.fork = rules::currentFork(run);
    // An empty list of places means that there is nothing left to choose at the current fork.
    t.choosing = !rules::forkPlaces(run).empty();
    t.ready = run.phase == Phase::Map && rules::gapDone(run);
    t.review = review;
    t.next = std::min(run.beaten, static_cast<int>(ctx.content.outlaws.size()) - 1);

    Sign sign = signFor(ctx, game, view, t);
    state::Controller* c = &ctx.controller;
    std::vector<Descriptor> reviewButtons;
    // The review's buttons are left out while the bag is open.
    if (review && view.panel == state::Panel::None) {
        reviewButtons.push_back(trail::button("RESULTS", "primary", Value::handler([c] { c->endReview(); })));
        if (view.past) reviewButtons.push_back(trail::button("PAST RUNS", "", Value::handler([c] { c->openPastRuns(); })));
    }
    std::string flyover = view.flyover == Flyover::Linger ? "linger" : view.flyover == Flyover::Pan ? "pan" : "";
    // An empty value when no flyover is running, so there is no skip to tap.
    Value skip = view.flyover != Flyover::None ? Value::handler([c] { c->skipFlyover(); }) : Value();
    Descriptor signD = use("map-sign", record({{"key", "sign"},
                                               {"state", sign.state},
                                               {"pic", sign.pic},
                                               {"title", sign.title},
                                               {"text", sign.text},
                                               {"price", sign.price}}),
                           {{"buttons", sign.buttons}});
    std::vector<std::pair<std::string, std::vector<Descriptor>>> slots = paintedSlots(t);
    slots.push_back({"band", {band(ctx, game, view, t)}});
    slots.push_back({"survey", surveyWords(t)});
    slots.push_back({"street", streetItems(ctx, game, view, t)});
    slots.push_back({"review", reviewButtons});
    slots.push_back({"sign", {signD}});
    return use("map-screen",
               record({{"stamp", trail::runStamp(game)},
                       {"state", std::string(review ? "review" : "") + (tallBand(t) ? " tall-band" : "")},
                       {"flyover", flyover},
                       {"rest", restStyle(view, t)},
                       {"skip", skip},
                       {"column", fmt::format("height: {}px", std::lround(t.street.height))}}),
               slots);
}

}  // namespace screens
