#include <gtest/gtest.h>

#include "src/state/state.h"

namespace state {
namespace {

struct SettingsCase {
    const char* stored;
    Settings expected;
};

Settings with(void (*change)(Settings&)) {
    Settings s;
    change(s);
    return s;
}

TEST(Settings, StoredRecordsLoadWithDefaultsAndTheOldMutedSwitch) {
    const SettingsCase cases[] = {
        {R"({})", Settings{}},
        {R"({"music":false,"soundLevel":1,"speed":"fast","calm":true})", with([](Settings& s) {
             s.music = false;
             s.soundLevel = 1;
             s.speed = "fast";
             s.calm = true;
         })},
        // Unknown fields are dropped; missing ones defaulted.
        {R"({"saver":true,"volume":3})", with([](Settings& s) { s.saver = true; })},
        // The old single switch turns both music and sounds off, whatever they say.
        {R"({"muted":true,"music":true,"musicLevel":0.7})", with([](Settings& s) {
             s.music = s.sounds = false;
             s.musicLevel = 0.7;
         })},
        {R"({"muted":false,"sounds":false})", with([](Settings& s) { s.sounds = false; })},
        // A wrong type or a value out of range replaces the whole record by the defaults.
        {R"({"music":"yes","calm":true})", Settings{}},
        {R"({"musicLevel":1.5,"calm":true})", Settings{}},
        {R"({"soundLevel":-0.1})", Settings{}},
        {R"({"speed":"ludicrous","calm":true})", Settings{}},
        {R"({"muted":1,"calm":true})", Settings{}},
        {R"([true])", Settings{}},
        {R"("loud")", Settings{}},
    };
    for (const SettingsCase& c : cases) {
        EXPECT_EQ(loadSettings(Json::parse(c.stored)), c.expected) << c.stored;
    }
}

TEST(Settings, TheStoredFormLoadsAsItself) {
    Settings s;
    s.music = false;
    s.musicLevel = 0.35;
    s.speed = "slow";
    EXPECT_EQ(loadSettings(Json::parse(storedSettingsText(s))), s);
}

}  // namespace
}  // namespace state
