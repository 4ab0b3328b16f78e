#include "src/screens/screens.h"

namespace screens {

std::optional<engine::Descriptor> hudScreen(const Context&, const state::GameState&, const state::ViewState&) {
    return std::nullopt;
}

}  // namespace screens
