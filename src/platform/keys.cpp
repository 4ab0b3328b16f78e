// The game's key handler and pointer listeners, which the page's events (or the tests) are passed to.
#include <vector>

#include "src/platform/keys_dispatch.h"

namespace platform::keys_dispatch {

namespace {

std::function<bool(const KeyPress&)>& keyHandler() {
    static std::function<bool(const KeyPress&)> handler;
    return handler;
}

std::vector<std::function<void(PointerPhase)>>& pointerListeners() {
    static std::vector<std::function<void(PointerPhase)>> listeners;
    return listeners;
}

}  // namespace

void setKeyHandler(std::function<bool(const KeyPress&)> handler) { keyHandler() = std::move(handler); }
void addPointerListener(std::function<void(PointerPhase)> listener) { pointerListeners().push_back(std::move(listener)); }

bool key(const KeyPress& key) { return keyHandler() && keyHandler()(key); }

void pointer(PointerPhase phase) {
    for (const auto& listener : pointerListeners()) listener(phase);
}

}  // namespace platform::keys_dispatch
