// The shipped tables written out as records, for the rules' tests and benchmarks: the rules are tested
// against the game's own numbers without reading the documents, and fixture_test.cpp holds every record
// here to the shipped one of its id, so the numbers cannot go stale.
#pragma once

#include <memory>

#include "src/content/content.h"
#include "src/rules/rules.h"

namespace rules::testing {

std::shared_ptr<const content::Content> shippedLikeContent();
// The fixture's tables and the shipped ones (read from content/), each built once per process.
std::shared_ptr<const Tables> fixtureTables();
std::shared_ptr<const Tables> shippedTables();
// Puts the fixture tables in use for the rest of the process: the base the rules' tests play on. A test
// that plays other tables holds them in a TablesInUse (or WithShipped) for its own scope only.
void useFixture();
// The shipped tables in use for the scope.
struct WithShipped : TablesInUse {
    WithShipped() : TablesInUse(shippedTables()) {}
};

}  // namespace rules::testing

namespace rules::testing {

// A run in a fight against outlaw `outlaw`, in phase "line", whose machine shows `cells` (symbol ids
// per cell in cell order, reel by reel; "-" for an empty cell). Each symbol also sits in the bag.
struct LineSetup {
    std::vector<std::string> cells;
    int reels = 3, rows = 1;
    std::vector<std::string> charms;
    std::optional<std::string> trophy;
    int outlaw = 0;
    int coins = 100;
    std::vector<int> tiers;  // per cell, optional
};
RunPtr lineRun(const LineSetup& setup);

// The run with some fields changed (a copy with fresh identity).
template <class F>
RunPtr edited(const RunPtr& run, F change) {
    Run next = *run;
    Fight fight = *next.fight;
    change(next, fight);
    next.fight = share(std::move(fight));
    return share(std::move(next));
}

}  // namespace rules::testing
