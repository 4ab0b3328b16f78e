// "state": the game store and the archive as the page's tests see them. The argument is a JSON command:
//   {"do":"get"}                      the state as stored: active, run, meta, settings and the run's id
//   {"do":"start","seed":N}           a fresh run started as the player starts one, played to its first
//                                     line
//   {"do":"meta","meta":{...}}        the fields given laid over the stored meta record, loaded by the
//                                     stored-record rules and put in the store
//   {"do":"settings","settings":{...}} likewise the settings
//   {"do":"keep"}                     the current run archived as finished
//   {"do":"summaries"}                asks for the summaries; answers the last list that came back
//   {"do":"load","id":"..."}          asks for an archived run; answers the last one that came back
//   {"do":"export"}                   hands the save file to the player (download or share sheet)
//   {"do":"pick"}                     opens the file picker for an import; {"do":"offer"} answers what
//                                     the restore panel would show of the picked file
//   {"do":"confirm"} / {"do":"decline"} the held import put in place (the page reloads) or dropped
// The answer is JSON text; a bad command answers {"error": ...}.
#include <chrono>
#include <memory>

#include "src/app/app.h"
#include "src/platform/platform.h"
#include "src/platform/storage.h"
#include "src/state/state.h"

namespace {

// The game's own store, archive and saves, made when the game started.
struct Page {
    platform::storage::Local& local = *app::game().local;
    state::GameStore& store = *app::game().store;
    state::Archive& archive = *app::game().archive;
    state::Saves& saves = *app::game().saves;
    state::RunKeeper& keeper = *app::game().keeper;
    state::Json summaries = nullptr;  // the last list answered
    state::Json offer = nullptr;      // the last import offer
    state::Json loaded = nullptr;     // the last archived run answered
};

Page& page() {
    static Page p;
    return p;
}

std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

state::Json answer(const state::Json& command) {
    Page& p = page();
    std::string what = command.value("do", std::string());
    if (what == "get") {
        const state::GameState& s = p.store.get();
        return {{"active", s.active},
                {"run", state::runJson(*s.run)},
                {"meta", state::metaJson(*s.meta)},
                {"settings", state::settingsJson(*s.settings)},
                {"id", state::runId(*s.run)}};
    }
    if (what == "start") {
        int seed = command.value("seed", 1);
        p.keeper.start(rules::newGunslingerRun(seed), now());
        rules::RunPtr run = rules::spin(rules::enterFightAt(p.store.get().run, 0));
        auto lines = rules::legalLines(*run);
        if (!lines.empty()) run = rules::fireLine(run, lines.front());
        p.keeper.commit(run, now());
        return {{"id", state::runId(*run)}, {"phase", std::string(rules::phaseName(run->phase))}};
    }
    if (what == "meta") {
        // The fields given go over the stored record, so {"tutored": true} changes that alone.
        state::Json given = command.value("meta", state::Json());
        state::Json merged = state::metaJson(*p.store.get().meta);
        if (given.is_object()) merged.update(given);
        else merged = given;
        state::GamePatch patch;
        patch.meta = std::make_shared<const state::Meta>(state::loadMeta(merged, state::heatLevels()));
        p.store.set(std::move(patch));
        return state::metaJson(*p.store.get().meta);
    }
    if (what == "settings") {
        state::GamePatch patch;
        patch.settings = std::make_shared<const state::Settings>(state::loadSettings(command.value("settings", state::Json())));
        p.store.set(std::move(patch));
        return state::settingsJson(**patch.settings);
    }
    if (what == "keep") {
        p.archive.keep(p.store.get().run, false, now());
        return {{"kept", state::runId(*p.store.get().run)}};
    }
    if (what == "summaries") {
        p.archive.summaries([](std::vector<state::RunSummary> list) {
            state::Json out = state::Json::array();
            for (const auto& s : list) out.push_back(state::summaryJson(s));
            page().summaries = std::move(out);
        });
        return {{"summaries", p.summaries}, {"inMemory", p.archive.inMemory()}};
    }
    if (what == "load") {
        p.archive.load(command.value("id", std::string()), [](rules::RunPtr run) {
            page().loaded = run ? state::runJson(*run) : state::Json(false);
        });
        return {{"run", p.loaded}};
    }
    if (what == "export") {
        p.saves.exportSave(now());
        return {{"name", state::saveFileName(now())}};
    }
    if (what == "pick") {
        p.offer = nullptr;
        p.saves.pickImport([](std::optional<state::Saves::Offer> offer) {
            page().offer = offer ? state::Json{{"problem", offer->problem}, {"savedAt", offer->savedAt}, {"outlaws", offer->outlaws},
                                               {"runs", offer->runs}}
                                 : state::Json(false);
        });
        return {{"picking", true}};
    }
    if (what == "offer") return {{"offer", p.offer}, {"holding", p.saves.holding()}};
    if (what == "confirm") {
        p.saves.confirmImport();
        return {{"confirmed", true}};
    }
    if (what == "decline") {
        p.saves.declineImport();
        return {{"declined", true}};
    }
    return {{"error", "no such state command: \"" + what + "\""}};
}

const bool registered = [] {
    platform::exposeToPage("state", [](const std::string& argument) {
        state::Json command = state::Json::parse(argument, nullptr, false);
        if (!command.is_object()) return state::Json{{"error", "the argument is not a JSON object"}}.dump();
        if (!app::game().store) return state::Json{{"error", "the game has not started"}}.dump();
        return answer(command).dump(-1, ' ', false, state::Json::error_handler_t::replace);
    });
    return true;
}();

}  // namespace
