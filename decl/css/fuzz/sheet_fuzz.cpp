// The style-sheet engine under arbitrary text: a sheet compiles or is refused with a css::Error, never
// anything else; a sheet that compiles styles nodes its rules name and runs their transitions and
// animations without fault. The same text is also read as an inline style and as a tuning sheet.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "decl/css/css.h"
#include "decl/css/testing.h"

namespace {

// Enough nodes to reach every rule of a small sheet; a huge one needs no more to show a fault.
constexpr std::size_t MAX_STYLED_RULES = 24;

void mustHold(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "sheet_fuzz: %s\n", what);
        std::abort();
    }
}

// A tree whose nodes are the rules' own compounds, nested as the selectors nest them.
void styleWhatTheRulesName(const css::StyleSheet& sheet) {
    css::testing::Node root;
    root.type = "panel";
    std::size_t count = std::min(sheet.rules.size(), MAX_STYLED_RULES);
    for (std::size_t i = 0; i < count; ++i) {
        css::testing::Node* node = &root;
        for (const auto& compound : sheet.rules[i].chain) {
            node = &node->add(compound.type.empty() ? "panel" : compound.type, compound.classes);
        }
    }
    root.restyleBranch(sheet);
    // Changed classes start transitions; then time runs through delays, loops and fills.
    std::vector<css::testing::Node*> all{&root};
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (auto& child : all[i]->children) all.push_back(child.get());
    }
    for (auto* node : all) node->classes.push_back(":pressed");
    root.restyleBranch(sheet);
    for (double dt : {0.0, 0.016, 0.25, 1.0, 30.0}) {
        for (auto* node : all) {
            css::advance(node->state, sheet, dt);
            mustHold(node->state.shown != nullptr, "a node without a shown style");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool defined = [] {
        css::defineEngineProps();
        return true;
    }();
    (void)defined;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        css::SheetRef sheet = css::compileSheet(text);
        mustHold(sheet != nullptr, "a sheet compiled to nothing");
        styleWhatTheRulesName(*sheet);
    } catch (const css::Error& e) {
        mustHold(e.what()[0] != '\0', "a sheet refused without a message");
    }
    try {
        css::parseInlineStyle(text, "fuzz");
    } catch (const css::Error&) {
    }
    try {
        css::readTuningSheet(text);
    } catch (const css::Error&) {
    }
    return 0;
}
