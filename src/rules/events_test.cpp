/*
 * Walks every event type through its name and back, then pins a few names by hand. The round trip
 * alone would still pass if two rows were swapped, which is why some pairs are written out.
 */
#include <gtest/gtest.h>

#include <set>

#include "src/rules/events.h"

namespace rules {
namespace {

// The digest reads events by these names: each type keeps its own, and the names read back.
TEST(EventType, EveryTypeKeepsItsNameAndReadsBackFromIt) {
    std::set<std::string_view> names;
    for (EventType type : eventTypes()) {
        std::string_view name = eventName(type);
        ASSERT_FALSE(name.empty()) << static_cast<int>(type);
        // insert reports false when the name is already in the set, which reveals a duplicate.
        EXPECT_TRUE(names.insert(name).second) << name << " names two events";
        EXPECT_EQ(eventNamed(name), type) << name;
    }
    EXPECT_EQ(eventTypes().size(), 64u);
    struct Case {
        EventType type;
        const char* name;
    };
    const Case named[] = {
        {EventType::Spun, "spun"},          {EventType::TurnCoins, "turn-coins"},
        {EventType::LastRitesSnuffed, "last-rites-snuffed"}, {EventType::StampedeFinish, "stampede-finish"},
        {EventType::WheelSpun, "wheel-spun"}, {EventType::Wheeled, "wheeled"},
    };
    for (const Case& c : named) EXPECT_EQ(eventName(c.type), c.name);
    // Names match whole and by case, so near misses find nothing.
    for (const char* unknown : {"", "spin", "Spun", "turn_coins"}) EXPECT_EQ(eventNamed(unknown), std::nullopt) << unknown;
}

}  // namespace
}  // namespace rules
