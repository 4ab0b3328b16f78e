// Parsing speed on a generated document shaped like the game's tables and screens: top-level nodes with
// string ids, numbers and properties, word children, a comment now and then and some multi-line text.
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "src/kdl/kdl.h"

namespace {

std::string generatedDocument(int nodes) {
    std::string out = "// generated for the parse benchmark\n";
    for (int i = 0; i < nodes; ++i) {
        out += fmt::format("symbol \"sym-{}\" name=\"Symbol number {}\" suit=fruit rarity=common start={} weight={}.25 {{\n", i, i, i % 4, i % 9);
        out += fmt::format("    shoot {} ; guard {} 0x{:x}\n", i % 7, i % 3, i);
        out += "    /- retired 1 2 3\n";
        out += fmt::format("    pays (coins){} bonus=#true note=#\"raw \"text\" {}\"#\n", i * 3, i);
        if (i % 10 == 0) out += "    flavor \"\"\"\n        A long line of flavour text,\n        and another one.\n        \"\"\"\n";
        out += "}\n";
    }
    return out;
}

void parseDocument(benchmark::State& state) {
    const std::string text = generatedDocument(int(state.range(0)));
    for (auto _ : state) {
        kdl::Document d = kdl::parse(text);
        if (!d.errors.empty()) {
            state.SkipWithError(d.errors[0].message.c_str());
            break;
        }
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(parseDocument)->Arg(2000)->Unit(benchmark::kMillisecond);

// Error paths must stay cheap too: a document broken at its very end is read whole before failing.
void parseBrokenDocument(benchmark::State& state) {
    const std::string text = generatedDocument(int(state.range(0))) + "broken k=";
    for (auto _ : state) benchmark::DoNotOptimize(kdl::parse(text));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(parseBrokenDocument)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
