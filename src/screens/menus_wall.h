// The Wanted Wall's items in the order the wall shows them, for its controller and its tests.
#pragma once

#include <string>
#include <vector>

#include "src/content/content.h"
#include "src/state/state.h"

namespace screens {

struct WallItem {
    state::WallEntry kind;
    std::string section;  // "reelhands", "outlaws", "trophies", "charms", "symbols"
    std::string group;    // a charm's rarity, a symbol's suit; empty for the rest
    std::string id, picture, rarity;
    bool big = false;
    bool found = false, won = false, locked = false;
    bool isNew = false;  // found and never noticed (the visit's reads aside)
};

// Gunslingers, outlaws, then trophies, charms and symbols (no tokens), each sorted by rarity and name.
std::vector<WallItem> wallItems(const content::Content& content, const state::Meta& meta);

}  // namespace screens
