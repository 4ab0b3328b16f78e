// The game's start: what the page runs once its module is loaded.
#pragma once

#include <memory>

#include "src/content/content.h"
#include "src/platform/platform.h"
#include "src/platform/storage.h"
#include "src/app/game_page.h"
#include "src/audio/audio.h"
#include "src/audio/music.h"
#include "src/state/controller.h"
#include "src/state/state.h"
#include "src/state/view_store.h"
#include "sj/build_facts.h"

namespace app {

// Both are set where the build is configured (the version in package.json).
inline constexpr const char* GAME_VERSION = build::GAME_VERSION;
// The colour the game's canvas shows before any scene draws.
inline constexpr platform::Rgb STAGE_CLEAR = build::STAGE_CLEAR;

// What the game holds for the life of the page, made by start(): the content tables (the very ones the
// rules play with), the page's storage and the stores over it.
struct Game {
    std::shared_ptr<const content::Content> content;
    std::unique_ptr<platform::storage::Local> local;
    std::unique_ptr<state::GameStore> store;
    std::unique_ptr<state::Archive> archive;
    std::unique_ptr<state::Saves> saves;
    state::PlayClock clock;
    std::unique_ptr<state::RunKeeper> keeper;  // starts, commits and finishes runs over the store
    std::unique_ptr<state::ViewStore> view;    // what the player looks at
    std::unique_ptr<audio::Engine> audio;       // every sound of the game
    std::unique_ptr<GameSounds> sounds;         // the controller's sounds, played by the engine
    std::unique_ptr<audio::Music> music;        // the moods' tracks and the ambience, on the engine
    std::size_t settingsWatch = 0;
    std::unique_ptr<GamePage> page;
    std::unique_ptr<state::Controller> controller;  // every operation of the game
};

// The game start() made; empty parts before it ran (or when it failed).
Game& game();

// Starts the game on the surface. Announces the start to the page, or the reason it could not start;
// returns whether it started.
bool start(platform::Surface& surface);

}  // namespace app
