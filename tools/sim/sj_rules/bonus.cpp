// "bonus": measures one bonus round the way the bonus metrics record it: many rounds played by the
// simple bot from a fresh run's bag on a 3 x 3 machine (or the size asked), with the mean coins, attack
// and block, the hit rate (rounds that won anything), the volatility (the spread of a round's whole
// winnings over their mean), and the 95th percentile and the largest coins. The same arguments always
// print the same bytes.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>

#include <fmt/format.h>

#include "src/content/content.h"
#include "src/rules/bot.h"
#include "tools/sim/command.h"

namespace {

struct Sample {
    rules::Amounts won;
};

// One round: a fresh run's first fight, a spin for the turn, then phase "bonus" with the gunslinger
// whose round it is, played to its end.
std::optional<rules::Amounts> playRound(const std::string& bonus, std::int32_t seed, int reels, int rows) {
    using namespace rules;
    const BonusInfo* info = bonusInfo(bonus);
    RunPtr run = newRun(seed);
    Run r = *run;
    r.reels = reels;
    r.rows = rows;
    r.grid = share(Grid(static_cast<std::size_t>(reels * rows)));
    r.gunslinger = std::string(info->gunslinger);
    run = spin(enterFightAt(share(std::move(r)), 0));
    if (run->phase != rules::Phase::Line && run->phase != rules::Phase::Bonus) return std::nullopt;
    Run b = *run;
    b.phase = rules::Phase::Bonus;
    Fight f = *b.fight;
    f.combo = Combo{};
    b.fight = share(std::move(f));
    run = share(std::move(b));
    Rng choices{seed ^ 0x5bd1e995};
    for (int i = 0; i < 500 && run->phase != rules::Phase::Line; ++i) {
        auto step = bonusStep(run, Policy::Greedy, choices);
        if (!step || step->run == run) return std::nullopt;
        run = step->run;
    }
    if (run->phase != rules::Phase::Line || !run->fight->draft || run->fight->draft->bonuses.empty()) return std::nullopt;
    return run->fight->draft->bonuses.back().totals;
}

int bonusCommand(const sim::Args& args, std::ostream& out, std::ostream& err) {
    if (args.empty() || args[0].rfind("--", 0) == 0) {
        err << "scorvane-sim: bonus: needs a bonus id first (stampede, buffalo-jump, ...)\n";
        return 2;
    }
    const std::string id = args[0];
    long long samples = 10000, seed = 1, reels = 3, rows = 3;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](long long lo, long long hi, long long& into) {
            return sim::numberOption("bonus", args, i, lo, hi, into, err);
        };
        bool ok = a == "--samples" ? value(1, 1000000, samples)
                  : a == "--seed"  ? value(-2147483648LL, 2147483647LL, seed)
                  : a == "--reels" ? value(3, 5, reels)
                  : a == "--rows"  ? value(3, 5, rows)
                                   : false;
        if (!ok) {
            if (a != "--samples" && a != "--seed" && a != "--reels" && a != "--rows") err << "scorvane-sim: bonus: unknown argument \"" << a << "\"\n";
            return 2;
        }
    }
    try {
        rules::tables();
    } catch (const std::exception& e) {
        err << "scorvane-sim: bonus: the content does not load:\n" << e.what() << "\n";
        return 1;
    }
    if (!rules::bonusInfo(id)) {
        std::string known;
        for (const auto& b : rules::bonusTable()) known += (known.empty() ? "" : ", ") + std::string(b.id);
        err << "scorvane-sim: bonus: unknown bonus \"" << id << "\"; the bonuses are " << known << "\n";
        return 2;
    }
    // Each round takes its own seed from one generator, so a longer measure extends a shorter one.
    rules::Rng seeds{static_cast<std::int32_t>(seed)};
    std::vector<double> values, coins;
    double sumCoins = 0, sumAttack = 0, sumBlock = 0;
    long long hits = 0, played = 0;
    for (long long n = 0; n < samples; ++n) {
        auto s = static_cast<std::int32_t>(seeds.integer(2147483647));
        auto won = playRound(id, s, static_cast<int>(reels), static_cast<int>(rows));
        if (!won) continue;
        ++played;
        sumCoins += won->pays;
        sumAttack += won->shoot;
        sumBlock += won->guard;
        double v = won->shoot + won->guard + won->pays;
        values.push_back(v);
        coins.push_back(won->pays);
        hits += v > 0 ? 1 : 0;
    }
    if (played == 0) {
        err << "scorvane-sim: bonus: no round could be played\n";
        return 1;
    }
    double mean = 0;
    for (double v : values) mean += v;
    mean /= static_cast<double>(played);
    double var = 0;
    for (double v : values) var += (v - mean) * (v - mean);
    var /= static_cast<double>(played);
    std::sort(coins.begin(), coins.end());
    std::size_t p95 = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(coins.size()))) - 1;
    out << fmt::format("bonus {} samples={} seed={} reels={} rows={}\n", id, played, seed, reels, rows);
    out << fmt::format("coins={:.4f} attack={:.4f} block={:.4f} volatility={:.6f} hit-rate={:.4f} p95-coins={} max-coins={}\n",
                       sumCoins / static_cast<double>(played), sumAttack / static_cast<double>(played), sumBlock / static_cast<double>(played),
                       mean > 0 ? std::sqrt(var) / mean : 0.0, static_cast<double>(hits) / static_cast<double>(played), coins[p95], coins.back());
    if (const auto* shipped = rules::tables().content->bonusMetrics.find(id)) {
        out << fmt::format("shipped coins={} attack={} block={} volatility={} hit-rate={}\n", shipped->coins, shipped->attack, shipped->block,
                           shipped->volatility, shipped->hitRate);
    }
    return 0;
}

const sim::Command command{"bonus", "ID [--samples N] [--seed S] [--reels R] [--rows R]",
                           "measure a bonus round over many rounds played by the bot: mean coins, attack and block, hit rate, volatility",
                           bonusCommand};

}  // namespace
