// Native keys and pointers: the handlers wait for tests to press.
#include <vector>

#include "src/platform/keys.h"

namespace platform {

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

void onKey(std::function<bool(const KeyPress&)> handler) { keyHandler() = std::move(handler); }
void onPointer(std::function<void(PointerPhase)> listener) { pointerListeners().push_back(std::move(listener)); }

namespace testing {

bool press(const KeyPress& key) { return keyHandler() && keyHandler()(key); }

void pointer(PointerPhase phase) {
    for (const auto& listener : pointerListeners()) listener(phase);
}

}  // namespace testing

}  // namespace platform
