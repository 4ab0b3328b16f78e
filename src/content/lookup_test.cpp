// The lookups and texts the rest of the game reads, and the records' derived fields, on the minimal content.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/content/fixture_test.h"

namespace content {
namespace {

// Each test gets its own freshly loaded minimal content, since GoogleTest builds a new fixture
// object per test. load also cross-checks, so a mistake in the minimal content makes every test on
// this fixture fail during setup, before its body runs.
class Lookup : public ::testing::Test {
protected:
    std::shared_ptr<const Content> c = load(testing::minimalContent());

    // Returns the ContentError's message, or an empty string if nothing was thrown, so a lookup
    // that wrongly succeeds shows up as a text mismatch. Other exception types pass through to
    // GoogleTest.
    std::string failure(const std::function<void()>& f) {
        try {
            f();
            return "";
        } catch (const ContentError& e) {
            return e.what();
        }
    }
};

// The full messages are compared, so these expectations also fix the order of the ids. Adding or
// moving a symbol, charm or trophy in the minimal content means updating them.
TEST_F(Lookup, ByIdFailsLoudlyWithTheKnownIds) {
    EXPECT_EQ(c->symbolById("dust").name, "Dust");
    EXPECT_EQ(failure([&] { c->symbolById("cactus"); }),
              "unknown symbol \"cactus\" (known: prickly-pear, six-shooter, gold-nugget, pickaxe, golden-buffalo, dust, "
              "fools-gold, scorvane)");
    EXPECT_EQ(failure([&] { c->charmById("spoon"); }), "unknown charm \"spoon\" (known: bowie-knife, homestead, gatling-crank)");
    EXPECT_EQ(failure([&] { c->trophyById("cup"); }), "unknown trophy \"cup\" (known: willies-deck, saddle-horn)");
}

TEST_F(Lookup, OutlawsByIndex) {
    struct Row { int index; const char* id; };
    // The minimal content has two outlaws, so 8 is past the end and falls back to the last, the
    // same one as index 1. Both negative indexes lead to the practice target.
    for (Row row : {Row{-1, "tin-cans"}, Row{-7, "tin-cans"}, Row{0, "sloth"}, Row{1, "gluttony"}, Row{8, "gluttony"}}) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(c->outlawAt(row.index).id, row.id);
    }
    // The bag is a list and not a set: six-shooter is expected twice, in its written order.
    EXPECT_EQ(c->practiceTarget().bag, (std::vector<std::string>{"six-shooter", "six-shooter", "dust"}));
    EXPECT_EQ(c->practiceTarget().hint, "");
}

// Covers a filled text, an unknown id and a value left out. In the last case the error names the
// placeholder with its braces, so {health} can be searched for in the content as it stands.
TEST_F(Lookup, LocationTexts) {
    EXPECT_EQ(c->locationText("onward", {{"outlaw", "SLOTH"}, {"health", "100"}}), "Next: SLOTH, 100 health.");
    EXPECT_EQ(failure([&] { c->locationText("farewell", {}); }), "unknown location text \"farewell\"");
    EXPECT_EQ(failure([&] { c->locationText("onward", {{"outlaw", "SLOTH"}}); }), "location text \"onward\": missing {health}");
}

TEST_F(Lookup, CardAndRiskTexts) {
    EXPECT_EQ(c->charmDescription(c->charmById("homestead")),
              "Desert and Money count as one suit for chains and same-suit bonuses within your line.");
    EXPECT_EQ(c->charmDescription(c->charmById("gatling-crank")), "Double your line. Spins cost 2x.");
    EXPECT_EQ(c->trophyDescription(c->trophyById("saddle-horn")), "Carry 1 extra charm. Gain 3 coins at the end of every turn.");
    // Heats are picked by position here, so this depends on their order in the minimal content.
    EXPECT_EQ(c->heatDescription(c->heats[1]), "The Devil is enraged from the start.");
    // Risk texts end without a full stop, unlike the card texts above, and a place with nothing to
    // warn of gives an empty string.
    EXPECT_EQ(c->riskText(*c->places.find("cursed-mine")), "+3 Fool's Gold in your bag");
    EXPECT_EQ(c->riskText(*c->places.find("strangers-bargain")), "Surrender your trophy when you take a charm");
    EXPECT_EQ(c->riskText(*c->places.find("bank")), "");
    // A part that ends in its own mark gets no full stop, and an empty list must not turn into a
    // lone ".".
    EXPECT_EQ(joinCardText({"Boom!"}), "Boom!");
    EXPECT_EQ(joinCardText({}), "");
}

// Checks values that are worked out while loading, such as flags, picture names, attached furies
// and split word lists, and the order of some tables.
TEST_F(Lookup, DerivedFields) {
    const SymbolDef& pear = c->symbolById("prickly-pear");
    EXPECT_TRUE(pear.basic);
    EXPECT_FALSE(c->symbolById("pickaxe").basic);
    EXPECT_TRUE(c->symbolById("golden-buffalo").wild && c->symbolById("golden-buffalo").bonus);
    EXPECT_TRUE(c->symbolById("dust").dust && c->symbolById("dust").junk);
    EXPECT_TRUE(c->symbolById("scorvane").junk);
    EXPECT_EQ(c->symbolById("gold-nugget").words[0].argc, 2);
    // arg counts from 0, so arg(1) is the second of the two arguments.
    EXPECT_EQ(c->symbolById("gold-nugget").words[0].arg(1), 2);
    EXPECT_EQ(c->rarities.find("legendary")->rank, 2u);
    EXPECT_EQ(c->charmById("homestead").picture, "charm-homestead");

    // ASSERT stops the test here if the fury is absent, since the next line reads through the
    // optional.
    ASSERT_TRUE(c->outlawAt(1).fury.has_value());
    EXPECT_EQ(c->outlawAt(1).fury->turns[1].steal, 52);
    // An outlaw that no fury names must come out of attachFuries with its fury still unset.
    EXPECT_FALSE(c->outlawAt(0).fury.has_value());

    const TrophyDef& horn = c->trophyById("saddle-horn");
    // The saddle-horn's two words land in different lists, one among the charm words and one among
    // the rig words. The size checks use ASSERT because the elements are read right after them.
    ASSERT_EQ(horn.charmWords.size(), 1u);
    EXPECT_EQ(horn.charmWords[0].id, CharmWordId::TurnCoins);
    ASSERT_EQ(horn.rigWords.size(), 1u);
    EXPECT_EQ(horn.rigWords[0].id, RigWordId::CharmSlots);

    // ids() is compared as a list, so the order of coins and cheers counts as well as their
    // presence.
    EXPECT_EQ(c->coins.ids(), (std::vector<std::string>{"nugget", "shield", "minor"}));
    EXPECT_EQ(c->cheers.ids(), (std::vector<std::string>{"nice-shot", "super"}));
    EXPECT_EQ(c->announcerRest().max, 4);
    EXPECT_EQ(c->herd().trigger, 3);
    EXPECT_TRUE(c->places.find("strangers-bargain")->risky);
    EXPECT_TRUE(c->places.find("cursed-mine")->risky);
    EXPECT_FALSE(c->places.find("bank")->risky);
    EXPECT_EQ(c->places.find("bank")->kind, PlaceKind::Coins);
    // A scalability that is not given stays unset instead of becoming 0, so callers can tell the
    // two apart.
    EXPECT_FALSE(c->bonusMetrics.find("drop")->scalability.has_value());
    EXPECT_EQ(c->bonusMetrics.find("stampede")->scalability, 18.5);
}

TEST_F(Lookup, PracticeScript) {
    const SpinDef& spin = c->spins.front();
    EXPECT_EQ(spin.n, 1);
    EXPECT_EQ(spin.line, (std::vector<int>{2, 2, 1}));
    // Guards the indexing below: with fewer rows, rows[2] would read past the end.
    ASSERT_EQ(spin.rows.size(), 3u);
    EXPECT_EQ(spin.rows[1][1], (ScriptCell{"six-shooter", true}));
    // A "-" cell is kept as a cell with that text, so positions in the row do not shift.
    EXPECT_EQ(spin.rows[2][0], (ScriptCell{"-", false}));
    EXPECT_EQ(c->steps.find("spin")->at, "spin");
    EXPECT_EQ(c->steps.find("spin")->n, 1);
    EXPECT_EQ(c->steps.find("church")->at, "down");
    EXPECT_EQ(c->steps.find("gift")->gift, "bowie-knife");
}

// One sound expands into several layers. The loop expects offsets of 0, 0.1 and 0.2 with rates of
// 1, 2 and 4, so each layer doubles the rate of the one before.
TEST_F(Lookup, SoundsAndMusic) {
    const SoundDef& voice = *c->sounds.find("voice-super");
    ASSERT_EQ(voice.layers.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(voice.layers[i].at, 0.1 * i);
        EXPECT_DOUBLE_EQ(voice.layers[i].rate, std::pow(2.0, i));  // 1 up to 4, evenly in pitch
        EXPECT_EQ(voice.layers[i].strike, i);
        // Each layer holds one fixed rate from the spread, so none of them may also carry a rate
        // to glide to.
        EXPECT_FALSE(voice.layers[i].rateTo.has_value());
    }
    EXPECT_EQ(voice.layers[0].files, (std::vector<std::string>{"super-1", "super-2"}));
    EXPECT_EQ(c->sounds.find("cheer")->layers[0].attack, 3);
    const AmbienceDef& map = c->ambiences.front();
    EXPECT_EQ(map.far, (std::vector<std::string>{"cheer", "voice-super"}));
    EXPECT_EQ(map.everyLow, 6);
    EXPECT_EQ(map.everyHigh, 12.5);
    const TrackDef& track = c->songs.front().tracks.front();
    EXPECT_EQ(track.when, (std::vector<std::string>{"map", "fight"}));
    EXPECT_EQ(track.bars.size(), 1u);
    EXPECT_EQ(c->music.find("title")->loopEnd, 60);
    struct Note { const char* name; double hz; };
    // A-1 covers the minus sign: five octaves below A4 is 440 / 32 = 13.75. The tolerance allows
    // for expected values rounded to four decimals, and value_or(0) makes a refused note miss by
    // far instead of reading an empty optional.
    for (Note n : {Note{"A4", 440}, Note{"A3", 220}, Note{"C4", 261.6256}, Note{"Bb3", 233.0819}, Note{"A-1", 13.75}}) {
        SCOPED_TRACE(n.name);
        EXPECT_NEAR(noteHz(n.name).value_or(0), n.hz, 1e-3);
    }
    // H is outside A to G, and a bare "A" has no octave digit.
    EXPECT_FALSE(noteHz("H2").has_value());
    EXPECT_FALSE(noteHz("A").has_value());
}

// Two keys written one after the other name a merged document. The nodes come in key order, so the
// prefab from the first file leads, and the unclosed brace in the second file must still surface
// as an error in the merged result.
TEST(Registry, MergedKeysAndUnknownKeys) {
    Registry r;
    r.add("kdl:src/screens/shared.kdl", "prefab \"a\"\n");
    r.add("kdl:src/screens/hud.kdl", "screen \"hud\"\nbroken {\n");
    const kdl::Document& merged = r.document("kdl:src/screens/shared.kdlkdl:src/screens/hud.kdl");
    ASSERT_EQ(merged.output.size() + merged.errors.size() > 1, true);
    EXPECT_EQ(merged.output.front().name, "prefab");
    EXPECT_FALSE(merged.errors.empty());
    // Compares addresses: asking twice for the same key must give the same document object, not a
    // second parse.
    EXPECT_EQ(&r.document("kdl:src/screens/shared.kdl"), &r.document("kdl:src/screens/shared.kdl"));
    try {
        r.document("kdl:src/screens/shared.kdlkdl:src/screens/missing-screen-with-a-long-name.kdl");
        // Reached only if the call above did not throw, which would otherwise let the test pass
        // unnoticed.
        FAIL() << "an unknown key was accepted";
    } catch (const ContentError& e) {
        // The message keeps only the first 48 characters of the key, which is why the long file
        // name stops at "missin".
        EXPECT_STREQ(e.what(),
                     "KDL \"kdl:src/screens/shared.kdlkdl:src/screens/missin\": not parsed at build time; import it "
                     "from a .kdl file with ?raw");
    }
}

}  // namespace
}  // namespace content

namespace content {
namespace {

// Each row renders one symbol at a tier, with or without the preview. Raising prickly-pear from
// tier 0 to 1 turns 6 into 12 and +2 into +4. With the preview on, a second number follows in
// brackets, as in "Shoot 4 (8)", but the 50% in the same text gets none.
TEST_F(Lookup, SymbolCards) {
    struct Row { const char* id; int tier; bool preview; const char* text; };
    const Row rows[] = {
        {"prickly-pear", 0, false, "Guard 6. Gain +2 base Guard per other Desert or Wild in your line."},
        {"prickly-pear", 1, false, "Guard 12. Gain +4 base Guard per other Desert or Wild in your line."},
        {"six-shooter", 0, true, "Shoot 4 (8). 50% chance to triple this symbol's attack."},
        {"gold-nugget", 1, false, "+5 coins. 10% chance it breaks in your line: out of your bag till the fight is over."},
        {"pickaxe", 0, true, "Other symbols in your line gain x2 (3). After firing, all non-legendary symbols break for this fight."},
        {"golden-buffalo", 1, true, "Wild: joins any chain. 3 anywhere on the reels trigger your gunslinger's bonus."},
        {"fools-gold", 0, false, "Lose 1 coin when this symbol fires in your line. Breaks in your line: out of your bag till the fight is over."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(c->symbolDescription(c->symbolById(row.id), row.tier, row.preview), row.text);
    }
    // At the same tier of 1 the common symbol shows a star and the legendary one does not.
    EXPECT_EQ(c->symbolTagLine(c->symbolById("prickly-pear"), 1), "COMMON ★ · DESERT");
    EXPECT_EQ(c->symbolTagLine(c->symbolById("golden-buffalo"), 1), "LEGENDARY · DESERT");
}

}  // namespace
}  // namespace content
