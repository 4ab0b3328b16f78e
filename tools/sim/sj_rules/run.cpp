// "run": rides a whole run with the bot through actions alone, from the gunslinger choice to the Devil
// or a bust, and prints one line per trail step and per turn, then a final digest. The same arguments
// always print the same bytes.
#include <algorithm>
#include <charconv>
#include <ostream>

#include <fmt/format.h>

#include "src/content/content.h"
#include "src/rules/bot.h"
#include "src/rules/events.h"
#include "tools/sim/command.h"

namespace {

// A linear search of a fixed list. runCommand passes the phase as it was before the step, so a
// phase missing from the list gets no indented trail line for the steps taken in it.
bool trailPhase(rules::Phase phase) {
    using rules::Phase;
    constexpr Phase TRAIL[] = {Phase::Gunslinger, Phase::Church, Phase::Booster, Phase::Draft, Phase::Vault, Phase::Potion,
                               Phase::Map, Phase::Place, Phase::Wheel};
    return std::find(std::begin(TRAIL), std::end(TRAIL), phase) != std::end(TRAIL);
}

int runCommand(const sim::Args& args, std::ostream& out, std::ostream& err) {
    std::optional<long long> seed;
    long long heat = 0, fights = 99;
    std::string gunslinger = "cowboy";
    rules::Policy policy = rules::Policy::Greedy;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // i is captured by reference, so a move past the option's value made inside numberOption
        // carries over to the loop; otherwise the number itself would come up next as an unknown
        // argument.
        auto value = [&](long long lo, long long hi, long long& into) {
            return sim::numberOption("run", args, i, lo, hi, into, err);
        };
        if (a == "--seed") {
            long long s = 0;
            // These are the limits of a 32-bit signed integer, which keeps the two casts of the
            // seed further down lossless.
            if (!value(-2147483648LL, 2147483647LL, s)) return 2;
            seed = s;
        } else if (a == "--heat") {
            if (!value(0, 99, heat)) return 2;
        } else if (a == "--fights") {
            if (!value(1, 99, fights)) return 2;
        } else if (a == "--gunslinger") {
            if (i + 1 >= args.size()) {
                err << "scorvane-sim: run: --gunslinger needs a gunslinger id or random\n";
                return 2;
            }
            // Stepping i here keeps the id from being read as an option. The id can only be
            // checked later, once the content tables are loaded.
            gunslinger = args[++i];
        } else if (a == "--policy") {
            if (i + 1 >= args.size()) {
                err << "scorvane-sim: run: --policy needs greedy or random\n";
                return 2;
            }
            const std::string& p = args[++i];
            if (p == "greedy") policy = rules::Policy::Greedy;
            else if (p == "random") policy = rules::Policy::Random;
            else {
                err << "scorvane-sim: run: --policy is greedy or random, not \"" << p << "\"\n";
                return 2;
            }
        } else {
            err << "scorvane-sim: run: unknown argument \"" << a << "\"\n";
            return 2;
        }
    }
    // The seed is optional rather than defaulted, so --seed 0 can be told from no seed at all.
    if (!seed) {
        err << "scorvane-sim: run: --seed N is required\n";
        return 2;
    }
    try {
        // Called only so that a content error is caught here and ends with status 1; the later
        // uses stand outside the try. Bad arguments end with status 2.
        rules::tables();
    } catch (const std::exception& e) {
        err << "scorvane-sim: run: the content does not load:\n" << e.what() << "\n";
        return 1;
    }
    const auto& riders = rules::tables().content->gunslingers;
    if (gunslinger != "random" && !riders.has(gunslinger)) {
        std::string known;
        for (const auto& id : riders.ids()) known += (known.empty() ? "" : ", ") + id;
        err << "scorvane-sim: run: no gunslinger \"" << gunslinger << "\"; known: " << known << ", random\n";
        return 2;
    }
    rules::RunPtr run = rules::newGunslingerRun(static_cast<std::int32_t>(*seed));
    run = gunslinger == "random" ? rules::chooseRandomGunslinger(run, static_cast<int>(heat))
                                 : rules::chooseGunslinger(run, gunslinger, static_cast<int>(heat));
    out << fmt::format("ride {} heat {}\n", run->gunslinger, run->heat);
    rules::Rng choices{static_cast<std::int32_t>(*seed)};
    // Kept outside the loop because the spin and the scored turn it pays for are separate steps:
    // going from 12 coins to 9 on the spin stores 3, printed when the line is played.
    int cost = 0;
    for (int steps = 0; steps < 50000; ++steps) {
        if (run->phase == rules::Phase::Lost || run->phase == rules::Phase::Won) break;
        // Tested only on the map, so the steps between the last counted win and the map are still
        // ridden and printed.
        if (run->phase == rules::Phase::Map && run->beaten >= fights) break;
        int hpBefore = run->fight->hp;
        int coinsBefore = run->coins;
        rules::BotStep s = rules::botStep(run, policy, choices);
        // This compares pointers, not contents: getting the same run back means no move was made,
        // and the loop stops instead of using up its 50000 steps.
        if (s.run == run) {
            out << "stuck in phase " << rules::phaseName(run->phase) << "\n";
            break;
        }
        if (s.did == "abandon") {
            out << fmt::format("gave up against {} at hp {}: {} turns without bringing it lower\n", rules::outlawOf(*run).id,
                               run->fight->hp, rules::STALE_TURNS);
        }
        if (s.did == "spin") cost = coinsBefore - s.run->coins;
        if (s.did.rfind("enter", 0) == 0) {
            out << fmt::format("fight {} {} hp {}\n", s.run->beaten, rules::outlawOf(*s.run).id, s.run->fight->hp);
        } else if (!s.line.empty()) {
            // "fell" stands when no Outlaw or Tumbled event follows; otherwise the last such event
            // in the list decides.
            std::string reply = "fell";
            for (const auto& e : *s.run->events) {
                if (e.type == rules::EventType::Outlaw) reply = fmt::format("{} (stole {})", e.as<rules::OutlawFields>().text, e.as<rules::OutlawFields>().stole);
                if (e.type == rules::EventType::Tumbled) reply = "tumbled";
            }
            std::string line;
            for (std::size_t i = 0; i < s.line.size(); ++i) line += (i ? "," : "") + std::to_string(s.line[i]);
            // The drop in hp is the fallback, so 40 to 25 gives 15. A Hit event replaces it with
            // its own figure, the last one winning.
            int damage = hpBefore - s.run->fight->hp;
            for (const auto& e : *s.run->events) {
                if (e.type == rules::EventType::Hit) damage = e.as<rules::HitFields>().damage;
            }
            out << fmt::format("turn {:>3} cost {:>2} line {:<14} damage {:>4} | {} | coins {:>3} hp {:>3}\n", s.run->spins, cost, line,
                               damage, reply, s.run->coins, s.run->fight->hp);
        } else if (s.did != "spin" && s.did != "gauge" && s.did.rfind("bonus", 0) != 0 && trailPhase(run->phase)) {
            out << fmt::format("  {} | coins {} bag {} {}x{} charms {}\n", s.did, s.run->coins, s.run->bag->size(), s.run->reels,
                               s.run->rows, s.run->charms->size());
        }
        // Moved on only at the end, since the prints above compare the run before the step with
        // s.run after it.
        run = s.run;
    }
    out << fmt::format("end phase {}{} beaten {} coins {} spins {}\n", rules::phaseName(run->phase), run->abandoned ? " (abandoned)" : "",
                       run->beaten, run->coins, run->spins);
    // Padded with zeros to 16 hex digits, so 255 would print as 00000000000000ff. The status is 0
    // however the ride ended, even when stuck.
    out << fmt::format("digest {:016x}\n", rules::digest(*run));
    return 0;
}

const sim::Command command{"run", "--seed N [--heat H] [--gunslinger ID|random] [--fights K] [--policy greedy|random]",
                           "ride a whole run with the bot and print each trail step, each turn and a final digest", runCommand};

}  // namespace
