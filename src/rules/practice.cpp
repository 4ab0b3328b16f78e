// The practice run: the tin cans on the fence, a scripted bag and scripted spins.
#include "src/rules/work.h"

namespace rules {

RunPtr newPracticeRun(std::int32_t seed) {
    const Tables& t = tables();
    RunPtr base = newRun(seed);
    if (t.content->targets.empty()) return base;
    Work w(base);
    Bag bag;
    int uid = 1;
    for (const std::string& id : t.content->practiceTarget().bag) {
        const SymbolInfo* info = t.find(id);
        if (!info) continue;
        SymbolInstance s;
        s.uid = uid++;
        s.def = info->def;
        bag.push_back(s);
    }
    if (bag.empty()) return base;
    w.run.nextUid = uid;
    w.setBag(std::move(bag));
    w.run.practice = true;
    startFight(w, -1);
    w.run.phase = Phase::Spin;
    w.run.bet = 1;
    w.events.clear();
    return w.finish();
}

RunPtr practiceEnd(const RunPtr& run) {
    if (!run || !run->practice || run->fight->outlaw >= 0 || run->fight->hp > 0) return run;
    Run next = *newRun(run->seed);
    next.phase = Phase::Church;
    next.fight = run->fight;
    return share(std::move(next));
}

RunPtr practiceGift(const RunPtr& run, std::string_view charm) {
    if (!run || !run->practice || run->phase != Phase::Spin) return run;
    bool offered = false;
    for (const auto& step : tables().content->steps) offered = offered || (step.gift && *step.gift == charm);
    if (!offered || !tables().content->charms.has(charm)) return run;
    const auto& held = *run->charms;
    if (std::find(held.begin(), held.end(), charm) != held.end()) return run;
    // A gift is gained like any other charm, so its once-only effects (the Bowie Knife's removals) act.
    Work w(run);
    gainCharm(w, std::string(charm));
    return w.finish();
}

}  // namespace rules
