/*
 * Turns a place's state into JSON and maps wheel wedges to and from their names. placeStateJson
 * writes picks, swap and gamble every time, adds the remaining fields only when they are set, and
 * passes an arrival to arrivalJson, which runs both of its ledgers through ledgerJson.
 */
#include "src/rules/place_json.h"

#include <nlohmann/json.hpp>

namespace rules {

namespace {

nlohmann::json ledgerJson(const ArrivalLedger& l) {
    return {{"coins", l.coins}, {"spin", l.spin},   {"health", l.health}, {"bounty", l.bounty},
            {"steal", l.steal}, {"jams", l.jams}, {"income", l.income}, {"bag", l.bag}};
}

template <class T>
nlohmann::json orNull(const std::optional<T>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

}  // namespace

nlohmann::json offerJson(const std::optional<Offer>& offer) { return offer ? nlohmann::json(offer->keys) : nlohmann::json(nullptr); }

nlohmann::json arrivalJson(const Arrival& arrival) {
    // Made an array from the start, so an arrival that added nothing is written as [] and not as
    // null.
    nlohmann::json added = nlohmann::json::array();
    for (const ArrivalAdded& a : arrival.added) added.push_back({{"kind", a.kind}, {"count", a.count}});
    return {{"before", ledgerJson(arrival.before)}, {"after", ledgerJson(arrival.after)}, {"added", std::move(added)}};
}

nlohmann::json placeStateJson(const PlaceState& state) {
    nlohmann::json out = {{"picks", state.picks}, {"swap", orNull(state.swap)}, {"gamble", orNull(state.gamble)}};
    if (state.barterDrops) out["barterDrops"] = *state.barterDrops;
    if (state.arrival) out["arrival"] = arrivalJson(*state.arrival);
    if (state.cuts) out["cuts"] = *state.cuts;
    return out;
}

// Any value but Saved comes out as "busted", so a further wedge would need its own case here and
// in wedgeNamed.
std::string_view wedgeName(Wedge wedge) { return wedge == Wedge::Saved ? "saved" : "busted"; }

std::optional<Wedge> wedgeNamed(std::string_view name) {
    if (name == "saved") return Wedge::Saved;
    if (name == "busted") return Wedge::Busted;
    return std::nullopt;
}

}  // namespace rules
