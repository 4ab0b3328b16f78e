// The screens join the game's start: one engine view per screen over the renderer's stage, drawn by the
// controller's drawing pass on the frames the frame clock gives them.
#pragma once

#include "src/app/app.h"

namespace screens {
class ScreenHost;
}

namespace app {

// Creates the screen host once the scenes are started; nothing without a renderer (native tests).
void startScreens(Game& g);
// The screen host once started, else null.
screens::ScreenHost* screenHost();

}  // namespace app
