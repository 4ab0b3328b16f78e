// The end card's figures, for its controller and its tests.
#pragma once

#include <string>

#include "src/content/content.h"
#include "src/rules/rules.h"

namespace screens {

struct EndFigures {
    int spare = 0;   // 100 less the spins used, not below 0
    int score = 0;   // a won run's coins times the spare spins; 0 otherwise
    int badges = 0;  // 1, plus one for each of 5,000 and 10,000 reached
};
EndFigures endFigures(const rules::Run& run);

// The headline's line: how the run ended.
std::string endLine(const content::Content& content, const rules::Run& run);

}  // namespace screens
