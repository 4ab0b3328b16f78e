// Start-up cost of the content: parsing every shipped document and reading it into the tables.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "src/content/content.h"

namespace {

// The shipped content must load for the figure to mean anything; the message says why it does not.
bool loads(benchmark::State& state, const content::Registry& r) {
    try {
        content::load(r);
        return true;
    } catch (const content::ContentError& e) {
        state.SkipWithError(e.what());
        return false;
    }
}

// The shipped documents, or with SJ_CONTENT_DIR set those of that folder (to measure content that is
// still being written alongside the compiled-in one).
const content::Registry& source() {
    static content::Registry folder;
    const char* dir = std::getenv("SJ_CONTENT_DIR");
    if (!dir || !*dir) return content::registry();
    if (folder.keys().empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() != ".kdl") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            folder.add("kdl:content/" + entry.path().filename().string(), text.str());
        }
    }
    return folder;
}

void ParseAndReadShippedContent(benchmark::State& state) {
    const content::Registry& shipped = source();
    std::vector<std::pair<std::string, std::string>> texts;
    for (const std::string& key : shipped.keys()) texts.emplace_back(key, shipped.text(key));
    if (!loads(state, shipped)) return;
    for (auto _ : state) {
        content::Registry r;
        for (const auto& [key, text] : texts) r.addBorrowed(key, text);
        auto loaded = content::load(r);
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(ParseAndReadShippedContent)->Unit(benchmark::kMillisecond);

void ReadParsedShippedContent(benchmark::State& state) {
    const content::Registry& shipped = source();
    if (!loads(state, shipped)) return;  // parses once; the tables are then read from the parsed nodes
    for (auto _ : state) {
        auto loaded = content::load(shipped);
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(ReadParsedShippedContent)->Unit(benchmark::kMicrosecond);

}  // namespace
