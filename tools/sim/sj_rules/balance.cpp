// "balance": rides many whole runs with the greedy bot and prints, per heat and gunslinger, how often
// they win, how far they get, what they score and at which outlaw they go broke. The maintainers'
// tool for tuning content; the same arguments always print the same bytes.
#include <charconv>
#include <ostream>

#include <fmt/format.h>

#include "src/content/content.h"
#include "src/rules/bot.h"
#include "tools/sim/command.h"

namespace {

// A run still riding after this many actions is a stalemate (an outlaw that heals as fast as it is
// shot while the purse keeps filling): counted apart as stalled.
constexpr int MAX_ACTIONS = 4000;

struct Tally {
    int runs = 0, wins = 0, stalled = 0;
    long long beaten = 0, score = 0;
    std::vector<int> busted;  // per outlaw: runs lost against it
};

std::string row(const std::string& heat, const std::string& rider, const Tally& t) {
    double n = std::max(1, t.runs);
    std::string line = fmt::format("{:<5}{:<12}{:>6}{:>7.1f}{:>8.2f}{:>9.0f} |", heat, rider, t.runs, 100.0 * t.wins / n, t.beaten / n,
                                   t.wins ? static_cast<double>(t.score) / t.wins : 0.0);
    for (int b : t.busted) line += fmt::format("{:>6}", b);
    line += fmt::format("{:>9}", t.stalled);
    return line + "\n";
}

int balanceCommand(const sim::Args& args, std::ostream& out, std::ostream& err) {
    long long runs = 0, seed = 1;
    std::optional<long long> heat;
    std::optional<std::string> gunslinger;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](long long lo, long long hi, long long& into) {
            return sim::numberOption("balance", args, i, lo, hi, into, err);
        };
        if (a == "--runs") {
            if (!value(1, 1000000, runs)) return 2;
        } else if (a == "--seed") {
            if (!value(-2147483648LL, 2147483647LL, seed)) return 2;
        } else if (a == "--heat") {
            long long h = 0;
            if (!value(0, 99, h)) return 2;
            heat = h;
        } else if (a == "--gunslinger") {
            if (i + 1 >= args.size()) {
                err << "scorvane-sim: balance: --gunslinger needs a gunslinger id\n";
                return 2;
            }
            gunslinger = args[++i];
        } else {
            err << "scorvane-sim: balance: unknown argument \"" << a << "\"\n";
            return 2;
        }
    }
    if (runs <= 0) {
        err << "scorvane-sim: balance: --runs N is required\n";
        return 2;
    }
    try {
        rules::tables();
    } catch (const std::exception& e) {
        err << "scorvane-sim: balance: the content does not load:\n" << e.what() << "\n";
        return 1;
    }
    const content::Content& c = *rules::tables().content;
    int levels = static_cast<int>(c.heats.size());
    if (heat && *heat > levels) {
        err << "scorvane-sim: balance: --heat goes from 0 to " << levels << ", not " << *heat << "\n";
        return 2;
    }
    std::vector<std::string> riders;
    if (gunslinger) {
        if (!c.gunslingers.has(*gunslinger)) {
            std::string known;
            for (const auto& id : c.gunslingers.ids()) known += (known.empty() ? "" : ", ") + id;
            err << "scorvane-sim: balance: no gunslinger \"" << *gunslinger << "\"; known: " << known << "\n";
            return 2;
        }
        riders.push_back(*gunslinger);
    } else {
        riders = c.gunslingers.ids();
    }
    out << fmt::format("balance: {} runs per heat and gunslinger, seeds {} to {}, greedy bot; score: mean of the runs won; then the runs busted at each outlaw\n", runs, seed, seed + runs - 1);
    std::string header = fmt::format("{:<5}{:<12}{:>6}{:>7}{:>8}{:>9} |", "heat", "gunslinger", "runs", "won%", "beaten", "score");
    for (const auto& o : c.outlaws) header += fmt::format("{:>6}", o.id.substr(0, 5));
    header += fmt::format("{:>9}", "stalled");
    out << header << "\n";
    int lo = heat ? static_cast<int>(*heat) : 0, hi = heat ? static_cast<int>(*heat) : levels;
    for (int h = lo; h <= hi; ++h) {
        Tally all;
        all.busted.assign(c.outlaws.size(), 0);
        for (const std::string& rider : riders) {
            Tally t;
            t.busted.assign(c.outlaws.size(), 0);
            for (long long k = 0; k < runs; ++k) {
                auto s = static_cast<std::int32_t>(static_cast<std::uint32_t>(seed + k));
                rules::RunPtr run = rules::chooseGunslinger(rules::newGunslingerRun(s), rider, h);
                rules::Rng choices{s};
                run = rules::rideRun(run, rules::Policy::Greedy, choices, MAX_ACTIONS);
                ++t.runs;
                t.beaten += run->beaten;
                if (run->phase == rules::Phase::Won) {
                    ++t.wins;
                    if (auto score = rules::runScore(*run)) t.score += score->total;
                } else if (run->phase == rules::Phase::Lost) {
                    ++t.busted[static_cast<std::size_t>(std::min<int>(run->beaten, static_cast<int>(c.outlaws.size()) - 1))];
                } else {
                    ++t.stalled;
                }
            }
            out << row(std::to_string(h), rider, t);
            all.runs += t.runs;
            all.wins += t.wins;
            all.stalled += t.stalled;
            all.beaten += t.beaten;
            all.score += t.score;
            for (std::size_t i = 0; i < t.busted.size(); ++i) all.busted[i] += t.busted[i];
        }
        if (riders.size() > 1) out << row(std::to_string(h), "all", all);
    }
    return 0;
}

const sim::Command command{"balance", "--runs N [--heat H] [--gunslinger ID] [--seed S]",
                           "ride N whole runs per heat and gunslinger and print win rates, progress, scores and busts",
                           balanceCommand};

}  // namespace
