// The controller's page: the wall clock, the browser's timers, the desktop host's commands (with their
// browser fallbacks). The shell's install, offline and update tools join here when the page has them.
#pragma once

#include <deque>

#include "src/audio/audio.h"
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

private:
    const audio::Engine* audio_;
};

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
