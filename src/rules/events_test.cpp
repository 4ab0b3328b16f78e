#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "src/rules/event_json.h"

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

// An event carries its own type's record: one laid out by type alone has it at its defaults, and a
// record of another type is refused rather than read as the wrong fields later.
TEST(EventFields, EachTypeCarriesItsOwnRecord) {
    for (EventType type : eventTypes()) {
        RunEvent e(type);
        EXPECT_EQ(e.fields.index(), emptyFields(type).index()) << type;
        EXPECT_NO_THROW(RunEvent(type, emptyFields(type))) << type;
    }
    EXPECT_NE(RunEvent(EventType::Won).get<NoFields>(), nullptr);
    EXPECT_THROW(RunEvent(EventType::Hit, GoreFields{.slot = 1, .damage = 2}), std::invalid_argument);
    EXPECT_THROW(RunEvent(EventType::Won, HitFields{}), std::invalid_argument);
    EXPECT_THROW(RunEvent(EventType::Nudged, NoFields{}), std::invalid_argument);
    // The same record serves every event of its family.
    EXPECT_EQ(RunEvent(EventType::Rerolled, ReelFields{.reel = 2}).as<ReelFields>().reel, 2);
    EXPECT_EQ(RunEvent(EventType::SkyEnd).fields.index(), RunEvent(EventType::DropEnd).fields.index());
}

// The digest reads the fields as JSON under their stored names: flags told only when set, a missing
// card or hit as null, a grid by its cells, last rites' grids by their kinds alone.
TEST(EventFields, ReadAsJsonUnderTheirStoredNames) {
    content::SymbolDef dust;
    dust.id = "dust";
    Grid grid{SymbolInstance{.uid = 7, .def = &dust, .tier = 1}, std::nullopt};
    struct Case {
        const char* name;
        RunEvent event;
        const char* json;
    };
    const Case cases[] = {
        {"an event without fields", RunEvent(EventType::Won), "{}"},
        {"a bust without a reprieve", RunEvent(EventType::Busted), "{}"},
        {"a reprieve", RunEvent(EventType::Busted, BustedFields{.reprieve = true}), R"({"reprieve":true})"},
        {"pins that stayed", RunEvent(EventType::Pinned, PinnedFields{.slots = {4, 1}}), R"({"slots":[4,1]})"},
        {"pins that walked", RunEvent(EventType::Pinned, PinnedFields{.slots = {}, .walked = true}), R"({"slots":[],"walked":true})"},
        {"a spin", RunEvent(EventType::Spun, SpunFields{.coins = 9, .hp = 30, .cost = 3, .respin = false}),
         R"({"coins":9,"cost":3,"hp":30,"respin":false})"},
        {"a cascade's factor", RunEvent(EventType::Tumbled, TumbledFields{.step = 2, .x = 2}), R"({"step":2,"x":2.0})"},
        {"a golden card", RunEvent(EventType::HuntShot, HuntShotFields{.slot = 3, .action = std::nullopt, .value = 4}),
         R"({"action":null,"multiplier":1,"remaining":0,"slot":3,"totals":{"guard":0,"pays":0,"shoot":0},"value":4})"},
        {"a missed draw", RunEvent(EventType::DuelDraw, DuelDrawFields{.clean = 1, .draws = 2}),
         R"({"clean":1,"draws":2,"hit":null,"multiplier":0,"totals":{"guard":0,"pays":0,"shoot":0}})"},
        {"a round's start", RunEvent(EventType::BuffaloStart, BuffaloStartFields{.coins = 5, .hp = 8, .grid = grid}),
         R"({"coins":5,"grid":[{"kind":"dust","tier":1,"uid":7},null],"hp":8})"},
        {"last rites", RunEvent(EventType::LastRites, LastRitesFields{.outcome = "gold", .before = grid, .after = {}, .targets = {1}}),
         R"({"after":[],"before":["dust",null],"outcome":"gold","targets":[1]})"},
        {"a lucky shot", RunEvent(EventType::Volley, VolleyFields{.shots = {{.slot = 1, .from = 0, .damage = 5, .blocked = 1, .lucky = 0.5}, {}}}),
         R"({"shots":[{"blocked":1,"damage":5,"from":0,"lucky":0.5,"slot":1},{"blocked":0,"damage":0,"from":0,"slot":0}]})"},
    };
    for (const Case& c : cases) EXPECT_EQ(eventFieldsJson(c.event).dump(), c.json) << c.name;
}

}  // namespace
}  // namespace rules
