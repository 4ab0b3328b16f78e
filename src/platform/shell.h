// The page's shell as the game sees it: in a browser, the offline copy, the update and the install
// prompt live in the page's own script (shell/offline.js), which reports its state through the
// "shell" page call and takes the player's asks from here. It also gathers the page's own sections of
// the diagnostics report. In the desktop host it has no tools; natively tests stand in for it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::shell {

using Row = std::pair<std::string, std::string>;  // label, value
struct Section {
    std::string heading;
    std::vector<Row> rows;
    friend bool operator==(const Section&, const Section&) = default;
};

// Asks the shell for one of its tools: "promptInstall", "resumeOfflineCopy", "checkForUpdates",
// "startUpdate" or "dismissUpdate". False when the page has no shell that offers it.
bool ask(std::string_view what);

// The page's sections of the diagnostics report (BUILD, RUNNING AS, BROWSER, SCREEN, STORAGE and, in a
// browser, OFFLINE), passed to `done` once gathered; none when the page has no shell. Never fails: a
// section that cannot be gathered says why in its one "Error" row.
void diagnostics(std::function<void(std::vector<Section>)> done);

#ifndef __EMSCRIPTEN__
namespace testing {

// What the stand-in shell was asked, in order, and the sections it answers with.
std::vector<std::string>& asked();
std::vector<Section>& sections();

}  // namespace testing
#endif

}  // namespace platform::shell
