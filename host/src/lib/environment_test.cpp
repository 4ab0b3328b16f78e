/*
 * Checks the start-up decisions with tables of literal environments and a fake file lookup, so
 * those cases do not depend on the machine's own files. Library path and cleaned environment are
 * tested through planProbe, as a real start would get them, instead of by calling their builders.
 * The last test differs: it starts the built host and /bin/false as real processes, and ties the
 * written probe line to the parser that reads it. Most loops print the row's label or input on
 * failure, since the rows share one assertion.
 */
#include "host/src/lib/environment.h"

#include <gtest/gtest.h>

#include <set>

#include "host/src/lib/prepare.h"

namespace host {
namespace {

const std::string APPDIR = "/tmp/.mount_x";
// Must lie under APPDIR, or planProbe declines before it looks at a single file.
const std::string EXE = "/tmp/.mount_x/usr/bin/scorvane-jubilo";

// The set is captured by value, so the lookup can outlive the call. Paths match as exact strings,
// which also pins how the code spells them: a doubled slash would count as a missing file.
IsRegularFile filesAt(std::set<std::string> files) {
    return [files](const std::string& path) { return files.count(path) != 0; };
}

// One hit, in the third folder searched, so the system part of the expected library path is just
// "/usr/lib64".
const IsRegularFile SYSTEM_WEBKIT_IN_LIB64 = filesAt({"/usr/lib64/libwebkit2gtk-4.1.so.0"});

// A plain prefix test would wrongly accept the .mount_abc2 row. The other rows cover doubled
// slashes, "." steps, a trailing slash, a path shorter than the folder, a relative path that
// differs only in its root, and an empty path with no components.
TEST(Environment, InsideTheImageComparesWholeComponents) {
    struct Case {
        std::string path, dir;
        bool inside;
    } cases[] = {
        {"/tmp/.mount_abc/usr/lib", "/tmp/.mount_abc", true},
        {"/tmp/.mount_abc", "/tmp/.mount_abc", true},
        {"/tmp/.mount_abc//usr/./lib", "/tmp/.mount_abc/", true},
        {"/tmp/.mount_abc2/usr/lib", "/tmp/.mount_abc", false},
        {"/tmp", "/tmp/.mount_abc", false},
        {"tmp/.mount_abc/usr", "/tmp/.mount_abc", false},
        {"", "/tmp/.mount_abc", false},
    };
    for (const auto& c : cases) EXPECT_EQ(insideDir(c.path, c.dir), c.inside) << c.path << " in " << c.dir;
}

// The last row is the one that probes. Each row above it changes one thing, so a failure points at
// a single condition. The EMBERLANE_BUNDLED_WEBKIT row uses an empty value to show that presence
// alone decides.
TEST(Environment, ProbeIsPlannedOnlyForAnUndecidedImageStart) {
    struct Case {
        const char* what;
        Env env;
        std::optional<std::string> exe;
        IsRegularFile files;
        bool probes;
    } cases[] = {
        {"not an AppImage", {}, EXE, SYSTEM_WEBKIT_IN_LIB64, false},
        {"an empty APPDIR mounts nothing", {{"APPDIR", ""}}, EXE, SYSTEM_WEBKIT_IN_LIB64, false},
        {"the user keeps the image's WebKitGTK", {{"APPDIR", APPDIR}, {"EMBERLANE_BUNDLED_WEBKIT", ""}}, EXE, SYSTEM_WEBKIT_IN_LIB64, false},
        {"already restarted", {{"APPDIR", APPDIR}, {"EMBERLANE_SYSTEM_WEBKIT", "1"}}, EXE, SYSTEM_WEBKIT_IN_LIB64, false},
        {"executable path unknown", {{"APPDIR", APPDIR}}, std::nullopt, SYSTEM_WEBKIT_IN_LIB64, false},
        {"extracted image run from elsewhere", {{"APPDIR", APPDIR}}, "/home/a/squashfs-root/usr/bin/scorvane-jubilo", SYSTEM_WEBKIT_IN_LIB64, false},
        {"a sibling mount is not the image", {{"APPDIR", APPDIR}}, "/tmp/.mount_x2/usr/bin/scorvane-jubilo", SYSTEM_WEBKIT_IN_LIB64, false},
        {"no system WebKitGTK", {{"APPDIR", APPDIR}}, EXE, filesAt({}), false},
        {"system WebKitGTK present", {{"APPDIR", APPDIR}}, EXE, SYSTEM_WEBKIT_IN_LIB64, true},
    };
    for (const auto& c : cases) {
        auto plan = planProbe(c.env, c.exe, c.files);
        EXPECT_EQ(plan.has_value(), c.probes) << c.what;
        // Rows without a plan end here; reading through the empty optional below would be
        // undefined.
        if (!plan) continue;
        EXPECT_EQ(plan->executable, *c.exe);
        EXPECT_EQ(plan->probeEnv.at("EMBERLANE_WEBKIT_PROBE"), "1");
        EXPECT_EQ(plan->probeEnv.at("LD_BIND_NOW"), "1");
        EXPECT_EQ(plan->childEnv.count("LD_BIND_NOW"), 0u) << "the restart binds lazily";
        // If this switch leaked into childEnv, the restarted host would report a version instead
        // of starting up.
        EXPECT_EQ(plan->childEnv.count("EMBERLANE_WEBKIT_PROBE"), 0u);
    }
}

// The first row drops the image's entry and the empty one between the colons. The third shows that
// duplicates and a sibling mount are kept as they are. The last finds two system folders and
// expects them in the order of SYSTEM_LIBRARY_DIRS, with nothing added by an empty current value.
TEST(Environment, ChildLibraryPathPutsSystemFirstAndDropsTheImage) {
    struct Case {
        std::optional<std::string> current;
        IsRegularFile files;
        std::string expected;
    } cases[] = {
        {"/tmp/.mount_x/usr/lib::/opt/lib", SYSTEM_WEBKIT_IN_LIB64, "/usr/lib64:/opt/lib"},
        {std::nullopt, SYSTEM_WEBKIT_IN_LIB64, "/usr/lib64"},
        {"/opt/a:/opt/a:/tmp/.mount_x2/lib", SYSTEM_WEBKIT_IN_LIB64, "/usr/lib64:/opt/a:/opt/a:/tmp/.mount_x2/lib"},
        {"", filesAt({"/usr/lib/libwebkit2gtk-4.1.so.0", "/usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0"}),
         "/usr/lib/x86_64-linux-gnu:/usr/lib"},
    };
    for (const auto& c : cases) {
        Env env{{"APPDIR", APPDIR}};
        // Unset and empty are separate cases: an unset variable must not appear in the map at all.
        if (c.current) env["LD_LIBRARY_PATH"] = *c.current;
        auto plan = planProbe(env, EXE, c.files);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->childEnv.at("LD_LIBRARY_PATH"), c.expected) << c.current.value_or("(unset)");
        // Probe and restart need the same path, or the probe could report a different library from
        // the one the restart loads.
        EXPECT_EQ(plan->probeEnv.at("LD_LIBRARY_PATH"), c.expected);
    }
}

// PYTHONPATH stays although it points into the image, because its name is not among those checked.
// GDK_PIXBUF_MODULE_FILE is checked but stays because its value lies outside. Data folders that
// were all inside leave an empty value, while a variable that was absent stays absent.
TEST(Environment, ChildEnvironmentForgetsTheImagesPaths) {
    struct Case {
        const char* what;
        Env extra;
        std::map<std::string, std::optional<std::string>> expected;  // nullopt: absent
    } cases[] = {
        {"data dirs all inside become empty", {{"XDG_DATA_DIRS", "/tmp/.mount_x/usr/share:/tmp/.mount_x/share"}}, {{"XDG_DATA_DIRS", ""}}},
        {"data dirs keep the outside ones", {{"XDG_DATA_DIRS", "/tmp/.mount_x/usr/share:/usr/share:/usr/local/share"}},
         {{"XDG_DATA_DIRS", "/usr/share:/usr/local/share"}}},
        {"absent data dirs stay absent", {}, {{"XDG_DATA_DIRS", std::nullopt}}},
        {"theme dropped", {{"GTK_THEME", "Adwaita:dark"}}, {{"GTK_THEME", std::nullopt}}},
        {"theme kept when the user chose it", {{"GTK_THEME", "Adwaita:dark"}, {"APPIMAGE_GTK_THEME", "1"}},
         {{"GTK_THEME", "Adwaita:dark"}}},
        {"image plug-in paths dropped, others kept",
         {{"GST_PLUGIN_SYSTEM_PATH", "/tmp/.mount_x/usr/lib/gstreamer-1.0"}, {"GST_DEBUG", "2"},
          {"GTK_PATH", "/tmp/.mount_x/usr/lib/gtk-3.0"}, {"GTK_IM_MODULE", "ibus"},
          {"GIO_MODULE_DIR", "/tmp/.mount_x/usr/lib/gio"}, {"GDK_PIXBUF_MODULE_FILE", "/usr/lib/loaders.cache"},
          {"PYTHONPATH", "/tmp/.mount_x/usr/lib/python"}},
         {{"GST_PLUGIN_SYSTEM_PATH", std::nullopt}, {"GST_DEBUG", "2"}, {"GTK_PATH", std::nullopt},
          {"GTK_IM_MODULE", "ibus"}, {"GIO_MODULE_DIR", std::nullopt}, {"GDK_PIXBUF_MODULE_FILE", "/usr/lib/loaders.cache"},
          {"PYTHONPATH", "/tmp/.mount_x/usr/lib/python"}}},
        {"the scanner reuse switch always goes", {{"GST_REGISTRY_REUSE_PLUGIN_SCANNER", "no"}},
         {{"GST_REGISTRY_REUSE_PLUGIN_SCANNER", std::nullopt}}},
    };
    for (const auto& c : cases) {
        Env env{{"APPDIR", APPDIR}, {"HOME", "/home/a"}};
        // insert does not overwrite, so a row that gave its own APPDIR or HOME would be silently
        // ignored.
        env.insert(c.extra.begin(), c.extra.end());
        auto plan = planProbe(env, EXE, SYSTEM_WEBKIT_IN_LIB64);
        ASSERT_TRUE(plan) << c.what;
        for (const auto& [name, value] : c.expected) {
            auto it = plan->childEnv.find(name);
            // Keeps an absent variable apart from an empty one, which the XDG_DATA_DIRS rows
            // depend on.
            auto got = it == plan->childEnv.end() ? std::nullopt : std::optional<std::string>(it->second);
            EXPECT_EQ(got, value) << c.what << ": " << name;
        }
        EXPECT_EQ(plan->childEnv.at("HOME"), "/home/a");
        // APPDIR itself survives the cleaning, so the restarted host still knows that it came from
        // an image, and chooseSandbox still answers "off" there.
        EXPECT_EQ(plan->childEnv.at("APPDIR"), APPDIR);
    }
}

// The braces give started, exitedNormally, status and output. 4294967296 is one more than 32 bits
// hold, and "-2.50" fails on its sign. Two rows pair a good version text with a bad exit, to show
// that the text alone is not enough.
TEST(Environment, ProbeOutputGivesTheSystemVersion) {
    struct Case {
        ProbeResult result;
        std::optional<WebkitVersion> expected;
    } cases[] = {
        {{true, true, 0, "2.56.1\n"}, WebkitVersion{2, 56}},
        {{true, true, 0, "  2.60\n"}, WebkitVersion{2, 60}},
        {{true, true, 0, "3.0"}, WebkitVersion{3, 0}},
        {{true, true, 0, "2\n"}, std::nullopt},
        {{true, true, 0, ""}, std::nullopt},
        {{true, true, 0, "2.x\n"}, std::nullopt},
        {{true, true, 0, "-2.50\n"}, std::nullopt},
        {{true, true, 0, "4294967296.1\n"}, std::nullopt},
        {{true, true, 1, "2.60\n"}, std::nullopt},
        {{true, false, -1, "2.60\n"}, std::nullopt},
        {{false, false, -1, ""}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseProbe(c.result), c.expected) << c.result.output;
}

// 2.54 against 2.53 shows that the minimum itself is accepted, and 2.54 against itself that equal
// versions stay put. 2.53 against 2.40 is newer but below the minimum. The rows with 3.0 fail if
// minor numbers are compared without the major ones.
TEST(Environment, RestartOnlyOntoARecentNewerSystemWebkit) {
    struct Case {
        WebkitVersion system, image;
        bool restart;
    } cases[] = {
        {{2, 54}, {2, 54}, false}, {{2, 60}, {2, 48}, true}, {{2, 53}, {2, 40}, false},
        {{3, 0}, {2, 48}, true},   {{2, 54}, {2, 53}, true}, {{2, 56}, {2, 58}, false},
        {{2, 60}, {3, 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shouldRestart(c.system, c.image), c.restart)
            << versionText(c.system) << " against " << versionText(c.image);
    }
}

TEST(Environment, RestartedProcessIsMarkedAndDecidesNothingAgain) {
    Env env{{"APPDIR", APPDIR}, {"GST_PLUGIN_SCANNER_1_0", "/nowhere"}};
    auto plan = planProbe(env, EXE, SYSTEM_WEBKIT_IN_LIB64);
    ASSERT_TRUE(plan);
    // Built from childEnv, not probeEnv, which is why the probe's switches are expected to be
    // missing below.
    auto restarted = restartEnvironment(plan->childEnv, {2, 48});
    EXPECT_EQ(restarted.at("EMBERLANE_SYSTEM_WEBKIT"), "1");
    EXPECT_EQ(restarted.at("EMBERLANE_BUNDLED_WEBKIT_VERSION"), "2.48");
    EXPECT_EQ(restarted.at("APPDIR"), APPDIR);
    EXPECT_EQ(restarted.count("LD_BIND_NOW"), 0u);
    EXPECT_FALSE(isProbe(restarted));
    // The executable, the files and APPDIR still qualify, so without the marker this call would
    // give a plan again.
    EXPECT_FALSE(planProbe(restarted, EXE, SYSTEM_WEBKIT_IN_LIB64));
    // The lookup accepts every path, so a missing scanner file cannot explain the empty result;
    // the marker ends the function before it asks about files.
    EXPECT_TRUE(gstScannerSwitch(restarted, [](const std::string&) { return true; }).empty());
    EXPECT_EQ(restartFailureLine("Permission denied"),
              "scorvane-jubilo: couldn't restart on the system's WebKitGTK (Permission denied), keeping the bundled one");
}

TEST(Environment, WaylandOnNvidiaSwitches) {
    // The GCC line also holds a dotted number, 12.2.0, so the scan has to stop at the first match.
    // "x86_64" comes earlier but has no dot.
    const std::string driver550 =
        "NVRM version: NVIDIA UNIX x86_64 Kernel Module  550.54.14  Thu Feb 22 01:44:30 UTC 2024\n"
        "GCC version:  gcc version 12.2.0 (Debian 12.2.0-14)\n";
    const std::string driver560 =
        "NVRM version: NVIDIA UNIX Open Kernel Module for x86_64  560.35.03  Release Build  (dvs-builder@U16)\n";
    Env wayland{{"WAYLAND_DISPLAY", "wayland-0"}};
    // Values in extra win, because insert leaves existing names alone.
    auto with = [&](Env extra) {
        extra.insert(wayland.begin(), wayland.end());
        return extra;
    };
    // The 554 and 555 rows stand on either side of NVIDIA_EXPLICIT_SYNC_MAJOR. ".550" passes as a
    // token but has no major number, so it ends up with the old drivers, like a text without a
    // dotted token. The rows with a user's switch set to "0" expect no change at all.
    struct Case {
        const char* what;
        Env env;
        std::optional<std::string> file;
        EnvChanges expected;
    } cases[] = {
        {"old driver", wayland, driver550, {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}},
        {"new driver", wayland, driver560, {{"__NV_DISABLE_EXPLICIT_SYNC", "1"}}},
        {"new driver, user's sync switch kept", with({{"__NV_DISABLE_EXPLICIT_SYNC", "0"}}), driver560, {}},
        {"exactly 555", wayland, "Kernel Module 555.42.02 Release", {{"__NV_DISABLE_EXPLICIT_SYNC", "1"}}},
        {"554", wayland, "Kernel Module 554.1 Release", {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}},
        {"no dotted token", wayland, "NVRM version: something odd\n", {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}},
        {"empty major", wayland, "NVRM .550 x", {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}},
        {"no NVIDIA module", wayland, std::nullopt, {}},
        {"X11 session", {}, driver550, {}},
        {"user's DMA-BUF switch", with({{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}}), driver550, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(waylandNvidiaSwitches(c.env, c.file), c.expected) << c.what;
    // The token is the full version; cutting it down to the major number is left to
    // waylandNvidiaSwitches.
    EXPECT_EQ(nvidiaDriverToken(driver550), "550.54.14");
}

// The trailing slash row expects the same path as the first one, and the exact lookup would miss a
// doubled slash. A user's scanner is kept when its file exists and replaced when it does not.
TEST(Environment, GstreamerScannerInsideTheImage) {
    const std::string scanner = APPDIR + "/usr/lib/gstreamer-1.0/gst-plugin-scanner";
    struct Case {
        const char* what;
        Env env;
        std::set<std::string> files;
        EnvChanges expected;
    } cases[] = {
        {"image's scanner", {{"APPDIR", APPDIR}}, {scanner}, {{"GST_PLUGIN_SCANNER_1_0", scanner}}},
        {"trailing slash on APPDIR", {{"APPDIR", APPDIR + "/"}}, {scanner}, {{"GST_PLUGIN_SCANNER_1_0", scanner}}},
        {"no scanner in the image", {{"APPDIR", APPDIR}}, {}, {}},
        {"user's scanner kept", {{"APPDIR", APPDIR}, {"GST_PLUGIN_SCANNER_1_0", "/usr/bin/scan"}}, {scanner, "/usr/bin/scan"}, {}},
        {"user's missing scanner replaced", {{"APPDIR", APPDIR}, {"GST_PLUGIN_SCANNER_1_0", "/gone"}}, {scanner},
         {{"GST_PLUGIN_SCANNER_1_0", scanner}}},
        {"on the system's WebKitGTK", {{"APPDIR", APPDIR}, {"EMBERLANE_SYSTEM_WEBKIT", "1"}}, {scanner}, {}},
        {"not an AppImage", {}, {scanner}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(gstScannerSwitch(c.env, filesAt(c.files)), c.expected) << c.what;
}

// In the rows that are off before the trial, the trial would have succeeded, so the "off" must
// come from the earlier check. The container row's error has a second line, "more", which must not
// reach the note.
TEST(Environment, SandboxWhereBubblewrapCanStart) {
    const auto both = filesAt({std::string(BUBBLEWRAP), std::string(DBUS_PROXY)});
    struct Case {
        const char* what;
        Env env;
        IsRegularFile files;
        SandboxTrial trial;
        SandboxChoice expected;
        // Whether the trial is expected to run: starting bubblewrap is pointless once the image or
        // a missing program has settled the answer.
        bool tried;
    } cases[] = {
        {"an installed host", {}, both, {true, ""}, {true, "on (bubblewrap)"}, true},
        {"inside an AppImage", {{"APPDIR", APPDIR}}, both, {true, ""}, {false, "off (inside an AppImage)"}, false},
        {"an empty APPDIR mounts nothing", {{"APPDIR", ""}}, both, {true, ""}, {true, "on (bubblewrap)"}, true},
        {"no bubblewrap", {}, filesAt({std::string(DBUS_PROXY)}), {true, ""}, {false, "off (bwrap is not installed)"}, false},
        {"no bus proxy", {}, filesAt({std::string(BUBBLEWRAP)}), {true, ""}, {false, "off (xdg-dbus-proxy is not installed)"}, false},
        {"a container without namespaces", {}, both,
         {false, "bwrap: No permissions to creating new namespace, likely because the kernel does not allow non-privileged user namespaces\nmore"},
         {false, "off (bubblewrap cannot start here: bwrap: No permissions to creating new namespace, likely because the kernel does "
                 "not allow non-privileged user namespaces)"},
         true},
        {"a silent failure", {}, both, {false, ""}, {false, "off (bubblewrap cannot start here: no reason given)"}, true},
    };
    for (const auto& c : cases) {
        bool tried = false;
        auto choice = chooseSandbox(c.env, c.files, [&] {
            tried = true;
            return c.trial;
        });
        // Compared field by field, since SandboxChoice has no equality operator.
        EXPECT_EQ(choice.on, c.expected.on) << c.what;
        EXPECT_EQ(choice.note, c.expected.note) << c.what;
        EXPECT_EQ(tried, c.tried) << c.what;
    }
}

TEST(Environment, Utf8Names) {
    EXPECT_TRUE(isValidUtf8("GST_PLUGIN_PATH"));
    EXPECT_TRUE(isValidUtf8("caf\xc3\xa9"));
    // e9 announces two more bytes, but the text ends there. In the row above, the same letter is
    // properly written as c3 a9.
    EXPECT_FALSE(isValidUtf8("caf\xe9"));
    EXPECT_FALSE(isValidUtf8("\xc0\xaf"));          // overlong
    EXPECT_FALSE(isValidUtf8("\xed\xa0\x80"));      // a surrogate
    EXPECT_FALSE(isValidUtf8("\xe2\x82"));          // cut short
}

// The real executable in probe mode: one line, the loaded WebKitGTK's version, status 0, even inside an
// AppImage's environment.
TEST(Environment, RealExecutableAnswersTheProbe) {
    Env env{{"EMBERLANE_WEBKIT_PROBE", "1"}, {"APPDIR", "/tmp/.mount_probe"}};
    // getenv gives null for an unset variable, and building a string from null is undefined, hence
    // the test.
    if (const char* path = std::getenv("PATH")) env["PATH"] = path;
    auto result = runProbe(SJ_HOST_EXECUTABLE, env);
    ASSERT_TRUE(result.started);
    EXPECT_TRUE(result.exitedNormally);
    EXPECT_EQ(result.status, 0);
    // Compares the whole output, line end included, so extra text on standard output fails the
    // test. It expects the executable to load the same WebKitGTK as this test program.
    EXPECT_EQ(result.output, probeLine(loadedWebkit()));
    EXPECT_EQ(parseProbe(result), loadedWebkit());

    // A program that starts and then fails must be told apart from one that could not start, yet
    // neither gives a version.
    auto failing = runProbe("/bin/false", {});
    EXPECT_TRUE(failing.started);
    EXPECT_EQ(failing.status, 1);
    EXPECT_FALSE(parseProbe(failing));
}

}  // namespace
}  // namespace host
