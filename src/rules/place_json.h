// The offer, the place's fields and the wheel's wedges as JSON: the form stored runs keep them in and
// the digest's text of them. Field names and shapes are the stored ones ("picks", "barterDrops",
// "arrival": {"before", "after", "added"}); an absent optional field is left out, a missing swap or
// gamble is null.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "src/rules/run.h"

namespace rules {

nlohmann::json offerJson(const std::optional<Offer>& offer);  // null when none
nlohmann::json placeStateJson(const PlaceState& state);
nlohmann::json arrivalJson(const Arrival& arrival);

std::string_view wedgeName(Wedge wedge);                // "saved", "busted"
std::optional<Wedge> wedgeNamed(std::string_view name);  // nothing for an unknown name

}  // namespace rules
