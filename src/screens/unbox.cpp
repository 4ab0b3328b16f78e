// The prize help: the words over a prize box being opened.
#include "src/screens/screens.h"

namespace screens {

std::optional<engine::Descriptor> unboxScreen(const Context&, const state::GameState&, const state::ViewState&) {
    return std::nullopt;
}

}  // namespace screens
