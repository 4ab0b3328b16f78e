// The content compiled into the program loads, and holds the tables the game is designed around.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>

#include "src/content/content.h"

namespace content {
namespace {

// A ContentError from load() is caught so that its message becomes the failure text, and FAIL()
// leaves the test before the null pointer could be read.
TEST(ShippedContent, LoadsWithTheDesignedTables) {
    std::shared_ptr<const Content> c;
    try {
        c = load();
    } catch (const ContentError& e) {
        FAIL() << e.what();
    }

    struct Row { const char* kind; std::size_t count; };
    std::map<std::string, std::size_t> counts;
    // Copied into a map for lookup by name. A kind that countsByKind doesn't report reads as 0
    // through operator[] and fails its row, while a kind with no row below goes unchecked.
    for (const auto& [kind, count] : countsByKind(*c)) counts[kind] = count;
    for (Row row : {Row{"gunslinger", 9}, Row{"bonusmetric", 9}, Row{"suit", 5}, Row{"rarity", 8}, Row{"symbol", 25},
                    Row{"charm", 48}, Row{"outlaw", 8}, Row{"fury", 1}, Row{"target", 1}, Row{"step", 30}, Row{"spin", 4},
                    Row{"page", 4}, Row{"place", 19}, Row{"trophy", 10}, Row{"herd", 1}, Row{"coin", 3}, Row{"cheer", 4},
                    Row{"rest", 1}, Row{"gap", 7}, Row{"heat", 3}, Row{"sound", 227}, Row{"mixer", 1},
                    Row{"ambience", 2}, Row{"scene", 3}, Row{"link", 1}}) {
        EXPECT_EQ(counts[row.kind], row.count) << row.kind;
    }

    int bag = 0;
    std::vector<std::string> basic;
    for (const SymbolDef& s : c->symbols) {
        // Adds up the copies of each symbol, so the 20 below is the size of the starting bag, not
        // the number of different symbols.
        bag += s.start;
        if (s.basic) basic.push_back(s.id);
    }
    EXPECT_EQ(bag, 20);
    // Vector equality also checks order, so moving a basic symbol within the content fails here
    // even if the set is unchanged.
    EXPECT_EQ(basic, (std::vector<std::string>{"prickly-pear", "longhorn-skull", "six-shooter", "dynamite", "gatling-gun",
                                               "sheriff-star", "gold-nugget", "diamond"}));
    EXPECT_EQ(c->outlawAt(7).fury->at, 50);
    // This is the sentence makeMove writes for `feast` with 8 and 10, so rewording it there means
    // changing it here.
    EXPECT_EQ(c->outlawAt(1).turns[2].text, "Heals 8 and steals 10");
    EXPECT_EQ(c->practiceTarget().id, "tin-cans");
    // The painted scenes: the fight street's two rows of 422 with 600 px wings, the map's street column.
    const SceneDef& battle = *c->scenes.find("battle");
    EXPECT_EQ(std::make_tuple(battle.width, battle.size("height"), battle.pieceHeight, battle.size("wing"), battle.size("horizon-y")),
              std::make_tuple(390.0, 844.0, 422.0, 600.0, 240.0));
    EXPECT_EQ(c->scenes.find("map-sky")->width, 1590);
    EXPECT_EQ(c->scenes.find("map")->size("plaza-x"), 195);
    EXPECT_EQ(c->scenes.find("map")->plazaY, -15);
    EXPECT_EQ(c->charmDescription(c->charmById("homestead")),
              "Desert and Money count as one suit for chains and same-suit bonuses within your line.");
    EXPECT_EQ(c->riskText(*c->places.find("cursed-mine")), "+3 Fool's Gold in your bag");
    std::size_t forks = 0;
    // Sums the upper bound of every gap, so the total stays 11 if one gap gains a fork and another
    // loses one.
    for (const GapDef& g : c->gaps) forks += g.max;
    EXPECT_EQ(forks, 11u);
}

}  // namespace
}  // namespace content
