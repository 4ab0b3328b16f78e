// Composing a picture: its look's SVG template filled with the picture's colours, texts and suit shape,
// with its emoji (or the project's own drawings) placed in the template's slots.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include "tools/art/manifest.h"

namespace art {

struct ComposeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where sources come from: templates and the project's drawings under the art folder, emoji from the
// installed fluentui-emoji package. Files are read once.
class Sources {
public:
    Sources(std::string artDir, std::string emojiDir);
    // The text of a template ("symbol.svg"), a drawing ("src:bullet") or an emoji ("cactus").
    const std::string& templateText(const std::string& file);
    const std::string& artText(const std::string& name);
    bool hasArt(const std::string& name);
    bool hasTemplate(const std::string& file);

    // Reads every file through this, so tests can give their own.
    std::function<bool(const std::string& path, std::string& out)> readFile;

private:
    const std::string& load(const std::string& path);
    std::string artDir_, emojiDir_;
    std::map<std::string, std::string> files_;
    std::mutex mutex_;
};

// The whole SVG document of a picture, w x h user units (design px). Throws ComposeError naming the
// picture for a missing template, drawing or emoji, an unknown colour token or a template value the
// picture lacks.
std::string compose(const Manifest& m, const Picture& p, Sources& sources);

// "#rrggbb" mixed toward white (amount > 0) or black (amount < 0).
std::string shade(const std::string& hex, double amount);

}  // namespace art
