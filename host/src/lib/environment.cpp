/*
 * Turns an environment map, file checks and probe results into decisions, without reading or
 * changing the real process environment. For an AppImage start, planProbe builds a cleaned child
 * environment and derives the probe's from it. parseProbe then reads the line that probeLine
 * writes, shouldRestart compares that version with the image's, and restartEnvironment marks the
 * child environment so that planProbe declines next time. The driver, scanner and sandbox
 * functions stand apart from that chain. Switches tested with has count as set even when their
 * value is empty.
 */
#include "host/src/lib/environment.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "host/src/lib/settings.h"

namespace host {

namespace {

bool has(const Env& env, const char* name) { return env.count(name) != 0; }

// Keeps empty pieces: "" gives one empty piece and "a::b" gives three. The views point into the
// caller's text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        auto end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return pieces;
        start = end + 1;
    }
}

// An empty list gives an empty string, not nullopt, so callers can tell "nothing left" from
// "cannot be joined".
std::optional<std::string> join(const std::vector<std::string_view>& pieces, char separator) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // A piece holding the separator would split into two entries in the child.
        if (pieces[i].find(separator) != std::string_view::npos) return std::nullopt;
        if (i) out += separator;
        out += pieces[i];
    }
    return out;
}

// A fixed list instead of std::isspace, which depends on the locale and is undefined for negative
// char values.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Path components as the comparison sees them: the root, then the names, with empty and "." steps gone.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> out;
    // The root is a component of its own, so "/tmp" and "tmp" do not match. "/tmp//a/." becomes
    // "/", "tmp", "a".
    if (!path.empty() && path.front() == '/') out.push_back("/");
    for (auto piece : split(path, '/')) {
        if (piece.empty() || piece == ".") continue;
        out.push_back(piece);
    }
    return out;
}

// Variables that may point into the image's own GTK, GStreamer and GIO set-up.
constexpr std::array<std::string_view, 4> IMAGE_PATH_VARIABLES = {"GIO_MODULE_DIR", "GI_TYPELIB_PATH",
                                                                  "GSETTINGS_SCHEMA_DIR", "GDK_PIXBUF_MODULE_FILE"};

bool mayPointIntoImage(std::string_view name) {
    if (!isValidUtf8(name)) return false;
    // substr clamps at the end of the text, so names shorter than four bytes simply fail to match.
    if (name.substr(0, 4) == "GST_" || name.substr(0, 4) == "GTK_") return true;
    return std::find(IMAGE_PATH_VARIABLES.begin(), IMAGE_PATH_VARIABLES.end(), name) != IMAGE_PATH_VARIABLES.end();
}

}  // namespace

// The lead byte tells how many continuation bytes follow and the smallest code point that needs
// that length. For c3 a9, one byte follows: 0x03 shifted by six, plus 0x29, gives 0xe9, which is
// above the minimum of 0x80.
bool isValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size(), i = 0;
    while (i < n) {
        unsigned c = s[i];
        std::size_t extra;
        unsigned least;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xe0) == 0xc0) { extra = 1; least = 0x80; c &= 0x1f; }
        else if ((c & 0xf0) == 0xe0) { extra = 2; least = 0x800; c &= 0x0f; }
        else if ((c & 0xf8) == 0xf0) { extra = 3; least = 0x10000; c &= 0x07; }
        else return false;
        // The last byte needed sits at i + extra, so this must come before the loop reads it.
        if (i + extra >= n) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xc0) != 0x80) return false;
            c = (c << 6) | (s[i + k] & 0x3f);
        }
        // Rejects overlong forms, values past the Unicode range and surrogates: c0 af decodes to
        // 0x2f, below 0x80, and ed a0 80 decodes to 0xd800.
        if (c < least || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return false;
        i += extra + 1;
    }
    return true;
}

std::optional<std::uint32_t> parseU32(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checked after each digit, so value is at most 0xffffffff before the next multiplication
        // and the 64-bit sum cannot wrap.
        if (value > 0xffffffffull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::string versionText(WebkitVersion v) { return fmt::format("{}.{}", v.major, v.minor); }

std::optional<std::string> appDir(const Env& env) {
    auto it = env.find("APPDIR");
    // The result is therefore non-empty whenever there is one; gstScannerSwitch relies on that
    // when it looks at the last character.
    if (it == env.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

bool insideDir(std::string_view path, std::string_view dir) {
    auto p = components(path), d = components(dir);
    // The size test must come first, because std::equal reads as many components from p as d has.
    // A folder counts as inside itself.
    return d.size() <= p.size() && std::equal(d.begin(), d.end(), p.begin());
}

bool isProbe(const Env& env) { return has(env, "EMBERLANE_WEBKIT_PROBE"); }

std::string probeLine(WebkitVersion loaded) { return versionText(loaded) + "\n"; }

std::optional<std::string> childLibraryPath(const Env& env, std::string_view appdir,
                                            const std::vector<std::string>& systemDirs) {
    // System folders go first so that the loader finds the system's WebKitGTK ahead of the entries
    // already set.
    std::vector<std::string_view> pieces(systemDirs.begin(), systemDirs.end());
    auto current = env.find("LD_LIBRARY_PATH");
    if (current != env.end()) {
        for (auto entry : split(current->second, ':')) {
            // The loader takes an empty entry to mean the current directory, so empty ones are
            // dropped along with the image's.
            if (!entry.empty() && !insideDir(entry, appdir)) pieces.push_back(entry);
        }
    }
    return join(pieces, ':');
}

Env childEnvironment(const Env& env, std::string_view appdir, const std::string& libraryPath) {
    // Erasing happens in this copy while the loop walks env, so the iteration stays valid.
    Env child = env;
    child["LD_LIBRARY_PATH"] = libraryPath;
    for (const auto& [name, value] : env) {
        if (!mayPointIntoImage(name)) continue;
        // The value is compared as one path, so a plain setting such as GST_DEBUG=2 stays. The
        // scanner reuse switch goes whatever its value.
        if (insideDir(value, appdir) || name == "GST_REGISTRY_REUSE_PLUGIN_SCANNER") child.erase(name);
    }
    if (!has(env, "APPIMAGE_GTK_THEME")) child.erase("GTK_THEME");
    auto dataDirs = env.find("XDG_DATA_DIRS");
    if (dataDirs != env.end()) {
        std::vector<std::string_view> kept;
        for (auto entry : split(dataDirs->second, ':')) {
            // Unlike in the library path, empty entries stay. If nothing is left, the variable is
            // set to an empty string, not removed.
            if (!insideDir(entry, appdir)) kept.push_back(entry);
        }
        if (auto joined = join(kept, ':')) child["XDG_DATA_DIRS"] = *joined;
    }
    return child;
}

std::optional<ProbePlan> planProbe(const Env& env, const std::optional<std::string>& executable,
                                   const IsRegularFile& isRegularFile) {
    auto appdir = appDir(env);
    // restartEnvironment sets the second switch, which stops a restarted host from planning
    // another probe.
    if (!appdir || has(env, "EMBERLANE_BUNDLED_WEBKIT") || has(env, "EMBERLANE_SYSTEM_WEBKIT")) return std::nullopt;
    // An image unpacked and run from elsewhere has no image libraries to leave behind.
    if (!executable || !insideDir(*executable, *appdir)) return std::nullopt;
    std::vector<std::string> systemDirs;
    for (auto dir : SYSTEM_LIBRARY_DIRS) {
        if (isRegularFile(fmt::format("{}/{}", dir, SYSTEM_WEBKIT_FILE))) systemDirs.emplace_back(dir);
    }
    if (systemDirs.empty()) return std::nullopt;
    auto libraryPath = childLibraryPath(env, *appdir, systemDirs);
    if (!libraryPath) return std::nullopt;
    ProbePlan plan{*executable, childEnvironment(env, *appdir, *libraryPath), {}};
    // Copied once childEnv is complete, so probe and restart share the same library path. The two
    // switches below stay out of childEnv, or the restarted host would itself act as a probe.
    plan.probeEnv = plan.childEnv;
    plan.probeEnv["EMBERLANE_WEBKIT_PROBE"] = "1";
    // Makes the loader resolve function symbols at start, so a system library lacking one fails
    // the probe instead of the restarted host later on.
    plan.probeEnv["LD_BIND_NOW"] = "1";
    return plan;
}

std::optional<WebkitVersion> parseProbe(const ProbeResult& result) {
    if (!result.started || !result.exitedNormally || result.status != 0) return std::nullopt;
    // "2.56.1\n" is trimmed and cut into 2, 56 and 1; parts after the second are ignored.
    auto pieces = split(trim(result.output), '.');
    if (pieces.size() < 2) return std::nullopt;
    auto major = parseU32(pieces[0]), minor = parseU32(pieces[1]);
    if (!major || !minor) return std::nullopt;
    return WebkitVersion{*major, *minor};
}

bool shouldRestart(WebkitVersion system, WebkitVersion image) {
    // Pairs compare the major number first, so 3.0 is newer than 2.48 although its minor number is
    // smaller.
    auto key = [](WebkitVersion v) { return std::pair(v.major, v.minor); };
    return key(system) >= key(OLDEST_SYSTEM_WEBKIT) && key(system) > key(image);
}

Env restartEnvironment(const Env& childEnv, WebkitVersion image) {
    Env env = childEnv;
    env["EMBERLANE_SYSTEM_WEBKIT"] = "1";
    env["EMBERLANE_BUNDLED_WEBKIT_VERSION"] = versionText(image);
    return env;
}

std::string restartFailureLine(std::string_view osError) {
    return fmt::format("{}: couldn't restart on the system's WebKitGTK ({}), keeping the bundled one",
                       IDENTITY.executable, osError);
}

std::optional<std::string> nvidiaDriverToken(std::string_view versionFile) {
    std::size_t i = 0, n = versionFile.size();
    while (i < n) {
        while (i < n && isSpace(versionFile[i])) ++i;
        std::size_t start = i;
        while (i < n && !isSpace(versionFile[i])) ++i;
        auto token = versionFile.substr(start, i - start);
        // Trailing white space leaves an empty token with i already at n, so the outer loop ends.
        // The dot requirement keeps a bare number from passing as a version.
        if (token.empty() || token.find('.') == std::string_view::npos) continue;
        if (std::all_of(token.begin(), token.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); })) {
            return std::string(token);
        }
    }
    return std::nullopt;
}

EnvChanges waylandNvidiaSwitches(const Env& env, const std::optional<std::string>& driverVersionFile) {
    // The user's own setting wins whatever its value, "0" included.
    if (!has(env, "WAYLAND_DISPLAY") || has(env, "WEBKIT_DISABLE_DMABUF_RENDERER")) return {};
    // No readable file: NVIDIA's module is not loaded.
    if (!driverVersionFile) return {};
    auto token = nvidiaDriverToken(*driverVersionFile);
    // "550.54.14" gives 550. A token such as ".550" has an empty major part, which parseU32
    // refuses.
    auto major = token ? parseU32(std::string_view(*token).substr(0, token->find('.'))) : std::nullopt;
    // An unrecognisable driver is treated like an old one.
    if (!major || *major < NVIDIA_EXPLICIT_SYNC_MAJOR) return {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}};
    if (has(env, "__NV_DISABLE_EXPLICIT_SYNC")) return {};
    return {{"__NV_DISABLE_EXPLICIT_SYNC", "1"}};
}

SandboxChoice chooseSandbox(const Env& env, const IsRegularFile& isRegularFile, const std::function<SandboxTrial()>& trial) {
    if (appDir(env)) return {false, "off (inside an AppImage)"};
    for (auto program : {BUBBLEWRAP, DBUS_PROXY}) {
        std::string path(program);
        if (!isRegularFile(path)) return {false, fmt::format("off ({} is not installed)", path.substr(path.rfind('/') + 1))};
    }
    auto tried = trial();
    if (tried.ran) return {true, "on (bubblewrap)"};
    std::string_view why = tried.error;
    // Keeps the first line so the note stays on one line; without a line break, find gives npos
    // and the whole text is kept.
    why = why.substr(0, why.find('\n'));
    if (why.empty()) why = "no reason given";
    return {false, fmt::format("off (bubblewrap cannot start here: {})", why)};
}

EnvChanges gstScannerSwitch(const Env& env, const IsRegularFile& isRegularFile) {
    auto appdir = appDir(env);
    if (!appdir || has(env, "EMBERLANE_SYSTEM_WEBKIT")) return {};
    auto current = env.find("GST_PLUGIN_SCANNER_1_0");
    // A setting that names no regular file is not respected and gets replaced below.
    if (current != env.end() && isRegularFile(current->second)) return {};
    auto candidate = appdir->back() == '/' ? *appdir + std::string(GST_SCANNER_IN_IMAGE)
                                           : fmt::format("{}/{}", *appdir, GST_SCANNER_IN_IMAGE);
    if (!isRegularFile(candidate)) return {};
    return {{"GST_PLUGIN_SCANNER_1_0", candidate}};
}

}  // namespace host
