/*
 * Works out which box the stores call for and the moment each of its cards turns. The tuning sheet
 * is parsed into defaults, a use-to-box table and one map per box kind, and later lookups go
 * through these. openingFor passes a chain of gates, then fills an Opening from a take-everything
 * base that each case adjusts. turningOrder sorts that opening's prizes and walks a running clock
 * over them, and turnsEnd reads the same timings to find when the cards rest. Nothing here
 * remembers what was shown: the caller passes in the set of arrival curses already drunk.
 */
#include "src/view/opener_plan.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

#include "src/rules/rules.h"
#include "src/rules/trail.h"

namespace view {

namespace {

constexpr const char* KINDS[] = {"safe", "saddlebag", "strongbox", "potion"};
constexpr int MOST_PRIZES = 5;

// Callers may write a name with or without its dashes: "fade-s" and "--fade-s" both give
// "--fade-s", which is also the form the error messages show.
std::string full(std::string_view name) { return name.rfind("--", 0) == 0 ? std::string(name) : "--" + std::string(name); }

std::vector<std::string> split(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The whole word must parse, so "0.3s" is refused rather than read as 0.3. The empty check is
// needed on its own, because strtod stops at position 0 of an empty word, which is also its end,
// and would yield 0.
double number(std::string_view name, const std::string& word) {
    char* end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    if (word.empty() || end != word.c_str() + word.size()) throw std::invalid_argument(fmt::format("opener.css: {} is not a number", full(name)));
    return v;
}

std::string takeAll(int n) { return fmt::format("TAKE ALL {}", n); }

}  // namespace

OpenerSheet::OpenerSheet(std::string_view text) {
    defaults_ = css::TokenReader("opener.css", text, ".opener").vars();
    uses_ = css::TokenReader("opener.css", text, ".opener-uses").vars();
    for (const char* kind : KINDS) kinds_.emplace_back(kind, css::TokenReader("opener.css", text, fmt::format(".opener-{}", kind)).vars());
}

const OpenerSheet& OpenerSheet::shipped() {
    // Parsed on the first call and kept until the program ends, so references to it may be held,
    // as OpenerScene does.
    static const OpenerSheet sheet(openerSheetText());
    return sheet;
}

// The kind's own value wins even when it is blank; only an absent one falls back to the defaults.
// An unknown kind reads the defaults alone, and a name found nowhere gives an empty string, which
// the number readers turn into an error.
std::string OpenerSheet::raw(std::string_view kind, std::string_view name) const {
    std::string key = full(name);
    for (const auto& [k, vars] : kinds_) {
        if (k != kind) continue;
        auto it = vars.find(key);
        if (it != vars.end()) return it->second;
    }
    auto it = defaults_.find(key);
    return it == defaults_.end() ? std::string() : it->second;
}

double OpenerSheet::n(std::string_view kind, std::string_view name) const {
    std::vector<std::string> w = split(raw(kind, name));
    return number(name, w.empty() ? std::string() : w.front());
}

double OpenerSheet::tap(std::string_view kind, std::string_view name, int i) const {
    std::vector<std::string> w = split(raw(kind, name));
    if (w.empty()) return number(name, "");
    // A tap below 0 reads the first word and one past the end reads the last. The empty case has
    // to leave earlier, since clamp needs its upper bound to be no lower than 0.
    return number(name, w[static_cast<std::size_t>(std::clamp(i, 0, static_cast<int>(w.size()) - 1))]);
}

std::vector<std::string> OpenerSheet::words(std::string_view kind, std::string_view name) const {
    std::vector<std::string> w = split(raw(kind, name));
    // Because raw does not fall through on "none", a box kind can use it to silence a list that
    // the defaults fill.
    if (w.size() == 1 && w.front() == "none") w.clear();
    return w;
}

std::string OpenerSheet::sound(std::string_view kind, std::string_view name, int i) const {
    std::vector<std::string> w = words(kind, name);
    if (w.empty()) return {};
    return w[static_cast<std::size_t>(std::clamp(i, 0, static_cast<int>(w.size()) - 1))];
}

std::string OpenerSheet::box(std::string_view use) const {
    std::string key = fmt::format("--{}-box", use);
    auto it = uses_.find(key);
    if (it == uses_.end()) throw std::invalid_argument(fmt::format("opener.css: no {} in .opener-uses", key));
    std::vector<std::string> w = split(it->second);
    return w.empty() ? std::string() : w.front();
}

double OpenerSheet::lingerS() const {
    auto it = uses_.find("--trail-linger-s");
    if (it == uses_.end()) throw std::invalid_argument("opener.css: no --trail-linger-s in .opener-uses");
    std::vector<std::string> w = split(it->second);
    return number("trail-linger-s", w.empty() ? std::string() : w.front());
}

// Prizes count in their order, as in "bag|saddlebag|symbol:fools-gold:0". Keys, take and the
// button words are left out, so a change in those alone is still the same opening.
std::string Opening::identity() const {
    std::string id = use + "|" + box;
    for (const std::string& p : prizes) id += "|" + p;
    return id;
}

// The route's length tells visits apart: the same place reached with 3 and later with 7 stops on
// the route gives two keys, so its curses can be shown again.
std::string arrivalKey(const rules::Run& run) { return fmt::format("{}@{}", run.place.value_or(""), run.route.size()); }

namespace {

// The base is "take everything": take equals the number of prizes and there is no skip, so
// choosing() is false until a caller lowers take or sets leave. The box is looked up before use is
// moved from. Prize i is taken by key i, so callers pass lists of equal length.
Opening opening(const OpenerSheet& sheet, std::string use, std::vector<std::string> prizes, std::vector<std::string> keys) {
    Opening o;
    o.box = sheet.box(use);
    o.use = std::move(use);
    o.prizes = std::move(prizes);
    o.keys = std::move(keys);
    o.take = static_cast<int>(o.prizes.size());
    o.collectWords = takeAll(o.take);
    o.takeWords = "TAKE REWARD";
    return o;
}

// Keeps the length and order of the keys, which is what holds prize i to key i.
std::vector<std::string> symbolPrizes(const std::vector<std::string>& keys) {
    std::vector<std::string> out;
    for (const std::string& k : keys) {
        rules::OfferKey split = rules::splitKey(k);
        out.push_back(fmt::format("symbol:{}:{}", split.kind, split.tier));
    }
    return out;
}

std::string potionWords(std::size_t n) { return n == 1 ? std::string("TAKE CURSE") : fmt::format("TAKE {} CURSES", n); }

// The first prize alone sets the colour. Cutting the 7 characters of "symbol:" and then the tier
// turns "symbol:fools-gold:0" into "fools-gold", hence "--brew-fools-gold". Only symbol ids may be
// passed in.
std::string brewOf(const std::vector<std::string>& prizes) {
    if (prizes.empty()) return "--art-toxic";
    std::string id = prizes.front().substr(7);
    id = id.substr(0, id.rfind(':'));
    std::string token = "--brew-" + id;
    try {
        // Called only to see whether it throws: a curse without a brew token of its own takes the
        // common toxic colour.
        css::token(token);
        return token;
    } catch (const std::exception&) {
        return "--art-toxic";
    }
}

// Heats add up: heat 3 sums the curse words of the first three entries. A heat beyond the list
// counts what the list has, and heat 0 gives 0.
int heatCurses(const content::Content& content, int heat) {
    int n = 0;
    for (int i = 0; i < heat && i < static_cast<int>(content.heats.size()); ++i)
        for (const auto& word : content.heats[static_cast<std::size_t>(i)].words)
            if (word.id == content::HeatWordId::Curse) n += static_cast<int>(word.arg(0));
    return n;
}

// The curses riding in put in the bag, one prize a copy, at most five.
std::vector<std::string> arrivalCurses(const content::Content& content, const rules::Run& run) {
    std::vector<std::string> out;
    if (!run.placeState.arrival) return out;
    for (const rules::ArrivalAdded& a : run.placeState.arrival->added) {
        const content::SymbolDef* s = content.symbols.find(a.kind);
        const content::RarityDef* r = s ? content.rarityOf(s->rarity) : nullptr;
        // An unknown symbol leaves r null as well, so this one test also guards the use of s
        // below.
        if (!r || r->id != "cursed") continue;
        // The cap is shared by all the added kinds: counts of 3 and 4 give three copies of the
        // first and two of the second.
        for (int i = 0; i < a.count && static_cast<int>(out.size()) < MOST_PRIZES; ++i) out.push_back(fmt::format("symbol:{}:0", s->id));
    }
    return out;
}

std::optional<Opening> giftOpening(const content::Content& content, const state::GameState& game, const state::ViewState& view,
                                   const OpenerSheet& sheet) {
    // The coach's step is read as if nothing were being unboxed: the box itself must not hide it.
    state::ViewState quiet = view;
    quiet.unboxing.reset();
    std::optional<int> step = state::coachStep(content, game, quiet);
    if (!step) return std::nullopt;
    const content::StepDef& def = content.steps[static_cast<std::size_t>(*step)];
    const auto& held = *game.run->charms;
    // Holding the charm already means the gift was taken, so its box does not come up again while
    // the coach stays on that step.
    if (!def.gift || !content.charms.has(*def.gift) || std::find(held.begin(), held.end(), *def.gift) != held.end()) return std::nullopt;
    Opening o = opening(sheet, "gift", {*def.gift}, {*def.gift});
    o.take = 1;
    o.collectWords = o.takeWords = "TAKE CHARM";
    return o;
}

}  // namespace

std::optional<Opening> openingFor(const content::Content& content, const state::GameState& game, const state::ViewState& view,
                                  const OpenerSheet& sheet, const std::set<std::string>& drunk) {
    if (!game.run || view.screen != state::Screen::Run || view.review || view.history || view.panel != state::Panel::None) return std::nullopt;
    const rules::Run& run = *game.run;
    // A practice run can open only the coach's gift; its offers are never looked at.
    if (run.practice) return giftOpening(content, game, view, sheet);
    std::vector<std::string> keys = rules::offerKeys(run);
    using rules::Phase;
    switch (run.phase) {
        case Phase::Booster: return keys.empty() ? std::nullopt : std::optional(opening(sheet, "booster", symbolPrizes(keys), keys));
        case Phase::Draft:
        case Phase::Vault: {
            if (keys.empty()) return std::nullopt;
            bool draft = run.phase == Phase::Draft;
            Opening o = opening(sheet, draft ? "draft" : "vault", keys, keys);
            // keys is not empty here, so the bounds are in order. With 2 picks left among 4 charms
            // take is 2 and the box lets the player choose.
            o.take = std::clamp(rules::picksLeft(run), 1, static_cast<int>(keys.size()));
            o.together = true;
            o.takeWords = draft ? "TAKE CHARM" : "TAKE TROPHY";
            // A vault goes out to black only when the heat brings no curses; otherwise the potion
            // comes after it.
            o.outBlack = !draft && heatCurses(content, run.heat) <= 0;
            return o;
        }
        case Phase::Potion: {
            if (keys.empty()) return std::nullopt;
            std::vector<std::string> prizes = symbolPrizes(keys);
            // Both lists are cut together to keep their pairing: 7 offers become 5 prizes with 5
            // keys.
            if (prizes.size() > MOST_PRIZES) prizes.resize(MOST_PRIZES), keys.resize(MOST_PRIZES);
            Opening o = opening(sheet, "potion", prizes, keys);
            o.collectWords = potionWords(prizes.size());
            o.outBlack = true;
            o.brew = brewOf(prizes);
            return o;
        }
        // A place needs more checks than the offers alone, so it is handled after the switch.
        case Phase::Place: break;
        default: return std::nullopt;
    }
    if (!run.place || view.arrivalShow) return std::nullopt;
    const content::PlaceDef* place = content.places.find(*run.place);
    if (!place) return std::nullopt;
    // Arrival curses come before the place's own prizes. Once their key is in drunk, or in calm
    // mode, the same visit falls through to what the place offers.
    if (!game.settings->calm && !drunk.count(arrivalKey(run))) {
        std::vector<std::string> curses = arrivalCurses(content, run);
        if (!curses.empty()) {
            // These curses come from the arrival record and not from an offer, so each gets a
            // blank key just to keep the lists equally long.
            std::vector<std::string> curseKeys(curses.size());
            Opening o = opening(sheet, "potion", curses, curseKeys);
            o.collectWords = potionWords(curses.size());
            o.brew = brewOf(curses);
            o.darkOnEntry = true;
            return o;
        }
    }
    if (keys.empty() || rules::pendingSwap(run)) return std::nullopt;
    if (keys.size() > MOST_PRIZES) keys.resize(MOST_PRIZES);
    using content::PlaceKind;
    std::optional<Opening> o;
    if (place->kind == PlaceKind::Symbol) {
        o = opening(sheet, "bag", symbolPrizes(keys), keys);
        o->outBlack = true;
    } else if (place->kind == PlaceKind::Charm || place->kind == PlaceKind::Trophy) {
        bool charm = place->kind == PlaceKind::Charm;
        o = opening(sheet, charm ? "loot" : "grave", keys, keys);
        o->take = 1;
        o->collectWords.clear();
        o->takeWords = charm ? "TAKE CHARM" : "TAKE TROPHY";
        o->leave = "SKIP";
        // Black only if the prize fits as things stand: the charm count is below its maximum, or
        // no trophy is held. With 5 charms of at most 5 it stays false, and lingerS then stays 0.
        o->outBlack = charm ? static_cast<int>(run.charms->size()) < rules::maxCharms(run) : !run.trophy;
    } else {
        return std::nullopt;
    }
    o->darkOnEntry = true;
    if (o->outBlack) o->lingerS = sheet.lingerS();
    return o;
}

std::vector<Turn> turningOrder(const std::vector<Prize>& prizes, bool together, const OpenerSheet& sheet, std::string_view kind) {
    std::vector<std::string> climaxRarities = sheet.words(kind, "climax-rarities");
    auto climax = [&](const Prize& p) {
        // Turning together overrides even a prize marked as a climax.
        if (together) return false;
        if (p.climax) return true;
        return std::find(climaxRarities.begin(), climaxRarities.end(), p.rarity) != climaxRarities.end();
    };
    std::vector<int> order(prizes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // Ordinary cards go before climax cards whatever their rarity, so a common card marked climax
    // turns after an unmarked rare one. Then rarity, rank and place in the fan decide, which
    // leaves no ties.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const Prize &pa = prizes[static_cast<std::size_t>(a)], &pb = prizes[static_cast<std::size_t>(b)];
        bool ca = climax(pa), cb = climax(pb);
        if (ca != cb) return !ca;
        if (pa.rarityOrder != pb.rarityOrder) return pa.rarityOrder < pb.rarityOrder;
        if (pa.rank != pb.rank) return pa.rank < pb.rank;
        return a < b;
    });
    double running = sheet.n(kind, "prize-first-flip-s");
    const double flipGap = together ? 0 : sheet.n(kind, "prize-flip-gap-s");
    const double climaxGap = sheet.n(kind, "climax-gap-s"), climaxS = sheet.n(kind, "climax-s");
    // The time from a climax card's turn until the next card may move. In the shipped safe this is
    // 0.14 + 0.75 + 0.4 + 0.3 = 1.59.
    const double after = sheet.n(kind, "prize-flip-s") / 2 + sheet.n(kind, "climax-hold-s") + sheet.n(kind, "climax-return-s") + climaxGap;
    std::vector<Turn> turns;
    for (int card : order) {
        Turn t;
        t.card = card;
        t.climax = climax(prizes[static_cast<std::size_t>(card)]);
        if (!t.climax) {
            t.at = t.forwardAt = running;
            running += flipGap;
        } else {
            // A climax pauses one gap before coming forward unless it is the first card. Between
            // two climaxes the gap therefore counts twice: the first turns at 0.6, the clock moves
            // to 2.19, the second comes forward at 2.49 and turns at 3.09.
            t.forwardAt = running + (turns.empty() ? 0 : climaxGap);
            t.at = t.forwardAt + climaxS;
            running = t.at + after;
        }
        turns.push_back(t);
    }
    return turns;
}

double turnsEnd(const std::vector<Turn>& turns, const OpenerSheet& sheet, std::string_view kind) {
    double flip = sheet.n(kind, "prize-flip-s"), end = 0;
    for (const Turn& t : turns) {
        // A climax card has half its flip left at its moment, then holds and returns; an ordinary
        // one is given a whole flip. The largest end is kept, and no turns give 0.
        double e = t.climax ? t.at + flip / 2 + sheet.n(kind, "climax-hold-s") + sheet.n(kind, "climax-return-s") : t.at + flip;
        end = std::max(end, e);
    }
    return end;
}

}  // namespace view
