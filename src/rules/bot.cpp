/*
 * Plays a run by itself, one move for each call of botStep. The phase decides the move: spin or
 * give up, fire a line or work the gauge, and otherwise a bonus or trail step. The greedy policy
 * previews the legal lines, while the other draws from the caller's generator.
 */
#include "src/rules/bot.h"

#include <limits>

#include <fmt/format.h>

#include "src/rules/work.h"

namespace rules {

namespace {

std::string pathText(const Path& p) {
    std::string s;
    for (std::size_t i = 0; i < p.size(); ++i) s += (i ? "," : "") + std::to_string(p[i]);
    return s;
}

}  // namespace

std::optional<Path> greedyLine(const Run& run) {
    int steal = stealOf(run, currentMove(run));
    const Path* best = nullptr;
    // Every line may cost more than it brings (a machine of curses): the least bad one is still best.
    double top = -std::numeric_limits<double>::infinity();
    const LinePreviewer previews(run);
    for (const Path& p : allPaths(run.reels, run.rows)) {
        if (!previews.passes(p)) continue;
        const LinePreview v = previews.previewLegal(p, true);
        // Guard counts only up to what the enemy's move can steal: 9 guard against a steal of 6
        // adds 6.
        double value = v.totals.shoot + v.flat + v.shots + v.totals.pays - v.hex + std::min(v.totals.guard, steal);
        // A strict comparison keeps the earliest path on a tie, so the choice is repeatable.
        if (value > top) {
            top = value;
            best = &p;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

bool hopelessFight(const Run& run) {
    if (!run.fight || !run.fight->log) return false;
    const TurnLog& log = *run.fight->log;
    // Has to come before the subtraction below, which is unsigned and would wrap on a short log.
    if (log.size() < static_cast<std::size_t>(STALE_TURNS)) return false;
    const std::size_t recent = log.size() - static_cast<std::size_t>(STALE_TURNS);
    int lowest = run.fight->maxHp;
    for (std::size_t i = 0; i < recent; ++i) lowest = std::min(lowest, log[i].after.hp);
    for (std::size_t i = recent; i < log.size(); ++i) {
        // Only a new low counts as progress. If the earlier low was 25, recent turns at 25 or more
        // leave the fight hopeless, and one at 24 does not.
        if (log[i].after.hp < lowest) return false;
    }
    return true;
}

RunPtr giveUpRun(const RunPtr& run) {
    Run over = *run;
    over.abandoned = true;
    over.phase = Phase::Lost;
    over.events = share(Events{});
    return share(std::move(over));
}

BotStep botStep(const RunPtr& run, Policy policy, Rng& choices) {
    BotStep out{run, "", {}};
    const Phase phase = run->phase;
    if (phase == Phase::Spin && hopelessFight(*run)) {
        out.run = giveUpRun(run);
        out.did = "abandon";
    } else if (phase == Phase::Spin) {
        out.run = spin(run);
        out.did = "spin";
    } else if (phase == Phase::Line) {
        std::optional<Path> line;
        if (policy == Policy::Greedy) {
            line = greedyLine(*run);
            // A line that previews to nothing is still a line: fire the first legal one.
            if (!line) {
                std::vector<Path> legal = legalLines(*run);
                if (!legal.empty()) line = legal.front();
            }
        } else {
            std::vector<Path> legal = legalLines(*run);
            if (!legal.empty()) line = legal[static_cast<std::size_t>(choices.integer(static_cast<int>(legal.size())))];
        }
        // An open gauge round goes first; the line picked above is then dropped.
        if (run->gaugeRound) {
            out.run = gaugeNext(run);
            out.did = "gauge";
        } else if (line) {
            out.run = fireLine(run, *line);
            out.did = "fire " + pathText(*line);
            out.line = *line;
        }
    } else if (auto bonus = bonusStep(run, policy, choices)) {
        out = *bonus;
    } else if (auto trail = trailStep(run, policy, choices)) {
        out = *trail;
    }
    // An unchanged pointer means that no move was made, so no move is named.
    if (out.run == run) out.did.clear();
    return out;
}

}  // namespace rules
