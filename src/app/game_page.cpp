/*
 * Forwards the controller's requests to the platform layer and its sounds to the audio engine,
 * keeping a short record of those sounds for the page's scripts to collect.
 */
#include "src/app/game_page.h"

#include "src/platform/host.h"
#include "src/platform/timer.h"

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
    // Read at the time of asking and copied into the callback, so the audio row comes first and
    // shows the state at the request, not at the host's reply.
    std::string audio = audio_ ? audio_->status() : "unavailable: the sound engine did not start";
    platform::host::diagnostics([done = std::move(done), audio](platform::host::DiagnosticsRows rows) {
        std::vector<state::DiagnosticsRow> out{{"Audio", audio}};
        for (auto& [name, value] : rows) out.push_back({std::move(name), std::move(value)});
        done(std::move(out));
    });
}

void GameSounds::play(std::string_view id, double rate) {
    recent_.push_back({std::string(id), rate});
    // The 65th sound pushes out the oldest, so the record stays bounded even if take() is not
    // called.
    if (recent_.size() > KEPT) recent_.pop_front();
    engine_.play(id, rate);
}

std::vector<state::RecordedSounds::Played> GameSounds::take() {
    std::vector<state::RecordedSounds::Played> out(recent_.begin(), recent_.end());
    recent_.clear();
    return out;
}

}  // namespace app
