// Laying out one row through the flexbox engine, from fresh nodes each time: the cost floor of any
// screen's layout pass.
#include <benchmark/benchmark.h>

#include "decl/engine/flex_row.h"

namespace {

void BM_LayoutRow(benchmark::State& state) {
    std::vector<engine::RowChild> children(static_cast<size_t>(state.range(0)), engine::RowChild{1, 20, 44});
    for (auto _ : state) {
        auto boxes = engine::layoutRow(390, 44, 8, children);
        benchmark::DoNotOptimize(boxes.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LayoutRow)->Arg(2)->Arg(8)->Arg(32);

}  // namespace
