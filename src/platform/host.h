// The desktop host as the page sees it. Inside the desktop app the host puts its bridge into the page
// (window.scorvaneHost); its presence is how the game knows it is the desktop app. Each call has a
// browser fallback for when the bridge is absent.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::host {

using DiagnosticsRow = std::pair<std::string, std::string>;  // label, value
using DiagnosticsRows = std::vector<DiagnosticsRow>;

// Whether the page runs in the desktop app.
bool present();

// Leaves the game: the host ends. In a browser, asks the browser to close the window.
void quit();

// Opens a community invite in the desktop's browser; the host refuses anything but an invite, and any
// failure is ignored. In a browser, opens the link in a new tab without an opener.
void openLink(std::string_view url);

// The rows of the diagnostics' "DESKTOP" section, passed to `done` once the host has answered (at once,
// with no rows, in a browser). Never fails: a failed answer becomes one row saying why.
void diagnostics(std::function<void(DiagnosticsRows)> done);

// What the "DESKTOP" section shows when the host could not be asked.
inline DiagnosticsRows unansweredDiagnostics(std::string_view error) {
    return {{"Desktop", "couldn't ask (" + std::string(error) + ")"}};
}

#ifndef __EMSCRIPTEN__
// Native builds have no page: tests stand in for the host's bridge and read what was asked of it.
namespace testing {

struct FakeBridge {
    // The host's answer to diagnostics: rows, or the error text when failed is set.
    DiagnosticsRows rows;
    bool failed = false;
    std::string error;
};

struct HostLog {
    int quits = 0;                       // asked of the bridge
    std::vector<std::string> linksSent;  // asked of the bridge
    int windowCloses = 0;                // the browser fallback of quit
    std::vector<std::string> tabsOpened; // the browser fallback of openLink
};

// Installs a bridge (present() turns true) or, with nullptr, removes it; the log starts empty.
void installBridge(const FakeBridge* bridge);
const HostLog& log();

}  // namespace testing
#endif

}  // namespace platform::host
