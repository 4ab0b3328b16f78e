// The game's side of the boot loader: announcing the start or the failure, and the module's
// `call(name, argument)` through which the page's scripts reach the calls the game exposed. They share
// this file so that the linker, keeping it for the announcements, keeps the binding too.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <stdexcept>

#include "src/platform/page_calls.h"
#include "src/platform/platform.h"

namespace platform {

namespace {
emscripten::val boot() { return emscripten::val::global("scorvaneBoot"); }
}  // namespace

void announceStarted(std::string_view gameVersion) {
    auto b = boot();
    if (b.isUndefined()) return;
    b.call<void>("started", std::string(gameVersion));
}

void announceFailure(std::string_view message) {
    auto b = boot();
    if (b.isUndefined()) return;
    b.call<void>("failed", std::string(message));
}

}  // namespace platform

namespace {

std::string callGame(const std::string& name, const std::string& argument) {
    auto answer = platform::callFromPage(name, argument);
    if (!answer) throw std::invalid_argument("no page call named \"" + name + "\"");
    return *answer;
}

}  // namespace

EMSCRIPTEN_BINDINGS(scorvane_page_calls) { emscripten::function("call", &callGame); }
