#include <gtest/gtest.h>

#include "src/app/app.h"
#include "src/platform/native/native.h"

namespace app {
namespace {

TEST(Start, ClearsTheStageAndAnnouncesTheVersion) {
    platform::native::HeadlessSurface surface({390, 844});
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

}  // namespace
}  // namespace app
