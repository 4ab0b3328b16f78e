/*
 * Creates a folder for its owner alone and then tightens what lies beneath it. keepPrivate makes
 * missing parents from the top down, sets the mode of the folder itself, and walks its contents.
 * Only a folder that cannot be made is reported; an error during the walk ends the walk.
 */
#include "host/src/lib/private_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace host {

namespace {

namespace fs = std::filesystem;

void tighten(const fs::path& path, fs::file_type type) {
    std::error_code ignored;
    if (type == fs::file_type::directory) {
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ignored);
    } else if (type == fs::file_type::regular) {
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ignored);
    }
}

// Each missing folder is made private at once, so it is never open to others even for a moment.
bool makeFolders(const fs::path& dir, std::string& error) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    if (dir.has_parent_path() && dir.parent_path() != dir && !makeFolders(dir.parent_path(), error)) return false;
    // EEXIST is accepted because another process may create the folder between the check above and
    // this call.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = dir.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> keepPrivate(const fs::path& dir) {
    std::string error;
    if (!makeFolders(dir, error)) return error;
    tighten(dir, fs::file_type::directory);
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // symlink_status does not follow links, so a link has neither of the types tighten acts on
        // and its target keeps its mode.
        auto type = it->symlink_status(ec).type();
        if (ec) break;
        tighten(it->path(), type);
    }
    return std::nullopt;
}

}  // namespace host
