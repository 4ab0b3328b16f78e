// What a finished run teaches the record kept between runs: counts, the outlaws brought down, what a
// winning rider carried, and the next heat. The state layer folds these values into its own record.
#include "src/rules/work.h"

namespace rules {

namespace {

// Keeps first-seen order and ignores an id already present, so folding the same id twice is
// harmless.
void addNew(std::vector<std::string>& into, const std::string& id) {
    if (std::find(into.begin(), into.end(), id) == into.end()) into.push_back(id);
}

}  // namespace

std::optional<Score> runScore(const Run& run) {
    if (run.phase != Phase::Won || run.practice) return std::nullopt;
    Score s;
    // Spins at or past the par bring the factor to 0, never below. With a par of 100, 20 coins
    // after 60 spins score 20 * 40 = 800.
    s.total = run.coins * std::max(0, RULES.SCORE_SPIN_PAR - run.spins);
    for (int threshold : RULES.SCORE_BADGES) s.badges += s.total >= threshold ? 1 : 0;
    return s;
}

RunOutcome runOutcome(const Run& run) {
    const content::Content& c = *tables().content;
    RunOutcome o;
    o.practice = run.practice;
    o.won = run.phase == Phase::Won;
    o.beaten = run.beaten;
    o.bestHit = run.bestHit;
    o.heat = run.heat;
    if (auto score = runScore(run)) {
        o.score = score->total;
        o.badges = score->badges;
    }
    o.gunslinger = run.gunslinger;
    if (!run.practice) {
        // Outlaws are taken in content order, so beaten = 3 means the first three; the second
        // bound guards against a count longer than the list.
        for (int i = 0; i < run.beaten && i < static_cast<int>(c.outlaws.size()); ++i) o.downed.push_back(c.outlaws[static_cast<std::size_t>(i)].id);
    }
    o.charms = *run.charms;
    o.trophy = run.trophy;
    for (const SymbolInstance& s : *run.bag) addNew(o.symbols, std::string(s.kind()));
    return o;
}

// Works on its own copy of the record and returns it. A practice run returns it unchanged; a lost
// run still updates runs, furthest, bestHit and downed.
MetaCounts learnRun(MetaCounts meta, const RunOutcome& run) {
    if (run.practice) return meta;
    meta.runs += 1;
    meta.furthest = std::max(meta.furthest, run.beaten);
    meta.bestHit = std::max(meta.bestHit, run.bestHit);
    for (const std::string& id : run.downed) addNew(meta.downed, id);
    if (!run.won) return meta;
    meta.wins += 1;
    addNew(meta.won, run.gunslinger);
    for (const std::string& id : run.charms) addNew(meta.won, id);
    if (run.trophy) addNew(meta.won, *run.trophy);
    for (const std::string& id : run.symbols) addNew(meta.won, id);
    int levels = static_cast<int>(tables().content->heats.size());
    // A win opens the next heat, up to the number defined, and never lowers the record: with 5
    // heats, winning at 2 gives 3 and winning at 5 stays 5.
    meta.heat = std::max(meta.heat, std::min(levels, run.heat + 1));
    return meta;
}

// Pass the won list as it stood before learnRun added this run, or nothing will count as fresh.
std::vector<std::string> newlyStarred(const std::vector<std::string>& won, const RunOutcome& run) {
    std::vector<std::string> out;
    if (!run.won) return out;
    auto fresh = [&](const std::string& id) { return std::find(won.begin(), won.end(), id) == won.end(); };
    for (const std::string& id : run.charms) if (fresh(id)) addNew(out, id);
    if (run.trophy && fresh(*run.trophy)) addNew(out, *run.trophy);
    return out;
}

std::vector<std::string> lockedTrophies(const std::vector<std::string>& downed) {
    std::vector<std::string> out;
    for (const content::TrophyDef& t : tables().content->trophies) {
        // A trophy with no unlock condition is never listed as locked.
        if (t.unlock && std::find(downed.begin(), downed.end(), *t.unlock) == downed.end()) out.push_back(t.id);
    }
    return out;
}

}  // namespace rules
