// The start-up steps carried out on the real process: probe mode, the WebKitGTK choice of an AppImage
// (which may replace the process), the Wayland-on-NVIDIA switches and GStreamer's scanner. All of it runs
// on the main thread before the toolkit or any other thread exists, so changing the environment is safe.
#pragma once

#include <optional>
#include <string>

#include "host/src/lib/environment.h"

namespace host {

Env currentEnvironment();
void applyChanges(const EnvChanges& changes);
bool isRegularFileOnDisk(const std::string& path);
std::optional<std::string> readWholeFile(const std::string& path);
std::optional<std::string> currentExecutable();
// The WebKitGTK the dynamic loader gave this process.
WebkitVersion loadedWebkit();

// Runs `executable` with no arguments and `env`, standard input empty, both outputs captured.
ProbeResult runProbe(const std::string& executable, const Env& env);

// Probe mode: prints the probe line and ends the process with status 0.
[[noreturn]] void runProbeMode();
// The WebKitGTK choice of an AppImage start; returns when the host stays in this process.
void chooseWebkit(char** argv);
// Switches for Wayland on NVIDIA's driver, on every start.
void applyGraphicsSwitches();
// GStreamer's plug-in scanner inside the image, at the application's start.
void applyGstScanner();

// Starts bubblewrap once as the web-process sandbox would (every namespace, the root read-only).
SandboxTrial tryBubblewrap();

}  // namespace host
