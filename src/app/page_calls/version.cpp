// "version": the game's version, for the tools' panels and the diagnostics report.
#include "src/app/app.h"
#include "src/platform/platform.h"

namespace {
const bool registered = [] {
    platform::exposeToPage("version", [](const std::string&) { return std::string(app::GAME_VERSION); });
    return true;
}();
}  // namespace
