// The music of the game: the player over the sound engine, following the stores.
#pragma once

#include "src/audio/music_mood.h"
#include "src/content/content.h"
#include "src/state/state.h"
#include "src/state/view_store.h"

namespace app {

struct Game;

// What the mood rule reads of the stores.
audio::MoodFacts moodFacts(const content::Content& content, const state::GameState& game, const state::ViewState& view);

// Creates the music player on the game's sound engine (g.music) and hooks it to the stores: the mood,
// the settings, the press and end-show holds, the page's visibility. The boot hold lifts once the
// title is up; the scenes hold and release the rest through g.music.
void hookMusic(Game& g);

}  // namespace app
