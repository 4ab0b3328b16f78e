// The outlaw's side of a fight as the player sees it coming: the move of this turn, its intent chips,
// the bounty and the reward.
#include <cctype>

#include <fmt/format.h>

#include "src/rules/work.h"

namespace rules {

namespace {

using O = content::OutlawWordId;

}  // namespace

content::Move dozeMove() {
    content::Move m;
    m.word = O::Doze;
    m.text = "Dozes off";
    m.brief = "dozes";
    m.tag = content::MoveTag::Rest;
    m.open = true;
    return m;
}

namespace {

// Every number that follows "steal(s)", "guard(s)" or "heal(s)" (any case) scaled like the move.
std::string rescaleText(const std::string& text, double x) {
    // An entry counts as matched when spaces and then digits come right after it. On "steals 5"
    // the entry "steal" therefore fails, because an "s" follows it, and "steals" is the one that
    // matches.
    static constexpr std::string_view WORDS[] = {"steals", "steal", "guards", "guard", "heals", "heal"};
    std::string out;
    std::size_t i = 0;
    // Walks the text once and builds a new string. With x at 1.5, "Steals 10 coins" comes out as
    // "Steals 15 coins", while numbers after other words stay as they are.
    while (i < text.size()) {
        bool matched = false;
        for (std::string_view w : WORDS) {
            if (i + w.size() > text.size()) continue;
            bool same = true;
            for (std::size_t k = 0; k < w.size() && same; ++k) {
                // The cast matters because tolower is undefined for negative char values, which
                // bytes of non-ASCII text can be. Only the text is lowered, so the entries in
                // WORDS must be lower case.
                same = std::tolower(static_cast<unsigned char>(text[i + k])) == w[k];
            }
            if (!same) continue;
            std::size_t j = i + w.size();
            std::size_t spaces = j;
            while (spaces < text.size() && text[spaces] == ' ') ++spaces;
            std::size_t digits = spaces;
            while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
            // Without a gap or without a number there is nothing to scale, so the next word is
            // tried; "steals coins" ends up copied letter by letter.
            if (digits == spaces || spaces == j) continue;
            int n = std::atoi(text.substr(spaces, digits - spaces).c_str());
            // The word and its spaces are copied from the source text, which keeps their case.
            // Moving i past the digits keeps the scaled number from being read again.
            out += text.substr(i, spaces - i);
            out += std::to_string(roundHalfUp(n * x));
            i = digits;
            matched = true;
            break;
        }
        if (!matched) out += text[i++];
    }
    return out;
}

}  // namespace

// Needs run.fight to be set. Dozing comes before everything else; then the fury list replaces the
// normal one, but only if the fight is in fury and that list has moves.
content::Move currentMove(const Run& run) {
    const Fight& f = *run.fight;
    if (f.dozing > 0) return dozeMove();
    const content::OutlawDef& o = outlawOf(run);
    const std::vector<content::Move>& list = f.fury && o.fury && !o.fury->turns.empty() ? o.fury->turns : o.turns;
    if (list.empty()) return dozeMove();
    // The list repeats: turn 5 of a three-move list plays index 2. The move is copied, so the
    // scaling below leaves the content tables alone.
    content::Move m = list[static_cast<std::size_t>(f.turn) % list.size()];
    double x = mods(run).outlawX;
    // The numbers and the two texts must be scaled by the same factor, or the player would read
    // amounts that differ from those played. The rampage cap and the other amounts are not scaled.
    if (x != 1) {
        m.steal = roundHalfUp(m.steal * x);
        m.guard = roundHalfUp(m.guard * x);
        m.heal = roundHalfUp(m.heal * x);
        m.text = rescaleText(m.text, x);
        m.brief = rescaleText(m.brief, x);
    }
    return m;
}

// The steal as it would be taken (before weakness).
int stealOf(const Run& run, const content::Move& move) {
    if (move.steal <= 0 && move.rampage <= 0) return 0;
    const Fight& f = *run.fight;
    double base = move.steal;
    // A rampaging steal doubles per step of enraged up to its cap: steal 5 with rampage 30 gives
    // 5, 10, 20, then 30 instead of 40.
    if (move.rampage > 0) base = std::min<double>(move.rampage, move.steal * std::pow(2.0, f.enraged));
    // Rage and the steal factor are applied after the cap, so the result can exceed move.rampage.
    return roundHalfUp((base + f.rage) * mods(run).stealX);
}

// Builds the chips in the order they are shown, from the move that currentMove has already scaled.
// Needs a fight, as currentMove does.
Intent intent(const Run& run) {
    content::Move m = currentMove(run);
    Intent out;
    out.tag = std::string(content::moveTagName(m.tag));
    auto chip = [&](std::string kind, std::string label, std::string help, int amount) {
        out.moves.push_back({std::move(label), std::move(help), std::move(kind), amount});
    };
    if (m.guard > 0) {
        chip("guard", fmt::format("GUARD {}", m.guard),
             fmt::format("Their guard soaks up the first {} damage your line does this turn.", m.guard), m.guard);
    }
    int steal = stealOf(run, m);
    if (m.steal > 0 || m.rampage > 0) {
        chip("steal", fmt::format("STEAL {}", steal),
             fmt::format("After your line they take {} of your coins. Guard in your line blocks it.", steal), steal);
    }
    // Shown while the doubled steal is still under the cap. With steal 5 and rampage 30 it appears
    // at enraged 0 to 2 and is gone at 3, where 40 would pass the cap.
    if (m.rampage > 0 && m.steal * std::pow(2.0, run.fight->enraged) < m.rampage) {
        chip("rampage", "ENRAGE ×2",
             fmt::format("After this steal they're angrier: their next one doubles, blocked or not, up to {} coins.", m.rampage),
             m.rampage);
    }
    if (m.heal > 0) chip("heal", fmt::format("HEAL {}", m.heal), fmt::format("After your line they get {} health back.", m.heal), m.heal);
    if (m.corrupt > 0) {
        chip("corrupt", fmt::format("CURSE ×{}", m.corrupt),
             fmt::format("{} cursed symbols go in your bag for this fight. Each one in your line costs you coins; they leave when the fight is won.", m.corrupt),
             m.corrupt);
    }
    if (m.heartsMax > 0) {
        // Each kiss takes its own reel, so there can't be more of them than reels.
        int n = std::min(m.heartsMax, run.reels);
        chip("hearts", fmt::format("KISSES ×{}", n),
             fmt::format("After your line they mark {} with a kiss, each on its own reel: the rest of that reel empties, and your next line must pass through every one.",
                         n > 1 ? fmt::format("up to {} slots", n) : std::string("a slot")),
             n);
    }
    if (m.blind > 0) {
        chip("blind", m.blind == 1 ? std::string("BLIND A REEL") : fmt::format("BLIND ×{}", m.blind),
             fmt::format("Your next spin lands {} face down (never one you hold), shown only once your line fires.",
                         m.blind > 1 ? fmt::format("{} reels", m.blind) : std::string("a reel")),
             m.blind);
    }
    if (m.snub) {
        chip("snub", "SNUB",
             "After your line they snub a symbol on your reels. Every one of it that lands on your next spin goes up in smoke, held reels too: its slot stands empty till your line fires.",
             1);
    }
    if (m.enrage > 0) chip("enrage", fmt::format("ENRAGE +{}", m.enrage), fmt::format("Every steal takes {} more coins, for the rest of this fight.", m.enrage), m.enrage);
    if (m.tax > 0) chip("tax", fmt::format("TAX +{}", m.tax), fmt::format("Your next spin costs {} more coins.", m.tax), m.tax);
    // This test has to come before the open chip, otherwise an open move with no other effect
    // would not be shown as dozing.
    if (out.moves.empty()) chip("doze", "DOZING", "They do nothing this turn.", 0);
    if (m.open) chip("open", "OPEN", fmt::format("Their guard is down: your shots do {}% more this turn.", RULES.OPEN_PCT), RULES.OPEN_PCT);
    return out;
}

// A negative index means the first practice target, or the first outlaw if there are no targets;
// an index past the end means the last outlaw. The ledger share grows with outlaws beaten: 10
// percent and 3 beaten multiply by 1.3.
int fullBounty(const Run& run, int outlaw) {
    const content::Content& c = *tables().content;
    if (c.outlaws.empty()) return 0;
    const content::OutlawDef& o = outlaw < 0 ? (c.targets.empty() ? c.outlaws.front() : c.targets.front())
                                             : c.outlaws[std::min<std::size_t>(static_cast<std::size_t>(outlaw), c.outlaws.size() - 1)];
    const Mods& m = mods(run);
    return roundHalfUp(o.bounty * run.fight->bountyX * m.bountyX * (1 + m.ledgerPct * run.beaten / 100.0));
}

int bountyNow(const Run& run) {
    if (run.practice) return 0;
    int full = fullBounty(run, run.fight->outlaw);
    int p = 100;
    if (!mods(run).fullBounty && run.fight->bountyX <= 1) {
        // Zero spins and one spin both read the first entry of the table. Past its end the bounty
        // is 0, unless the full-bounty flag or a fight multiplier above 1 has skipped this step.
        int i = std::max(0, run.fight->spun - 1);
        p = i < static_cast<int>(RULES.BOUNTY_BY_SPIN_PCT.size()) ? RULES.BOUNTY_BY_SPIN_PCT[static_cast<std::size_t>(i)] : 0;
    }
    return roundHalfUp(full * p / 100.0);
}

// Prices the outlaw at index run.beaten from the omen's multiplier rather than the fight's, so no
// fight is needed. Once the whole list is beaten it is 0.
int wantedBounty(const Run& run) {
    const content::Content& c = *tables().content;
    if (run.beaten >= static_cast<int>(c.outlaws.size())) return 0;
    const Mods& m = mods(run);
    return roundHalfUp(c.outlaws[static_cast<std::size_t>(run.beaten)].bounty * run.omen.bountyX * m.bountyX *
                       (1 + m.ledgerPct * run.beaten / 100.0));
}

int reward(const Run& run) { return run.practice ? 0 : outlawOf(run).reward; }

int nextOutlawHealth(const Run& run) {
    const content::Content& c = *tables().content;
    if (c.outlaws.empty()) return 0;
    // Unlike wantedBounty, this stays on the last outlaw when the list is used up. An omen of 20
    // percent turns 50 health into 60.
    const auto& o = c.outlaws[std::min<std::size_t>(static_cast<std::size_t>(std::max(0, run.beaten)), c.outlaws.size() - 1)];
    return roundHalfUp(o.health * (1 + run.omen.hardPct / 100.0));
}

}  // namespace rules
