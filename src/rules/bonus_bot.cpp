// How the simple player plays the bonus rounds: the automatic rounds step on, the interactive ones get
// a plain policy whose choices come from the bot's own generator, never the run's.
#include <fmt/format.h>

#include "src/rules/bot.h"
#include "src/rules/work.h"

namespace rules {

namespace {

int unpicked(const HuntRound& h, Rng& choices) {
    std::vector<int> open;
    for (int c = 0; c < static_cast<int>(h.deck.size()); ++c) {
        if (!contains(h.picked, c)) open.push_back(c);
    }
    if (open.empty()) return -1;
    return open[static_cast<std::size_t>(choices.integer(static_cast<int>(open.size())))];
}

// The hunter banks once a reward is in hand and half the shots are gone (the careful player), or at a
// coin toss after each reward (the random one).
bool banks(const HuntRound& h, Policy policy, Rng& choices) {
    bool reward = !(h.totals == Amounts{});
    if (!reward) return false;
    if (policy == Policy::Random) return choices.integer(2) == 0;
    return static_cast<int>(h.picked.size()) * 2 >= h.shots;
}

}  // namespace

std::optional<BotStep> bonusStep(const RunPtr& run, Policy policy, Rng& choices) {
    const Phase phase = run->phase;
    BotStep out{run, "", {}};
    if (phase == Phase::Bonus) {
        std::string id(bonusOf(*run));
        out.run = run->practice ? practiceBonus(run) : startBonus(run, id);
        out.did = "bonus " + id;
        return out;
    }
    if (!inBonusRound(*run)) return std::nullopt;
    RunPtr next = advanceBonus(run);
    out.did = "bonus-step";
    if (next != run) {
        out.run = next;
        return out;
    }
    if (phase == Phase::BuffaloHunt && run->huntRound) {
        const HuntRound& h = *run->huntRound;
        if (banks(h, policy, choices)) {
            out.run = huntBank(run);
            out.did = "hunt-bank";
        } else {
            int cell = unpicked(h, choices);
            out.run = huntShoot(run, cell);
            out.did = fmt::format("hunt-shoot {}", cell);
        }
    } else if (phase == Phase::BuffaloBlast) {
        int cell = choices.integer(run->reels * run->rows);
        out.run = blastChoose(run, cell);
        out.did = fmt::format("blast {}", cell);
    } else if (phase == Phase::BuffaloSpin) {
        out.run = spinBuffaloWheel(run);
        out.did = "wheel";
    } else if (phase == Phase::QuickDraw) {
        // A steady hand: the tap lands within a quarter zone beyond either edge, four in five a hit.
        double offset = choices.next() * 2.5 - 1.25;
        out.run = duelDraw(run, offset);
        out.did = fmt::format("draw {:.3f}", offset);
    } else if (phase == Phase::Drop) {
        double x = choices.next() * RULES.DROP_COLUMNS;
        out.run = dropAim(run, x);
        out.did = fmt::format("drop {:.3f}", x);
    }
    return out;
}

}  // namespace rules
