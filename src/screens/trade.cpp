// The trade words: the head, the reward card and the sub line over the card picker.
#include "src/screens/screens.h"

namespace screens {

std::optional<engine::Descriptor> tradeScreen(const Context&, const state::GameState&, const state::ViewState&) {
    return std::nullopt;
}

}  // namespace screens
