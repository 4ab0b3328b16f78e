/*
 * Checks the order and merging of the diagnostics report on hand-made sections, then a GamePage
 * against the platform's test doubles. The report tests compare whole row lists, so a misplaced
 * heading or an extra row fails them.
 */
#include <gtest/gtest.h>

#include "src/app/game_page.h"
#include "src/platform/host.h"

namespace app {
namespace {

using Rows = std::vector<state::DiagnosticsRow>;

platform::shell::Section section(std::string heading, std::vector<platform::shell::Row> rows) {
    return {std::move(heading), std::move(rows)};
}

TEST(DiagnosticsReport, HostAndGraphicsFollowTheBrowserAndOtherSectionsJoinOrComeLast) {
    // SCREEN is given twice to show merging, Session has no value, and EMPTY has no rows.
    ReportParts parts{
        {section("BUILD", {{"Version", "1.0.2"}}), section("BROWSER", {{"Webview", "WebKit"}}), section("SCREEN", {{"Touch", "no"}})},
        std::vector<platform::shell::Row>{{"Distro", "Debian"}, {"Session", ""}},
        {{"WebGL", "2"}},
        {section("SCREEN", {{"Safe area", "0 0 0 0"}}), section("AUDIO", {{"Audio", "running"}}), section("EMPTY", {})}};
    // The second SCREEN's row follows the first one's, Session reads "unknown", and EMPTY leaves
    // no heading behind.
    EXPECT_EQ(diagnosticsReport(parts), (Rows{{"BUILD", ""}, {"Version", "1.0.2"}, {"BROWSER", ""}, {"Webview", "WebKit"},
                                             {"DESKTOP", ""}, {"Distro", "Debian"}, {"Session", "unknown"},
                                             {"GRAPHICS", ""}, {"WebGL", "2"},
                                             {"SCREEN", ""}, {"Touch", "no"}, {"Safe area", "0 0 0 0"},
                                             {"AUDIO", ""}, {"Audio", "running"}}));
}

TEST(DiagnosticsReport, ABrowserHasNoDesktopSection) {
    ReportParts parts{{section("BROWSER", {{"Browser", "Chromium 120"}}), section("OFFLINE", {{"Online", "yes"}})}, std::nullopt,
                      {{"WebGL", "none"}}, {}};
    // With no host rows, GRAPHICS comes directly after BROWSER and still ahead of OFFLINE.
    EXPECT_EQ(diagnosticsReport(parts), (Rows{{"BROWSER", ""}, {"Browser", "Chromium 120"}, {"GRAPHICS", ""}, {"WebGL", "none"},
                                             {"OFFLINE", ""}, {"Online", "yes"}}));
}

TEST(GamePage, TheShellsToolsGoToThePagesShellAndTheReportGathersItsSections) {
    // The record of asked tools outlives a single test, so it is emptied before the exact
    // comparison below.
    platform::shell::testing::asked().clear();
    platform::shell::testing::sections() = {section("BROWSER", {{"Browser", "test"}})};
    platform::host::testing::installBridge(nullptr);
    GamePage page;
    page.promptInstall();
    page.resumeOfflineCopy();
    page.checkForUpdates();
    page.startUpdate();
    page.dismissUpdate();
    EXPECT_EQ(platform::shell::testing::asked(),
              (std::vector<std::string>{"promptInstall", "resumeOfflineCopy", "checkForUpdates", "startUpdate", "dismissUpdate"}));
    Rows got;
    // The rows are checked right after this call, so the test relies on the callback having run
    // before diagnostics() returns.
    page.diagnostics([&](Rows rows) { got = std::move(rows); });
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[0], (state::DiagnosticsRow{"BROWSER", ""}));
    // Index 2 because BROWSER takes two rows, its heading and its single entry, and no DESKTOP
    // section comes between.
    EXPECT_EQ(got[2], (state::DiagnosticsRow{"GRAPHICS", ""}));
    // The page was made without an engine, yet the audio row is still there, carrying the
    // "unavailable" text.
    EXPECT_EQ(got.back().name, "Audio");
}

}  // namespace
}  // namespace app
