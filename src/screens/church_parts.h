// The church screen's pure pieces, beside the screen that uses them.
#pragma once

#include <string>
#include <string_view>

namespace screens {

// The first `chars` characters (code points) of a text, as the speech types it out.
std::string typedPart(std::string_view text, int chars);

}  // namespace screens
