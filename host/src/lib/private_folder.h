// The web view's folders hold the player's saves: nobody but the player may read them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace host {

// Makes `dir` (and its missing parents) for the user alone, and takes every other user's access away
// from what it already holds, as left by an older version: folders 0700, files 0600. Symbolic links
// and what they point at are left alone. The system's error text when the folder cannot be made.
std::optional<std::string> keepPrivate(const std::filesystem::path& dir);

}  // namespace host
