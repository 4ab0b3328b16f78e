#include <exception>

#include <fmt/format.h>

#include "decl/engine/flex_row.h"
#include "src/content/content.h"
#include "src/rules/tables.h"
#include "src/app/app.h"
#include "src/app/music.h"
#include "src/app/start_scenes.h"
#include "src/app/start_screens.h"
#include "src/platform/timer.h"
#include "src/platform/visibility.h"

namespace app {

namespace {

// The flexbox engine lays out a row before anything else; a broken build of it stops the start here
// rather than on the first screen.
std::string checkLayout() {
    auto boxes = engine::layoutRow(390, 44, 12, {{1, 0, 44}, {1, 0, 44}});
    if (boxes.size() != 2 || boxes[1].left != 201 || boxes[0].width != 189) {
        return "the layout engine gave a wrong row";
    }
    return {};
}

audio::Settings audioSettings(const state::Settings& s) { return {s.music, s.sounds, s.musicLevel, s.soundLevel}; }

// The engine follows the player's sound settings as they are loaded and as they change; its device
// starts once the page is first idle after the start (within 3 s).
void hearSettings(Game& g) {
    g.audio->applyAudioSettings(audioSettings(*g.store->get().settings));
    g.settingsWatch = g.store->subscribe([&g](const state::GameState& next, const state::GameState& previous) {
        if (next.settings != previous.settings) g.audio->applyAudioSettings(audioSettings(*next.settings));
    });
    platform::whenIdle(3, 0.5, [&g] { g.audio->startAudio(); });
}

// While the page is hidden the play clock is banked and stopped and the audio sleeps; leaving the page
// banks the clock too.
void watchVisibility(Game& g) {
    platform::onVisibility([&g](bool hidden) {
        g.audio->setAudioHidden(hidden);
        if (hidden) g.controller->pageHidden();
        else g.controller->pageShown();
    });
    platform::onLeave([&g] {
        g.controller->pageLeft();
        g.audio->closeAudio();
    });
}

}  // namespace

Game& game() {
    static Game theGame;
    return theGame;
}

bool start(platform::Surface& surface) {
    try {
        if (!surface.failure().empty()) {
            platform::announceFailure(surface.failure());
            return false;
        }
        if (auto problem = checkLayout(); !problem.empty()) {
            platform::announceFailure(problem);
            return false;
        }
        // Every content document is read and checked before anything else; content that breaks a rule
        // never starts, and the player sees every message.
        // The rules, the stores and the page calls read this one copy.
        Game& g = game();
        g.content = content::load();
        rules::installTables(rules::makeTables(g.content));
        // The stored meta, run and settings are loaded (repaired or replaced part by part, never
        // refused whole) before anything shows; storage that fails never stops the game.
        g.local = platform::storage::openLocal();
        g.store = std::make_unique<state::GameStore>(*g.local);
        g.archive = std::make_unique<state::Archive>(platform::storage::openDatabase());
        g.saves = std::make_unique<state::Saves>(*g.local, *g.archive, *g.store);
        g.keeper = std::make_unique<state::RunKeeper>(*g.store, g.clock, g.archive.get());
        g.view = std::make_unique<state::ViewStore>();
        g.audio = audio::startFor(g.content);
        g.sounds = std::make_unique<GameSounds>(*g.audio);
        hearSettings(g);
        hookMusic(g);
        g.page = std::make_unique<GamePage>(g.audio.get());
        g.controller = std::make_unique<state::Controller>(state::Controller::Parts{
            *g.content, *g.store, *g.view, *g.keeper, g.archive.get(), g.saves.get(), *g.sounds, *g.page});
        watchVisibility(g);
        startScenes(g);
        startScreens(g);
        surface.clear(STAGE_CLEAR);
        platform::announceStarted(GAME_VERSION);
        return true;
    } catch (const content::ContentError& e) {
        platform::announceFailure(fmt::format("the game's content is broken:\n{}", e.what()));
        return false;
    } catch (const std::exception& e) {
        platform::announceFailure(fmt::format("The game could not start: {}", e.what()));
        return false;
    }
}

}  // namespace app
