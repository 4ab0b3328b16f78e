// The stored run's text with its big parts kept from the last write: the run is written with those
// parts empty, and their texts, dumped again only when their record changed, go in their places. The
// keys of a stored record are sorted and each part's key stands once at its level; where an empty part
// does not stand exactly once, the whole run is written as it is.
#include <algorithm>

#include "src/state/run_parts.h"
#include "src/state/state.h"

namespace state {

namespace {

std::string dumped(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The text of a part made from `record`, dumped again only when the record changed.
template <class T, class Make>
const std::string& keep(StoredRunText::Kept& kept, const rules::Ref<T>& record, Make make) {
    if (kept.from != record.get()) {
        kept.from = record.get();
        kept.hold = record;
        kept.text = dumped(make(*record));
    }
    return kept.text;
}

// The log's text, each turn dumped again only when it is not the very turn the last log held at its
// place (the last log keeps that turn alive, so its address is never reused meanwhile).
const std::string& keepLog(StoredRunText::KeptLog& kept, const rules::Ref<rules::TurnLog>& log) {
    if (kept.from == log) return kept.text;
    std::vector<std::string> turns;
    turns.reserve(log->size());
    for (std::size_t i = 0; i < log->size(); ++i) {
        bool same = kept.from && i < kept.from->size() && i < kept.turns.size() && kept.from->entry(i) == log->entry(i);
        turns.push_back(same ? std::move(kept.turns[i]) : dumped(turnJson((*log)[i])));
    }
    std::string text = "[";
    for (std::size_t i = 0; i < turns.size(); ++i) {
        if (i) text += ',';
        text += turns[i];
    }
    text += ']';
    kept = {log, std::move(turns), std::move(text)};
    return kept.text;
}

struct Hole {
    std::string_view key;  // "\"bag\":"
    const std::string* text;
};

// Puts each part's text where its empty array stands, when it stands exactly once. One pass over the
// text: at every "[]" the key before it is looked at.
bool fill(std::string& out, const std::vector<Hole>& holes) {
    std::vector<std::size_t> at(holes.size(), std::string::npos);
    for (std::size_t i = out.find("[]"); i != std::string::npos; i = out.find("[]", i + 2)) {
        for (std::size_t h = 0; h < holes.size(); ++h) {
            std::string_view key = holes[h].key;
            if (i < key.size() || std::string_view(out).substr(i - key.size(), key.size()) != key) continue;
            if (at[h] != std::string::npos) return false;
            at[h] = i;
        }
    }
    // Filled from the back, so the places found before stay where they were.
    std::vector<std::size_t> order(holes.size());
    for (std::size_t h = 0; h < holes.size(); ++h) {
        if (at[h] == std::string::npos) return false;
        order[h] = h;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return at[a] > at[b]; });
    for (std::size_t h : order) out.replace(at[h], 2, *holes[h].text);
    return true;
}

}  // namespace

std::string StoredRunText::operator()(const rules::Run& run, bool active) {
    rules::Run shell = run;
    std::vector<Hole> holes;
    static const rules::Ref<std::vector<rules::FinishedFight>> NO_FIGHTS = rules::share(std::vector<rules::FinishedFight>{});
    static const rules::Ref<rules::TurnLog> NO_TURNS = rules::share(rules::TurnLog{});
    static const rules::Ref<rules::Bag> NO_BAG = rules::share(rules::Bag{});
    static const rules::Ref<std::vector<std::vector<std::string>>> NO_TRAIL = rules::share(std::vector<std::vector<std::string>>{});

    if (run.fights && !run.fights->empty()) {
        holes.push_back({"\"fights\":", &keep(fights_, run.fights, [](const auto& f) { return fightsJson(f); })});
        shell.fights = NO_FIGHTS;
    }
    if (run.fight && run.fight->log && !run.fight->log->empty()) {
        holes.push_back({"\"log\":", &keepLog(log_, run.fight->log)});
        rules::Fight fight = *run.fight;
        fight.log = NO_TURNS;
        shell.fight = rules::share(std::move(fight));
    }
    if (run.bag && !run.bag->empty()) {
        holes.push_back({"\"bag\":", &keep(bag_, run.bag, [](const rules::Bag& bag) {
                             Json out = Json::array();
                             for (const rules::SymbolInstance& s : bag) out.push_back(symbolJson(s));
                             return out;
                         })});
        shell.bag = NO_BAG;
    }
    if (run.trail && !run.trail->empty()) {
        holes.push_back({"\"trail\":", &keep(trail_, run.trail, [](const auto& t) { return Json(t); })});
        shell.trail = NO_TRAIL;
    }
    if (holes.empty()) return storedRunText(run, active);
    std::string out = storedRunText(shell, active);
    if (!fill(out, holes)) return storedRunText(run, active);
    return out;
}

}  // namespace state
