// `scorvane-sim soak [--ops N] [--seed S] [--episode N] [--no-shrink]`: random controller operations
// in whatever state the game is in, with page reloads and refused storage writes at random points, the
// save checked after every one; prints the figures and every kind of break with the shortest list of
// steps found that shows it. `scorvane-sim soak --replay FILE` plays such a list (the "steps" of a
// break, as printed) from empty storage and says where it breaks.
#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>

#include "src/state/soak.h"
#include "tools/sim/command.h"

namespace {

int replayFile(const std::string& path, std::ostream& out, std::ostream& err) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        err << "scorvane-sim: soak: cannot read \"" << path << "\"; give the file a break's steps were saved to\n";
        return 2;
    }
    auto json = state::soak::Json::parse(text.str(), nullptr, false);
    if (json.is_object() && json.contains("steps")) json = json["steps"];
    auto steps = state::soak::readSteps(json);
    if (!steps) {
        err << "scorvane-sim: soak: \"" << path << "\" holds no list of steps; expected [[name, args], ...] or a break as printed\n";
        return 2;
    }
    auto broken = state::soak::replay(*steps);
    if (!broken) {
        out << "no break in " << steps->size() << " steps\n";
        return 0;
    }
    out << "breaks at step " << broken->first << " (" << state::soak::stepText((*steps)[static_cast<std::size_t>(broken->first)])
        << "): " << broken->second << "\n";
    return 1;
}

int runSoak(const sim::Args& args, std::ostream& out, std::ostream& err) {
    state::soak::Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        long long n = 0;
        if (args[i] == "--ops") {
            if (!sim::numberOption("soak", args, i, 1, 1'000'000'000'000LL, n, err)) return 2;
            options.ops = n;
        } else if (args[i] == "--seed") {
            if (!sim::numberOption("soak", args, i, 0, 1'000'000'000LL, n, err)) return 2;
            options.seed = static_cast<std::int32_t>(n);
        } else if (args[i] == "--episode") {
            if (!sim::numberOption("soak", args, i, 1, 10'000'000LL, n, err)) return 2;
            options.episode = static_cast<int>(n);
        } else if (args[i] == "--no-shrink") {
            options.shrink = false;
        } else if (args[i] == "--replay" && i + 1 < args.size() && args.size() == 2) {
            return replayFile(args[i + 1], out, err);
        } else {
            err << "scorvane-sim: soak: unknown option \"" << args[i]
                << "\"; usage: soak [--ops N] [--seed S] [--episode N] [--no-shrink] | soak --replay FILE\n";
            return 2;
        }
    }
    options.progress = [&err](std::int64_t ops) {
        if (ops % 100'000 == 0) err << "scorvane-sim: soak: " << ops << " operations\n";
    };
    state::soak::Report report = state::soak::run(options);
    out << state::soak::reportJson(report).dump(2) << "\n";
    return report.breaks.empty() ? 0 : 1;
}

const sim::Command soak{"soak", "[--ops N] [--seed S] [--episode N] [--no-shrink] | --replay FILE",
                        "random controller operations with reloads and refused writes, the save checked after each",
                        runSoak};

}  // namespace
