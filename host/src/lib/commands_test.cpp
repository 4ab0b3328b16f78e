/*
 * Tests the bridge's command layer with literal tables: invite checking, the diagnostics rows
 * built from given facts, whole messages run to a reply, and the start of the link opener. Most
 * tests need no real system, since the facts are filled in by hand and a recording object stands
 * in for the effects, so a test can see both the reply and what the command did. The opener test
 * is the exception: it starts a real child process, and for that it changes the PATH and file mask
 * of the test process and puts both back.
 */
#include "host/src/lib/commands.h"
#include "host/src/lib/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

namespace host {
namespace {

using testing::ElementsAre;
using testing::Pair;

// The refusals cover each way a near miss could slip through: nothing after the prefix, a
// character outside the allowed set (space, slash, query, trailing newline, the two UTF-8 bytes of
// an accented letter), and a prefix that differs in scheme, host or letter case.
TEST(Commands, OnlyInviteLinksPass) {
    struct Case {
        std::string url;
        bool valid;
    } cases[] = {
        {"https://discord.gg/", false},
        {"https://discord.gg/abc-DEF_123", true},
        {"https://discord.gg/a", true},
        {"https://discord.gg/abc def", false},
        {"https://discord.gg/abc/def", false},
        {"https://discord.gg/abc?x=1", false},
        {"https://discord.gg/abc\n", false},
        {"https://discord.gg/ab\xc3\xa9", false},
        {"http://discord.gg/abcdef", false},
        {"https://discord.gx/abcdef", false},
        {"https://evil.example/abcdef", false},
        {"HTTPS://DISCORD.GG/abc", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isInvite(c.url), c.valid) << c.url;
}

// The host's line as this build names it: "scorvane-jubilo 1.0.2".
const std::string HOST_LINE = std::string(IDENTITY.executable) + " " + std::string(IDENTITY.version);

// The least set of facts the tests share. The optional files, the maps, the sandbox note and the
// environment stay empty, so each row about them in a test comes from what that test adds.
DiagnosticsFacts plainFacts() {
    DiagnosticsFacts f;
    f.shell = {"Host", HOST_LINE};
    f.webkitVersion = "2.50.6";
    f.os = "linux";
    f.architecture = "x86_64";
    return f;
}

// Drops the values, so a test can demand that a row is absent whatever its value would have been.
std::vector<std::string> labels(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.first);
    return out;
}

TEST(Commands, DiagnosticsOfAPlainInstall) {
    auto f = plainFacts();
    // Three traps in one text: the NAME line must not be taken for the pretty name, the quotes and
    // the carriage return must go, and the first PRETTY_NAME wins over the second.
    f.osRelease = "NAME=\"Debian GNU/Linux\"\r\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\r\nPRETTY_NAME=second\n";
    f.kernelRelease = " 6.1.0-18-amd64\n";
    // Two entries must leave no trace: the compositing switch is set but empty, so it gets no row,
    // and APPIMAGE without APPDIR still counts as an installed package.
    f.env = {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "GNOME"}, {"GDK_BACKEND", "wayland"},
             {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}, {"WEBKIT_DISABLE_COMPOSITING_MODE", ""}, {"APPIMAGE", "/x.AppImage"}};
    // The glib line comes first here, yet the WebKitGTK row is expected first, so the rows do not
    // follow the order of the maps. The library mapped twice gives one row, and the heap line
    // gives none.
    f.maps =
        "7f00-7f01 r--p 00000000 08:01 1 /usr/lib/x86_64-linux-gnu/libglib-2.0.so.0.7400.6\n"
        "7f01-7f02 r--p 00000000 08:01 2 /usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0.19.9\n"
        "7f02-7f03 r--p 00000000 08:01 2 /usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0.19.9\n"
        "7f03-7f04 r--p 00000000 00:00 0 [heap]\n";
    // The version is picked out by its form: "x86_64" is passed over and "550.54.14" is taken.
    f.nvidiaVersion = "NVRM version: NVIDIA UNIX x86_64 Kernel Module  550.54.14  Thu Feb 22 2024\n";
    // ElementsAre fixes the order and the number of rows, so a new or moved row in the report
    // fails here.
    EXPECT_THAT(diagnosticsRows(f),
                ElementsAre(Pair("Host", HOST_LINE), Pair("Webview", "2.50.6"), Pair("OS", "linux x86_64"),
                            Pair("Distro", "Debian GNU/Linux 12 (bookworm)"), Pair("Kernel", "6.1.0-18-amd64"),
                            Pair("Session", "wayland"), Pair("Desktop", "GNOME"),
                            Pair("Package", "installed (deb/rpm or built from source)"),
                            Pair("libwebkit2gtk", "/usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0.19.9 (system)"),
                            Pair("libglib", "/usr/lib/x86_64-linux-gnu/libglib-2.0.so.0.7400.6 (system)"),
                            Pair("NVIDIA driver", "550.54.14"), Pair("WEBKIT_DISABLE_DMABUF_RENDERER", "1"),
                            Pair("GDK_BACKEND", "wayland")));
}

// Each case states only the rows it is about: `mustHave` is compared by label and value,
// `mustLack` by label alone. Rows in neither list are not checked, so unrelated additions to the
// report leave these cases passing.
TEST(Commands, DiagnosticsRowsFollowTheSetup) {
    struct Case {
        const char* what;
        Env env;
        std::optional<std::string> osRelease, nvidia;
        std::string maps;
        std::vector<Row> mustHave;
        std::vector<std::string> mustLack;
    } cases[] = {
        {"no os-release, no NVIDIA", {}, std::nullopt, std::nullopt, "", {{"Session", "x11"}}, {"Distro", "NVIDIA driver", "WebKitGTK from"}},
        {"unquoted pretty name", {}, "PRETTY_NAME=Arch Linux\n", std::nullopt, "", {{"Distro", "Arch Linux"}}, {}},
        {"no pretty name", {}, "NAME=Arch\n", std::nullopt, "", {}, {"Distro"}},
        {"session type wins", {{"XDG_SESSION_TYPE", "tty"}, {"WAYLAND_DISPLAY", "w"}}, std::nullopt, std::nullopt, "",
         {{"Session", "tty"}}, {}},
        {"unreadable NVIDIA version", {}, std::nullopt, "odd", "", {{"NVIDIA driver", "unknown"}}, {}},
        {"AppImage on its own WebKitGTK", {{"APPDIR", "/tmp/.mount_x"}, {"APPIMAGE", "/home/a/Game.AppImage"}}, std::nullopt,
         std::nullopt, "1-2 r--p 0 0 0 /tmp/.mount_x/usr/lib/libsoup-3.0.so.0\n1-2 r--p 0 0 0 /tmp/.mount_xy/libgtk-3.so.0\n",
         {{"Package", "AppImage (/home/a/Game.AppImage)"}, {"WebKitGTK from", "the AppImage"},
          {"libsoup", "/tmp/.mount_x/usr/lib/libsoup-3.0.so.0 (AppImage)"},
          {"libgtk-3", "/tmp/.mount_xy/libgtk-3.so.0 (AppImage)"}},
         {"AppImage's WebKitGTK"}},
        {"AppImage restarted on the system's", {{"APPDIR", "/tmp/.mount_x"}, {"EMBERLANE_SYSTEM_WEBKIT", "1"},
                                                {"EMBERLANE_BUNDLED_WEBKIT_VERSION", "2.48"}},
         std::nullopt, std::nullopt, "1-2 r--p 0 0 0 /usr/lib/libsoup-3.0.so.0\n",
         {{"Package", "AppImage"}, {"WebKitGTK from", "the system (newer than the AppImage's)"},
          {"AppImage's WebKitGTK", "2.48"}, {"libsoup", "/usr/lib/libsoup-3.0.so.0 (system)"}},
         {}},
        {"AppImage kept by the user", {{"APPDIR", "/a"}, {"EMBERLANE_BUNDLED_WEBKIT", "1"}}, std::nullopt, std::nullopt, "",
         {{"WebKitGTK from", "the AppImage (EMBERLANE_BUNDLED_WEBKIT set)"}}, {}},
        {"unreadable values count as unset", {{"XDG_CURRENT_DESKTOP", "bad\xff"}, {"GDK_BACKEND", "\xfe"}}, std::nullopt,
         std::nullopt, "", {}, {"Desktop", "GDK_BACKEND"}},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so no fact carries over from the case before.
        auto f = plainFacts();
        f.env = c.env;
        f.osRelease = c.osRelease;
        f.nvidiaVersion = c.nvidia;
        f.maps = c.maps;
        auto rows = diagnosticsRows(f);
        for (const auto& row : c.mustHave) EXPECT_THAT(rows, testing::Contains(row)) << c.what;
        for (const auto& label : c.mustLack) EXPECT_THAT(labels(rows), testing::Not(testing::Contains(label))) << c.what;
    }
}

// Stands in for the application: it counts quits and keeps the links instead of acting on them.
// The effects it hands out point back to it, so it must outlive their use.
struct Recorder {
    int quits = 0;
    std::vector<std::string> opened;
    // Nothing means the opener succeeds; a text is the system error it reports.
    std::optional<std::string> openError;
    CommandEffects effects() {
        return {[this] { ++quits; },
                [this](const std::string& url) {
                    // Noted before the result is returned, so a link whose opening fails is
                    // recorded too.
                    opened.push_back(url);
                    return openError;
                },
                plainFacts};
    }
};

// A refused message must also have no effect, so each case checks the quits and links besides the
// reply. A url that is a number and a message with no arguments get the same refusal as a bad
// link, while valid JSON that is not an object counts as unreadable.
TEST(Commands, BridgeMessagesRunTheirCommand) {
    struct Case {
        std::string message;
        Reply expected;
        int quits;
        std::vector<std::string> opened;
    } cases[] = {
        {R"({"cmd":"quit","args":{}})", {true, "null"}, 1, {}},
        {R"({"cmd":"open_link","args":{"url":"https://discord.gg/abc-DEF_123"}})", {true, "null"}, 0, {"https://discord.gg/abc-DEF_123"}},
        {R"({"cmd":"open_link","args":{"url":"https://discord.gg/"}})", {false, "not a Discord invite"}, 0, {}},
        {R"({"cmd":"open_link","args":{"url":42}})", {false, "not a Discord invite"}, 0, {}},
        {R"({"cmd":"open_link"})", {false, "not a Discord invite"}, 0, {}},
        {R"({"cmd":"read_file","args":{"path":"/etc/passwd"}})", {false, "the host has no command \"read_file\""}, 0, {}},
        {R"(not json)", {false, "the host's bridge got a message it cannot read"}, 0, {}},
        {R"(["quit"])", {false, "the host's bridge got a message it cannot read"}, 0, {}},
    };
    for (const auto& c : cases) {
        Recorder r;
        auto reply = runCommand(c.message, r.effects());
        EXPECT_EQ(reply.ok, c.expected.ok) << c.message;
        EXPECT_EQ(reply.text, c.expected.text) << c.message;
        EXPECT_EQ(r.quits, c.quits) << c.message;
        EXPECT_EQ(r.opened, c.opened) << c.message;
    }
    // The opener's error text must reach the page unchanged as the reply.
    Recorder failing;
    failing.openError = "Failed to execute child process";
    EXPECT_EQ(runCommand(R"({"cmd":"open_link","args":{"url":"https://discord.gg/x"}})", failing.effects()).text,
              "Failed to execute child process");
    // The temporary recorder lives until the end of this full expression, which is long enough
    // because the command is answered before `runCommand` returns.
    auto report = runCommand(R"({"cmd":"diagnostics"})", Recorder().effects());
    ASSERT_TRUE(report.ok);
    auto rows = nlohmann::json::parse(report.text);
    ASSERT_TRUE(rows.is_array());
    // Row 0 is the host's own line, so the webview comes at index 1.
    EXPECT_EQ(rows[1], nlohmann::json::array({"Webview", "2.50.6"}));
}

// Wraps the arrays in 26 characters plus the command's name, so "open_link" at depth 60000 gives
// 35 + 2 * 60000 = 120035 bytes, the figure the refusal must quote. At depth 32000 it gives 64035,
// just under the limit of 65536.
std::string nested(const std::string& command, std::size_t depth) {
    return R"({"cmd":")" + command + R"(","args":{"url":)" + std::string(depth, '[') + std::string(depth, ']') + "}}";
}

// A page script can send any text it likes: a long run of nested arrays once overflowed the host's
// stack while the message was copied. Past the limit a message is not even parsed; within it, deep
// nesting is read in place.
TEST(Commands, HugeOrDeepMessagesAreAnsweredNotFollowed) {
    struct Case {
        std::string what, message;
        Reply expected;
    } cases[] = {
        {"120 KB of nested arrays", nested("open_link", 60000),
         {false, "the host's bridge got a message of 120035 bytes; the most it reads is 65536"}},
        {"just past the limit", R"({"cmd":"quit","pad":")" + std::string(65536, 'x') + R"("})",
         {false, "the host's bridge got a message of 65559 bytes; the most it reads is 65536"}},
        {"32 000 deep within the limit", nested("open_link", 32000), {false, "not a Discord invite"}},
        {"deep arguments of diagnostics", nested("diagnostics", 32000), {true, ""}},
        {"deep and unclosed", R"({"cmd":"quit","args":)" + std::string(65000, '['), {false, "the host's bridge got a message it cannot read"}},
    };
    for (const auto& c : cases) {
        Recorder r;
        auto reply = runCommand(c.message, r.effects());
        EXPECT_EQ(reply.ok, c.expected.ok) << c.what;
        // An empty expected text means only `ok` is checked, as for the diagnostics report, whose
        // full text is tested elsewhere.
        if (!c.expected.text.empty()) {
            EXPECT_EQ(reply.text, c.expected.text) << c.what;
        }
        // Holds even for the cases that name "quit": one is too long and the other never closes
        // its arrays, so neither may run.
        EXPECT_EQ(r.quits, 0) << c.what;
        EXPECT_TRUE(r.opened.empty()) << c.what;
    }
}

TEST(Commands, DiagnosticsEndWithTheSandboxNote) {
    auto f = plainFacts();
    EXPECT_THAT(labels(diagnosticsRows(f)), testing::Not(testing::Contains("Web sandbox")));
    f.sandbox = "off (inside an AppImage)";
    // Adds a variable that has a row of its own, to show that the note still comes after the
    // environment rows.
    f.env = {{"GDK_BACKEND", "x11"}};
    auto rows = diagnosticsRows(f);
    EXPECT_EQ(rows.back(), Row("Web sandbox", "off (inside an AppImage)"));
    EXPECT_EQ(rows[rows.size() - 2], Row("GDK_BACKEND", "x11"));
}

// The opener gets the link as its one argument, with no shell in between.
TEST(Commands, LinkOpenerIsStartedDirectly) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("sj-opener-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto log = dir / "args";
    {
        // The inner scope closes the script before it is started: until then its text may not be
        // on disk, and Linux refuses to execute a file that is open for writing.
        std::ofstream script(dir / "xdg-open");
        script << "#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; umask; } > '" << log.string() << ".tmp'\n/bin/mv '"
               << log.string() << ".tmp' '" << log.string() << "'\n";
    }
    chmod((dir / "xdg-open").c_str(), 0755);
    // Copied into a string because the later `setenv` calls may invalidate the pointer `getenv`
    // returns.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", dir.c_str(), 1);
    // The host keeps a strict mask for itself; the browser gets the player's own.
    mode_t hostMask = umask(077);
    // Started under mask 077 but given 022, so the mask in the log shows which of the two the
    // child received.
    auto started = startLinkOpener("https://discord.gg/abc-DEF_123", 022);
    umask(hostMask);
    // A folder that does not exist, so no "xdg-open" can be found and the start must fail with an
    // error text.
    setenv("PATH", (dir / "none").c_str(), 1);
    auto missing = startLinkOpener("https://discord.gg/abc");
    setenv("PATH", oldPath.c_str(), 1);

    EXPECT_EQ(started, std::nullopt);
    // The opener is not waited for, so the log may appear after the call returns; this polls for
    // up to 100 * 50 ms, or 5 seconds. If it never appears, the text below is empty and the
    // comparison fails.
    for (int i = 0; i < 100 && !std::filesystem::exists(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One argument line shows that the link arrived whole and alone; "0022" is the mask passed in,
    // not the host's 0077.
    EXPECT_EQ(text, "https://discord.gg/abc-DEF_123\n0022\n");
    ASSERT_TRUE(missing.has_value());
    EXPECT_THAT(*missing, testing::HasSubstr("xdg-open"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace host
