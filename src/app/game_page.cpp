/*
 * Hands the controller's requests on to the platform layer and builds the rows of the diagnostics
 * panel. A diagnostics request runs as a chain of callbacks: the shell's sections come first, then
 * the desktop host's rows when a host is present, and finally diagnosticsReport merges them with
 * the graphics rows and the audio status for the caller. Sounds go straight to the engine, with a
 * bounded record kept beside them until it is taken.
 */
#include "src/app/game_page.h"

#include <algorithm>

#include "src/platform/host.h"
#include "src/platform/shell.h"
#include "src/platform/timer.h"
#include "src/view/view.h"

namespace app {

std::int64_t GamePage::now() const { return platform::wallClockMs(); }

void GamePage::after(double seconds, std::function<void()> then) { platform::after(seconds, std::move(then)); }

bool GamePage::inHost() const { return platform::host::present(); }

bool GamePage::quit() {
    platform::host::quit();
    return true;
}

void GamePage::openLink(const std::string& url) { platform::host::openLink(url); }

void GamePage::diagnostics(std::function<void(std::vector<state::DiagnosticsRow>)> done) {
    // The status is read at the time of the request and carried along by value. The callbacks
    // below capture nothing of this object, so they don't need it to outlive the answer.
    std::string audio = audio_ ? audio_->status() : "unavailable: the sound engine did not start";
    platform::shell::diagnostics([done = std::move(done), audio](std::vector<platform::shell::Section> page) mutable {
        // Moves its captured sections out when it runs, so it may be called only once.
        auto finish = [done = std::move(done), audio, page = std::move(page)](std::optional<platform::host::DiagnosticsRows> host) mutable {
            done(diagnosticsReport({std::move(page), std::move(host), view::graphicsDiagnostics(), {{"AUDIO", {{"Audio", audio}}}}}));
        };
        if (!platform::host::present()) {
            finish(std::nullopt);
            return;
        }
        platform::host::diagnostics([finish = std::move(finish)](platform::host::DiagnosticsRows rows) mutable { finish(std::move(rows)); });
    });
}

// The shell's tools are the browser's: the desktop host's files come from the program itself.
void GamePage::promptInstall() { platform::shell::ask("promptInstall"); }
void GamePage::resumeOfflineCopy() { platform::shell::ask("resumeOfflineCopy"); }
void GamePage::checkForUpdates() { platform::shell::ask("checkForUpdates"); }
void GamePage::startUpdate() { platform::shell::ask("startUpdate"); }
void GamePage::dismissUpdate() { platform::shell::ask("dismissUpdate"); }

std::vector<state::DiagnosticsRow> diagnosticsReport(ReportParts parts) {
    using platform::shell::Section;
    std::vector<Section> sections = std::move(parts.page);
    auto browser = std::find_if(sections.begin(), sections.end(), [](const Section& s) { return s.heading == "BROWSER"; });
    std::vector<Section> after;
    if (parts.host) after.push_back({"DESKTOP", std::move(*parts.host)});
    after.push_back({"GRAPHICS", std::move(parts.graphics)});
    // With BUILD, BROWSER, SCREEN the new sections land at index 2, giving BUILD, BROWSER,
    // DESKTOP, GRAPHICS, SCREEN. Without a BROWSER section they go to the end.
    auto at = browser == sections.end() ? sections.end() : browser + 1;
    sections.insert(at, std::make_move_iterator(after.begin()), std::make_move_iterator(after.end()));
    for (Section& extra : parts.more) {
        // Searches the sections appended by earlier rounds too, so two extras with the same new
        // heading end up as one section.
        auto same = std::find_if(sections.begin(), sections.end(), [&](const Section& s) { return s.heading == extra.heading; });
        if (same == sections.end()) sections.push_back(std::move(extra));
        else same->rows.insert(same->rows.end(), extra.rows.begin(), extra.rows.end());
    }
    std::vector<state::DiagnosticsRow> report;
    for (Section& s : sections) {
        // Skipped before the heading is written, so no heading stands without rows.
        if (s.rows.empty()) continue;
        report.push_back({s.heading, ""});
        for (auto& [label, value] : s.rows) report.push_back({std::move(label), value.empty() ? "unknown" : std::move(value)});
    }
    return report;
}

void GameSounds::play(std::string_view id, double rate) {
    recent_.push_back({std::string(id), rate});
    // The 65th sound pushes out the oldest, which bounds the record when nobody calls take().
    if (recent_.size() > KEPT) recent_.pop_front();
    engine_.play(id, rate);
}

std::vector<state::RecordedSounds::Played> GameSounds::take() {
    std::vector<state::RecordedSounds::Played> out(recent_.begin(), recent_.end());
    recent_.clear();
    return out;
}

}  // namespace app
