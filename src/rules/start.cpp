// Starting a run and starting a fight.
#include "src/rules/work.h"

namespace rules {

namespace {

struct HeatRules {
    int curses = 0;
    std::optional<int> forks;
    bool fury = false;
};

int heatLevels() { return static_cast<int>(tables().content->heats.size()); }

// Heats are cumulative: heat 3 reads rows 0, 1 and 2, while 0 or less keeps the defaults. Curses
// add up across rows and fury stays on once seen. An empty forks means no cap, which differs from
// 0, a cap that removes every stop.
HeatRules heatRules(int heat) {
    HeatRules h;
    const auto& heats = tables().content->heats;
    for (int i = 0; i < heat && i < static_cast<int>(heats.size()); ++i) {
        for (const auto& w : heats[static_cast<std::size_t>(i)].words) {
            switch (w.id) {
                case content::HeatWordId::Curse: h.curses += static_cast<int>(w.arg(0)); break;
                case content::HeatWordId::Forks: {
                    int n = static_cast<int>(w.arg(0));
                    // The tightest cap wins, whatever the row order: 3 and then 2 leaves 2.
                    h.forks = h.forks ? std::min(*h.forks, n) : n;
                    break;
                }
                case content::HeatWordId::Fury: h.fury = true; break;
            }
        }
    }
    return h;
}

const content::GapDef* gapAfter(const content::Content& c, std::size_t outlaw) {
    if (outlaw >= c.outlaws.size()) return nullptr;
    return c.gaps.find(c.outlaws[outlaw].id);
}

Grid emptyGrid(int reels, int rows) { return Grid(static_cast<std::size_t>(reels * rows)); }

}  // namespace

const content::OutlawDef& outlawOf(const Run& run) {
    const content::Content& c = *tables().content;
    // A negative index means a target and not a listed outlaw. Others are clamped, so a beaten
    // count equal to the table size still gives the last outlaw.
    int i = run.fight ? run.fight->outlaw : run.beaten;
    if (i < 0) return c.targets.empty() ? c.outlaws.front() : c.targets.front();
    return c.outlaws[std::min<std::size_t>(static_cast<std::size_t>(i), c.outlaws.size() - 1)];
}

// Replaces the fight and resets the bet, tokens, gauge and charge around it. The index is stored
// unclamped, and outlawOf picks the same outlaw from it.
void startFight(Work& w, int index) {
    const content::Content& c = *tables().content;
    const content::OutlawDef& o = index < 0 ? (c.targets.empty() ? c.outlaws.front() : c.targets.front())
                                            : c.outlaws[std::min<std::size_t>(static_cast<std::size_t>(index), c.outlaws.size() - 1)];
    const Mods& m = mods(w.run);
    const Rig& r = rig(w.run);
    // hardPct is a surcharge and outlawHpPct a scale where 100 changes nothing: health 100 with 20
    // and 90 gives 100 * 1.2 * 0.9 = 108. The floor of 1 keeps a heavy discount from starting the
    // outlaw dead.
    int health = std::max(1, roundHalfUp(o.health * (1 + w.run.omen.hardPct / 100.0) * m.outlawHpPct / 100.0));
    Fight f;
    f.outlaw = index;
    f.hp = f.maxHp = health;
    f.rage = w.run.omen.rage + w.run.deals.rage;
    f.bountyX = w.run.omen.bountyX;
    f.respins = m.respins;
    f.freeSpins = m.freeSpins;
    f.switches = r.betSwitches;
    f.fury = heatRules(w.run.heat).fury && o.fury.has_value() && !o.fury->turns.empty();
    f.log = share(TurnLog{});
    w.fight() = std::move(f);
    w.run.gaugeRound.reset();
    w.run.bet = 1;
    w.run.tokens = r.wilds;
    // A chargeStart replaces the charge carried over from before; either one is capped at
    // chargeMax.
    w.run.charge = std::min(chargeMax(w.run), r.chargeStart ? *r.chargeStart : w.run.charge);
}

namespace {

// The random choices come from one generator in a fixed order: stops, trail, saddlebag, curses.
// Moving a draw changes what a seed produces.
Run freshRun(std::int32_t seed, int heat) {
    const Tables& t = tables();
    const content::Content& c = *t.content;
    heat = std::clamp(heat, 0, heatLevels());
    Run run;
    run.seed = seed;
    // Stays at the starting seed, while run.seed is overwritten below; chooseHeat needs it to lay
    // the run again.
    run.origin = seed;
    run.heat = heat;
    Rng rng{seed};
    // 1. The bag: every symbol's starting copies, in table order.
    Bag bag;
    int uid = 1;
    for (std::size_t i = 0; i < c.symbols.size(); ++i) {
        for (int k = 0; k < c.symbols[i].start; ++k) {
            SymbolInstance s;
            s.uid = uid++;
            s.def = &c.symbols[i];
            bag.push_back(s);
        }
    }
    // Curses go on from this number, so uids stay unique: 12 starting copies take 1 to 12 and the
    // first curse is 13.
    run.nextUid = uid;
    // 2. Heat. 3. The stops between outlaws.
    HeatRules h = heatRules(heat);
    for (std::size_t g = 0; g + 1 < c.outlaws.size(); ++g) {
        const content::GapDef* gap = gapAfter(c, g);
        int lo = gap ? gap->min : 0, hi = gap ? gap->max : 0;
        // Both ends are included: for 2 to 4, a draw of 0 to 2 is added to 2. Equal ends draw
        // nothing and leave the generator where it was.
        int n = hi > lo ? lo + rng.integer(hi - lo + 1) : lo;
        if (h.forks) n = std::min(n, *h.forks);
        run.forks.push_back(n);
    }
    // 4. The trail and 5. the opening saddlebag, from this same generator.
    run.trail = share(layTrail(run.forks, rng));
    run.offer = Offer{fillSaddlebag(rng, RULES.BOOSTER_SIZE, nullptr, 0, 0, nullptr)};
    run.placeState = clearedPlace();
    // 6. Curses.
    for (int i = 0; i < h.curses && !t.cursedSymbols.empty(); ++i) {
        int pick = t.cursedSymbols[static_cast<std::size_t>(rng.integer(static_cast<int>(t.cursedSymbols.size())))];
        SymbolInstance s;
        s.uid = run.nextUid++;
        s.def = &c.symbols[static_cast<std::size_t>(pick)];
        bag.push_back(s);
    }
    // 7. Fixed fields.
    run.phase = Phase::Booster;
    run.coins = RULES.START_COINS;
    run.reels = RULES.START_REELS;
    run.rows = RULES.START_ROWS;
    run.bag = share(std::move(bag));
    run.charms = share(std::vector<std::string>{});
    run.grid = share(emptyGrid(run.reels, run.rows));
    run.fights = share(std::vector<FinishedFight>{});
    // Must follow the last draw, so that the run carries the generator's advanced state and not
    // its first.
    run.seed = rng.seed;
    run.fight = share(Fight{});
    run.events = share(Events{});
    return run;
}

}  // namespace

RunPtr newRun(std::int32_t seed, int heat) {
    RunPtr base = share(freshRun(seed, heat));
    // 8. The first fight is prepared at once.
    Work w(base);
    startFight(w, 0);
    w.events.clear();
    return w.finish();
}

RunPtr newGunslingerRun(std::int32_t seed) {
    RunPtr r = newRun(seed);
    Run next = *r;
    next.phase = Phase::Gunslinger;
    return share(std::move(next));
}

RunPtr newChurchRun(std::int32_t seed) {
    RunPtr r = newRun(seed);
    Run next = *r;
    next.phase = Phase::Church;
    return share(std::move(next));
}

// A choice that cannot apply returns the same pointer. A new heat changes stops and curses, so the
// run is built again rather than patched.
RunPtr chooseHeat(const RunPtr& run, int heat) {
    if (!run || run->phase != Phase::Gunslinger) return run;
    heat = std::clamp(heat, 0, heatLevels());
    if (heat == run->heat) return run;
    // From origin and not seed, so going from heat 0 to 2 and back gives the first run again. Only
    // the four fields below survive the rebuild.
    Run next = *newRun(run->origin, heat);
    next.phase = run->phase;
    next.locked = run->locked;
    next.gunslinger = run->gunslinger;
    next.startedAt = run->startedAt;
    return share(std::move(next));
}

RunPtr chooseGunslinger(const RunPtr& run, std::string_view gunslinger, int heat) {
    if (!run || run->phase != Phase::Gunslinger) return run;
    // An unknown id is refused, unless the content has no gunslingers, when any id passes.
    if (!tables().content->gunslingers.empty() && !tables().content->gunslingers.has(gunslinger)) return run;
    // Heat comes first: chooseHeat refuses once the phase has left Gunslinger.
    RunPtr heated = chooseHeat(run, heat);
    Run next = *heated;
    next.gunslinger = std::string(gunslinger);
    next.phase = Phase::Church;
    next.events = share(Events{});
    return share(std::move(next));
}

RunPtr leaveChurch(const RunPtr& run, bool accept) {
    if (!run || run->phase != Phase::Church) return run;
    Work w(run);
    if (w.readFight().outlaw < 0) startFight(w, 0);
    w.run.phase = accept ? Phase::Booster : Phase::Map;
    if (!accept) w.run.offer.reset();
    return w.finish();
}

namespace {

// The fight's start as the trail enters it: the omen, a clean machine, the best bet, and an
// immediate bust when not even one spin can be paid for.
RunPtr beginFight(const RunPtr& run, int index) {
    Work w(run);
    w.run.beaten = std::max(0, index);
    startFight(w, index);
    // Only after startFight, which reads the omen's rage, bounty and health surcharge into the
    // fight.
    w.run.omen = Omen{};
    w.setGrid(emptyGrid(w.run.reels, w.run.rows));
    w.run.held.clear();
    leaveTo(w, Phase::Spin);
    w.run.bet = bestBet(w.run);
    bustOrContinue(w, false);
    return w.finish();
}

}  // namespace

RunPtr enterFight(const RunPtr& run) {
    if (!run || !gapDone(*run)) return run;
    if (run->beaten >= static_cast<int>(tables().content->outlaws.size())) return run;
    return beginFight(run, run->beaten);
}

// Unlike enterFight this ignores gapDone, but it takes only the phases listed and refuses a bad
// index instead of letting startFight clamp it.
RunPtr enterFightAt(const RunPtr& run, int index) {
    if (!run) return run;
    constexpr Phase FROM[] = {Phase::Map, Phase::Booster, Phase::Church, Phase::Gunslinger, Phase::Draft, Phase::Vault, Phase::Potion};
    if (std::find(std::begin(FROM), std::end(FROM), run->phase) == std::end(FROM)) return run;
    if (index < 0 || index >= static_cast<int>(tables().content->outlaws.size())) return run;
    return beginFight(run, index);
}

}  // namespace rules
