#include "src/view/trade.h"

#include <algorithm>
#include <utility>

#include "src/rules/trail.h"

namespace view {

namespace {

using content::PlaceKind;

// The sheet's sound, or nothing when it names none.
std::string soundOf(const css::TokenReader& s, std::string_view name) {
    auto it = s.vars().find("--" + std::string(name));
    return it == s.vars().end() || it->second == "none" ? std::string() : it->second;
}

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
        tl.t = heat + k * tl.s.n("smith-heat-s") / bellows;
        tl.play("smith-bellows-sound", 1 + 0.05 * k);
    }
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

TradeAct fortune(ActTimeline& tl) {
    tl.t += tl.s.n("forge-sink-s") / 2;
    tl.play("forge-sink-sound");
    tl.t += tl.s.n("forge-sink-s") / 2;
    tl.play("fortune-deal-sound");
    tl.wait("forge-deal-s");
    tl.wait("forge-show-s");
    tl.play("forge-flip-sound");
    tl.wait("forge-flip-s");
    return tl.done();
}

}  // namespace

std::optional<TradeAct> tradeAct(std::string_view does, const css::TokenReader& sheet) {
    ActTimeline tl(sheet);
    if (does == "upgrade") return smith(tl);
    if (does == "double") return well(tl);
    if (does == "transmute") return tonic(tl);
    if (does == "forge") return fortune(tl);
    return std::nullopt;
}

TradeAct burialAct(const css::TokenReader& sheet) {
    double lands = sheet.n("bury-shake-s") + sheet.n("bury-fall-s");
    TradeAct act{{}, lands};
    std::string land = soundOf(sheet, "bury-land-sound");
    if (!land.empty()) act.sounds.push_back({lands, land, 1});
    return act;
}

TradeActs::TradeActs(TradeParts parts) : parts_(std::move(parts)), sheet_("trade.css", tradeSheetText(), ".trade") {}

TradeActs::~TradeActs() {
    if (stopFrames_) stopFrames_();
}

bool TradeActs::offer(const std::string& key) {
    state::Controller& c = parts_.controller;
    const rules::Run* run = c.game().run.get();
    if (!run || run->phase != rules::Phase::Place || !run->place || rules::pendingSwap(*run)) return false;
    const content::PlaceDef* place = parts_.content.places.find(*run->place);
    if (!place) return false;
    std::optional<TradeAct> act = tradeAct(place->does, sheet_);
    if (!act) return false;
    if (act_) return true;  // one act at a time: a second tap is swallowed
    std::vector<std::string> keys = rules::offerKeys(*run);
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) return true;  // not one of the trade's: nothing
    if (c.game().settings && c.game().settings->calm) {
        c.takeOfferNow(key);
        return true;
    }
    start(std::move(*act), key, *run->place, true);
    return true;
}

void TradeActs::start(TradeAct act, const std::string& key, const std::string& place, bool applies) {
    act_ = std::move(act);
    key_ = key;
    place_ = place;
    applies_ = applies;
    next_ = 0;
    t_ = 0;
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
        if (burial) start(burialAct(sheet_), v.got->substr(7), *run->place, false);
        return;
    }
    bool same = run && run->phase == rules::Phase::Place && run->place == place_ && v.screen == state::Screen::Run;
    if (!same || !v.got) stop();
}

bool TradeActs::frame(double step) {
    if (!act_) return false;
    if (parts_.covered()) return true;
    t_ += step;
    while (act_ && next_ < act_->sounds.size() && act_->sounds[next_].at <= t_) {
        const TradeSound& s = act_->sounds[next_++];
        parts_.sounds.play(s.sound, s.rate);
    }
    if (act_ && t_ >= act_->length) {
        if (applies_) commit();
        else stop();
    }
    return act_.has_value();
}

// The rule is applied at the act's end; the worked card stays in the slot while the place still trades it.
void TradeActs::commit() {
    std::string key = key_;
    stop();
    state::Controller& c = parts_.controller;
    c.takeOfferNow(key);
    const rules::Run* run = c.game().run.get();
    if (!run || run->phase != rules::Phase::Place) return;
    std::vector<std::string> keys = rules::offerKeys(*run);
    if (std::find(keys.begin(), keys.end(), key) != keys.end() && rules::picksLeft(*run) > 0)
        c.sceneReport([&](state::ViewState& v) { v.pick = "symbol:" + key; });
}

void TradeActs::stop() {
    act_.reset();
    reporting_ = true;
    parts_.controller.sceneReport([](state::ViewState& v) { v.got.reset(); });
    reporting_ = false;
    if (stopFrames_) {
        auto s = std::move(stopFrames_);
        stopFrames_ = nullptr;
        s();
    }
}

}  // namespace view
