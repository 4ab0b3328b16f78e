// The checks a stored run must pass before it is played again.
#include "src/rules/work.h"

namespace rules {

std::optional<std::string> checkRun(const Run& run) {
    for (const SymbolInstance& s : *run.bag) {
        if (s.uid >= run.nextUid) return "a symbol uid at or past nextUid";
    }
    if (!run.grid || run.grid->size() != static_cast<std::size_t>(run.reels * run.rows)) return "the grid does not fit the machine";
    // Each bonus board exists exactly while its phase is current.
    struct Board {
        const char* phase;
        bool present;
        const char* message;
    };
    const Board boards[] = {
        {"buffalo-spin", run.spinRound != nullptr, "Invalid Buffalo Spin wheel"},
        {"buffalo-blast", run.blastRound != nullptr, "Buffalo Blast requires its board"},
        {"buffalo-hunt", run.huntRound != nullptr, "Buffalo Hunt phase requires its board"},
        {"stampede", run.stampedeRound != nullptr, "Stampede phase requires its pending round"},
        {"buffalo-jump", run.buffaloRound != nullptr, "Buffalo Jump phase requires its pending round"},
        {"big-sky", run.skyRound != nullptr, "Big Sky phase requires its pending round"},
        {"drop", run.dropRound != nullptr, "Drop phase requires its pending round"},
        {"quick-draw", run.duelRound != nullptr, "Quick-Draw Duel phase requires its pending round"},
        {"gold-rush", run.rushRound != nullptr, "Gold Rush phase requires its pending round"},
    };
    for (const Board& b : boards) {
        if ((run.phase == b.phase) != b.present) return std::string(b.message);
    }
    if (auto broken = checkBonusBoards(run)) return broken;
    if ((run.phase == "wheel") != (run.wheel != nullptr)) return "a wheel phase without its wheel, or a wheel out of it";
    return std::nullopt;
}

}  // namespace rules
