// What the text measuring of both builds shares.
#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "src/platform/text.h"

namespace platform {

// For example, 'Bungee', Impact, sans-serif becomes "Bungee", "Impact", sans-serif. Empty names
// between commas are dropped.
std::string cssFontList(std::string_view list) {
    static constexpr std::string_view GENERIC[] = {"serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui"};
    auto trimmed = [](std::string_view name) {
        auto strip = [](char c) { return c == ' ' || c == '"' || c == '\''; };
        while (!name.empty() && strip(name.front())) name.remove_prefix(1);
        while (!name.empty() && strip(name.back())) name.remove_suffix(1);
        return name;
    };
    std::string out;
    while (!list.empty()) {
        auto comma = list.find(',');
        std::string_view name = trimmed(list.substr(0, comma));
        if (!name.empty()) {
            if (!out.empty()) out += ", ";
            bool generic = std::find(std::begin(GENERIC), std::end(GENERIC), name) != std::end(GENERIC);
            // In quotes, a generic name would be read as the name of an actual font. The match is
            // case-sensitive.
            out += generic ? std::string(name) : fmt::format("\"{}\"", name);
        }
        // The last name has no comma after it; npos + 1 would wrap to 0, remove nothing and loop
        // forever.
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return out.empty() ? std::string("sans-serif") : out;
}

}  // namespace platform
