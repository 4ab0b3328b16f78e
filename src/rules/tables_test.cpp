#include <gtest/gtest.h>

#include <stdexcept>

#include "src/rules/rules.h"
#include "src/rules/testing/fixture.h"

namespace rules {
namespace {

// One copy of the content for the whole game: installing it again is nothing, installing another is
// refused and leaves the one in use; a scope's tables are gone with the scope.
TEST(Tables, TheGamesTablesAreInstalledOnceAndAScopesTablesLeaveWithIt) {
    testing::useFixture();
    const std::shared_ptr<const Tables> base = currentTables();
    EXPECT_NO_THROW(installTables(base));
    EXPECT_THROW(installTables(makeTables(testing::shippedLikeContent())), std::logic_error);
    EXPECT_THROW(installTables(nullptr), std::invalid_argument);
    EXPECT_EQ(currentTables(), base);
    {
        const testing::WithShipped shipped;
        EXPECT_EQ(currentTables(), testing::shippedTables());
        EXPECT_NE(&tables(), base.get());
        {
            const TablesInUse inner(base);
            EXPECT_EQ(&tables(), base.get());
        }
        EXPECT_EQ(currentTables(), testing::shippedTables());
    }
    EXPECT_EQ(currentTables(), base);
}

// The charm modifiers are memoised by the tables too: the same charms fold by the numbers of the
// tables in use, and a reference handed out stays good while other runs fold theirs.
TEST(Tables, TheCharmModifiersFollowTheTablesInUse) {
    testing::useFixture();
    RunPtr run = testing::lineRun({{"six-shooter", "six-shooter", "six-shooter"}, 3, 1, {"branding-iron"}});
    const Mods& held = mods(*run);
    const int sticky = held.stickyWilds;
    for (int i = 0; i < 5000; ++i) {
        rules::Run other = *run;
        other.charms = share(std::vector<std::string>{"branding-iron", std::to_string(i)});
        mods(other);
    }
    EXPECT_EQ(held.stickyWilds, sticky);
    EXPECT_EQ(&mods(*run), &held);
    content::Content changed = *testing::shippedLikeContent();
    const TablesInUse other(makeTables(std::make_shared<const content::Content>(std::move(changed))));
    EXPECT_NE(&mods(*run), &held);
    EXPECT_EQ(mods(*run).stickyWilds, sticky);
}

}  // namespace
}  // namespace rules
