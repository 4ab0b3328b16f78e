// The card picker over the darkened street at a place that works on the bag: the place's head with what
// is left to do, the sunken slot holding the candidate card with its arrows and count, the work button
// named by the act and the way out; and the picker's geometry.
#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// The heading's room: one line of the title font.
double titleRoom(const DialogTuning& t) { return t.titleFontPx * 1.6; }

// The height left for the cards, with the pager's room or without.
double cardsRoom(double height, bool paged, const DialogTuning& t) {
    double board = t.bottom * height - t.topPx;
    return board - 2 * t.padPx - titleRoom(t) - t.gapPx - (paged ? t.pagerPx + t.gapPx : 0);
}

// As many of the least cards as fit across times as many rows as fit down, at most a page's size.
int pageRoom(double width, double room, int pageSize, const DialogTuning& t) {
    int across = std::max(1, static_cast<int>((width + t.cardGapPx) / (t.minCardPx + t.cardGapPx)));
    double row = t.minCardPx * CARD_ASPECT + t.captionRoomPx + t.cardGapPx;
    int down = std::max(1, static_cast<int>((room + t.cardGapPx) / row));
    return std::max(1, std::min(pageSize, across * down));
}

}  // namespace

DialogLayout dialogLayout(double width, double height, int n, int pageSize, const DialogTuning& t) {
    DialogLayout d;
    d.boardW = std::min(width - 2 * t.sidePx, t.maxPx);
    d.boardX = (width - d.boardW) / 2;
    d.boardY = t.topPx;
    double inner = d.boardW - 2 * t.padPx;
    d.perPage = pageRoom(inner, cardsRoom(height, false, t), pageSize, t);
    bool paged = n > d.perPage;
    if (paged) d.perPage = pageRoom(inner, cardsRoom(height, true, t), pageSize, t);
    d.pages = std::max(1, (n + d.perPage - 1) / d.perPage);
    double room = cardsRoom(height, paged, t);
    d.grid = gridRule(std::max(1, std::min(n, d.perPage)), inner, room, t.cardGapPx, t.captionRoomPx, t.cardPx, t.near);
    double cards = d.grid.rows * (d.grid.cardW * CARD_ASPECT + t.captionRoomPx) + (d.grid.rows - 1) * t.cardGapPx;
    d.boardH = std::min(t.bottom * height - t.topPx,
                        2 * t.padPx + titleRoom(t) + t.gapPx + cards + (paged ? t.gapPx + t.pagerPx : 0));
    return d;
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
    if (run.phase != rules::Phase::Place || !run.place || !rules::worksCardByCard(content, run)) return std::nullopt;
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

// The Stranger's Bargain deals the whole charm table, rarest last and by name within a rarity; the
// charms the trade does not offer are the ones held.
std::vector<DialogEntry> dialogList(const content::Content& content, const Trade& trade) {
    std::vector<DialogEntry> out;
    if (trade.does != "barter") {
        for (const TradeEntry& e : trade.entries) out.push_back({e.key, e.count, true});
        return out;
    }
    static constexpr std::string_view RARITIES[] = {"common", "rare", "epic", "legendary"};
    auto rank = [](const std::string& rarity) {
        return static_cast<int>(std::find(std::begin(RARITIES), std::end(RARITIES), rarity) - std::begin(RARITIES));
    };
    std::vector<const content::CharmDef*> charms;
    for (std::size_t i = 0; i < content.charms.size(); ++i) charms.push_back(&content.charms[i]);
    std::stable_sort(charms.begin(), charms.end(), [&](const content::CharmDef* a, const content::CharmDef* b) {
        return std::pair(rank(a->rarity), a->name) < std::pair(rank(b->rarity), b->name);
    });
    for (const content::CharmDef* charm : charms) {
        bool open = std::any_of(trade.entries.begin(), trade.entries.end(), [&](const TradeEntry& e) { return e.key == charm->id; });
        out.push_back({charm->id, 0, open});
    }
    return out;
}

std::string tradeName(const Trade& trade, const std::string& key) {
    return (charmTrade(trade.does) ? "charm:" : "symbol:") + key;
}

namespace {

struct CardFace {
    std::string pic, name, rarity;
};

// A candidate's picture, name and grade (its rarity, and the tier an upgraded symbol reached).
CardFace faceOf(const Context& ctx, const Trade& trade, const std::string& key) {
    CardFace f;
    if (charmTrade(trade.does)) {
        if (const content::CharmDef* charm = ctx.content.charms.find(key)) {
            f = {charm->picture, charm->name, charm->rarity};
        } else if (const content::TrophyDef* trophy = ctx.content.trophies.find(key)) {
            f = {trophy->pic, trophy->name, "trophy"};
        }
    } else {
        rules::OfferKey k = rules::splitKey(key);
        if (const content::SymbolDef* symbol = ctx.content.symbols.find(k.kind))
            f = {trail::symbolPicture(symbol->id), symbol->name, symbol->rarity + (k.tier > 0 ? fmt::format(" tier-{}", k.tier) : "")};
    }
    f.name = trail::upper(f.name);
    return f;
}

// "×3" on the card's corner; the charms, the trophy and the Fortune Teller's kinds show none.
std::string badgeOf(const Trade& trade, int count) {
    bool shown = count > 0 && !charmTrade(trade.does) && trade.does != "forge";
    return shown ? fmt::format("\u00d7{}", count) : std::string();
}

// The card's face: picture, name, grade and the count badge.
Descriptor tradeCard(const Context& ctx, const Trade& trade, const TradeEntry& entry, const std::string& state) {
    CardFace f = faceOf(ctx, trade, entry.key);
    return use("trade-card", record({{"key", "card"},
                                     {"state", f.rarity + (state.empty() ? "" : " " + state)},
                                     {"pic", f.pic},
                                     {"name", f.name},
                                     {"badge", badgeOf(trade, entry.count)}}));
}

// One card dealt on the dialog's board, as wide as the page's grid allows.
Descriptor dialogCard(const Context& ctx, const Trade& trade, const DialogEntry& entry, double w, bool picked, Value tap) {
    CardFace f = faceOf(ctx, trade, entry.key);
    const DialogTuning t;
    std::string state = f.rarity + (entry.open ? "" : " owned") + (picked ? " picked" : "");
    return use("trade-pick", record({{"key", "pick:" + tradeName(trade, entry.key)},
                                     {"state", state},
                                     {"room", fmt::format("width: {:.1f}px; height: {:.1f}px", w, w * CARD_ASPECT + t.captionRoomPx)},
                                     {"box", fmt::format("width: {:.1f}px; height: {:.1f}px", w, w * CARD_ASPECT)},
                                     {"fit", fmt::format("image-scale: {:.3f}", 0.62 * w / 96)},
                                     {"pic", f.pic},
                                     {"name", f.name},
                                     {"badge", badgeOf(trade, entry.count)},
                                     {"owned", entry.open ? std::string() : std::string("OWNED")},
                                     {"tap", std::move(tap)}}));
}

// The Fortune Teller's cards: one row, or two when there are more than four, each at most 84 wide.
double fortuneCardPx(double width, int n) {
    int across = n > 4 ? (n + 1) / 2 : std::max(1, n);
    return std::min(84.0, (std::min(width, 440.0) - 36 - (across - 1) * 8) / across);
}

std::vector<Descriptor> fortuneRows(const Context& ctx, const state::FortuneCards& f) {
    state::Controller* c = &ctx.controller;
    const int n = static_cast<int>(f.cards.size());
    const int across = n > 4 ? (n + 1) / 2 : std::max(1, n);
    const double w = fortuneCardPx(engine::currentViewport().width, n);
    const Trade symbols{"forge", {}, 0, false};
    std::vector<Descriptor> rows, row;
    for (int i = 0; i < n; ++i) {
        CardFace face = faceOf(ctx, symbols, f.cards[static_cast<std::size_t>(i)]);
        bool up = f.picked >= 0;
        std::string state = !up ? "down" : i == f.picked ? "won " + face.rarity : "missed";
        // The first tap wins; a second lands on a card already turned and does nothing.
        Value tap = up ? Value::handler([] {}) : Value::handler([c, i] {
            c->sceneReport([i](state::ViewState& v) {
                if (v.fortune && v.fortune->picked < 0) v.fortune->picked = i;
            });
        });
        row.push_back(use("trade-fortune-card", record({{"key", fmt::format("fortune-{}", i)},
                                                        {"state", state},
                                                        {"box", fmt::format("width: {:.1f}px; height: {:.1f}px", w, w * CARD_ASPECT)},
                                                        {"fit", fmt::format("image-scale: {:.3f}", 0.62 * w / 96)},
                                                        {"backFit", fmt::format("image-scale: {:.3f}", 0.5 * w / 96)},
                                                        {"down", !up},
                                                        {"up", up},
                                                        {"pic", face.pic},
                                                        {"name", face.name},
                                                        {"tap", std::move(tap)}})));
        if (static_cast<int>(row.size()) == across || i + 1 == n) {
            rows.push_back(use("trade-row", record({{"key", fmt::format("fortune-row-{}", rows.size())}}), {{"cards", std::move(row)}}));
            row.clear();
        }
    }
    return rows;
}

struct Dialog {
    std::vector<DialogEntry> list;
    DialogLayout layout;
    int page = 0;  // the page shown, or the page of the current pick while shut
};

Dialog dialogOf(const Context& ctx, const Trade& trade, const state::ViewState& view) {
    Dialog d{dialogList(ctx.content, trade), {}, 0};
    const engine::ViewportInfo& vp = engine::currentViewport();
    d.layout = dialogLayout(vp.width, vp.height, static_cast<int>(d.list.size()), DIALOG_PAGE_CARDS);
    for (std::size_t i = 0; i < d.list.size(); ++i)
        if (view.pick == tradeName(trade, d.list[i].key)) d.page = static_cast<int>(i) / d.layout.perPage;
    if (view.tradeDialog) d.page = std::clamp(*view.tradeDialog, 0, d.layout.pages - 1);
    return d;
}

// The open page's cards, a row of the grid at a time; tapping an open card seats it and shuts the board.
std::vector<Descriptor> dialogRows(const Context& ctx, const Trade& trade, const Dialog& d, const state::ViewState& view) {
    state::Controller* c = &ctx.controller;
    std::vector<Descriptor> rows, row;
    const int per = d.layout.perPage, columns = std::max(1, d.layout.grid.columns);
    const int from = d.page * per, to = std::min(static_cast<int>(d.list.size()), from + per);
    for (int i = from; i < to; ++i) {
        const DialogEntry& e = d.list[static_cast<std::size_t>(i)];
        std::string name = tradeName(trade, e.key);
        Value tap = e.open ? Value::handler([c, name] {
            c->closeTradeDialog();
            c->select(name);
        })
                           : Value::handler([] {});
        row.push_back(dialogCard(ctx, trade, e, d.layout.grid.cardW, view.pick == name, std::move(tap)));
        if (static_cast<int>(row.size()) == columns || i + 1 == to) {
            rows.push_back(use("trade-row", record({{"key", fmt::format("row-{}", rows.size())}}), {{"cards", std::move(row)}}));
            row.clear();
        }
    }
    return rows;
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

// While the result dwells the head counts the uses as spent.
Trade spentTrade(const Trade& trade, const state::ViewState& view) {
    Trade t = trade;
    if (view.spent && view.got) t.left = std::atoi(view.spent->c_str());
    return t;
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
        // After an act the badge rolls from the old count to the new one (the view reports the count shown).
        TradeEntry shown = trade->entries[static_cast<std::size_t>(picked)];
        if (view.tradeCount) shown.count = *view.tradeCount;
        std::string state = working ? "working " + trade->does : view.tradeCount ? "rolling" : "";
        seat.push_back(tradeCard(ctx, *trade, shown, state));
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
    // The last use's result dwells: only the way out shows, and it applies the rule on the way.
    const bool dwelling = working && view.spent.has_value();
    if (dwelling) {
        std::string key = trade->entries[static_cast<std::size_t>(picked)].key;
        buttons.push_back(trail::button("way-back", "RETURN TO MAP", "primary", trail::onRun(ctx, game, [c, key] { c->chooseOffer(key); })));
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
                                                {"sub", subLine(ctx, spentTrade(*trade, view), run, capacity)}}),
                          {{"ledger", placeLedger(ctx, view, run)}});
    std::string classes = trade->does + " " + slotSize();
    // On a phone a long place name would reach under the corner's menu and sound buttons: the head starts
    // below them.
    if (!engine::isWide(engine::currentViewport(), 600)) classes += " narrow";
    if (picked < 0) classes += " empty";
    if (working) classes += dwelling ? " dwelling" : " working";
    if (run.placeState.arrival && !placeLedger(ctx, view, run).empty()) classes += " risky";

    // The dialog deals every candidate on the leather board; a tap on the slot opens it at the pick's page.
    Dialog dialog = dialogOf(ctx, *trade, view);
    const bool dialogUp = view.tradeDialog.has_value() && !working && n > 0;
    const int pages = dialog.layout.pages, page = dialog.page;
    auto turnTo = [c, pages](int p) { return Value::handler([c, p, pages] { c->openTradeDialog((p % pages + pages) % pages); }); };
    const DialogLayout& L = dialog.layout;
    std::vector<Descriptor> dialogCards;
    if (dialogUp) dialogCards = dialogRows(ctx, *trade, dialog, view);
    std::string dialogTitle = dialogUp ? ctx.content.locationText("choose-" + trade->does, {}) : std::string();
    if (dialogUp) classes += " dialog";
    // The Fortune Teller's face-down cards take the slot's place while the reading waits for a tap.
    const bool fortune = working && trade->does == "forge" && view.fortune.has_value();
    std::vector<Descriptor> fortuneCards;
    if (fortune) {
        fortuneCards = fortuneRows(ctx, *view.fortune);
        classes += view.fortune->picked < 0 ? " fortune" : " fortune read";
    }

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
                                {"tapSlot", n > 0 && !working ? turnTo(page) : Value::handler([] {})},
                                {"dialog", dialogUp},
                                {"fortune", fortune},
                                {"ask", ctx.content.locationText("fortune-pick", {})},
                                {"board", fmt::format("left: {:.1f}px; top: {:.1f}px; width: {:.1f}px; height: {:.1f}px", L.boardX,
                                                      L.boardY, L.boardW, L.boardH)},
                                {"dialogTitle", dialogTitle},
                                {"paged", dialogUp && pages > 1},
                                {"pageText", fmt::format("{} / {}", page + 1, pages)},
                                {"pageBack", turnTo(page - 1)},
                                {"pageNext", turnTo(page + 1)},
                                {"closeDialog", Value::handler([c] { c->closeTradeDialog(); })}}),
               {{"head", {std::move(head)}},
                {"card", std::move(seat)},
                {"buttons", std::move(buttons)},
                {"dialogCards", std::move(dialogCards)},
                {"fortuneCards", std::move(fortuneCards)}});
}

}  // namespace screens
