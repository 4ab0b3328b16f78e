/*
 * Turns the sheet's timings into lists of timed sounds and plays one list at a time on the frame
 * clock, while the view store shows the worked card. A key passes from offer() to start(), and
 * frame() then moves time on until the act ends in commit(), in stop(), or in a dwell when this
 * use is the place's last. What a trade will yield is learnt beforehand by running
 * rules::takeOffer on the current run without storing the result. reporting_ marks the writes to
 * the view that storesChanged() must ignore.
 */
#include "src/view/trade.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <random>

#include "src/rules/trail.h"

namespace view {

namespace {

using content::PlaceKind;

// The copies of a stack ("kind:tier") in the bag: what the slot's badge counts.
int countOf(const rules::Run& run, const std::string& key) {
    rules::OfferKey k = rules::splitKey(key);
    int n = 0;
    if (run.bag)
        for (const rules::SymbolInstance& s : *run.bag)
            if (s.kind() == k.kind && s.tier == k.tier) ++n;
    return n;
}

// The sheet's sound, or nothing when it names none.
std::string soundOf(const css::TokenReader& s, std::string_view name) {
    // A missing name and the word none both give an empty string, which play() skips.
    auto it = s.vars().find("--" + std::string(name));
    return it == s.vars().end() || it->second == "none" ? std::string() : it->second;
}

// A cursor over one act: play() notes a sound at the current time without moving on, wait() moves
// on by a named duration. It starts after the card's lift, at 0.25 s in the shipped sheet. done()
// moves the act out, so a timeline serves once.
class ActTimeline {
public:
    explicit ActTimeline(const css::TokenReader& sheet) : s(sheet) { t = s.n("lift-s"); }
    void play(std::string_view name, double rate = 1) {
        std::string id = soundOf(s, name);
        if (!id.empty()) act.sounds.push_back({t, id, rate});
    }
    void wait(std::string_view name) { t += s.n(name); }
    TradeAct done() {
        play("reveal-common-sound");
        act.length = t + s.n("result-hold-s");
        return std::move(act);
    }
    const css::TokenReader& s;
    double t = 0;
    TradeAct act;
};

// The Blacksmith: the twin slides out, they slam together, heat under the bellows and take the blows.
TradeAct smith(ActTimeline& tl) {
    tl.play("merge-slide-sound");
    tl.wait("merge-apart-s");
    tl.wait("merge-slam-s");
    double heat = tl.t;
    int bellows = static_cast<int>(tl.s.n("smith-bellows"));
    for (int k = 0; k < bellows; ++k) {
        // The cursor is set outright to spread the bellows over the heat: two over 0.8 s, with the
        // heat starting at 0.71 s, fall at 0.71 and 1.11 s.
        tl.t = heat + k * tl.s.n("smith-heat-s") / bellows;
        tl.play("smith-bellows-sound", 1 + 0.05 * k);
    }
    // The strikes wait for the heat's end whatever the number of bellows. They start at 1.51 s and
    // take 3 * 0.38 s, so the reveal comes at 2.65 s and the act is 3.4 s long.
    tl.t = heat + tl.s.n("smith-heat-s");
    for (int k = 0; k < static_cast<int>(tl.s.n("smith-strikes")); ++k) {
        tl.play("smith-strike-sound", 1 + 0.06 * k);
        tl.wait("smith-strike-s");
    }
    return tl.done();
}

TradeAct well(ActTimeline& tl) {
    tl.play("wish-coin-sound");
    tl.wait("wish-glow-s");
    tl.play("wish-sound");
    for (auto name : {"wish-split-s", "wish-hold-s", "wish-stack-s"}) tl.wait(name);
    return tl.done();
}

TradeAct tonic(ActTimeline& tl) {
    tl.play("turn-tremble-sound");
    tl.wait("turn-tremble-s");
    return tl.done();
}

// The Fortune Teller: the card sinks into her crystal ball, the cards it could become are dealt face up,
// turned down, gathered, shuffled and dealt out face down; the act waits for the player's tap; the tapped
// card turns over to the result and the others turn up darkened.
TradeAct fortune(ActTimeline& tl, int cards) {
    tl.t += tl.s.n("forge-sink-s") / 2;
    tl.play("forge-sink-sound");
    tl.t += tl.s.n("forge-sink-s") / 2;
    tl.play("fortune-deal-sound");
    tl.wait("forge-deal-s");
    tl.wait("forge-show-s");
    tl.play("forge-flip-sound");
    tl.wait("forge-flip-s");
    tl.play("fortune-gather-sound");
    tl.wait("fortune-gather-s");
    tl.play("fortune-shuffle-sound");
    tl.wait("fortune-shuffle-s");
    tl.play("fortune-square-sound");
    tl.wait("fortune-square-s");
    for (int k = 0; k < cards; ++k) {
        tl.play("fortune-deal-sound");
        tl.wait("fortune-deal-each-s");
    }
    tl.wait("fortune-fly-s");
    // Later times count from the tap, as frame() holds the act here until then. In the shipped
    // sheet the pause comes at 3.48 s plus 0.22 s a card, so at 4.36 s for four cards.
    double pick = tl.t;
    tl.act.pickAt = pick;
    tl.t = pick + 1e-3;  // sounds at the pause itself would play before the tap
    tl.play("fortune-pick-sound");
    tl.t = pick + tl.s.n("forge-flip-s") / 2;
    tl.play("reveal-common-sound");
    tl.t = pick + tl.s.n("forge-flip-s") + tl.s.n("forge-rest-s");
    tl.play("forge-flip-sound", 0.9);
    // done() is not used, since it would add a second reveal sound at the end.
    TradeAct act = std::move(tl.act);
    act.length = tl.t + tl.s.n("result-hold-s");
    return act;
}

}  // namespace

std::optional<TradeAct> tradeAct(std::string_view does, const css::TokenReader& sheet, int cards) {
    ActTimeline tl(sheet);
    if (does == "upgrade") return smith(tl);
    if (does == "double") return well(tl);
    if (does == "transmute") return tonic(tl);
    if (does == "forge") return fortune(tl, std::max(1, cards));
    return std::nullopt;
}

// A symbol's step is its index on the ladder, and -9 marks one that takes no part: a sin, junk or
// a rarity off the ladder. A rare symbol (1) gives the common (0) and epic (2) ones of other
// suits, a legendary (3) only epic ones. An unknown kind gives an empty list.
std::vector<std::string> fortuneKinds(const content::Content& content, std::string_view kind) {
    static constexpr std::string_view LADDER[] = {"common", "rare", "epic", "legendary"};
    auto step = [](const content::SymbolDef& s) {
        auto at = std::find(std::begin(LADDER), std::end(LADDER), s.rarity);
        return at == std::end(LADDER) || s.suit == "sin" || s.junk ? -9 : static_cast<int>(at - std::begin(LADDER));
    };
    std::vector<std::string> out;
    const content::SymbolDef* from = content.symbols.find(kind);
    if (!from || step(*from) < 0) return out;
    for (const content::SymbolDef& t : content.symbols)
        if (t.suit != from->suit && step(t) >= 0 && std::abs(step(t) - step(*from)) == 1) out.push_back(t.id + ":0");
    return out;
}

// A roll of no length goes straight to the end, which also avoids dividing by zero. From 5 to 3 at
// 0.1 of 0.3 s, u is 1/3 and eased is 1 - 8/27 = 0.704; -2 times that rounds to -1, so 4 shows.
int rolledCount(int from, int to, double t, double rollS) {
    if (rollS <= 0 || t >= rollS) return to;
    double u = std::clamp(t / rollS, 0.0, 1.0);
    double eased = 1 - std::pow(1 - u, 3);
    return from + static_cast<int>(std::lround((to - from) * eased));
}

TradeAct burialAct(const css::TokenReader& sheet) {
    // The sound is due exactly at the act's length, 0.75 s. It is still heard because frame()
    // plays what is due before it checks for the end.
    double lands = sheet.n("bury-shake-s") + sheet.n("bury-fall-s");
    TradeAct act{{}, lands, std::nullopt};
    std::string land = soundOf(sheet, "bury-land-sound");
    if (!land.empty()) act.sounds.push_back({lands, land, 1});
    return act;
}

TradeActs::TradeActs(TradeParts parts) : parts_(std::move(parts)), sheet_("trade.css", tradeSheetText(), ".trade") {}

// The frame callback captures this object, so it must be unhooked before the object goes.
TradeActs::~TradeActs() {
    if (stopFrames_) stopFrames_();
}

bool TradeActs::offer(const std::string& key) {
    state::Controller& c = parts_.controller;
    const rules::Run* run = c.game().run.get();
    if (!run || run->phase != rules::Phase::Place || !run->place || rules::pendingSwap(*run)) return false;
    const content::PlaceDef* place = parts_.content.places.find(*run->place);
    if (!place) return false;
    // The number of face-down cards sets how long the dealing lasts; the other acts ignore it.
    std::optional<TradeAct> act = tradeAct(place->does, sheet_, static_cast<int>(fortuneKinds(parts_.content, rules::splitKey(key).kind).size()));
    if (!act) return false;
    if (act_) {
        // While the result dwells, "RETURN TO MAP" (once lit) applies the rule, which leaves the place.
        if (dwell_ && key == key_ && c.view().spent) commit();
        return true;  // one act at a time: a second tap is swallowed
    }
    std::vector<std::string> keys = rules::offerKeys(*run);
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) return true;  // not one of the trade's: nothing
    if (c.game().settings && c.game().settings->calm) {
        c.takeOfferNow(key);
        return true;
    }
    start(std::move(*act), key, *run->place, true);
    return true;
}

// The act's state is set before got is written. roll_ is left alone, so a badge still rolling from
// the last use carries on under the new act.
void TradeActs::start(TradeAct act, const std::string& key, const std::string& place, bool applies) {
    act_ = std::move(act);
    key_ = key;
    place_ = place;
    applies_ = applies;
    next_ = 0;
    t_ = 0;
    dwell_.reset();
    picked_ = false;
    reporting_ = true;
    parts_.controller.sceneReport([&](state::ViewState& v) { v.got = "symbol:" + key; });
    reporting_ = false;
    if (!stopFrames_) stopFrames_ = parts_.clock.onFrame([this](double step) { return frame(step); });
}

void TradeActs::storesChanged() {
    if (reporting_) return;
    const rules::Run* run = parts_.controller.game().run.get();
    const state::ViewState& v = parts_.controller.view();
    if (!act_) {
        const content::PlaceDef* place = run && run->place ? parts_.content.places.find(*run->place) : nullptr;
        bool burial = place && place->kind == PlaceKind::Cut && run->phase == rules::Phase::Place && v.got &&
                      v.got->rfind("symbol:", 0) == 0;
        // The burial's rule has already run, so applies is false. The key is what follows the
        // seven characters of the prefix: symbol:dust:0 gives dust:0.
        if (burial) start(burialAct(sheet_), v.got->substr(7), *run->place, false);
        return;
    }
    // The act lives only while the run is at the place it started in, the run screen is up and its
    // card is shown. Losing any of these stops it with its rule unapplied.
    bool same = run && run->phase == rules::Phase::Place && run->place == place_ && v.screen == state::Screen::Run;
    if (same && v.got && !picked_ && v.fortune && v.fortune->picked >= 0) pickFaceDown(v.fortune->picked);
    // A burial's dwell begins once the card has gone into the ground, so it shows no card.
    bool shown = v.got || (dwell_ && !applies_);
    if (!same || !shown) stop();
}

bool TradeActs::frame(double step) {
    if (!act_ && !roll_) return false;
    if (parts_.covered()) return true;
    if (roll_) rollOn(step);
    if (!act_) return roll_.has_value();
    t_ += step;
    // An untapped fortune is pulled back to pickAt on each frame, so a long frame cannot run on
    // into the sounds that follow the tap. The cards are dealt once, because fortune stays set
    // afterwards.
    if (act_->pickAt && !picked_ && t_ >= *act_->pickAt) {
        t_ = *act_->pickAt;
        if (!parts_.controller.view().fortune) dealFaceDown();
    }
    // The loop stops at the first sound not yet due, so an act's list must be in time order. A
    // long frame may play several.
    while (act_ && next_ < act_->sounds.size() && act_->sounds[next_].at <= t_) {
        const TradeSound& s = act_->sounds[next_++];
        parts_.sounds.play(s.sound, s.rate);
    }
    if (act_ && dwell_) {
        dwell(step);
    } else if (act_ && t_ >= act_->length) {
        // A trade's rule has not run yet, so its effect is tried out; a burial's has, so the cuts
        // left can be read directly.
        bool last = applies_ ? wouldLeave(key_) : rules::cutsLeft(*parts_.controller.game().run) <= 0;
        if (last) {
            dwell_ = 0.0;
            // The bag keeps the old stack during the dwell, so the new count comes from a trial of
            // the rule.
            if (applies_) startRoll(countOf(*parts_.controller.game().run, key_),
                                    countOf(*rules::takeOffer(parts_.controller.game().run, key_), key_));
            if (!applies_) {
                reporting_ = true;
                parts_.controller.sceneReport([](state::ViewState& v) { v.got.reset(); });
                reporting_ = false;
            }
        } else if (applies_) {
            commit();
        } else {
            stop();
        }
    }
    return act_.has_value() || roll_.has_value();
}

// The face-down cards in shuffled places, waiting for a tap.
void TradeActs::dealFaceDown() {
    std::vector<std::string> cards = fortuneKinds(parts_.content, rules::splitKey(key_).kind);
    // The counter differs from deal to deal, so two deals at the same game time still get
    // different seeds. The order is only for show: takeOffer() is never given it.
    std::minstd_rand shuffle(shuffleSeed_++ * 2654435761u + static_cast<unsigned>(parts_.clock.gameTime() * 1000));
    std::shuffle(cards.begin(), cards.end(), shuffle);
    reporting_ = true;
    parts_.controller.sceneReport([&](state::ViewState& v) { v.fortune = state::FortuneCards{cards, -1}; });
    reporting_ = false;
}

// Whichever card is tapped shows the rule's own result: the winning card changes places with it.
void TradeActs::pickFaceDown(int place) {
    // Set first, so later store changes are not taken for another tap. It stays set on the early
    // return below, and the act then runs on with the cards unchanged.
    picked_ = true;
    const rules::RunPtr& run = parts_.controller.game().run;
    rules::RunPtr after = rules::takeOffer(run, key_);
    state::FortuneCards f = *parts_.controller.view().fortune;
    if (place >= static_cast<int>(f.cards.size()) || after == run || !after->bag || after->bag->empty()) return;
    const rules::SymbolInstance& made = after->bag->back();
    std::string result = rules::symbolKey(made.kind(), made.tier);
    std::string kind = std::string(made.kind()) + ":0";
    auto winner = std::find(f.cards.begin(), f.cards.end(), kind);
    // With cards A, B, C, a result of kind C and a tap on the first, the swap gives C, B, A, so no
    // kind is lost or doubled. The tapped place then takes the result's full key, with its own
    // tier.
    if (winner != f.cards.end()) std::iter_swap(winner, f.cards.begin() + place);
    f.cards[static_cast<std::size_t>(place)] = result;
    f.picked = place;
    reporting_ = true;
    parts_.controller.sceneReport([&](state::ViewState& v) { v.fortune = f; });
    reporting_ = false;
}

// Whether applying the rule with this key would end the visit.
bool TradeActs::wouldLeave(const std::string& key) const {
    const rules::RunPtr& run = parts_.controller.game().run;
    rules::RunPtr after = rules::takeOffer(run, key);
    return after != run && after->phase != rules::Phase::Place;
}

void TradeActs::dwell(double step) {
    *dwell_ += step;
    state::Controller& c = parts_.controller;
    // spent is written once, when the lock runs out, and offer() then lets a press commit early. A
    // trade has yet to use its pick, hence the minus one: with one pick left the view gets 0.
    if (*dwell_ >= sheet_.n("dwell-lock-s") && !c.view().spent) {
        const rules::Run& run = *c.game().run;
        int left = applies_ ? rules::picksLeft(run) - 1 : rules::cutsLeft(run);
        reporting_ = true;
        c.sceneReport([&](state::ViewState& v) { v.spent = std::to_string(std::max(0, left)); });
        reporting_ = false;
    }
    if (*dwell_ < sheet_.n("dwell-auto-s")) return;
    if (applies_) {
        commit();
    } else {
        stop();
        c.leavePlaceView();
    }
}

// The rule is applied at the act's end; the worked card stays in the slot while the place still trades it.
void TradeActs::commit() {
    // The act is cleared before the rule is applied, so the store changes that follow find no act
    // to cut short.
    std::string key = key_;
    stop();
    state::Controller& c = parts_.controller;
    int before = countOf(*c.game().run, key);
    c.takeOfferNow(key);
    const rules::Run* run = c.game().run.get();
    if (!run || run->phase != rules::Phase::Place) return;
    std::vector<std::string> keys = rules::offerKeys(*run);
    // With a use left, the slot keeps a stack that is still offered: a wish turning 2 copies into
    // 4 rolls the badge from 2 to 4.
    if (std::find(keys.begin(), keys.end(), key) != keys.end() && rules::picksLeft(*run) > 0) {
        c.sceneReport([&](state::ViewState& v) { v.pick = "symbol:" + key; });
        startRoll(before, countOf(*run, key));
    }
}

// The badge shows the old count and rolls to the new one, then pops and settles.
void TradeActs::startRoll(int from, int to) {
    if (from == to) return;
    roll_ = Roll{from, to, 0};
    reporting_ = true;
    // The old count goes up at once, without waiting for a frame, so the badge starts its roll
    // from there.
    parts_.controller.sceneReport([&](state::ViewState& v) { v.tradeCount = from; });
    reporting_ = false;
    if (!stopFrames_) stopFrames_ = parts_.clock.onFrame([this](double step) { return frame(step); });
}

void TradeActs::rollOn(double step) {
    roll_->t += step;
    // The count rolls for 0.3 s and holds its end value through the 0.22 s pop, so the roll is
    // over after 0.52 s.
    double rollS = sheet_.n("count-roll-s");
    std::optional<int> shown = roll_->t < rollS + sheet_.n("count-pop-s")
                                   ? std::optional<int>(rolledCount(roll_->from, roll_->to, roll_->t, rollS))
                                   : std::nullopt;
    if (!shown) {
        // While the result dwells the rule waits, so the badge keeps the count it rolled to.
        if (dwell_) shown = roll_->to;
        roll_.reset();
    }
    reporting_ = true;
    parts_.controller.sceneReport([&](state::ViewState& v) { v.tradeCount = shown; });
    reporting_ = false;
}

void TradeActs::stop() {
    act_.reset();
    dwell_.reset();
    roll_.reset();
    reporting_ = true;
    parts_.controller.sceneReport([](state::ViewState& v) {
        v.got.reset();
        v.spent.reset();
        v.tradeCount.reset();
        v.fortune.reset();
    });
    reporting_ = false;
    if (stopFrames_) {
        // The handle is emptied before it is called, so stopFrames_ already reads as unset during
        // the call.
        auto s = std::move(stopFrames_);
        stopFrames_ = nullptr;
        s();
    }
}

}  // namespace view
