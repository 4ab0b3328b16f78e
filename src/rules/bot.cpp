#include "src/rules/bot.h"

#include <fmt/format.h>

#include "src/rules/work.h"

namespace rules {

namespace {

std::string pathText(const Path& p) {
    std::string s;
    for (std::size_t i = 0; i < p.size(); ++i) s += (i ? "," : "") + std::to_string(p[i]);
    return s;
}

const std::string& bonusOf(const Run& run) {
    static const std::string fallback = "stampede";
    const auto* g = tables().content->gunslingers.find(run.gunslinger);
    return g && !g->bonus.empty() ? g->bonus : fallback;
}

}  // namespace

std::optional<Path> greedyLine(const Run& run) {
    int steal = stealOf(run, currentMove(run));
    std::optional<Path> best;
    double top = -1;
    for (const Path& p : allPaths(run.reels, run.rows)) {
        if (!lineLegal(run, p)) continue;
        auto v = previewLine(run, p);
        if (!v) continue;
        double value = v->totals.shoot + v->flat + v->shots + v->totals.pays - v->hex + std::min(v->totals.guard, steal);
        if (value > top) {
            top = value;
            best = p;
        }
    }
    return best;
}

BotStep botStep(const RunPtr& run, Policy policy, Rng& choices) {
    BotStep out{run, "", {}};
    const std::string& phase = run->phase;
    if (phase == "spin") {
        out.run = spin(run);
        out.did = "spin";
    } else if (phase == "line") {
        std::optional<Path> line;
        if (policy == Policy::Greedy) {
            line = greedyLine(*run);
        } else {
            std::vector<Path> legal = legalLines(*run);
            if (!legal.empty()) line = legal[static_cast<std::size_t>(choices.integer(static_cast<int>(legal.size())))];
        }
        if (run->gaugeRound) {
            out.run = gaugeNext(run);
            out.did = "gauge";
        } else if (line) {
            out.run = fireLine(run, *line);
            out.did = "fire " + pathText(*line);
            out.line = *line;
        }
    } else if (phase == "bonus") {
        out.run = run->practice ? practiceBonus(run) : startBonus(run, bonusOf(*run));
        out.did = "bonus " + bonusOf(*run);
    } else if (phase == "map" || phase == "booster" || phase == "church" || phase == "gunslinger") {
        RunPtr next = phase == "map" ? enterFight(run) : run;
        if (next == run) next = enterFightAt(run, run->beaten);
        out.run = next;
        out.did = fmt::format("enter {}", run->beaten);
    }
    if (out.run == run) out.did.clear();
    return out;
}

}  // namespace rules
