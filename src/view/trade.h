// The card picker's acts: when the player works the card in the slot at the Blacksmith, the Wishing
// Well, the Medicine Show or the Fortune Teller, the act plays on the card (the trade screen's sheet
// draws it while the view store's `got` names the card) with its sounds on the frame clock, and the rule
// is applied through the controller at the act's end. One act at a time: a second tap while one plays
// is swallowed, and an act cut short (the visit ends, the page reloads) applies nothing.
//
//   TradeActs acts({content, clock, controller, sounds, covered});
//   if (acts.offer(key)) return;  // from the controller's offer hook
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decl/css/css.h"
#include "src/content/content.h"
#include "src/state/controller.h"
#include "src/view/frame_clock.h"

namespace view {

// The trade sheet's rule `.trade`, as shipped.
std::string_view tradeSheetText();

struct TradeSound {
    double at = 0;
    std::string sound;
    double rate = 1;
    friend bool operator==(const TradeSound&, const TradeSound&) = default;
};

// One act's sounds and its length, from the sheet: `does` is the place's act.
struct TradeAct {
    std::vector<TradeSound> sounds;
    double length = 0;
    std::optional<double> pickAt;  // the Fortune Teller's act waits here for a face-down card to be tapped
};
// `cards`: how many face-down cards the Fortune Teller deals.
std::optional<TradeAct> tradeAct(std::string_view does, const css::TokenReader& sheet, int cards = 1);
// The card's fall into the ground after a burial, which the screen applied at once.
TradeAct burialAct(const css::TokenReader& sheet);

// The kinds the Fortune Teller's reading could turn a symbol into: the other suits' forgeable symbols a
// rarity step away, each as "<kind>:0".
std::vector<std::string> fortuneKinds(const content::Content& content, std::string_view kind);

// The count badge rolling from one count to another over `rollS` (cubic ease-out): the count shown at t.
int rolledCount(int from, int to, double t, double rollS);

struct TradeParts {
    const content::Content& content;
    FrameClock& clock;
    state::Controller& controller;
    state::Sounds& sounds;
    std::function<bool()> covered = [] { return false; };
};

class TradeActs {
public:
    explicit TradeActs(TradeParts parts);
    ~TradeActs();
    TradeActs(const TradeActs&) = delete;
    TradeActs& operator=(const TradeActs&) = delete;

    // The work button's choice: true when it is an act of the picker's (played, or swallowed while
    // another plays); false leaves it to the next hook.
    bool offer(const std::string& key);
    // On every store change: an act whose visit ended stops without applying anything; a burial the
    // screen made (`got` set at a place that buries) plays its fall.
    void storesChanged();
    bool acting() const { return act_.has_value(); }
    // The last use's result stays up before the place is left: "RETURN TO MAP" lights a moment after
    // the dwell begins and the place is left by itself a while later.
    bool dwelling() const { return dwell_.has_value(); }

private:
    void start(TradeAct act, const std::string& key, const std::string& place, bool applies);
    bool frame(double step);
    void commit();
    void stop();
    void dwell(double step);
    bool wouldLeave(const std::string& key) const;

    TradeParts parts_;
    css::TokenReader sheet_;
    std::optional<TradeAct> act_;
    std::string key_, place_;
    bool applies_ = false;  // the rule waits for the act's end (not for a burial)
    std::size_t next_ = 0;
    double t_ = 0;
    std::optional<double> dwell_;  // how long the result has dwelt
    bool picked_ = false;          // the face-down card has been tapped
    struct Roll {
        int from = 0, to = 0;
        double t = 0;
    };
    std::optional<Roll> roll_;  // the slot's count badge rolling to the act's result
    void startRoll(int from, int to);
    void dealFaceDown();
    void pickFaceDown(int place);
    unsigned shuffleSeed_ = 1;
    void rollOn(double step);
    std::function<void()> stopFrames_;
    bool reporting_ = false;
};

}  // namespace view
