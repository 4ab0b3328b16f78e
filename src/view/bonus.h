// The bonus rounds on screen: one scene for the nine rounds, shown while the view has a bonus mode.
// Stampede, buffalo jump, buffalo hunt, buffalo blast, gold rush and big sky play inside the machine's
// reel window (the box the machine reports in the view's `machineAt`); the duel and the drop open a
// board over the darkened street; the buffalo spin rolls in its wheel. The scene plays each reveal's
// steps on the frame clock, takes the player's taps where the round asks for them, and reports back
// through controller operations only: the round's truth is the run's board.
//
//   BonusScene bonus({renderer, controller, sounds, mark});
//   bonus.storesChanged();   // on every store change
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "src/gfx/gfx.h"
#include "src/state/controller.h"
#include "src/view/bonus_steps.h"
#include "src/view/renderer.h"
#include "src/view/wheel_scene_plan.h"

namespace view {

struct BonusParts {
    Renderer& renderer;
    state::Controller& controller;
    state::Sounds& sounds;
    // A mark's box in design px, when it is shown ("machine").
    std::function<std::optional<gfx::Rect>(std::string_view)> mark;
};

class BonusScene {
public:
    explicit BonusScene(BonusParts parts);
    ~BonusScene();
    BonusScene(const BonusScene&) = delete;
    BonusScene& operator=(const BonusScene&) = delete;

    void storesChanged();
    // The keys: the activation key draws in the duel, and whacks the piñata or drops a ball where the
    // aim stands in the drop; the arrows move the drop's aim half a column a press (`way` ±1). False
    // when the round on show takes no such key.
    bool pressKey();
    bool aimKey(int way);
    // What the page's test calls read: the round, what it waits for, and where its targets stand in
    // screen px.
    nlohmann::json facts() const;

private:
    struct Float;
    struct Ball;
    struct Pool;

    bool frame(double step);
    void open();
    void close();
    void startSteps(const rules::Events& events, bool intro);
    void runStep(const BonusStep& s);
    void stepsDone();
    void closeResult();
    void tap(gfx::Point at);
    void aim(gfx::Point at);
    void boardChanged();
    void syncFromRun();
    void place();

    // Each round's own part of a frame.
    void frameWheel(double dt);
    void frameDuel(double dt);
    void frameSky(double dt);
    void frameDrop(double dt);
    void frameBlast(double dt);

    void draw();
    void drawGrid();
    void drawHunt();
    void drawBlast();
    void drawWheel();
    void drawDuel();
    void drawSky();
    void drawDrop();
    void drawFinale();
    void label(const std::string& text, gfx::Point at, float size, gfx::Rgb colour, float alpha = 1);
    void symbol(const rules::Cell& c, gfx::Point at, float px, float alpha = 1);
    void floatText(const std::string& text, gfx::Point at, gfx::Rgb colour, float size = 24);
    // A reward flying from `from` into the box it fills.
    void flyText(const std::string& text, gfx::Point from, gfx::Point to, gfx::Rgb colour);
    gfx::Point tallyBox(std::string_view box) const;
    void flyAmounts(const rules::Amounts& won, gfx::Point from);
    void play(const std::string& id, double rate = 1);

    gfx::Rect cellRect(int cell) const;
    std::optional<int> cellAt(gfx::Point p) const;
    gfx::Rect dropBoard() const;
    gfx::Rect duelBar() const;

    BonusParts parts_;
    BonusTimings t_;

    gfx::Node* root_ = nullptr;
    gfx::Graphics* shade_ = nullptr;
    gfx::Graphics* board_ = nullptr;
    gfx::Node* sprites_ = nullptr;
    gfx::Node* texts_ = nullptr;
    std::unique_ptr<Pool> pool_;
    std::vector<std::unique_ptr<Float>> floats_;
    std::function<void()> stopFrames_;
    int flights_ = 0;     // rewards flown to the tally since the round opened
    int skyStamps_ = 0;   // multipliers stamped on the sky's wins
    std::vector<std::string> faces_;  // the duel's two faces as drawn

    // Where: the visible design area and the reel window.
    gfx::Rect screen_{0, 0, 390, 844};
    gfx::Rect window_{20, 200, 350, 350};
    int reels_ = 3, rows_ = 3;

    bool shown_ = false;
    std::string id_;
    rules::RunPtr seenRun_;
    rules::RunPtr shownRun_;  // the run whose board shows: kept through the celebration once the board is banked
    rules::Ref<rules::Events> playedEvents_;
    const void* seenBoard_ = nullptr;

    // The reveal's steps.
    std::vector<BonusStep> steps_;
    std::size_t next_ = 0;
    double clock_ = 0;
    bool playing_ = false;
    bool introUnder_ = false;  // the intro has not lifted yet: taps wait
    bool introSeen_ = false;
    bool resumeNudge_ = false;
    double dark_ = 0, darkTo_ = 0;
    std::string call_;
    double callAge_ = 99;

    // The finale and the receipt.
    std::optional<BonusFinale> finale_;
    double finaleAge_ = 0, finaleLength_ = 1;
    bool resultUp_ = false;
    double receiptAge_ = 0;

    // The reel window's cells as shown.
    rules::Grid grid_;
    std::vector<double> lit_;
    std::vector<bool> gone_, open_, turned_;
    std::vector<std::string> cellText_;
    std::vector<gfx::Rgb> cellColour_;
    std::vector<int> sticky_;
    std::vector<int> line_;
    bool whirl_ = false;
    double headsAt_ = -1;  // the hunt's herd running in
    double viewSeed_ = 1;

    // Hunt and blast.
    double sinceShot_ = 99;
    bool hopping_ = false;
    double hopClock_ = 0;
    DynamiteHops hops_;
    int dynamite_ = -1;
    std::optional<int> ten_;
    int fuse_ = -1;

    // The wheel.
    double wheelAngle_ = 0, wheelFrom_ = 0, wheelAge_ = 0;
    double wheelDrop_ = 0;
    enum class Wheel : std::uint8_t { Idle, Rolling, Spinning, Holding } wheel_ = Wheel::Idle;
    SpinPlan wheelPlan_;
    PegPointer wheelPeg_;
    double wheelSpeed_ = 0;
    bool wheelFast_ = false;  // hurried by a press: straight to the landed wedge's middle
    double fastFrom_ = 0, fastTo_ = 0, fastS_ = 0;
    void hurryWheel(const rules::SpinRound& s);
    void spinWheelTo(const rules::SpinRound& s);
    double wheelTurn(double age) const;  // the rotation this far into the spin; past its end, the rest
    double wheelSpinLength() const;
    void picture(const gfx::PictureHandle& picture, gfx::Point at, float px, float alpha = 1);
    void drawWheelPlates();
    gfx::Rect wheelPlate(int k) const;
    void wheelLanded(const rules::Run& run);
    int wildLandings_ = 0, payLandings_ = 0;
    int wheelWedges_ = 1;
    bool wheelTouched_ = false;  // the roll has touched down
    double multPulse_ = 99;      // since the multiplier plate's last pulse
    std::array<int, 3> wheelPaid_{};  // the totals the landings shown so far add up to

    // The duel.
    double duelClock_ = 0, duelHold_ = 0;
    bool drawing_ = false;
    double duelPlace_ = 0.5;
    rules::Amounts duelWon_;  // what the draws shown so far won

    // Big sky.
    double skyAge_ = 0, skyWait_ = 0;
    bool skyAnimating_ = false;
    bool skyStamped_ = false;  // this spin's multiplier is stamped
    int skySpins_ = 0;

    // The drop.
    int pinataHits_ = 0;
    double pinataAge_ = 0;
    double dropAim_ = 6, dropCooldown_ = 0, dropHold_ = -1, tickGap_ = 0;
    int launched_ = 0;
    std::vector<std::unique_ptr<Ball>> balls_;
    std::vector<double> bucketGlow_;

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace view
