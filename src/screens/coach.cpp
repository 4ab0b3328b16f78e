// The tutorial's coach: the rodeo clown's speech card over the practice fight.
#include "src/screens/screens.h"

namespace screens {

std::optional<engine::Descriptor> coachScreen(const Context&, const state::GameState&, const state::ViewState&) {
    return std::nullopt;
}

}  // namespace screens
