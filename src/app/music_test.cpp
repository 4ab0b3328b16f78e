// The mood the music takes for the stores as they stand.
#include <gtest/gtest.h>

#include "src/app/music.h"

namespace app {
namespace {

// Runs the facts and the mood rule together against the real content tables, so a change in either
// can fail a case. The expected pick is nullopt where the music should stay as it is, as during a
// reveal.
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
    // Builds a change that puts the run in a fight. Outlaw 7 has a fury in the content and outlaw
    // 2 does not, so fightWith(7, true) sets both the devil and fury facts and expects
    // MoodPick{Mood::Devil, true}, while fightWith(2, false) expects the plain fight mood.
    auto fightWith = [](int outlaw, bool fury) {
        return [outlaw, fury](rules::Run& r, state::ViewState&) {
            auto f = std::make_shared<rules::Fight>();
            f->outlaw = outlaw;
            f->fury = fury;
            r.fight = f;
        };
    };
    auto none = [](rules::Run&, state::ViewState&) {};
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
        // Each case starts from a fresh run and view, so one case's change cannot leak into the
        // next.
        rules::Run run;
        run.phase = c.phase;
        state::ViewState view;
        // Set before the case's change, so only the title case goes back to the title screen; on
        // that screen the title fact would be true whatever the phase.
        view.screen = state::Screen::Run;
        c.change(run, view);
        state::GameState game;
        // The state takes a copy of the run, so the case's change has to be applied before this
        // point.
        game.run = std::make_shared<const rules::Run>(run);
        EXPECT_EQ(audio::pickMood(moodFacts(*content, game, view)), c.pick) << c.what;
    }
}

}  // namespace
}  // namespace app
