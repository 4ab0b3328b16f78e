// A reveal as a list of beats, built at once from the run's events: each symbol acting, the hit and
// its breaks, the outlaw's answer, cascades, last rites, the bonus intro and the rewards. The machine
// runs the beats on the frame clock; building them is a pure function of the run, so a replayed turn
// plays the same.
#pragma once

#include <string>
#include <vector>

#include "src/rules/events.h"
#include "src/rules/run.h"

namespace view {

enum class BeatKind : std::uint8_t {
    Blank, Act, Shot, Burn, BonusBlock, Braced, Lulled, Jackpot, Gore, Hit, Break, Volley, Charged, Bloomed,
    Scrapped, Snubbed, Pinned, Called, Fury, Shatter, Fall, Cascade, Outlaw, TurnCoins, Hush, KillShot, Payout,
    Busted, Wheeled, PracticeBonus, Won, Rites, BonusDark, BonusTitle, BonusLift, End,
};
std::string_view beatName(BeatKind kind);

// The stages of the last rites, each a beat of kind Rites with its stage in `step`.
enum class RitesStage : std::uint8_t {
    Dead, Flicker, Snuff, Ignite, Card, Cylinder, Aim, Shot, Smoke, Shadow, Dive, Grip, Peck, TakeOff, Build, Value, Finish,
};
std::string_view ritesStageName(RitesStage stage);

struct Beat {
    double time = 0;  // timeline seconds
    BeatKind kind = BeatKind::End;
    int event = -1;   // the event it tells, an index into the run's events
    int cell = -1;    // the cell it shows over, when it has one
    int step = 0;     // its place in a series (the act's index, the break's, the reel's); a rites stage
    int step2 = 0;    // a rites stage's place in its own series (the shot, the peck, the reel)
    std::string text;   // what floats up, when anything does
    std::string sound;  // the sound asked for by id, when any
    double rate = 1;
    int coins = 0;      // coins that fly to the purse: an act's pay, the reward's or the bounty's
};

// The look numbers a timeline reads.
struct TimelineLook {
    double actStepS = 0.32, outlawStepS = 1.1, totalHoldS = 0.5, hushS = 0.6, celebrateS = 2, celebrateTierS = 0.5;
    double shatterGapS = 0.08, tumbleFallS = 0.42, tumbleGapS = 0.11, tumbleS = 0.9, shotLagS = 0.05;
    double ritesDeadS = 0.45, ritesFlickerS = 0.6, ritesSnuffS = 0.5, ritesIgniteS = 1.15, ritesIgniteShortS = 0.6;
    double ritesCardS = 1, ritesCardShortS = 0.65, ritesFinishS = 0.8;
    double ritesCylS = 0.95, ritesAimS = 0.42, ritesAimMinS = 0.2, ritesShotPauseS = 0.12, ritesBurnS = 0.3;
    double ritesShadowS = 0.8, ritesDiveS = 0.6, ritesLandS = 0.25, ritesPeckS = 0.17, ritesTakeoffS = 0.5;
    double ritesBuildS = 1.4, ritesBuildShortS = 0.8, ritesValueFirstS = 0.55, ritesValueGapS = 0.2, ritesPitchStep = 1.05946;
    double bonusDarkInS = 0.3, bonusWhipS = 0.55, bonusVoiceTailS = 0.3, bonusDarkOutS = 0.4;
    static TimelineLook shipped();
};

struct TimelineFacts {
    double pace = 1;           // the game speed: 0.8, 1 or 1.25
    double spinLeft = 0;       // until the longest reel stops, for a spin's reveal
    bool firstRites = true;    // the run has not seen last rites (or this outcome of them) yet: the long version
    int reels = 3;
};

struct Timeline {
    std::vector<Beat> beats;  // in time order; the last is End
    double speed = 1;         // timeline seconds per real second
    bool firedLine = false;
    double length() const { return beats.empty() ? 0 : beats.back().time; }
};

Timeline buildTimeline(const rules::Run& run, const TimelineFacts& facts, const TimelineLook& look);

// Runs the beats whose time has come, in order.
class TimelinePlayer {
public:
    void start(Timeline timeline) {
        timeline_ = std::move(timeline);
        at_ = 0;
        next_ = 0;
    }
    // Advances by a real step; hands each due beat to `run`. Returns whether beats are left.
    template <class F>
    bool advance(double realStep, F&& run) {
        at_ += realStep * timeline_.speed;
        while (next_ < timeline_.beats.size() && timeline_.beats[next_].time <= at_) run(timeline_.beats[next_++]);
        return next_ < timeline_.beats.size();
    }
    // A hurried spin pulls every beat still to come forward by the time saved.
    void pullForward(double seconds) {
        for (std::size_t i = next_; i < timeline_.beats.size(); ++i) timeline_.beats[i].time -= seconds;
    }
    bool done() const { return next_ >= timeline_.beats.size(); }
    double at() const { return at_; }
    const Timeline& timeline() const { return timeline_; }

private:
    Timeline timeline_;
    double at_ = 0;
    std::size_t next_ = 0;
};

}  // namespace view
