// The wheel of second chances on screen. When a bust leaves the rider a few coins, the run waits in
// phase "wheel": once the bust has played out, the screen falls dark, a beam opens with a choir and the
// wheel comes down it, the purse's coins fly onto the SAVED wedges, a tap spins it (ticking on its
// pegs, sometimes crawling and hanging on one), and the stop slams its headline in before the wheel
// rises back up the light or drops away. The rules draw the wedge (`spinWheelView`); the scene only
// animates towards it and reports its end through `settleWheelView`.
//
//   WheelScene wheel({renderer, controller, sounds, mark});
//   wheel.storesChanged();   // on every store change
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "src/gfx/gfx.h"
#include "src/state/controller.h"
#include "src/view/renderer.h"
#include "src/view/wheel_scene_plan.h"

namespace view {

struct WheelParts {
    Renderer& renderer;
    state::Controller& controller;
    state::Sounds& sounds;
    // A mark's box in design px, when it is shown ("coins", "coach-spin").
    std::function<std::optional<gfx::Rect>(std::string_view)> mark;
};

enum class WheelPhase : std::uint8_t { In, Coins, Wait, Wind, Spin, Hang, Tip, Stop, Out, Done };

class WheelScene {
public:
    explicit WheelScene(WheelParts parts);
    ~WheelScene();
    WheelScene(const WheelScene&) = delete;
    WheelScene& operator=(const WheelScene&) = delete;

    void storesChanged();
    // A tap anywhere over the scene (or an activation key).
    void press();
    // On screen and still catching taps (until it has reported where it landed).
    bool catching() const { return shown_ && !done_; }
    // What the page's test calls read: the phase, the wedge under the pointer, where to tap.
    nlohmann::json facts() const;

private:
    struct Nodes;
    struct Coin;
    struct Spark;

    bool ready() const;
    void create();
    void destroy();
    bool frame(double step);
    void place();
    void buildFace();

    // The phases' own part of a frame.
    void frameIn(double dt);
    void frameCoins(double dt);
    void frameSpin(double dt);
    void frameStop(double dt);
    void frameOut(double dt);
    void framePointer(double dt);
    void frameSparks(double dt);
    void startSpin(int wedge);
    void toPhase(WheelPhase next);
    void crossPegs(double before, double after);
    void stopped();
    void signalDone();

    void draw();
    void drawLight();
    void drawWheel();
    void drawMarks();
    void drawTexts();
    void drawCoins();
    void drawSparks();

    gfx::Point purse() const;
    gfx::Point spinButton() const;
    gfx::Point wedgeSpot(int wedge, float share) const;  // on the wheel as it stands now, design px
    void play(const std::string& id, double rate = 1);
    void burst(gfx::Point at, int count, bool coins);

    WheelParts parts_;
    const WheelSceneLook& look_;
    std::unique_ptr<Nodes> n_;
    std::function<void()> stopFrames_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    // Where: the full design area and the scene's place in it.
    gfx::Rect screen_{0, 0, 390, 844};
    WheelLayout layout_;

    // The wheel being played.
    bool shown_ = false, pending_ = false;
    int coins_ = 0, wedges_ = 1, lucky_ = 0;
    std::vector<bool> saved_;
    WheelPhase phase_ = WheelPhase::In;
    double T_ = 0, t_ = 0;          // the scene's time and the phase's
    double rotation_ = 0, speed_ = 0, rock_ = 0;
    double sway_ = 0, settleAge_ = -1;
    SpinPlan plan_;
    int landed_ = -1;
    bool win_ = false;
    double crawl_ = 0, crawlLift_ = 0;
    PegPointer peg_;
    double coinClock_ = 0;
    int coinsHome_ = 0;
    bool hurried_ = false, coinsFast_ = false, asked_ = false, done_ = false;
    double dark_ = 0, beam_ = 0, glow_ = 1, raysGold_ = 0, flash_ = 0, lift_ = 0, punchAge_ = 99, launchAge_ = 99;
    double headAge_ = -1, fadeWait_ = 0, fadeOdds_ = 0;
    double lastLit_ = 99, from_ = 0, outFade_ = 1, wheelAlpha_ = 1, dropY_ = 0, dropTurn_ = 0, riseY_ = 0;
    std::uint32_t seed_ = 1;
    bool stoppedShown_ = false;
    std::vector<Coin> coinsOn_;
    std::vector<Spark> sparks_;
};

}  // namespace view
