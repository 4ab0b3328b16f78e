// The samples the project synthesises itself: struck wood and metal, noise bursts for shots, dust and
// paper, grains for gravel and fuses, the wind, creaks, bubbles, bird cries and the train's chord.
#pragma once

#include <string>

#include "src/audio/render.h"
#include "src/kdl/kdl.h"

namespace samples {

// Renders one recipe node ("modal", "burst", ...) at `rate`; throws std::invalid_argument for a kind
// it does not know.
audio::Pcm synthesise(const kdl::Node& recipe, double rate);

}  // namespace samples
