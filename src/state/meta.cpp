// The meta record as stored.
#include <algorithm>

#include "src/state/read.h"
#include "src/state/state.h"

namespace state {

namespace {

void addNew(std::vector<std::string>& to, const std::vector<std::string>& from) {
    for (const std::string& id : from) {
        if (std::find(to.begin(), to.end(), id) == to.end()) to.push_back(id);
    }
}

Meta readMeta(const Json& stored, int levels) {
    read::Object o(stored, "meta");
    Meta m;
    m.runs = o.integer("runs");
    m.wins = o.integer("wins");
    m.furthest = o.integer("furthest");
    m.bestHit = o.integer("bestHit");
    // A record from before the tutorial existed belongs to a player who needs none.
    m.tutored = o.boolean("tutored", true);
    m.downed = o.texts("downed");
    m.seen = o.texts("seen");
    m.won = o.texts("won");
    m.heat = std::min(o.integer("heat", 0), std::max(0, levels));
    if (o.find("noticed")) {
        m.noticed = o.texts("noticed");
    } else {
        // Nothing found before the wall remembered what was looked at shows as new.
        addNew(m.noticed, m.seen);
        addNew(m.noticed, m.downed);
        addNew(m.noticed, m.won);
    }
    m.taught = o.find("taught") ? std::optional<std::string>(o.text("taught")) : std::nullopt;
    return m;
}

}  // namespace

Json metaJson(const Meta& m) {
    Json out{{"runs", m.runs},     {"wins", m.wins}, {"furthest", m.furthest}, {"bestHit", m.bestHit},
             {"tutored", m.tutored}, {"downed", m.downed}, {"seen", m.seen},   {"won", m.won},
             {"heat", m.heat},     {"noticed", m.noticed}};
    if (m.taught) out["taught"] = *m.taught;
    return out;
}

Meta loadMeta(const Json& stored, int levels) {
    try {
        return readMeta(stored, levels);
    } catch (const read::Rejected&) {
        return Meta{};
    }
}

int heatLevels() { return static_cast<int>(rules::tables().content->heats.size()); }

}  // namespace state
