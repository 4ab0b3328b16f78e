// The loaders of stored data under arbitrary input: a stored run, the three save keys and a save file.
// Every input must load (repaired or replaced by its default) without crashing or hanging, and a run
// that loads must store and load again as the same run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/state/state.h"

namespace {

void mustHold(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "load_fuzz: %s\n", what);
        std::abort();
    }
}

void storedRun(std::string_view text) {
    state::LoadedRun loaded = state::loadRunText(text);
    if (!loaded) {
        mustHold(!loaded.problem.empty(), "a run refused without a reason");
        return;
    }
    std::string once = state::runJson(*loaded.run).dump();
    state::LoadedRun again = state::loadRun(state::runJson(*loaded.run));
    mustHold(static_cast<bool>(again), "a loaded run does not load again once stored");
    mustHold(state::runJson(*again.run).dump() == once, "a loaded run changes when stored and loaded again");
    mustHold(again.run->events && again.run->events->empty(), "a loaded run carries events");
}

void gameState(std::string_view text) {
    std::string t(text);
    state::GameState s = state::loadGameState(t, t, t);
    mustHold(s.run && s.meta && s.settings, "a part of the state is missing");
    mustHold(s.settings->musicLevel >= 0 && s.settings->musicLevel <= 1, "a music level out of range");
    mustHold(s.meta->heat <= state::heatLevels(), "a meta heat past the last level");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    storedRun(text);
    gameState(text);
    auto file = state::readSaveFile(text);
    if (auto* save = std::get_if<state::SaveFile>(&file)) {
        state::outlawsDowned(*save);
        for (const auto& [key, stored] : save->storage) gameState(stored);
        for (const auto& run : save->runs) storedRun(run.data);
    } else {
        mustHold(std::get<std::string>(file) == state::NOT_A_SAVE, "a save file refused with another message");
    }
    return 0;
}
