// The card picker over the darkened street at a place that works on the bag: the place's head with what
// is left to do, the sunken slot holding the candidate card with its arrows and count, the work button
// named by the act and the way out; and the picker's geometry.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "src/rules/trail.h"
#include "src/screens/map_parts.h"
#include "src/screens/place.h"
#include "src/screens/screens.h"
#include "src/screens/trade.h"

namespace screens {


SlotLayout slotLayout(double width, double height, const PickerTuning& t) {
    double top = t.topPx, low = t.bottom * height - t.slotUnderPx;
    double room = std::min(width, t.maxRoomPx) - 2 * t.sidePx - 2 * (t.slotArrowGapPx + t.slotArrowRoomPx);
    double byHeight = std::max(0.0, low - top) / CARD_ASPECT;
    SlotLayout s;
    s.cardW = std::max(t.slotMinPx, std::min({t.slotCardPx, room, byHeight}));
    s.cardH = s.cardW * CARD_ASPECT;
    s.cardX = (width - s.cardW) / 2;
    s.cardY = top + (std::max(low - top, s.cardH) - s.cardH) / 2;
    double reach = s.cardW / 2 + t.slotArrowGapPx + t.slotArrowRoomPx / 2;
    s.leftArrowX = width / 2 - reach;
    s.rightArrowX = width / 2 + reach;
    s.buttonY = t.buttonY * height;
    return s;
}

GridLayout gridRule(int n, double width, double height, double gap, double caption, double largest, double near) {
    std::vector<GridLayout> all;
    double best = 0;
    for (int c = 1; c <= n; ++c) {
        int r = (n + c - 1) / c;
        double w = std::min({largest, (width - (c - 1) * gap) / c, ((height - (r - 1) * gap) / r - caption) / CARD_ASPECT});
        all.push_back({c, r, std::max(0.0, w)});
        best = std::max(best, all.back().cardW);
    }
    GridLayout pick;
    for (const GridLayout& g : all) {
        if (g.cardW < near * best) continue;
        if (pick.columns == 0 || g.rows < pick.rows || (g.rows == pick.rows && g.cardW > pick.cardW)) pick = g;
    }
    return pick;
}

namespace {

using content::PlaceKind;
using engine::Descriptor;
using engine::record;
using engine::use;
using engine::Value;

int copiesOf(const rules::Run& run, const std::string& key) {
    rules::OfferKey k = rules::splitKey(key);
    int n = 0;
    if (run.bag)
        for (const rules::SymbolInstance& s : *run.bag)
            if (s.kind() == k.kind && (k.tier < 0 || s.tier == k.tier)) ++n;
    return n;
}

int copiesOfKind(const rules::Run& run, const std::string& key) {
    std::string kind = rules::splitKey(key).kind;
    int n = 0;
    if (run.bag)
        for (const rules::SymbolInstance& s : *run.bag)
            if (s.kind() == kind) ++n;
    return n;
}

// Every stack of the bag, in symbol document order, then tier.
std::vector<std::string> stacksOf(const rules::Run& run) {
    std::vector<std::pair<std::pair<std::size_t, int>, std::string>> keyed;
    if (run.bag)
        for (const rules::SymbolInstance& s : *run.bag) {
            std::string key = rules::symbolKey(s.kind(), s.tier);
            auto found = std::find_if(keyed.begin(), keyed.end(), [&](const auto& e) { return e.second == key; });
            if (found == keyed.end()) keyed.push_back({{s.def ? s.def->index : 0, s.tier}, key});
        }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> out;
    for (auto& e : keyed) out.push_back(std::move(e.second));
    return out;
}

// The words of each act: the work button, the mark pressed into the slot, the uses left.
struct ActWords {
    std::string_view does, work, mark, one, many, verb;
};
constexpr ActWords ACTS[] = {
    {"upgrade", "FORGE PAIR", "ui-anvil", "FORGE", "FORGES", "FORGE"},
    {"cut", "REMOVE 1", "ui-shovel", "BURIAL", "BURIALS", "BURY"},
    {"double", "DOUBLE STACK", "ui-wish", "WISH", "WISHES", "WISH"},
    {"transmute", "TRANSFORM", "ui-tonic", "TONIC", "TONICS", "DOSE"},
    {"forge", "READ THE CARDS", "ui-crystal", "READING", "READINGS", "READ"},
    {"barter", "MAKE THE DEAL", "ui-contract", "", "", ""},
    {"swap", "SWAP", "ui-swap", "", "", ""},
};

const ActWords& actOf(std::string_view does) {
    for (const ActWords& a : ACTS)
        if (a.does == does) return a;
    return ACTS[0];
}

bool charmTrade(std::string_view does) { return does == "barter" || does == "swap"; }

}  // namespace

std::optional<Trade> tradeOf(const content::Content& content, const rules::Run& run) {
    if (run.phase != rules::Phase::Place || !run.place || !pickerPlace(content, run)) return std::nullopt;
    const content::PlaceDef& place = *content.places.find(*run.place);
    Trade t;
    if (std::optional<std::string> pending = rules::pendingSwap(run)) {
        t.does = "swap";
        t.trophy = content.trophies.find(*pending) != nullptr;
        if (t.trophy && run.trophy) {
            t.entries.push_back({*run.trophy, 0});
        } else if (run.charms) {
            std::vector<std::string> given = rules::barterDrops(run);
            for (const std::string& id : *run.charms)
                if (std::find(given.begin(), given.end(), id) == given.end()) t.entries.push_back({id, 0});
        }
        return t;
    }
    t.does = std::string(place.does);
    if (place.kind == PlaceKind::Cut) {
        t.left = rules::cutsLeft(run);
        if (t.left > 0 && run.bag && run.bag->size() > 1)
            for (const std::string& key : stacksOf(run)) t.entries.push_back({key, copiesOf(run, key)});
        return t;
    }
    t.left = place.kind == PlaceKind::Barter ? 0 : rules::picksLeft(run);
    if (place.kind != PlaceKind::Barter && t.left <= 0) return t;
    for (const std::string& key : rules::offerKeys(run))
        t.entries.push_back({key, place.kind == PlaceKind::Forge ? copiesOfKind(run, key) : charmTrade(t.does) ? 0 : copiesOf(run, key)});
    return t;
}

std::string tradeName(const Trade& trade, const std::string& key) {
    return (charmTrade(trade.does) ? "charm:" : "symbol:") + key;
}

namespace {

// The card's face: picture, name, grade and the count badge.
Descriptor tradeCard(const Context& ctx, const Trade& trade, const TradeEntry& entry, const std::string& state) {
    std::string pic, name, rarity;
    if (charmTrade(trade.does)) {
        if (const content::CharmDef* charm = ctx.content.charms.find(entry.key)) {
            pic = charm->picture;
            name = charm->name;
            rarity = charm->rarity;
        } else if (const content::TrophyDef* trophy = ctx.content.trophies.find(entry.key)) {
            pic = trophy->pic;
            name = trophy->name;
            rarity = "trophy";
        }
    } else {
        rules::OfferKey k = rules::splitKey(entry.key);
        if (const content::SymbolDef* symbol = ctx.content.symbols.find(k.kind)) {
            pic = trail::symbolPicture(symbol->id);
            name = symbol->name;
            rarity = symbol->rarity + (k.tier > 0 ? fmt::format(" tier-{}", k.tier) : "");
        }
    }
    bool badge = entry.count > 0 && !charmTrade(trade.does) && trade.does != "forge";
    return use("trade-card", record({{"key", "card"},
                                     {"state", rarity + (state.empty() ? "" : " " + state)},
                                     {"pic", pic},
                                     {"name", trail::upper(name)},
                                     {"badge", badge ? fmt::format("\u00d7{}", entry.count) : std::string()}}));
}

// "2 FORGES LEFT", "NOTHING LEFT TO BURY", or the barter's and the swap's own lines.
std::string subLine(const Context& ctx, const Trade& trade, const rules::Run& run, int capacity) {
    auto text = [&](const std::string& id, std::map<std::string, std::string, std::less<>> values = {}) {
        return ctx.content.locationText(id, values);
    };
    if (trade.does == "barter") return text("trade-barter-sub");
    if (trade.does == "swap") {
        if (trade.trophy) return text("swap-trophy-sub");
        int give = static_cast<int>(trade.entries.size()) - capacity + 1;
        return text("swap-sub", {{"capacity", std::to_string(capacity)}, {"give", std::to_string(give)}});
    }
    const ActWords& a = actOf(trade.does);
    if (trade.left <= 0) return fmt::format("NOTHING LEFT TO {}", a.verb);
    if (trade.entries.empty()) return fmt::format("NO {} LEFT", a.many);
    std::string line = fmt::format("{} {} LEFT", trade.left, trade.left == 1 ? a.one : a.many);
    return trade.does == "forge" ? line + " \u00b7 FREE" : line;
}

// The slot's card size for the window, as one of the sheet's sizes.
std::string slotSize() {
    const engine::ViewportInfo& vp = engine::currentViewport();
    double w = slotLayout(vp.width, vp.height).cardW;
    return w >= 140 ? "big" : w >= 110 ? "mid" : "small";
}

}  // namespace

std::optional<Descriptor> tradeScreen(const Context& ctx, const state::GameState& game, const state::ViewState& view) {
    if (view.screen != state::Screen::Run || !game.run || view.review || view.panel != state::Panel::None || view.unboxing ||
        view.history)
        return std::nullopt;
    const rules::Run& run = *game.run;
    std::optional<Trade> trade = tradeOf(ctx.content, run);
    if (!trade) return std::nullopt;
    const content::PlaceDef& place = *ctx.content.places.find(*run.place);
    state::Controller* c = &ctx.controller;
    const ActWords& act = actOf(trade->does);
    const int n = static_cast<int>(trade->entries.size());
    int picked = -1;
    for (int i = 0; i < n; ++i)
        if (view.pick == tradeName(*trade, trade->entries[static_cast<std::size_t>(i)].key)) picked = i;
    // An act under way shows its result card (`got`); the buttons, arrows and counter wait for it.
    const bool working = view.got.has_value() && picked >= 0;
    auto pickAt = [&](int i) {
        std::string name = tradeName(*trade, trade->entries[static_cast<std::size_t>((i % n + n) % n)].key);
        return Value::handler([c, name] { c->select(name); });
    };

    std::vector<Descriptor> seat, buttons;
    std::string counter;
    if (picked >= 0) {
        seat.push_back(tradeCard(ctx, *trade, trade->entries[static_cast<std::size_t>(picked)],
                                 working ? "working " + trade->does : ""));
        if (n > 1 && !working) counter = fmt::format("{} OF {}", picked + 1, n);
    }
    const bool steps = n > 1 && !working;
    Value next = n > 0 && !working ? pickAt(picked + 1) : Value::handler([] {});
    Value back = n > 0 && !working ? pickAt(picked < 0 ? -1 : picked - 1) : Value::handler([] {});
    // A swipe to the left steps forward; a tap on the slot steps too.
    Value swipe = n > 0 && !working ? Value::handler([c, trade = *trade, picked, n](const Value& way) {
        int i = way.text() == "left" ? picked + 1 : picked < 0 ? -1 : picked - 1;
        c->select(tradeName(trade, trade.entries[static_cast<std::size_t>((i % n + n) % n)].key));
    })
                                    : Value::handler([](const Value&) {});

    if (!working && n > 0) {
        bool live = picked >= 0;
        std::string key = live ? trade->entries[static_cast<std::size_t>(picked)].key : std::string();
        Value work = Value::handler([] {});
        if (live) {
            if (trade->does == "swap") {
                work = trail::onRun(ctx, game, [c, key] {
                    c->clearSelection();
                    c->giveUpForSwap(key);
                });
            } else if (trade->does == "cut") {
                std::optional<int> uid;
                rules::OfferKey k = rules::splitKey(key);
                for (const rules::SymbolInstance& s : *run.bag)
                    if (s.kind() == k.kind && s.tier == k.tier) {
                        uid = s.uid;
                        break;
                    }
                // The burial is applied at once and the card falls into the ground (`got`) while the work
                // button waits: a double tap buries one.
                std::string name = tradeName(*trade, key);
                if (uid)
                    work = trail::onRun(ctx, game, [c, u = *uid, name] {
                        c->bury(u, false);
                        c->sceneReport([&](state::ViewState& v) {
                            if (v.pick == name) v.got = name;
                        });
                    });
            } else {
                if (trade->does == "barter")
                    work = trail::onRun(ctx, game, [c, key] {
                        c->clearSelection();
                        c->chooseOffer(key);
                    });
                else
                    work = trail::onRun(ctx, game, [c, key] { c->chooseOffer(key); });
            }
        }
        std::string label = trade->does == "swap" && trade->trophy ? "BURY & SWAP" : std::string(act.work);
        buttons.push_back(trail::button("work", label, live ? "primary" : "off", std::move(work)));
    }
    if (!working) {
        bool fresh = trade->does == "cut" ? trade->left >= place.amount : trade->left >= std::max(1, place.amount);
        bool spent = n == 0;
        std::string leaveLabel = trade->does == "swap" ? "KEEP MINE" : (fresh && !spent && trade->does != "barter") ? "SKIP" : "RETURN TO MAP";
        Value leave = trade->does == "swap" ? trail::onRun(ctx, game, [c] { c->cancelSwapView(); })
                                            : trail::onRun(ctx, game, [c] { c->leavePlaceView(); });
        buttons.push_back(trail::button("way-back", leaveLabel, spent ? "primary" : "", std::move(leave)));
    }

    std::string price;
    if (place.kind == PlaceKind::Barter)
        price = run.trophy ? ctx.content.locationText("trophy-price", {{"trophy", trail::upper(ctx.content.trophyById(*run.trophy).name)}})
                           : ctx.content.locationText("no-trophy", {});
    int capacity = place.kind == PlaceKind::Barter ? rules::RULES.MAX_CHARMS : rules::maxCharms(run);
    Descriptor head = use("trail-head", record({{"key", "head"},
                                                {"pic", place.pic},
                                                {"title", trail::upper(place.name)},
                                                {"price", price},
                                                {"sub", subLine(ctx, *trade, run, capacity)}}),
                          {{"ledger", placeLedger(ctx, view, run)}});
    std::string classes = trade->does + " " + slotSize();
    if (picked < 0) classes += " empty";
    if (working) classes += " working";
    if (run.placeState.arrival && !placeLedger(ctx, view, run).empty()) classes += " risky";
    return use("trade", record({{"stamp", trail::runStamp(game)},
                                {"classes", classes},
                                {"mark", n > 0 ? std::string(act.mark) : std::string()},
                                {"hint", picked < 0 && n > 0 ? ctx.content.locationText("slot-hint", {}) : std::string()},
                                {"counter", counter},
                                {"steps", steps},
                                {"slotted", n > 0},
                                {"next", std::move(next)},
                                {"back", std::move(back)},
                                {"swipe", std::move(swipe)},
                                {"tapSlot", n > 0 && !working ? pickAt(picked + 1) : Value::handler([] {})}}),
               {{"head", {std::move(head)}}, {"card", std::move(seat)}, {"buttons", std::move(buttons)}});
}

}  // namespace screens
