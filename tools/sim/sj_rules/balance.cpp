// "balance": rides many whole runs with the greedy bot and prints, per heat and gunslinger, how often
// they win, how far they get, what they score and at which outlaw they go broke. The maintainers'
// tool for tuning content; the same arguments always print the same bytes, whatever the number of
// threads: each run is ridden whole on one thread and the report sums the runs in seed order.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <ostream>
#include <thread>

#include <fmt/format.h>

#include "src/content/content.h"
#include "src/rules/bot.h"
#include "tools/sim/command.h"

namespace {

// A run still riding after this many actions is a stalemate the bot did not see (it gives up a fight
// that stands still on its own): counted apart as stalled.
constexpr int MAX_ACTIONS = 4000;

struct Tally {
    int runs = 0, wins = 0, abandoned = 0, stalled = 0;
    long long beaten = 0, score = 0;
    std::vector<int> busted;  // per outlaw: runs lost against it

    void add(const Tally& o) {
        runs += o.runs;
        wins += o.wins;
        abandoned += o.abandoned;
        stalled += o.stalled;
        beaten += o.beaten;
        score += o.score;
        busted.resize(std::max(busted.size(), o.busted.size()));
        for (std::size_t i = 0; i < o.busted.size(); ++i) busted[i] += o.busted[i];
    }
};

// One whole run as a tally of one.
Tally ride(std::int32_t seed, const std::string& rider, int heat, std::size_t outlaws) {
    rules::RunPtr run = rules::chooseGunslinger(rules::newGunslingerRun(seed), rider, heat);
    rules::Rng choices{seed};
    run = rules::rideRun(run, rules::Policy::Greedy, choices, MAX_ACTIONS);
    Tally t;
    t.busted.assign(outlaws, 0);
    t.runs = 1;
    t.beaten = run->beaten;
    if (run->abandoned) {
        t.abandoned = 1;
    } else if (run->phase == rules::Phase::Won) {
        t.wins = 1;
        if (auto score = rules::runScore(*run)) t.score = score->total;
    } else if (run->phase == rules::Phase::Lost) {
        ++t.busted[static_cast<std::size_t>(std::min<int>(run->beaten, static_cast<int>(outlaws) - 1))];
    } else {
        t.stalled = 1;
    }
    return t;
}

struct Job {
    int heat = 0;
    std::size_t rider = 0;
    std::int32_t seed = 0;
};

// Rides every job on `threads` threads, each taking the next job not yet taken; the tallies come back
// in the jobs' order.
std::vector<Tally> rideAll(const std::vector<Job>& jobs, const std::vector<std::string>& riders, std::size_t outlaws, int threads) {
    std::vector<Tally> out(jobs.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) out[i] = ride(jobs[i].seed, riders[jobs[i].rider], jobs[i].heat, outlaws);
    };
    std::vector<std::thread> pool;
    for (int k = 1; k < threads; ++k) pool.emplace_back(work);
    work();
    for (std::thread& th : pool) th.join();
    return out;
}

std::string row(const std::string& heat, const std::string& rider, const Tally& t) {
    double n = std::max(1, t.runs);
    std::string line = fmt::format("{:<5}{:<12}{:>6}{:>7.1f}{:>8.2f}{:>9.0f} |", heat, rider, t.runs, 100.0 * t.wins / n, t.beaten / n,
                                   t.wins ? static_cast<double>(t.score) / t.wins : 0.0);
    for (int b : t.busted) line += fmt::format("{:>6}", b);
    line += fmt::format("{:>9}{:>9}", t.abandoned, t.stalled);
    return line + "\n";
}

int balanceCommand(const sim::Args& args, std::ostream& out, std::ostream& err) {
    long long runs = 0, seed = 1, jobs = std::max(1u, std::thread::hardware_concurrency());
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
        } else if (a == "--jobs") {
            if (!value(1, 1024, jobs)) return 2;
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
    out << fmt::format("balance: {} runs per heat and gunslinger, seeds {} to {}, greedy bot; score: mean of the runs won; then the runs busted at each outlaw, the runs whose bot gave up a fight that stood still, and the runs cut off\n", runs, seed, seed + runs - 1);
    std::string header = fmt::format("{:<5}{:<12}{:>6}{:>7}{:>8}{:>9} |", "heat", "gunslinger", "runs", "won%", "beaten", "score");
    for (const auto& o : c.outlaws) header += fmt::format("{:>6}", o.id.substr(0, 5));
    header += fmt::format("{:>9}{:>9}", "gave up", "stalled");
    out << header << "\n";
    int lo = heat ? static_cast<int>(*heat) : 0, hi = heat ? static_cast<int>(*heat) : levels;
    std::vector<Job> work;
    for (int h = lo; h <= hi; ++h) {
        for (std::size_t r = 0; r < riders.size(); ++r) {
            for (long long k = 0; k < runs; ++k) work.push_back({h, r, static_cast<std::int32_t>(static_cast<std::uint32_t>(seed + k))});
        }
    }
    std::vector<Tally> rode = rideAll(work, riders, c.outlaws.size(), static_cast<int>(jobs));
    std::size_t at = 0;
    for (int h = lo; h <= hi; ++h) {
        Tally all;
        all.busted.assign(c.outlaws.size(), 0);
        for (const std::string& rider : riders) {
            Tally t;
            t.busted.assign(c.outlaws.size(), 0);
            for (long long k = 0; k < runs; ++k) t.add(rode[at++]);
            out << row(std::to_string(h), rider, t);
            all.add(t);
        }
        if (riders.size() > 1) out << row(std::to_string(h), "all", all);
    }
    return 0;
}

const sim::Command command{"balance", "--runs N [--heat H] [--gunslinger ID] [--seed S] [--jobs N]",
                           "ride N whole runs per heat and gunslinger (on N threads, every core by default) and print win rates, progress, scores, busts and fights given up",
                           balanceCommand};

}  // namespace
