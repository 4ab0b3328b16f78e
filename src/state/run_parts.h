// The stored forms of the run's sub-records, shared by the writer and the loader.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "src/rules/bonus.h"
#include "src/rules/run.h"

namespace state {

nlohmann::json amountsJson(const rules::Amounts& a);
nlohmann::json symbolJson(const rules::SymbolInstance& symbol);
nlohmann::json gridJson(const rules::Grid& grid);
nlohmann::json turnJson(const rules::TurnRecord& turn);
nlohmann::json fightJson(const rules::Fight& fight);
// A fight's log (null: none) and the finished fights, as the run stores them.
nlohmann::json logJson(const rules::TurnLog* turns);
nlohmann::json fightsJson(const std::vector<rules::FinishedFight>& finished);

// A stored symbol instance, its kind followed past retirements; nothing when its kind was removed.
std::optional<rules::SymbolInstance> readSymbol(const nlohmann::json& v, const std::string& where);
// A stored grid: a removed symbol leaves an empty cell.
rules::Ref<rules::Grid> readGrid(const nlohmann::json& v, const std::string& where);

// ---- The bonus rounds' boards ----

nlohmann::json boardJson(const rules::StampedeRound& board);
nlohmann::json boardJson(const rules::BuffaloRound& board);
nlohmann::json boardJson(const rules::HuntRound& board);
nlohmann::json boardJson(const rules::BlastRound& board);
nlohmann::json boardJson(const rules::SpinRound& board);
nlohmann::json boardJson(const rules::RushRound& board);
nlohmann::json boardJson(const rules::DuelRound& board);
nlohmann::json boardJson(const rules::SkyRound& board);
nlohmann::json boardJson(const rules::DropRound& board);

// What a stored board leaves to be finished once the whole run is read.
struct StoredBoards {
    bool spinWithoutBase = false;  // a buffalo-spin wheel stored before it kept the bag's worth
};

// Each reads its board into the run, whose machine, bag and grid are read already.
void readStampedeRound(const nlohmann::json& v, rules::Run& run, StoredBoards& stored);
void readBuffaloRound(const nlohmann::json& v, rules::Run& run, StoredBoards& stored);
void readHuntRound(const nlohmann::json& v, rules::Run& run, StoredBoards& stored);
void readBlastRound(const nlohmann::json& v, rules::Run& run, StoredBoards& stored);
void readSpinRound(const nlohmann::json& v, rules::Run& run, StoredBoards& stored);
void readRushRound(const nlohmann::json& v, rules::Run& run, StoredBoards& stored);
void readDuelRound(const nlohmann::json& v, rules::Run& run, StoredBoards& stored);
void readSkyRound(const nlohmann::json& v, rules::Run& run, StoredBoards& stored);
void readDropRound(const nlohmann::json& v, rules::Run& run, StoredBoards& stored);

}  // namespace state
