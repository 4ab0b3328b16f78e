// The controller's page: the wall clock, the browser's timers, the desktop host's commands (with their
// browser fallbacks). The shell's install, offline and update tools join here when the page has them.
#pragma once

#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "src/audio/audio.h"
#include "src/platform/shell.h"
#include "src/state/controller.h"

namespace app {

class GamePage final : public state::Page {
public:
    // `audio` (may be null) adds its status to the diagnostics.
    explicit GamePage(const audio::Engine* audio = nullptr) : audio_(audio) {}
    std::int64_t now() const override;
    void after(double seconds, std::function<void()> then) override;
    bool inHost() const override;
    bool quit() override;
    void openLink(const std::string& url) override;
    void diagnostics(std::function<void(std::vector<state::DiagnosticsRow>)> done) override;
    // The shell's tools (in a browser; the desktop host has none).
    void promptInstall() override;
    void resumeOfflineCopy() override;
    void checkForUpdates() override;
    void startUpdate() override;
    void dismissUpdate() override;

private:
    const audio::Engine* audio_;
};

// What goes into the diagnostics report besides the page's own sections.
struct ReportParts {
    std::vector<platform::shell::Section> page;         // BUILD, RUNNING AS, BROWSER, SCREEN, ...
    std::optional<std::vector<platform::shell::Row>> host;  // the DESKTOP rows, in the desktop host only
    std::vector<platform::shell::Row> graphics;         // the renderer's GRAPHICS rows
    std::vector<platform::shell::Section> more;         // sections other parts of the game register
};

// The report as the diagnostics panel lists it: each section's heading as a row of its own with an
// empty value, then its rows. The host's DESKTOP and the renderer's GRAPHICS follow the page's BROWSER
// section; the other sections join one of the same heading or come last. No row's value is empty.
std::vector<state::DiagnosticsRow> diagnosticsReport(ReportParts parts);

// The controller's sounds, played by the engine; the last few asked for are kept for the page's calls.
class GameSounds final : public state::Sounds {
public:
    static constexpr std::size_t KEPT = 64;
    explicit GameSounds(audio::Engine& engine) : engine_(engine) {}
    void play(std::string_view id, double rate) override;
    // The sounds asked for since the last time, oldest first.
    std::vector<state::RecordedSounds::Played> take();

private:
    audio::Engine& engine_;
    std::deque<state::RecordedSounds::Played> recent_;
};

}  // namespace app
