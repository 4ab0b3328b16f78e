// The page's keys and pointers (keys.js), passed to the game's handlers.
#include <emscripten/bind.h>

#include "src/platform/keys_dispatch.h"

// Carries the page's key and pointer events into keys_dispatch, where the handlers given to onKey
// and onPointer are kept. Registering either kind starts the page's listening, and events then
// come back through sjKeyDown and sjPointerPhase.
extern "C" void sj_keys_listen();

namespace platform {

namespace {

// onKey and onPointer share this flag, so however many handlers are registered, sj_keys_listen
// runs once.
void listenOnce() {
    static bool listening = false;
    if (listening) return;
    listening = true;
    sj_keys_listen();
}

// flags: 1 shift, 2 ctrl, 4 alt, 8 meta, 16 repeat
bool keyDown(std::string code, int flags) {
    // The bits combine: flags 18 (2 + 16) is a repeating key held with ctrl.
    KeyPress key{std::move(code), (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, (flags & 8) != 0, (flags & 16) != 0};
    return keys_dispatch::key(key);
}

void pointerPhase(int phase) { keys_dispatch::pointer(phase == 0 ? PointerPhase::Down : PointerPhase::Up); }

}  // namespace

void onKey(std::function<bool(const KeyPress&)> handler) {
    // Stored before listening starts, so the first event already finds it.
    keys_dispatch::setKeyHandler(std::move(handler));
    listenOnce();
}

void onPointer(std::function<void(PointerPhase)> listener) {
    keys_dispatch::addPointerListener(std::move(listener));
    listenOnce();
}

}  // namespace platform

EMSCRIPTEN_BINDINGS(sj_keys) {
    emscripten::function("sjKeyDown", &platform::keyDown);
    emscripten::function("sjPointerPhase", &platform::pointerPhase);
}
