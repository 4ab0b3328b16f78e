// The build's check that every picture the game asks for has art: names taken from the content
// documents (ids and pic, portrait and building keys) and from literal names in the code.
#pragma once

#include <string>
#include <vector>

#include "tools/art/manifest.h"

namespace art {

struct Wanted {
    std::string name;
    std::string where;  // file:line
};

// The pictures one content document asks for. `file` names it in messages.
std::vector<Wanted> contentWants(const std::string& text, const std::string& file);

// The literal picture names in one source file: getPicture("..."), getStreak("...") and
// pictureSize("...") calls.
std::vector<Wanted> codeWants(const std::string& text, const std::string& file);

// Every content document under contentDir (when it exists) and every source under the code folders.
std::vector<Wanted> gatherWants(const std::string& top);

// One message per picture asked for with no art: "<where>: no art for picture \"<name>\"".
std::vector<std::string> missingArt(const Manifest& m, const std::vector<Wanted>& wants);

}  // namespace art
