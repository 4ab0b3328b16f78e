#include "src/screens/screens.h"

namespace screens {

std::optional<engine::Descriptor> gunslingerScreen(const Context&, const state::GameState&, const state::ViewState&) {
    return std::nullopt;
}

}  // namespace screens
