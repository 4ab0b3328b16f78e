// Inside the platform: where both implementations keep the game's key handler and pointer listeners.
#pragma once

#include "src/platform/keys.h"

namespace platform::keys_dispatch {

void setKeyHandler(std::function<bool(const KeyPress&)> handler);
void addPointerListener(std::function<void(PointerPhase)> listener);
// What the page reports: a key down (true when the game took it) and a pointer down or up.
bool key(const KeyPress& key);
void pointer(PointerPhase phase);

}  // namespace platform::keys_dispatch
