/*
 * Starts the game on a headless surface and checks what that leaves behind; both tests reach one
 * shared game through game(), so what the first starts is still there for the second.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "src/app/app.h"
#include "src/platform/native/native.h"
#include "src/platform/visibility.h"

namespace app {
namespace {

TEST(Start, ClearsTheStageAndAnnouncesTheVersion) {
    platform::native::HeadlessSurface surface({390, 844});
    // The log outlives a single start, so it is emptied first and the checks below see this
    // start's entries alone.
    platform::native::pageLog() = {};

    ASSERT_TRUE(start(surface));
    EXPECT_EQ(surface.lastClear(), STAGE_CLEAR);
    EXPECT_EQ(platform::native::pageLog().started, GAME_VERSION);
    EXPECT_TRUE(platform::native::pageLog().failures.empty());
    // The content is read and the stores hold the stored (here: fresh) game.
    ASSERT_TRUE(game().content && game().store);
    EXPECT_EQ(game().content->symbols.size(), 25u);
    EXPECT_FALSE(game().store->get().active);
}

TEST(Start, HidingThePageStopsThePlayClockAndShowingItStartsItAgain) {
    // Run on its own, this test finds no controller yet and has to start the game itself.
    if (!game().controller) {
        platform::native::HeadlessSurface surface({390, 844});
        ASSERT_TRUE(start(surface));
    }
    game().controller->startRun(5);
    ASSERT_TRUE(game().clock.running());
    platform::testing::hide(true);
    EXPECT_FALSE(game().clock.running());
    platform::testing::hide(false);
    EXPECT_TRUE(game().clock.running());
    // The diagnostics carry the audio's status.
    std::vector<state::DiagnosticsRow> rows;
    game().page->diagnostics([&](std::vector<state::DiagnosticsRow> r) { rows = std::move(r); });
    auto audio = std::find_if(rows.begin(), rows.end(), [](const state::DiagnosticsRow& row) { return row.name == "Audio"; });
    // An absent row ends the test here, because the next check reads through the iterator.
    ASSERT_NE(audio, rows.end());
    EXPECT_FALSE(audio->value.empty());
}

}  // namespace
}  // namespace app
