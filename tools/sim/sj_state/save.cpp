// `scorvane-sim save DIR`: what the game makes of a save kept in a directory (one file per key, as the
// native storage keeps it): each part as it loads, and whether the stored run was refused and why.
// `scorvane-sim save DIR --new SEED`: starts a fresh run in that save, as the title screen would.
#include <ostream>

#include "src/platform/storage.h"
#include "src/state/state.h"
#include "tools/sim/command.h"

namespace {

int runSave(const sim::Args& args, std::ostream& out, std::ostream& err) {
    if (args.empty() || (args.size() != 1 && args.size() != 3) || (args.size() == 3 && args[1] != "--new")) {
        err << "scorvane-sim save: usage: save DIR [--new SEED]\n";
        return 2;
    }
    auto local = platform::storage::directoryLocal(args[0]);
    std::optional<std::string> runText = local->read(state::RUN_KEY);
    state::LoadedRun stored;
    if (runText) {
        auto parsed = state::Json::parse(*runText, nullptr, false);
        stored = parsed.is_object() && parsed.contains("run") ? state::loadRun(parsed["run"]) : state::LoadedRun{nullptr, "not a stored run"};
    }
    state::GameStore store(*local);
    if (args.size() == 3) {
        int seed = 0;
        try {
            seed = std::stoi(args[2]);
        } catch (const std::exception&) {
            err << "scorvane-sim save: the seed \"" << args[2] << "\" is not a number\n";
            return 2;
        }
        state::GamePatch start;
        start.run = rules::newGunslingerRun(seed);
        start.active = true;
        store.set(std::move(start));
    }
    const state::GameState& s = store.get();
    state::Json report{{"run", runText ? (stored ? "loaded" : "refused: " + stored.problem) : "none stored"},
                       {"active", s.active},
                       {"meta", state::metaJson(*s.meta)},
                       {"settings", state::settingsJson(*s.settings)},
                       {"phase", std::string(rules::phaseName(s.run->phase))},
                       {"id", state::runId(*s.run)}};
    out << report.dump(2) << "\n";
    return 0;
}

const sim::Command save{"save", "DIR [--new SEED]", "load a save kept in a directory and show each part as it loads", runSave};

}  // namespace
