/*
 * Checks the word tables and the factories that read them against literal expectations. The table
 * test walks all six tables and relies on wordName() finding a row again from its id. The move and
 * argument tests then pass plain numbers to makeMove(), makeSymbolWord() and makeRigWord() and
 * compare what comes back. The expected texts are written out in full, so a change of wording or
 * of argument order shows up here.
 */
#include <gtest/gtest.h>

#include <set>

#include "src/content/words.h"

namespace content {
namespace {

// Every table lists each id once, in id order, under a name of its own.
template <class Id>
void expectWellFormed(std::span<const WordRow<Id>> rows) {
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        // An id doubles as its row's index. Swapping the rows at 3 and 4 fails both of them, and
        // leaving one out fails those that follow it.
        EXPECT_EQ(static_cast<std::size_t>(rows[i].id), i);
        EXPECT_EQ(wordName(rows[i].id), rows[i].name);
        EXPECT_LE(rows[i].minArgs, rows[i].maxArgs);
        EXPECT_LE(rows[i].maxArgs, MAX_WORD_ARGS);
        // insert() reports false in second when the name is already in the set, so a repeated name
        // fails at its second row.
        EXPECT_TRUE(names.insert(rows[i].name).second);
    }
}

TEST(WordTables, AreWellFormed) {
    expectWellFormed(symbolWords());
    expectWellFormed(charmWords());
    expectWellFormed(rigWords());
    expectWellFormed(outlawWords());
    expectWellFormed(heatWords());
    expectWellFormed(riskWords());
    // A trophy reads charm and rig words from one table: no name may be in both.
    for (const auto& rig : rigWords()) {
        for (const auto& charm : charmWords()) EXPECT_NE(rig.name, charm.name);
    }
}

TEST(OutlawWords, BuildTheirMoves) {
    struct Row {
        OutlawWordId word;
        std::vector<double> args;
        const char* text;
        const char* brief;
        MoveTag tag;
    };
    // Words that appear twice pin wording that depends on the numbers: Heartstrings drops "1 to 3"
    // for a plain "2" when both ends are equal, and Blind turns from "a reel" into "2 reels".
    const Row rows[] = {
        {OutlawWordId::Steal, {13}, "Steals 13 coins", "steals 13", MoveTag::Attack},
        {OutlawWordId::Guard, {15}, "Guards 15", "guards 15", MoveTag::Defend},
        {OutlawWordId::Stand, {29, 15}, "Guards 29 and steals 15", "guards 29 + steals 15", MoveTag::Attack},
        {OutlawWordId::Heal, {11}, "Heals 11", "heals 11", MoveTag::Heal},
        {OutlawWordId::Feast, {8, 10}, "Heals 8 and steals 10", "heals 8 + steals 10", MoveTag::Heal},
        {OutlawWordId::Corrupt, {2}, "Curses your bag with 2", "curses 2", MoveTag::Curse},
        {OutlawWordId::Heartstrings, {1, 3}, "Marks 1 to 3 slots your next line must pass through", "blows kisses", MoveTag::Curse},
        {OutlawWordId::Heartstrings, {2, 2}, "Marks 2 slots your next line must pass through", "blows kisses", MoveTag::Curse},
        {OutlawWordId::Rampage, {5, 99}, "Steals 5 coins, doubling every turn up to 99", "steals 5, doubling", MoveTag::Attack},
        {OutlawWordId::Blind, {1}, "Blinds a reel on your next spin", "blinds 1", MoveTag::Curse},
        {OutlawWordId::Blind, {2}, "Blinds 2 reels on your next spin", "blinds 2", MoveTag::Curse},
        {OutlawWordId::Snub, {}, "Snubs a symbol: it goes up in smoke on your next spin", "snubs", MoveTag::Curse},
        {OutlawWordId::Enrage, {10}, "Every steal takes 10 more from now on", "rages +10", MoveTag::Curse},
        {OutlawWordId::Tax, {8}, "Your next spin costs 8 more", "taxes 8", MoveTag::Curse},
        {OutlawWordId::Doze, {}, "Dozes off", "dozes", MoveTag::Rest},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        Move m = makeMove(row.word, row.args);
        EXPECT_EQ(m.word, row.word);
        EXPECT_EQ(m.text, row.text);
        EXPECT_EQ(m.brief, row.brief);
        EXPECT_EQ(m.tag, row.tag);
    }
    // Arguments are read by position: a feast's first number heals and its second steals.
    Move feast = makeMove(OutlawWordId::Feast, std::vector<double>{8, 10});
    EXPECT_EQ(feast.heal, 8);
    EXPECT_EQ(feast.steal, 10);
    EXPECT_FALSE(feast.open);  // a feast keeps the guard up; a heal lowers it
    EXPECT_TRUE(makeMove(OutlawWordId::Heal, std::vector<double>{11}).open);
    EXPECT_TRUE(makeMove(OutlawWordId::Doze, {}).open);
    // The bounds are given backwards here, 3 before 1, and must still come out as a minimum of 1
    // and a maximum of 3.
    Move kisses = makeMove(OutlawWordId::Heartstrings, std::vector<double>{3, 1});
    EXPECT_EQ(kisses.heartsMin, 1);
    EXPECT_EQ(kisses.heartsMax, 3);
    Move rampage = makeMove(OutlawWordId::Rampage, std::vector<double>{5, 99});
    EXPECT_EQ(rampage.steal, 5);
    EXPECT_EQ(rampage.rampage, 99);
}

TEST(Words, KeepTheirArguments) {
    // With one argument only index 0 exists, so has(1) is false and arg(1, -1) gives back the
    // fallback passed in.
    SymbolWord pays = makeSymbolWord(SymbolWordId::Pays, std::vector<double>{3});
    EXPECT_EQ(pays.argc, 1);
    EXPECT_FALSE(pays.has(1));
    EXPECT_EQ(pays.arg(1, -1), -1);
    RigWord gauge = makeRigWord(RigWordId::Gauge, std::vector<double>{25, 50, 75});
    EXPECT_EQ(gauge.argc, 3);
    EXPECT_EQ(gauge.arg(2), 75);
    struct Row { double n; const char* text; };
    // Negative zero must lose its sign, and 0.35 must print in its short form, without the
    // trailing digits of its binary value.
    for (Row row : {Row{3, "3"}, Row{0.35, "0.35"}, Row{-2, "-2"}, Row{-0.0, "0"}, Row{1.3, "1.3"}, Row{777, "777"}}) {
        EXPECT_EQ(plainNumber(row.n), row.text);
    }
}

}  // namespace
}  // namespace content
