// What the compiler, the cascade and the animator share inside the library.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decl/css/css.h"

namespace css {

// One property's frames of one animation name: (at, parsed value), sorted by `at`.
struct Track {
    int property = 0;
    std::vector<std::pair<double, Value>> frames;
};

struct KeyframeTracks {
    std::uint64_t version = 0;  // the property table's version the tracks were parsed with
    std::map<std::string, std::vector<Track>, std::less<>> byName;
};

struct RuleIndex {
    std::map<std::string, std::vector<int>, std::less<>> byKey;  // "." + first class, or the type
    std::vector<int> any;                                        // rules whose last compound is `*` or bare
};
std::shared_ptr<const RuleIndex> indexRules(const std::vector<Rule>& rules);

// The tracks of a sheet, reparsed when the property table changed since.
const KeyframeTracks& tracksOf(const StyleSheet& sheet);

// A declared value parsed by its property, cached by property and text (and dropped when the table's
// version moves on).
const Value& parseDeclared(int property, std::string_view text);

// The parse caches hold the texts the game's sheets and bindings use, which are few. A flood of
// distinct texts (a binding whose value never repeats, a window resized through many sizes, a hostile
// sheet) starts a cache over instead of growing it without end.
inline constexpr std::size_t MAX_CACHED_TEXTS = 4096;
template <class Cache>
void makeRoom(Cache& cache) {
    if (cache.size() >= MAX_CACHED_TEXTS) cache.clear();
}

inline constexpr const char* SUPPORTED = "supported: descendant chains, `.class`, `type`, `:pressed` and `:hover`";

}  // namespace css
