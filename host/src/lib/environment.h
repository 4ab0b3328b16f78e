// The host's start-up decisions about its own process environment, as pure functions: the environment,
// facts about files and the library versions go in, a plan comes out. prepare.cpp carries them out.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The process environment: name -> value, both raw bytes as the system gives them.
using Env = std::map<std::string, std::string>;

// Whether a path names a regular file (symbolic links followed).
using IsRegularFile = std::function<bool(const std::string& path)>;

struct WebkitVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    friend bool operator==(const WebkitVersion&, const WebkitVersion&) = default;
};

// The library file whose presence in a system folder marks a system WebKitGTK.
inline constexpr std::string_view SYSTEM_WEBKIT_FILE = "libwebkit2gtk-4.1.so.0";
// Searched in this order; the found ones lead the children's library path in the same order.
inline constexpr std::string_view SYSTEM_LIBRARY_DIRS[] = {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu",
                                                           "/usr/lib64", "/usr/lib"};
// Older system WebKitGTKs are not worth leaving the image's own for.
inline constexpr WebkitVersion OLDEST_SYSTEM_WEBKIT{2, 54};
// From this NVIDIA driver generation on, explicit sync is switched off instead of the DMA-BUF renderer.
inline constexpr std::uint32_t NVIDIA_EXPLICIT_SYNC_MAJOR = 555;
inline constexpr std::string_view GST_SCANNER_IN_IMAGE = "usr/lib/gstreamer-1.0/gst-plugin-scanner";

bool isValidUtf8(std::string_view text);
// A decimal number that fits 32 bits, nothing else.
std::optional<std::uint32_t> parseU32(std::string_view text);
std::string versionText(WebkitVersion v);

// The image's mount point, when the host runs from an AppImage. An empty APPDIR mounts nothing.
std::optional<std::string> appDir(const Env& env);
// Whether `path` lies inside `dir`, compared on whole path components (/tmp/.mount_abc2 is not inside
// /tmp/.mount_abc).
bool insideDir(std::string_view path, std::string_view dir);

// Probe mode: the executable only reports the WebKitGTK it was loaded with.
bool isProbe(const Env& env);
std::string probeLine(WebkitVersion loaded);

// What the WebKitGTK choice needs to run its probe; no plan means stay on the image's WebKitGTK.
struct ProbePlan {
    std::string executable;
    Env childEnv;  // the recipe shared by the probe and the restart
    Env probeEnv;  // childEnv plus the probe's own switches
};
std::optional<ProbePlan> planProbe(const Env& env, const std::optional<std::string>& executable,
                                   const IsRegularFile& isRegularFile);

// The children's library path: the system folders found, then the current entries outside the image.
std::optional<std::string> childLibraryPath(const Env& env, std::string_view appdir,
                                            const std::vector<std::string>& systemDirs);
// The current environment cleaned of the image's paths, for a process on the system's libraries.
Env childEnvironment(const Env& env, std::string_view appdir, const std::string& libraryPath);

struct ProbeResult {
    bool started = false;
    bool exitedNormally = false;
    int status = -1;
    std::string output;  // standard output
};
std::optional<WebkitVersion> parseProbe(const ProbeResult& result);

// Restart only onto a system WebKitGTK that is recent enough and strictly newer than the image's.
bool shouldRestart(WebkitVersion system, WebkitVersion image);
Env restartEnvironment(const Env& childEnv, WebkitVersion image);
std::string restartFailureLine(std::string_view osError);

// The NVIDIA driver's version: the first token of the version file made of dot-separated digits.
std::optional<std::string> nvidiaDriverToken(std::string_view versionFile);

// Variables to set in the host's own environment.
using EnvChanges = std::vector<std::pair<std::string, std::string>>;
// Wayland on NVIDIA's driver: the DMA-BUF renderer off, or on newer drivers explicit sync off.
EnvChanges waylandNvidiaSwitches(const Env& env, const std::optional<std::string>& driverVersionFile);
// GStreamer's plug-in scanner inside the image, when the host stays on the image's WebKitGTK.
EnvChanges gstScannerSwitch(const Env& env, const IsRegularFile& isRegularFile);

// WebKit's web-process sandbox runs the page's process under bubblewrap, with xdg-dbus-proxy between
// it and the session bus; WebKit looks for both at these fixed places.
inline constexpr std::string_view BUBBLEWRAP = "/usr/bin/bwrap";
inline constexpr std::string_view DBUS_PROXY = "/usr/bin/xdg-dbus-proxy";

// A trial start of bubblewrap with the namespaces the sandbox uses.
struct SandboxTrial {
    bool ran = false;    // it started and ended with status 0
    std::string error;   // else what it or the system said
};
struct SandboxChoice {
    bool on = false;
    std::string note;  // the diagnostics value: "on (bubblewrap)" or "off (<why>)"
};
// On wherever bubblewrap can start. Off inside an AppImage (its WebKitGTK may come from the image,
// which finds no bubblewrap of its own), without bubblewrap or the proxy, and where bubblewrap cannot
// make its namespaces (many containers): a page that cannot start would be worse than no sandbox.
// `trial` runs only when the rest allows the sandbox.
SandboxChoice chooseSandbox(const Env& env, const IsRegularFile& isRegularFile, const std::function<SandboxTrial()>& trial);

}  // namespace host
