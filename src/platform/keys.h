// The keyboard and the pointer as the whole page hears them, before and beside the screens: every key
// pressed (by its physical code) and every pointer going down or up anywhere over the game. The page's
// context menu is kept shut.
#pragma once

#include <functional>
#include <string>

namespace platform {

struct KeyPress {
    std::string code;  // the physical key: "ArrowLeft", "KeyW", "Space", "NumpadEnter"
    bool shift = false, ctrl = false, alt = false, meta = false;
    bool repeat = false;  // the key is held down and this is the browser's repeat
};

// The game's keys: the handler answers whether it took the key (its default action is then prevented).
// One handler; a second replaces the first.
void onKey(std::function<bool(const KeyPress&)> handler);

enum class PointerPhase { Down, Up };
// A pointer down is heard before the screens hear it; a pointer up right after they have.
void onPointer(std::function<void(PointerPhase)> listener);

#ifndef __EMSCRIPTEN__
namespace testing {
// Natively nobody types: tests press keys and pointers as the browser would tell of them. A press
// answers whether the game took the key.
bool press(const KeyPress& key);
void pointer(PointerPhase phase);
}  // namespace testing
#endif

}  // namespace platform
