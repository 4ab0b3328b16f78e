// The three commands the page may send the host through its bridge (leave the game, open an invite
// link, report diagnostics) and nothing else: no file access, no other program, no other origin.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/src/lib/environment.h"

namespace host {

inline constexpr std::string_view NOT_AN_INVITE = "not a Discord invite";

// The invite prefix followed by at least one ASCII letter, digit, "-" or "_", and nothing else.
bool isInvite(std::string_view url);

using Row = std::pair<std::string, std::string>;

// What the diagnostics report is made from, gathered by the caller.
struct DiagnosticsFacts {
    Row shell;                                 // the host shell's name and version
    std::string sandbox;                       // the web-process sandbox's note; no row when empty
    std::string webkitVersion;                 // "2.50.6", or "unknown (<error>)"
    std::string os, architecture;              // "linux", "x86_64"
    std::optional<std::string> osRelease;      // /etc/os-release
    std::optional<std::string> kernelRelease;  // /proc/sys/kernel/osrelease
    std::string maps;                          // /proc/self/maps; empty when unreadable
    std::optional<std::string> nvidiaVersion;  // /proc/driver/nvidia/version
    Env env;
};
std::vector<Row> diagnosticsRows(const DiagnosticsFacts& facts);

// The effects the commands may have, supplied by the application.
struct CommandEffects {
    std::function<void()> quit;
    // Starts the desktop's link opener on a valid invite; the system's error text when it cannot.
    std::function<std::optional<std::string>(const std::string& url)> openLink;
    std::function<DiagnosticsFacts()> diagnosticsFacts;
};

struct Reply {
    bool ok = true;
    std::string text;  // the JSON result when ok, else the error text
};
// One bridge message, {"cmd": name, "args": {...}} as JSON text, answered to completion.
Reply runCommand(std::string_view message, const CommandEffects& effects);

// Starts "xdg-open" with the link as its only argument: never through a shell, not waited for. The
// browser it starts creates the player's files with `childUmask` (the user's own; the host keeps a
// stricter one for itself), or with the host's when none is given.
std::optional<std::string> startLinkOpener(const std::string& url, std::optional<mode_t> childUmask = std::nullopt);

}  // namespace host
