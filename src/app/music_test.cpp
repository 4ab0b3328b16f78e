// The mood the music takes for the stores as they stand.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "decl/css/css.h"
#include "src/app/music.h"
#include "src/rules/events.h"

namespace app {
namespace {

// Every case starts from a fresh run and view on the Run screen, lets its change edit them, then
// sends them through moodFacts and pickMood. An expected nullopt means no pick is made, and
// hookMusic then leaves the mood as it is.
TEST(MusicHook, MoodForTheGameStates) {
    auto content = content::load();
    struct Case {
        const char* what;
        rules::Phase phase;
        std::function<void(rules::Run&, state::ViewState&)> change;
        std::optional<audio::MoodPick> pick;
    };
    using audio::Mood;
    using audio::MoodPick;
    using rules::Phase;
    // Builds a change that puts a fight on the run. moodFacts sets its devil fact by asking the
    // loaded content whether that outlaw has a fury, so the cases need outlaw 7 to have one and
    // outlaw 2 to have none.
    auto fightWith = [](int outlaw, bool fury) {
        return [outlaw, fury](rules::Run& r, state::ViewState&) {
            auto f = std::make_shared<rules::Fight>();
            f->outlaw = outlaw;
            f->fury = fury;
            r.fight = f;
        };
    };
    auto none = [](rules::Run&, state::ViewState&) {};
    // Phases that stageOf doesn't name, such as GoldRush, fall to its default, Fight, so a bonus
    // round keeps the fight's music. Booster and Potion share the Church stage.
    const Case cases[] = {
        {"the title screen over a saved fight", Phase::Spin, [](rules::Run&, state::ViewState& v) { v.screen = state::Screen::Title; }, MoodPick{Mood::Title}},
        {"the herd", Phase::Stampede, [](rules::Run&, state::ViewState& v) { v.herd = true; }, MoodPick{Mood::Herd}},
        {"a reveal", Phase::Line, [](rules::Run&, state::ViewState& v) { v.revealing = true; }, std::nullopt},
        {"a lost run", Phase::Lost, none, MoodPick{Mood::Title}},
        {"practice", Phase::Spin, [](rules::Run& r, state::ViewState&) { r.practice = true; }, MoodPick{Mood::Practice}},
        {"the gunslinger picker", Phase::Gunslinger, none, MoodPick{Mood::Title}},
        {"a booster", Phase::Booster, none, MoodPick{Mood::Church}},
        {"the potion", Phase::Potion, none, MoodPick{Mood::Church}},
        {"the trail's start", Phase::Map, none, MoodPick{Mood::Map}},
        {"the trail after an outlaw", Phase::Map, [](rules::Run& r, state::ViewState&) { r.beaten = 1; }, MoodPick{Mood::Map, false, true, false}},
        {"a place", Phase::Place, none, MoodPick{Mood::Map, false, true, true}},
        {"a fight", Phase::Spin, fightWith(2, false), MoodPick{Mood::Fight}},
        {"a bonus round", Phase::GoldRush, fightWith(2, false), MoodPick{Mood::Fight}},
        {"the Devil", Phase::Line, fightWith(7, false), MoodPick{Mood::Devil}},
        {"the Devil furious", Phase::Line, fightWith(7, true), MoodPick{Mood::Devil, true}},
    };
    for (const Case& c : cases) {
        rules::Run run;
        run.phase = c.phase;
        state::ViewState view;
        // Set before the change runs, so that a case can still put the view back on the title.
        view.screen = state::Screen::Run;
        c.change(run, view);
        state::GameState game;
        // The store holds a const run, so it is copied in once the change is done. The settings
        // stay null here, as moodFacts doesn't read them.
        game.run = std::make_shared<const rules::Run>(run);
        EXPECT_EQ(audio::pickMood(moodFacts(*content, game, view)), c.pick) << c.what;
    }
}

// A fight's holds, as the music player is asked for them, with the page's timers run by hand.
struct HoldRig {
    // The requests as text, in the order made, such as "hush off, in 0.8".
    std::vector<std::string> asked;
    // Waits and callbacks that FightHolds asked for; nothing fires until runTimers.
    std::vector<std::pair<double, std::function<void()>>> timers;
    // The callbacks capture this rig's address, so a rig must stay where it was built and not be
    // copied or moved. The last one gives "stampede-gallop" 1.4 seconds of words and other sounds
    // none.
    FightHolds holds{[this](std::string_view name, bool on, double fadeIn, std::optional<double> fadeOut) {
                         // A hold going on is recorded with its fade-out, -1 when none was given,
                         // and one coming off with its fade-in. The other fade is not recorded.
                         asked.push_back(on ? fmt::format("{} on, out {:g}", name, fadeOut.value_or(-1))
                                            : fmt::format("{} off, in {:g}", name, fadeIn));
                     },
                     [this](double seconds, std::function<void()> then) { timers.emplace_back(seconds, std::move(then)); },
                     [](std::string_view sound) { return sound == "stampede-gallop" ? 1.4 : 0.0; }};
    state::GameState game;
    state::ViewState view;

    HoldRig() {
        // follow dereferences the settings when a reveal starts, so they can't be left null.
        game.settings = std::make_shared<const state::Settings>();
        view.screen = state::Screen::Run;
    }
    // A turn whose events are `types`, in `phase` once played.
    void turn(std::vector<rules::EventType> types, rules::Phase phase) {
        rules::Run run;
        run.phase = phase;
        rules::Events events;
        for (rules::EventType t : types) events.push_back({t});
        // A new events object marks a new turn: follow compares this pointer, and a different one
        // during a reveal starts the timing again.
        run.events = std::make_shared<const rules::Events>(std::move(events));
        game.run = std::make_shared<const rules::Run>(run);
    }
    // Stands in for a store change, after which hookMusic calls follow too.
    void show() { holds.follow(game, view); }
    void reveal(bool on) {
        view.revealing = on;
        show();
    }
    // Runs the timers set so far; answers the longest wait among them.
    double runTimers() {
        // The list is taken out first, so a callback may set a new timer without disturbing the
        // loop; that one waits for the next call. Callbacks run in the order they were set, not by
        // their waits.
        auto due = std::move(timers);
        timers.clear();
        double longest = 0;
        for (auto& [seconds, then] : due) {
            longest = std::max(longest, seconds);
            then();
        }
        return longest;
    }
};

TEST(MusicHook, TheHushFallsBeforeTheKillingShotAndLifts) {
    const css::LookNumbers& look = css::LOOK();
    // hush() passes HUSH_S as the fade-out, so this is the text the rig records for it.
    const std::string hushOn = fmt::format("hush on, out {:g}", look.HUSH_S);
    struct Case {
        const char* what;
        rules::EventType ends;
        rules::Phase after;
        bool cutShort;                          // the reveal ends before the hush's beat
        std::function<void(HoldRig&)> then;     // what happens once the reveal is over
        std::vector<std::string> asked;
    };
    auto nothing = [](HoldRig&) {};
    const Case cases[] = {
        {"a kill, then the trail: the scene change lifts it", rules::EventType::Defeated, rules::Phase::Map, false, nothing, {hushOn}},
        {"a kill cut short: hushed as the reveal ends, once", rules::EventType::Defeated, rules::Phase::Map, true, nothing, {hushOn}},
        {"a bust with a free spin to follow", rules::EventType::Busted, rules::Phase::Spin, false, nothing,
         {hushOn, fmt::format("hush off, in {:g}", look.HUSH_S)}},
        {"a bust that ends the run: the end screens", rules::EventType::Busted, rules::Phase::Lost, false,
         [](HoldRig& r) {
             // With an end show and no look back, endShowing turns true and follow releases the
             // hush over CROSSFADE_S, the 0.8 expected below.
             r.view.endShow = state::EndShow{};
             r.show();
         },
         {hushOn, "hush off, in 0.8"}},
        {"a kill, then the title: the fight view is gone", rules::EventType::Defeated, rules::Phase::Map, false,
         [](HoldRig& r) {
             // Off the Run screen, follow drops both holds with a fade-in of 0.
             r.view.screen = state::Screen::Title;
             r.show();
         },
         {hushOn, "hush off, in 0"}},
    };
    for (const Case& c : cases) {
        HoldRig r;
        // Line would count as a spin to follow and lift the hush, but follow checks that only when
        // no reveal is under way.
        r.turn({c.ends}, rules::Phase::Line);
        r.reveal(true);
        EXPECT_TRUE(r.asked.empty()) << c.what << ": hushed before its beat";
        // One timer, for the hush: a kill or a bust on its own has no bonus beat to wait for.
        ASSERT_EQ(r.timers.size(), 1u) << c.what;
        EXPECT_GT(r.timers.front().first, 0) << c.what;
        // Run on time, the timer hushes and clears hushDue_, so the reveal's end doesn't ask
        // again. Left unrun, hushDue_ is still set and revealEnded hushes at once.
        if (!c.cutShort) r.runTimers();
        // The run moves on before the reveal ends, because follow reads the phase at that moment:
        // Spin lifts the hush, while Map leaves it on.
        r.turn({c.ends}, c.after);
        r.reveal(false);
        r.runTimers();  // a timer of a reveal cut short finds it over
        c.then(r);
        EXPECT_EQ(r.asked, c.asked) << c.what;
    }

    // The next fight's kill hushes it again, though the scene change lifted the first hush.
    HoldRig twice;
    // Map doesn't lift the hush here, so hushed_ is still true in the second fight. The second
    // request comes because hush() asks without looking at that flag.
    for (int fight = 0; fight < 2; ++fight) {
        twice.turn({rules::EventType::Defeated}, rules::Phase::Line);
        twice.reveal(true);
        twice.runTimers();
        twice.turn({rules::EventType::Defeated}, rules::Phase::Map);
        twice.reveal(false);
    }
    EXPECT_EQ(twice.asked, (std::vector<std::string>{hushOn, hushOn}));

    // A turn that kills nobody leaves the music alone.
    HoldRig quiet;
    // Spin would lift a hush, but releaseHush does nothing when none is on, so no stray "off" is
    // recorded either.
    quiet.turn({rules::EventType::Outlaw}, rules::Phase::Spin);
    quiet.reveal(true);
    quiet.runTimers();
    quiet.reveal(false);
    EXPECT_TRUE(quiet.asked.empty());
}

// The cut comes from a timer set at the reveal's start and the release from another set at its
// end, so the timers are run twice.
TEST(MusicHook, TheBonusIntroCutsTheMusicUntilTheRoundIsSetUp) {
    const css::LookNumbers& look = css::LOOK();
    struct Case {
        const char* bonus;
        rules::EventType starts;
        rules::Phase phase;
        // Stampede waits for the longer of the usual pause and its set piece, hence 1.4.
        // Buffalo-spin has no set piece and gets the usual pause, and gold-rush returns 0 before
        // either is looked at.
        double musicAfter;  // once the intro's reveal is over
    };
    const Case cases[] = {
        {"stampede", rules::EventType::StampedeSpin, rules::Phase::Stampede, 1.4},  // its gallop's words are longer
        {"buffalo-spin", rules::EventType::SpinStart, rules::Phase::BuffaloSpin, look.BONUS_MUSIC_AFTER_S},
        {"gold-rush", rules::EventType::RushStart, rules::Phase::GoldRush, 0},
    };
    for (const Case& c : cases) {
        HoldRig r;
        r.turn({c.starts}, c.phase);
        // revealEnded takes the bonus's name from here and falls back to the phase's name when it
        // is unset.
        r.view.bonusMode = c.bonus;
        r.reveal(true);
        r.runTimers();
        EXPECT_EQ(r.asked, std::vector<std::string>{fmt::format("bonus-intro on, out {:g}", look.BONUS_CUT_S)}) << c.bonus;
        // The cut has already been made, so ending the reveal makes no new request and just sets
        // the release timer.
        r.reveal(false);
        ASSERT_EQ(r.asked.size(), 1u) << c.bonus << ": lifted before the round was set up";
        // Running the timer also lifts the hold, so this has to come before the two checks below.
        // The earlier timer is gone from the list, which makes the longest wait the release's own.
        EXPECT_DOUBLE_EQ(r.runTimers(), c.musicAfter) << c.bonus;
        EXPECT_EQ(r.asked.back(), fmt::format("bonus-intro off, in {:g}", look.BONUS_MUSIC_IN_S)) << c.bonus;
        EXPECT_FALSE(r.holds.bonusHeld()) << c.bonus;
    }
}

}  // namespace
}  // namespace app
