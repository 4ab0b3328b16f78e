// The game's start: what the page runs once its module is loaded.
#pragma once

#include "src/platform/platform.h"

namespace app {

inline constexpr const char* GAME_VERSION = "1.0.2";

// The colour the game's canvas shows before any scene draws: the lamp-lit brown of the saloon floor.
inline constexpr platform::Rgb STAGE_CLEAR = 0x6b3a22;

// Starts the game on the surface. Announces the start to the page, or the reason it could not start;
// returns whether it started.
bool start(platform::Surface& surface);

}  // namespace app
