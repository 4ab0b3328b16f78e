// The controller's page: the wall clock, the browser's timers, the desktop host's commands (with their
// browser fallbacks). The shell's install, offline and update tools join here when the page has them.
#pragma once

#include "src/state/controller.h"

namespace app {

class GamePage final : public state::Page {
public:
    std::int64_t now() const override;
    void after(double seconds, std::function<void()> then) override;
    bool inHost() const override;
    bool quit() override;
    void openLink(const std::string& url) override;
    void diagnostics(std::function<void(std::vector<state::DiagnosticsRow>)> done) override;
};

}  // namespace app
