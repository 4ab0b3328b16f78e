// What the bonus rounds share inside the rules: the running bell, the event shapes, banking and the
// rounds' start and step functions (one file per round).
#pragma once

#include "src/rules/bonus.h"
#include "src/rules/work.h"

namespace rules::bonus {

// Bells many small amounts on their running sum: each amount is the difference of rounded sums, so
// that the parts always add up to the belled whole.
struct BellSum {
    const Mods* m = nullptr;
    double raw = 0;
    int add(double v) {
        int before = bell(*m, raw);
        raw += v;
        return bell(*m, raw) - before;
    }
};

// The coins and hp a round's start tells.
CoinsHpFields coinsHp(const Work& w);

// The suit's stat of a symbol: 0 attack, 1 guard, 2 coins, -1 none (Sin, wilds).
int statOf(const SymbolInfo& info);
void addStat(Amounts& a, int stat, int v);
int getStat(const Amounts& a, int stat);
Amounts times(const Amounts& a, double x);
Amounts plus(const Amounts& a, const Amounts& b);

// Ends a round: its winnings join the combo and the turn record, phase "line", every board removed.
void bank(Work& w, std::string_view id, const Amounts& won);

// A drawer over the bag for a bonus board (no jams: these are never a fight's first spin).
Drawer boardDrawer(Work& w);

// Each round: its start (the board made and its start event) and its automatic step (false when the
// round has no automatic step now).
void startStampede(Work& w);
bool advanceStampede(Work& w);
void startJump(Work& w);
bool advanceJump(Work& w);
void startHunt(Work& w);
bool advanceHunt(Work& w);
void startBlast(Work& w);
bool advanceBlast(Work& w);
void startSpin(Work& w);
bool advanceSpin(Work& w);
void startRush(Work& w);
bool advanceRush(Work& w);
void startDuel(Work& w);
bool advanceDuel(Work& w);
void startSky(Work& w);
bool advanceSky(Work& w);
void startDrop(Work& w);
bool advanceDrop(Work& w);

}  // namespace rules::bonus
