/*
 * Carries out start-up steps on the running process: it gathers the environment and facts from
 * disk, has a plan or a list of changes worked out from them, and acts on the result with setenv,
 * fork or execve. chooseWebkit takes the longest path: it runs a probe, parses what it printed,
 * and replaces this process when shouldRestart says so. runProbeMode prints the version line for
 * the WebKitGTK loaded here and exits. tryBubblewrap stands apart and only reports whether a
 * sandbox could be started.
 */
#include "host/src/lib/prepare.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <webkit2/webkit2.h>

extern char** environ;

namespace host {

namespace {

constexpr const char* NVIDIA_VERSION_FILE = "/proc/driver/nvidia/version";

// NAME=value strings for execve, kept alive beside their pointers.
struct EnvBlock {
    std::vector<std::string> entries;
    std::vector<char*> pointers;
    explicit EnvBlock(const Env& env) {
        for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
        // Pointers are taken only once the entries are complete: growing the vector moves the
        // strings, and short ones can hold their characters inside themselves.
        for (auto& e : entries) pointers.push_back(e.data());
        pointers.push_back(nullptr);
    }
};

}  // namespace

Env currentEnvironment() {
    Env env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        auto eq = entry.find('=');
        // An entry without a name or without an equals sign is skipped. Only the first sign
        // splits, so A=b=c gives the name A and the value b=c.
        if (eq == std::string_view::npos || eq == 0) continue;
        env.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
    }
    return env;
}

void applyChanges(const EnvChanges& changes) {
    for (const auto& [name, value] : changes) setenv(name.c_str(), value.c_str(), 1);
}

bool isRegularFileOnDisk(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file is no failure and gives an empty string; a read error gives nothing.
    if (in.bad()) return std::nullopt;
    return std::move(text).str();
}

std::optional<std::string> currentExecutable() {
    std::vector<char> buffer(4096);
    while (true) {
        auto n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::nullopt;
        // readlink cuts a long path silently and adds no terminator. A result that fills the
        // buffer may be cut, so 4096 bytes read means another try with 8192.
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

WebkitVersion loadedWebkit() { return {webkit_get_major_version(), webkit_get_minor_version()}; }

ProbeResult runProbe(const std::string& executable, const Env& env) {
    ProbeResult result;
    int out[2], err[2];
    // Close-on-exec keeps these pipe ends out of the probe, while the copies dup2 makes at 1 and 2
    // stay open across execve.
    if (pipe2(out, O_CLOEXEC) != 0) return result;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    // Built before the fork, so the child makes only plain system calls on its way to execve.
    EnvBlock block(env);
    std::vector<char*> argv{const_cast<char*>(executable.c_str()), nullptr};
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull < 0 || dup2(devnull, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) _exit(127);
        execve(executable.c_str(), argv.data(), block.pointers.data());
        _exit(127);
    }
    // The parent must drop its write ends, or the reads below would never reach end of file.
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(out[0]);
        close(err[0]);
        return result;
    }
    result.started = true;
    // Both pipes are drained together so a chatty probe can never block on a full one.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int openPipes = 2;
    char chunk[4096];
    while (openPipes > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            auto n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                // Standard error is read only to keep its pipe from filling, and then dropped.
                if (i == 0) result.output.append(chunk, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // A closed pipe is marked -1, which poll ignores. A hang-up alone does not close
                // it, since unread data may remain; a read of 0 bytes does.
                close(fds[i].fd);
                fds[i].fd = -1;
                --openPipes;
            }
        }
    }
    for (auto& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return result;
    }
    result.exitedNormally = WIFEXITED(status);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void runProbeMode() {
    auto line = probeLine(loadedWebkit());
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    std::exit(0);
}

void chooseWebkit(char** argv) {
    auto plan = planProbe(currentEnvironment(), currentExecutable(), isRegularFileOnDisk);
    if (!plan) return;
    auto system = parseProbe(runProbe(plan->executable, plan->probeEnv));
    auto image = loadedWebkit();
    // A probe result that cannot be parsed is no reason to restart, so the host carries on with
    // the WebKitGTK it has loaded.
    if (!system || !shouldRestart(*system, image)) return;
    EnvBlock block(restartEnvironment(plan->childEnv, image));
    // The same executable and arguments; the program name is the executable itself.
    std::vector<char*> args{const_cast<char*>(plan->executable.c_str())};
    for (char** a = argv && *argv ? argv + 1 : argv; a && *a; ++a) args.push_back(*a);
    args.push_back(nullptr);
    // execve returns only on failure, so the lines after it report that failure, and the host then
    // goes on in this process.
    execve(plan->executable.c_str(), args.data(), block.pointers.data());
    auto line = restartFailureLine(std::strerror(errno)) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void applyGraphicsSwitches() { applyChanges(waylandNvidiaSwitches(currentEnvironment(), readWholeFile(NVIDIA_VERSION_FILE))); }

void applyGstScanner() { applyChanges(gstScannerSwitch(currentEnvironment(), isRegularFileOnDisk)); }

SandboxTrial tryBubblewrap() {
    std::string program(BUBBLEWRAP);
    const gchar* argv[] = {program.c_str(), "--ro-bind", "/", "/", "--unshare-all", "--die-with-parent", "--", "true", nullptr};
    gchar* errors = nullptr;
    gint status = 0;
    GError* error = nullptr;
    auto flags = static_cast<GSpawnFlags>(G_SPAWN_STDIN_FROM_DEV_NULL | G_SPAWN_STDOUT_TO_DEV_NULL);
    SandboxTrial trial;
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, flags, nullptr, nullptr, nullptr, &errors, &status, &error)) {
        trial.error = error ? error->message : "it could not be started";
    } else if (!g_spawn_check_wait_status(status, &error)) {
        // The program's own error output comes first, as it tells more than GLib's message about
        // the exit status.
        trial.error = errors && *errors ? errors : error ? error->message : "it failed";
    } else {
        trial.ran = true;
    }
    g_clear_error(&error);
    g_free(errors);
    return trial;
}

}  // namespace host
