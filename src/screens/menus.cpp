#include "src/screens/screens.h"

namespace screens {

std::optional<engine::Descriptor> endScreen(const Context&, const state::GameState&, const state::ViewState&) {
    return std::nullopt;
}

std::optional<engine::Descriptor> titleScreen(const Context&, const state::GameState&, const state::ViewState&) {
    return std::nullopt;
}

std::optional<engine::Descriptor> wallScreen(const Context&, const state::GameState&, const state::ViewState&) {
    return std::nullopt;
}

std::optional<engine::Descriptor> runsScreen(const Context&, const state::GameState&, const state::ViewState&) {
    return std::nullopt;
}

std::optional<engine::Descriptor> settingsScreen(const Context&, const state::GameState&, const state::ViewState&) {
    return std::nullopt;
}

}  // namespace screens
