// The style-sheet engine's costs: compiling the shared sheet, and restyling a screen-sized tree.
#include <string>

#include <benchmark/benchmark.h>

#include "decl/css/css.h"
#include "decl/css/testing.h"

namespace {

using css::testing::Node;

// A screen sheet of the usual shape on top of the shared one: classes, descendant chains, states,
// transitions and an animation.
std::string screenSheet() {
    std::string text(css::sharedSheet());
    text += "@keyframes pop { from { scale: 0.6; opacity: 0 } 60% { scale: 1.08 } }\n";
    for (int i = 0; i < 40; ++i) {
        auto n = std::to_string(i);
        text += ".row" + n + " { flex-direction: row; gap: var(--footer-gap-px); padding: 4px 8px }\n";
        text += ".row" + n + " .label { font-size: 14; font-color: var(--gold); text-align: center }\n";
        text += ".row" + n + ".on .label { font-color: var(--turquoise); transition: font-color .2s ease-out }\n";
        text += "button.item" + n + ":pressed { scale: 0.94; tint: var(--press-tint) }\n";
    }
    text += ".screen { width: 100%; height: 100%; background-color: var(--scrim); font-family: var(--body-font) }\n";
    text += ".hot { animation: pop .35s var(--pop) backwards }\n";
    return text;
}

struct Tree {
    css::SheetRef sheet;
    Node root;
    Node* rows[10] = {};

    Tree() {
        css::defineEngineProps();
        sheet = css::compileSheet(screenSheet(), {{"--touch-size", "44px"}});
        root.type = "panel";
        root.classes = {"screen"};
        // 1 root + 10 rows + 10 x 28 leaves + ... = 300 nodes in all.
        for (int r = 0; r < 10; ++r) {
            auto& row = root.add("panel", {"row" + std::to_string(r)});
            rows[r] = &row;
            for (int i = 0; i < 14; ++i) {
                auto& b = row.add("button", {"item" + std::to_string(i)});
                b.add("text", {"label"});
            }
        }
        root.add("panel", {"hot"});
        root.add("text", {"label"});
        root.add("text", {"label"});
        root.add("text", {"label"});
        root.add("text", {"label"});
        root.add("text", {"label"});
        root.add("text", {"label"});
        root.add("text", {"label"});
        root.add("text", {"label"});
        root.add("text", {"label"});
        root.restyleBranch(*sheet);
    }
};

void BM_CompileSharedSheetWarm(benchmark::State& state) {
    css::defineEngineProps();
    std::string text = screenSheet();
    for (auto _ : state) benchmark::DoNotOptimize(css::compileSheet(text, {{"--touch-size", "44px"}}));
}
BENCHMARK(BM_CompileSharedSheetWarm)->Unit(benchmark::kMicrosecond);

// A new variable set each time: every block is compiled afresh.
void BM_CompileSharedSheetCold(benchmark::State& state) {
    css::defineEngineProps();
    std::string text = screenSheet();
    int touch = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(css::compileSheet(text, {{"--touch-size", std::to_string(++touch) + "px"}}));
    }
}
BENCHMARK(BM_CompileSharedSheetCold)->Unit(benchmark::kMicrosecond);

void BM_Restyle300NothingChanged(benchmark::State& state) {
    Tree tree;
    for (auto _ : state) tree.root.restyleBranch(*tree.sheet);
}
BENCHMARK(BM_Restyle300NothingChanged)->Unit(benchmark::kMicrosecond);

// One row gains and loses a class: its 29 nodes match again, the other 271 reuse their styles.
void BM_Restyle300OneClassChange(benchmark::State& state) {
    Tree tree;
    bool on = false;
    for (auto _ : state) {
        on = !on;
        tree.rows[3]->classes = on ? std::vector<std::string>{"row3", "on"} : std::vector<std::string>{"row3"};
        tree.root.restyleBranch(*tree.sheet);
    }
}
BENCHMARK(BM_Restyle300OneClassChange)->Unit(benchmark::kMicrosecond);

// The root's class changes: all 300 nodes match again.
void BM_Restyle300RootClassChange(benchmark::State& state) {
    Tree tree;
    bool on = false;
    for (auto _ : state) {
        on = !on;
        tree.root.classes = on ? std::vector<std::string>{"screen", "dim"} : std::vector<std::string>{"screen"};
        tree.root.restyleBranch(*tree.sheet);
    }
}
BENCHMARK(BM_Restyle300RootClassChange)->Unit(benchmark::kMicrosecond);

}  // namespace
