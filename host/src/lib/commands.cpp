/*
 * Answers one bridge message at a time: runCommand checks its size, parses it, picks the command
 * by its "cmd" string and returns a Reply. Quitting, opening a link and gathering facts go through
 * the CommandEffects the caller passes in, so the dispatch itself touches no window or process.
 * diagnosticsRows turns the gathered facts into ordered label and value pairs, which runCommand
 * sends back as JSON. startLinkOpener stands apart: it is the one function here that starts a
 * process.
 */
#include "host/src/lib/commands.h"

#include <sys/stat.h>

#include <array>

#include <glib.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "host/src/lib/settings.h"

namespace host {

namespace {

// A variable the report may show: set, non-empty and readable text.
std::optional<std::string> shown(const Env& env, const std::string& name) {
    auto it = env.find(name);
    if (it == env.end() || it->second.empty() || !isValidUtf8(it->second)) return std::nullopt;
    return it->second;
}

// Spelled out as ASCII ranges so that the locale has no say; the bytes of a non-ASCII letter fail
// every range.
bool isInviteChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The result is a view into the caller's text, so it must not outlive it. Text that is all white
// space gives an empty view.
std::string_view trimSpace(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// The first line that starts with the key wins, and runs of double quotes are stripped from both
// ends: PRETTY_NAME="Arch Linux" and PRETTY_NAME=Arch Linux both give Arch Linux. Escapes inside
// the value are left as they are.
std::optional<std::string> prettyName(std::string_view osRelease) {
    constexpr std::string_view key = "PRETTY_NAME=";
    std::size_t start = 0;
    while (start < osRelease.size()) {
        auto end = osRelease.find('\n', start);
        auto line = osRelease.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // The carriage return has to go first, or the closing quote would not be the last
        // character and would stay in the name.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.substr(0, key.size()) == key) {
            auto value = line.substr(key.size());
            while (!value.empty() && value.front() == '"') value.remove_prefix(1);
            while (!value.empty() && value.back() == '"') value.remove_suffix(1);
            return std::string(value);
        }
        // The last line may lack a newline; it has been looked at by now, and `end + 1` would wrap
        // round to 0 and start over.
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

// `filePrefix` is matched against the file name at the end of a mapped path; `label` is what the
// report shows.
struct LibraryRow {
    std::string_view label;
    std::string_view filePrefix;
};
// The order here is the order of the rows in the report, whatever order the libraries were mapped
// in. A prefix ending in "-" leaves the API version open: "libsoup-" finds libsoup-3.0.so.0.
constexpr std::array<LibraryRow, 6> LIBRARIES = {{
    {"libwebkit2gtk", "libwebkit2gtk-"},
    {"libjavascriptcoregtk", "libjavascriptcoregtk-"},
    {"libgtk-3", "libgtk-3.so"},
    {"libgstreamer", "libgstreamer-1.0.so"},
    {"libsoup", "libsoup-"},
    {"libglib", "libglib-2.0.so"},
}};

constexpr std::array<std::string_view, 4> GRAPHICS_SWITCHES = {"WEBKIT_DISABLE_DMABUF_RENDERER",
                                                               "WEBKIT_DISABLE_COMPOSITING_MODE",
                                                               "__NV_DISABLE_EXPLICIT_SYNC", "GDK_BACKEND"};

// Walks the white-space separated fields of the maps text and returns the first path whose file
// name has the prefix. A library is usually mapped in several pieces, so stopping at the first
// gives it one row.
std::optional<std::string> loadedLibrary(std::string_view maps, std::string_view filePrefix) {
    std::size_t i = 0, n = maps.size();
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (i < n) {
        while (i < n && space(maps[i])) ++i;
        auto start = i;
        while (i < n && !space(maps[i])) ++i;
        auto token = maps.substr(start, i - start);
        // Addresses, permissions and names such as [heap] do not start with a slash. The token is
        // empty when only white space was left, and then the loop ends too.
        if (token.empty() || token.front() != '/') continue;
        auto name = token.substr(token.rfind('/') + 1);
        if (name.substr(0, filePrefix.size()) == filePrefix) return std::string(token);
    }
    return std::nullopt;
}

Reply failure(std::string text) { return {false, std::move(text)}; }

}  // namespace

bool isInvite(std::string_view url) {
    // `<=` refuses the bare prefix, which would otherwise reach the loop with nothing to check and
    // pass.
    if (url.size() <= INVITE_PREFIX.size() || url.substr(0, INVITE_PREFIX.size()) != INVITE_PREFIX) return false;
    auto code = url.substr(INVITE_PREFIX.size());
    for (char c : code) {
        if (!isInviteChar(c)) return false;
    }
    return true;
}

// Host, Webview, OS, Session and Package have a row in every report; the rest appear only when
// their fact is there.
std::vector<Row> diagnosticsRows(const DiagnosticsFacts& facts) {
    const auto& env = facts.env;
    std::vector<Row> rows{facts.shell, {"Webview", facts.webkitVersion}, {"OS", facts.os + " " + facts.architecture}};
    if (facts.osRelease) {
        if (auto name = prettyName(*facts.osRelease)) rows.emplace_back("Distro", *name);
    }
    if (facts.kernelRelease) rows.emplace_back("Kernel", std::string(trimSpace(*facts.kernelRelease)));
    auto session = shown(env, "XDG_SESSION_TYPE");
    // The declared session type wins. Without one, a Wayland display means "wayland", and anything
    // else is taken for "x11".
    rows.emplace_back("Session", session ? *session : shown(env, "WAYLAND_DISPLAY") ? "wayland" : "x11");
    if (auto desktop = shown(env, "XDG_CURRENT_DESKTOP")) rows.emplace_back("Desktop", *desktop);
    // APPDIR alone decides whether this counts as an AppImage; APPIMAGE merely adds the file's
    // path to the row.
    auto appdir = shown(env, "APPDIR");
    if (appdir) {
        auto image = shown(env, "APPIMAGE");
        rows.emplace_back("Package", image ? "AppImage (" + *image + ")" : "AppImage");
        rows.emplace_back("WebKitGTK from", shown(env, "EMBERLANE_SYSTEM_WEBKIT")    ? "the system (newer than the AppImage's)"
                                            : shown(env, "EMBERLANE_BUNDLED_WEBKIT") ? "the AppImage (EMBERLANE_BUNDLED_WEBKIT set)"
                                                                                     : "the AppImage");
        if (auto bundled = shown(env, "EMBERLANE_BUNDLED_WEBKIT_VERSION")) rows.emplace_back("AppImage's WebKitGTK", *bundled);
    } else {
        rows.emplace_back("Package", "installed (deb/rpm or built from source)");
    }
    for (const auto& library : LIBRARIES) {
        auto path = loadedLibrary(facts.maps, library.filePrefix);
        if (!path) continue;
        // A byte-prefix test, unlike start-up's component test: the report shows the paths as they are.
        bool fromImage = appdir && path->compare(0, appdir->size(), *appdir) == 0;
        rows.emplace_back(std::string(library.label), *path + (fromImage ? " (AppImage)" : " (system)"));
    }
    // No version text means no row, while text without a recognisable version gives "unknown", so
    // the report tells the two apart.
    if (facts.nvidiaVersion) rows.emplace_back("NVIDIA driver", nvidiaDriverToken(*facts.nvidiaVersion).value_or("unknown"));
    for (auto name : GRAPHICS_SWITCHES) {
        if (auto value = shown(env, std::string(name))) rows.emplace_back(std::string(name), *value);
    }
    if (!facts.sandbox.empty()) rows.emplace_back("Web sandbox", facts.sandbox);
    return rows;
}

Reply runCommand(std::string_view message, const CommandEffects& effects) {
    // Refused before it is read: a long message of nested arrays is cheap to send and deep to walk.
    if (message.size() > MAX_BRIDGE_MESSAGE_BYTES) {
        return failure(fmt::format("the host's bridge got a message of {} bytes; the most it reads is {}", message.size(),
                                   MAX_BRIDGE_MESSAGE_BYTES));
    }
    // Read in place and never copied: copying a parsed value walks it recursively.
    const auto parsed = nlohmann::json::parse(message, nullptr, false);
    // Exceptions are off, so a syntax error gives a discarded value. That is not an object, and
    // neither is `["quit"]`: both end up at end() and are refused below.
    auto cmd = parsed.is_object() ? parsed.find("cmd") : parsed.end();
    if (parsed.is_discarded() || cmd == parsed.end() || !cmd->is_string()) {
        return failure("the host's bridge got a message it cannot read");
    }
    const auto& name = cmd->get_ref<const std::string&>();
    auto args = parsed.find("args");
    if (name == "quit") {
        effects.quit();
        return {true, "null"};
    }
    if (name == "open_link") {
        // Stays null when "args" is missing or no object, or "url" is missing or no string, so all
        // of these get the same refusal as a bad link. It points into `parsed` and is good only as
        // long as that lives.
        const std::string* url = nullptr;
        if (args != parsed.end() && args->is_object()) {
            auto field = args->find("url");
            if (field != args->end() && field->is_string()) url = field->get_ptr<const std::string*>();
        }
        if (!url || !isInvite(*url)) return failure(std::string(NOT_AN_INVITE));
        if (auto error = effects.openLink(*url)) return failure(*error);
        return {true, "null"};
    }
    if (name == "diagnostics") {
        auto rows = nlohmann::json::array();
        // Each row becomes a two-string array, giving [["Host","..."],["Webview","..."]] and
        // keeping the order an object would lose.
        for (const auto& [label, value] : diagnosticsRows(effects.diagnosticsFacts())) rows.push_back({label, value});
        // Replaced, never refused: a file with stray bytes must not cost the whole report.
        return {true, rows.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
    }
    return failure("the host has no command \"" + name + "\"");
}

std::optional<std::string> startLinkOpener(const std::string& url, std::optional<mode_t> childUmask) {
    // An argument list, never a command line: nothing in the link is read by a shell.
    const gchar* argv[] = {"xdg-open", url.c_str(), nullptr};
    GError* error = nullptr;
    // As G_SPAWN_DO_NOT_REAP_CHILD is not among the flags, GLib reaps the child itself and the
    // host need not wait for it.
    auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL);
    mode_t mask = childUmask.value_or(0);
    GSpawnChildSetupFunc setup = nullptr;
    // Runs in the child between fork and exec, so the host's own mask is untouched. A lambda
    // passed as a C function pointer cannot capture, which is why the mask travels through the
    // data pointer.
    if (childUmask) setup = [](gpointer data) { umask(*static_cast<mode_t*>(data)); };
    if (g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, flags, setup, &mask, nullptr, &error)) {
        return std::nullopt;
    }
    // The message is copied before g_clear_error frees it.
    std::string text = error ? error->message : "the link opener could not be started";
    g_clear_error(&error);
    return text;
}

}  // namespace host
