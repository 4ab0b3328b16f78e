// Native keys and pointers: the handlers wait for tests to press.
#include "src/platform/keys_dispatch.h"

namespace platform {

void onKey(std::function<bool(const KeyPress&)> handler) { keys_dispatch::setKeyHandler(std::move(handler)); }
void onPointer(std::function<void(PointerPhase)> listener) { keys_dispatch::addPointerListener(std::move(listener)); }

namespace testing {

bool press(const KeyPress& key) { return keys_dispatch::key(key); }
void pointer(PointerPhase phase) { keys_dispatch::pointer(phase); }

}  // namespace testing

}  // namespace platform
