/*
 * Keeps the music in step with the game and view stores. A change in either store runs follow(),
 * which reduces both to a few mood facts, lets the audio rule pick a mood and refreshes the holds.
 * hookMusic() needs the sound engine, the content and both stores to exist already, and its
 * callbacks keep a reference to the Game, which must outlive them.
 */
#include "src/app/music.h"

#include "src/app/app.h"
#include "src/platform/timer.h"
#include "src/platform/visibility.h"

namespace app {

namespace {

constexpr double PRESS_IN_S = 0.4;  // the title's music comes up over this at the first press

audio::Stage stageOf(rules::Phase phase) {
    using rules::Phase;
    switch (phase) {
        case Phase::Lost:
        case Phase::Won: return audio::Stage::Ended;
        case Phase::Gunslinger: return audio::Stage::Gunslinger;
        case Phase::Church:
        case Phase::Booster:
        case Phase::Draft:
        case Phase::Vault:
        case Phase::Potion: return audio::Stage::Church;
        case Phase::Map: return audio::Stage::Map;
        case Phase::Place: return audio::Stage::Place;
        default: return audio::Stage::Fight;
    }
}

audio::Settings musicSettings(const state::Settings& s) { return {s.music, s.sounds, s.musicLevel, s.soundLevel}; }

// The end show of a run that just ended, not a look back at one.
bool endShowing(const state::ViewState& v) { return v.endShow && !v.review && !v.past && !v.history; }

void follow(Game& g) {
    const state::GameState& game = g.store->get();
    const state::ViewState& view = g.view->get();
    // No pick means no change: during a reveal the rule returns nothing, and the mood set earlier
    // stays.
    if (auto pick = audio::pickMood(moodFacts(*g.content, game, view))) g.music->setMood(*pick);
    g.music->holdMusic("press", view.pressStart, PRESS_IN_S);
    g.music->holdMusic("end-show", endShowing(view));
}

}  // namespace

audio::MoodFacts moodFacts(const content::Content& content, const state::GameState& game, const state::ViewState& view) {
    audio::MoodFacts f;
    f.titleScreen = view.screen == state::Screen::Title || !game.run;
    f.herd = view.herd;
    f.revealing = view.revealing;
    // Without a run the remaining facts keep their defaults, and titleScreen is already true.
    if (!game.run) return f;
    const rules::Run& run = *game.run;
    f.practice = run.practice;
    f.stage = stageOf(run.phase);
    f.beaten = run.beaten;
    f.routeEmpty = run.route.empty();
    if (run.fight) {
        // An outlaw counts as the Devil when its content record defines a fury; f.fury then tells
        // whether that fury is active in this fight.
        f.devil = content.outlawAt(run.fight->outlaw).fury.has_value();
        f.fury = run.fight->fury;
    }
    return f;
}

void hookMusic(Game& g) {
    g.music = std::make_unique<audio::Music>(*g.audio, g.content);
    g.audio->setMusic([&g] { return g.music->now(); });
    // Set before the first follow(), so the opening mood is chosen while the boot hold is in
    // place.
    g.music->holdMusic("boot", true);
    g.music->applySettings(musicSettings(*g.store->get().settings));
    // Sets the mood for the stores as they stand now, without waiting for a first change.
    follow(g);
    g.store->subscribe([&g](const state::GameState& next, const state::GameState& previous) {
        if (next.settings != previous.settings) g.music->applySettings(musicSettings(*next.settings));
        follow(g);
    });
    g.view->subscribe([&g](const state::ViewState&, const state::ViewState&) { follow(g); });
    platform::onVisibility([&g](bool hidden) { g.music->setHidden(hidden); });
    // The boot cover lifts on the next frame and the title's music starts at full level under it.
    platform::after(0, [&g] { g.music->holdMusic("boot", false, 0); });
}

}  // namespace app
