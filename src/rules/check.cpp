// The checks a stored run must pass before it is played again.
#include "src/rules/work.h"

namespace rules {

// Looks for the first broken rule in a run and returns its message, or nothing when the checks
// pass. Boards are matched to the phase before checkBonusBoards looks at them, so that call comes
// only after a missing or stray board has been ruled out.
std::optional<std::string> checkRun(const Run& run) {
    for (const SymbolInstance& s : *run.bag) {
        // With nextUid at 12 the highest uid allowed is 11.
        if (s.uid >= run.nextUid) return "a symbol uid at or past nextUid";
    }
    // A machine of 3 reels and 3 rows needs exactly 9 cells, blanks included.
    if (!run.grid || run.grid->size() != static_cast<std::size_t>(run.reels * run.rows)) return "the grid does not fit the machine";
    // Each bonus board exists exactly while its phase is current.
    struct Board {
        Phase phase;
        bool present;
        const char* message;
    };
    const Board boards[] = {
        {Phase::BuffaloSpin, run.spinRound != nullptr, "Invalid Buffalo Spin wheel"},
        {Phase::BuffaloBlast, run.blastRound != nullptr, "Buffalo Blast requires its board"},
        {Phase::BuffaloHunt, run.huntRound != nullptr, "Buffalo Hunt phase requires its board"},
        {Phase::Stampede, run.stampedeRound != nullptr, "Stampede phase requires its pending round"},
        {Phase::BuffaloJump, run.buffaloRound != nullptr, "Buffalo Jump phase requires its pending round"},
        {Phase::BigSky, run.skyRound != nullptr, "Big Sky phase requires its pending round"},
        {Phase::Drop, run.dropRound != nullptr, "Drop phase requires its pending round"},
        {Phase::QuickDraw, run.duelRound != nullptr, "Quick-Draw Duel phase requires its pending round"},
        {Phase::GoldRush, run.rushRound != nullptr, "Gold Rush phase requires its pending round"},
    };
    for (const Board& b : boards) {
        // Fails both ways: the phase without its board, and a board left over in another phase.
        if ((run.phase == b.phase) != b.present) return std::string(b.message);
    }
    if (auto broken = checkBonusBoards(run)) return broken;
    // The wheel follows the same two-way rule but has its own message.
    if ((run.phase == Phase::Wheel) != (run.wheel != nullptr)) return "a wheel phase without its wheel, or a wheel out of it";
    return std::nullopt;
}

}  // namespace rules
