// What the map and the place screens build alike: buttons, outlaw names, the next outlaw's line, and
// handlers that act only on the run they were drawn from.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "decl/engine/engine.h"
#include "src/screens/screens.h"

namespace screens::trail {

// The name with only its first letter capital ("SATAN" → "Satan").
std::string nameForm(std::string_view name);
std::string upper(std::string_view text);

// A button: keyed by its label, with its tap and state classes ("", "primary", "off", "danger").
engine::Descriptor button(const std::string& label, const std::string& state, engine::Value tap);
// The same under a key of its own, for a button whose label changes in place (the way back of a place).
engine::Descriptor button(const std::string& key, const std::string& label, const std::string& state, engine::Value tap);

// A tap that acts only while the stored run is still the one the screen was drawn from: a second tap
// that lands before the screen catches up (a double tap, a tap during a change) does nothing.
engine::Value onRun(const Context& context, const state::GameState& game, std::function<void()> act);

// A symbol's picture, a charm's, a trophy's.
std::string symbolPicture(std::string_view kind);

}  // namespace screens::trail

namespace screens::trail {
// A mark of the run the screen shows, for its data: a new run redraws the screen and so renews the
// handlers `onRun` made.
std::string runStamp(const state::GameState& game);
}  // namespace screens::trail

namespace screens::trail {
// The text with every suit and rarity name (as written or in capitals, as a whole word) wrapped in a
// colour tag of its ink, else its paint: "Gain 2 <#36c3ff>Desert</#36c3ff> guard".
std::string painted(const content::Content& content, std::string_view text);
}  // namespace screens::trail

namespace screens::trail {
// On a narrow window the map's band takes a second row when the run holds more than three charms and
// trophies; the settings corner then stands in its right end.
bool tallBand(const rules::Run& run);
}  // namespace screens::trail
