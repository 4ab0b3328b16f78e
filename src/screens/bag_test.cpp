// The bag panel: the sub line, each suit's odds, the tiles by kind and tier, the help of what is
// hovered or picked, and the cut where free burials remain.
#include "src/screens/bag_parts.h"
#include "src/screens/church_testing.h"
#include "src/rules/testing/fixture.h"

#include <fmt/format.h>

namespace screens::testing {
namespace {

// The bag's help card and footer buttons are the trail's, keyed "help", "cut" and "close".
std::string helpOf(const engine::Descriptor& d, std::string_view field) {
    // A missing card comes back as a readable phrase, so the expectation fails with a clear
    // message instead of a null dereference.
    const engine::Descriptor* help = instance(d, "trail-help", "help");
    return help ? text(*help, field) : "no help card";
}
std::string buttonState(const engine::Descriptor& d, std::string_view key) {
    const engine::Descriptor* b = instance(d, "trail-btn", key);
    return b ? text(*b, "state") : "no such button";
}

// Tier comes last and defaults to 0, so {"prickly-pear", 3} means three plain ones and
// {"gold-nugget", 1, 1} one upgraded.
struct Held {
    const char* kind;
    int count, tier = 0;
};

// A run on the map with this bag, these free burials and these symbols broken this fight.
struct OnMap : Opening {
    OnMap(const std::vector<Held>& bag, int removals, int broken = 0, bool practice = false) {
        // The run has to exist and be past the church before it is edited below, so these calls
        // come first.
        h.call("rideAs", {"cowboy"});
        h.call("leaveChurch", {false});
        const content::Content& content = *rules::tables().content;
        rules::RunPtr run = rules::testing::edited(h.store.get().run, [&](rules::Run& r, rules::Fight& f) {
            rules::Bag symbols;
            // Uids run upward from 1000 in bag order, which lets the broken list below name
            // symbols by position: one broken means uid 1000, the first Prickly Pear of TEN. The
            // broken count must not exceed the bag's size, or it names uids nobody holds.
            int uid = 1000;
            for (const Held& held : bag)
                for (int i = 0; i < held.count; ++i) symbols.push_back({uid++, &content.symbolById(held.kind), 0, 0, held.tier, 0});
            for (int i = 0; i < broken; ++i) f.broken.push_back(1000 + i);
            // The run holds its bag as shared and const, so a new bag is built whole and swapped
            // in.
            r.bag = std::make_shared<const rules::Bag>(std::move(symbols));
            r.removals = removals;
            r.practice = practice;
        });
        state::GamePatch patch;
        patch.run = run;
        h.store.set(std::move(patch));
        // Opened after the edited run is stored, so the panel is drawn from the new bag.
        h.call("openBag");
    }
};

// Ten symbols in four tiles, six of them not Dust. The nugget is upgraded, to cover the tier in
// keys and states.
const std::vector<Held> TEN = {{"prickly-pear", 3}, {"six-shooter", 2}, {"gold-nugget", 1, 1}, {"dust", 4}};

TEST(Bag, ShowsTheBagItsOddsAndItsCut) {
    const std::string lead =
        "10 cards, 4 of them Dust: 6 of 10 can land. Each of the 3 reels draws 3; on a reel, the chance of each suit, and "
        "its symbols' worth to a bonus:";
    struct Case {
        const char* name;
        int removals, broken;
        bool practice;
        std::string sub;
        std::vector<std::string> pcts;  // desert, cowboy, money
        std::string hint;
    };
    // The percentages agree with drawing three different cards from the bag. Three Desert in ten
    // miss with chance 35/120, leaving 71%; two Cowboy miss with 56/120, leaving 53%; one Money
    // misses with 84/120, leaving 30%. With one Pear broken, nine cards remain and Desert has two,
    // so it misses with 35/84 and shows 58%, the same as Cowboy, while Money rises to 33%.
    const Case cases[] = {
        {"no cuts", 0, 0, false, lead, {"71%", "53%", "30%"}, ""},
        // A broken Prickly Pear is out of the draw for the rest of the fight.
        {"two cuts, one broken", 2, 1, false,
         "10 cards, 4 of them Dust: 5 of 9 can land. Each of the 3 reels draws 3; on a reel, the chance of each suit, and "
         "its symbols' worth to a bonus: (1 broken this fight)",
         {"58%", "58%", "33%"}, "Pick a symbol to cut: 2 cuts left"},
        {"one cut", 1, 0, false, lead, {"71%", "53%", "30%"}, "Pick a symbol to cut: 1 cut left"},
        {"practice cuts only the Dust", 1, 0, true, lead, {"71%", "53%", "30%"}, "Pick the Dust to cut: 1 cut left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnMap o(TEN, c.removals, c.broken, c.practice);
        auto d = o.draw(bagScreen);
        ASSERT_TRUE(d);
        EXPECT_EQ(text(*d, "sub"), c.sub);
        auto suits = all(*d, "bag-suit");
        ASSERT_EQ(suits.size(), 3u);
        // The worth is compared with what bagOdds gives, so this checks that the panel shows the
        // number, not how it is summed.
        rules::BagOdds odds = rules::bagOdds(o.h.run());
        const char* names[] = {"DESERT", "COWBOY", "MONEY"};
        for (std::size_t i = 0; i < suits.size(); ++i) {
            EXPECT_EQ(text(*suits[i], "name"), names[i]);
            EXPECT_EQ(text(*suits[i], "pct"), c.pcts[i]);
            EXPECT_EQ(text(*suits[i], "worth"), fmt::format("BONUS {}", odds.suits[i].worth));
        }
        EXPECT_EQ(text(*d, "hint"), c.hint);
        EXPECT_EQ(buttonState(*d, "cut"), "off") << "nothing picked, nothing to cut";
        EXPECT_EQ(helpOf(*d, "name"), "YOUR SYMBOLS");
        EXPECT_EQ(helpOf(*d, "text"), "Hover over a symbol, or tap it, to see what it does.");
    }

    OnMap o(TEN, 0);
    auto d = o.draw(bagScreen);
    struct Tile {
        const char* key;
        const char* count;
        const char* state;
    };
    // Listed in the order TEN holds them, since the tiles keep the bag's order. A plain unpicked
    // tile has an empty state.
    const Tile tiles[] = {{"prickly-pear:0", "×3", ""}, {"six-shooter:0", "×2", ""}, {"gold-nugget:1", "×1", "tier-1"}, {"dust:0", "×4", ""}};
    auto shown = all(*d, "trail-tile");
    ASSERT_EQ(shown.size(), 4u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(text(*shown[i], "key"), tiles[i].key);
        EXPECT_EQ(text(*shown[i], "count"), tiles[i].count);
        EXPECT_EQ(text(*shown[i], "state"), tiles[i].state);
    }
    EXPECT_EQ(text(*shown[0], "pic"), "symbol-prickly-pear");

    // Two removals are given on purpose, so the empty hint can come from the bag's size alone.
    OnMap lone({{"prickly-pear", 1}}, 2);
    EXPECT_EQ(text(*lone.draw(bagScreen), "hint"), "") << "a bag of one is never cut";
}

TEST(Bag, HelpFollowsWhatIsHoveredOrPicked) {
    OnMap o(TEN, 0);
    const content::Content& content = o.context.content;
    // A descriptor is a picture of the state at the time of drawing, so the screen is drawn again
    // after a press to see its effect.
    press(instance(*o.draw(bagScreen), "trail-tile", "gold-nugget:1"), "tap");
    auto d = o.draw(bagScreen);
    EXPECT_EQ(text(*instance(*d, "trail-tile", "gold-nugget:1"), "state"), "picked tier-1");
    const content::SymbolDef& nugget = content.symbolById("gold-nugget");
    EXPECT_EQ(helpOf(*d, "name"), "GOLD NUGGET");
    EXPECT_EQ(helpOf(*d, "tag"), content.symbolTagLine(nugget, 1));
    EXPECT_EQ(helpOf(*d, "text"), content.symbolDescription(nugget, 1));

    // Hovering a suit shows its help over the pick; leaving it shows the pick again.
    press(instance(*d, "bag-suit", "desert"), "hover", engine::Value(true));
    // The nugget is still picked here; the hover merely covers its help.
    d = o.draw(bagScreen);
    int worth = rules::bagOdds(o.h.run()).suits[0].worth;
    EXPECT_EQ(helpOf(*d, "name"), fmt::format("DESERT: 71% · BONUS {}", worth));
    // Desert reads as guard here and Cowboy as attack further down, which covers both named stats
    // of statWord.
    EXPECT_EQ(helpOf(*d, "text"),
              fmt::format("71% chance a reel lands at least one Desert or Wild. BONUS {} is the guard your Desert symbols in "
                          "your bag add up to in a bonus. Rarer and upgraded symbols are worth more.",
                          worth));
    press(instance(*d, "bag-suit", "desert"), "hover", engine::Value(false));
    EXPECT_EQ(helpOf(*o.draw(bagScreen), "name"), "GOLD NUGGET");
    // Tapping a suit replaces the nugget as the pick, so its help now shows without a hover.
    press(instance(*o.draw(bagScreen), "bag-suit", "cowboy"), "tap");
    EXPECT_NE(helpOf(*o.draw(bagScreen), "text").find("is the attack your Cowboy symbols"), std::string::npos);
}

TEST(Bag, CutOneIsOffUntilACuttableSymbolIsPickedAndCutsOnce) {
    struct Case {
        const char* name;
        bool practice;
        const char* pick;
        bool cuttable;
    };
    const Case cases[] = {
        {"a symbol held", false, "six-shooter:0", true},
        {"a suit is not a symbol", false, "suit:desert", false},
        {"practice: not the Dust", true, "six-shooter:0", false},
        {"practice: the Dust", true, "dust:0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnMap o(TEN, 2, 0, c.practice);
        // Picks through the controller, so a suit key and a symbol key can share one table of
        // cases.
        o.h.controller.select(c.pick);
        auto d = o.draw(bagScreen);
        EXPECT_EQ(buttonState(*d, "cut"), c.cuttable ? "danger" : "off");
        if (!c.cuttable) continue;
        std::size_t bag = o.h.run().bag->size();
        // Both taps go to the same drawn button, so the second runs the old handler with the old
        // uid.
        press(instance(*d, "trail-btn", "cut"), "tap");
        press(instance(*d, "trail-btn", "cut"), "tap");  // the second tap of a double tap
        // Two removals and, for these picks, at least two copies were there, so a second burial
        // had both the means and a target. Ten symbols become nine and two removals become one.
        EXPECT_EQ(o.h.run().bag->size(), bag - 1);
        EXPECT_EQ(o.h.run().removals, 1);
        EXPECT_EQ(buttonState(*o.draw(bagScreen), "cut"), "off") << "the pick goes with the cut";
    }

    // With no removals a valid pick is not enough to turn the button on.
    OnMap o(TEN, 0);
    o.h.controller.select("six-shooter:0");
    EXPECT_EQ(buttonState(*o.draw(bagScreen), "cut"), "off") << "no free burial left";
    press(instance(*o.draw(bagScreen), "trail-btn", "close"), "tap");
    EXPECT_EQ(o.h.v().panel, state::Panel::None);
    // With the panel closed the guard at the top of bagScreen returns nothing.
    EXPECT_FALSE(o.draw(bagScreen));
}

}  // namespace
}  // namespace screens::testing
