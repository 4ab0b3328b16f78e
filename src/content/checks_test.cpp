// The rules between documents: one row per rule, each breaking it on the minimal content.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/content/fixture_test.h"

namespace content {
namespace {

using testing::loadFailure;
using testing::minimalContent;
using testing::minimalText;
using testing::minimalWith;

// One broken rule. The row passes only when the failure text equals `message` in full, so a
// missing line, an extra one or a different order all fail it.
struct Case {
    const char* what;
    // Each pair is a document's short name and its new text. The text replaces the whole document,
    // so a row that wants to keep the minimal records begins with minimalText() and appends to it.
    std::vector<std::pair<std::string, std::string>> documents;  // replaced documents
    std::string message;                                          // the whole failure
};

const std::string OUTLAWS_OF_TWO = R"(
outlaw "sloth" name="S" alias="A" health=1 bounty=0 quip="q" fights="f" hint="h" { doze; }
outlaw "gluttony" name="G" alias="A" health=1 bounty=0 quip="q" fights="f" hint="h" { doze; }
)";
// Two places without risk words, neither a duel nor a barter, which is just enough for the rule
// that a safe fork needs 2 safe places. A row that puts them before its broken places gets only
// the errors of those places.
const std::string SAFE_PLACES = R"(
place "bank" name="Bank" does="coins" weight=3 amount=25 pic="p" building="b" text="t"
place "store" name="Store" does="charm" weight=3 pic="p" building="b" text="t"
)";

// Several rows turn on a count or a position. In "one safe place" the duel has no risk word yet
// counts as risky, which leaves 1 safe place of the 2 needed. In "a fork with one chance" commas
// part forks and spaces part places, so "0 0, 100" gives fork 2 a single chance where 2 are
// needed. Heat ids must equal their position, so "1" then "3" fails with "2" expected.
std::vector<Case> cases() {
    // The tail of every unknown suit message, listing the minimal content's suits. A suit added to
    // or moved in the minimal content has to change here too, or the rows that name an unknown
    // suit fail.
    const std::string suits = "(known: desert, cowboy, gold, sin)";
    // The same tail for unknown symbols. It fits only rows that leave the symbols document alone:
    // the first row adds symbol "a", so it cuts the closing bracket with substr and appends ", a)"
    // to get the longer list.
    const std::string symbols = "(known: prickly-pear, six-shooter, gold-nugget, pickaxe, golden-buffalo, dust, fools-gold, scorvane)";
    // Some rows change a second document so that no other rule speaks up. "no outlaws" empties the
    // trail as well, because a gap must name an outlaw that has another after them. That rule also
    // explains the gaps row: "gluttony" is the last outlaw and may have no gap, while "sloth"
    // comes before them and must have one. The last row lists heat before trophies but expects the
    // trophies line first, which shows that the order comes from the rules and not from the order
    // in which documents were added.
    return {
        {"a symbol's references",
         {{"symbols", minimalText("symbols") +
                          "symbol \"a\" name=\"A\" suit=\"fruit\" rarity=\"mythic\" fires=\"cannon\" { shoot 1; }\n"}},
         "symbol \"a\": unknown suit \"fruit\" " + suits +
             "\nsymbol \"a\": unknown rarity \"mythic\" (known: common, rare, legendary, cursed, blank)"
             "\nsymbol \"a\" fires: unknown symbol \"cannon\" " + symbols.substr(0, symbols.size() - 1) + ", a)"},
        {"a charm's references and suit words",
         {{"charms", minimalText("charms") + "charm \"c\" name=\"C\" rarity=\"common\" suit=\"fruit\" symbol=\"cannon\" pair=\"sky\" "
                     "{ twin text=\"{suit} and {pair}\"; }\n"
                     "charm \"d\" name=\"D\" rarity=\"common\" { twin text=\"{suit} and {pair}\"; }\n"}},
         "charm \"c\": unknown suit \"fruit\" " + suits + "\ncharm \"c\" symbol=: unknown symbol \"cannon\" " + symbols +
             "\ncharm \"c\" pair=: unknown suit \"sky\" " + suits +
             "\ncharm \"d\": a word needs pair= on the charm\ncharm \"d\": a word needs suit= on the charm"},
        {"an outlaw's curse and turns",
         {{"outlaws", "outlaw \"sloth\" name=\"S\" alias=\"A\" health=1 bounty=0 corruption=\"ash\" quip=\"q\" fights=\"f\" hint=\"h\"\n"
                      "outlaw \"gluttony\" name=\"G\" alias=\"A\" health=1 bounty=0 quip=\"q\" fights=\"f\" hint=\"h\" { doze; }\n"}},
         "outlaw \"sloth\" corruption: unknown symbol \"ash\" " + symbols +
             "\noutlaw \"sloth\": needs at least one turn (an outlaw word inside its braces)"},
        {"no outlaws", {{"outlaws", ""}, {"trail", ""}}, "content/outlaws.kdl: no outlaws"},
        {"the herd and its coins", {{"stampede", "coin \"dud\" weight=1 paint=\"--shot\"\n"}},
         "content/stampede.kdl: needs a herd\ncontent/stampede.kdl: coin \"dud\" needs value= or pays="},
        {"no coins", {{"stampede", "herd \"stampede\" title=\"S\" trigger=3\n"}}, "content/stampede.kdl: needs a coin"},
        {"a trophy's references",
         {{"trophies", "trophy \"t\" name=\"T\" pic=\"p\" token=\"joker\" suit=\"fruit\" pair=\"sky\" { hold 1 text=\"x\"; }\n"
                       "trophy \"homestead\" name=\"H\" pic=\"p\" { wilds 1 text=\"{0} {suit}\"; }\n"}},
         "trophy \"t\" token: unknown symbol \"joker\" " + symbols + "\ntrophy \"t\": unknown suit \"fruit\" " + suits +
             "\ntrophy \"t\" pair=: unknown suit \"sky\" " + suits +
             "\ntrophy \"homestead\": a wilds word needs token= on the trophy"
             "\ntrophy \"homestead\": a word needs suit= on the trophy\ntrophy \"homestead\": a charm has that id too"},
        {"a vault of one", {{"trophies", "trophy \"t\" name=\"T\" pic=\"p\" { hold 1 text=\"x\"; }\n"}},
         "content/trophies.kdl: the vault needs at least two trophies"},
        {"no places", {{"places", ""}},
         "content/places.kdl: no places\ncontent/places.kdl: a safe fork needs 2 safe places (0); give more no risk words"},
        {"a place's references",
         {{"places", SAFE_PLACES + "place \"mine\" name=\"M\" does=\"symbol\" weight=1 rarity=\"mythic\" pic=\"p\" building=\"b\" "
                                   "text=\"t\" { curse 3 text=\"+{0} {curse}\"; }\n"
                                   "place \"pit\" name=\"P\" does=\"symbol\" weight=1 curse=\"ash\" pic=\"p\" building=\"b\" text=\"t\"\n"}},
         "place \"mine\": unknown rarity \"mythic\" (known: common, rare, legendary, cursed, blank)"
         "\nplace \"mine\": a curse word needs curse= on the place\nplace \"pit\" curse: unknown symbol \"ash\" " + symbols},
        {"one safe place",
         {{"places", "place \"bank\" name=\"Bank\" does=\"coins\" weight=3 pic=\"p\" building=\"b\" text=\"t\"\n"
                     "place \"duel\" name=\"Duel\" does=\"duel\" weight=3 pic=\"p\" building=\"b\" text=\"t\"\n"}},
         "content/places.kdl: a safe fork needs 2 safe places (1); give more no risk words"},
        {"gaps that follow no outlaw, and an outlaw without one",
         {{"trail", "gap \"gluttony\" forks=1\ngap \"devil\" forks=1\n"}},
         "content/trail.kdl: gap \"gluttony\": not an outlaw with one after them"
         "\ncontent/trail.kdl: gap \"devil\": not an outlaw with one after them\ncontent/trail.kdl: no gap \"sloth\""},
        {"a fork with one chance", {{"trail", "gap \"sloth\" forks=2 risky=\"0 0, 100\"\n"}},
         "content/trail.kdl: gap \"sloth\" risky= fork 2: needs 2 chances, one a place (1)"},
        {"more risky forks than forks", {{"trail", "gap \"sloth\" forks=1 risky=\"0 0, 50 50\"\n"}},
         "content/trail.kdl: gap \"sloth\": risky= lists 2 forks, but it has at most 1"},
        {"an empty starting bag", {{"symbols", "symbol \"fools-gold\" name=\"F\" suit=\"sin\" rarity=\"cursed\" { hex 1; }\n"
                                               "symbol \"scorvane\" name=\"S\" suit=\"sin\" rarity=\"cursed\" { hex 1; }\n"
                                               "symbol \"golden-buffalo\" name=\"B\" suit=\"sin\" rarity=\"cursed\" { wild; }\n"},
                                   {"practice", "target \"t\" name=\"T\" alias=\"A\" health=1 bounty=0 quip=\"q\" fights=\"f\" bag=\"\" { doze; }\n"}},
         "content/symbols.kdl: the starting bag is empty (give a symbol start=)"},
        {"sounds a song and the cheers call for",
         {{"music", "song \"s\" bpm=90 { track \"x x x x x x x x x x x x x x x x\" sound=\"tuba\"; }\n"},
          {"cheers", "cheer \"c\" title=\"C\" share=1 sound=\"horn\" voice=\"yell\"\nrest \"announcer\" min=2 max=4\n"}},
         "song \"s\" track: unknown sound \"tuba\" (known: cheer, voice-super)"
         "\ncheer \"c\" sound=: unknown sound \"horn\" (known: cheer, voice-super)"
         "\ncheer \"c\" voice=: unknown sound \"yell\" (known: cheer, voice-super)"},
        {"no announcer", {{"cheers", "rest \"crowd\" min=1 max=2\n"}}, "content/cheers.kdl: no rest \"announcer\""},
        {"an announcer resting backwards", {{"cheers", "rest \"announcer\" min=4 max=2\n"}},
         "content/cheers.kdl: rest \"announcer\" max= is under min="},
        {"ambiences",
         {{"sounds", minimalText("sounds") + "ambience \"map-quiet\" bed=\"hum\"\nambience \"rodeo\" far=\"cheer bell\"\n"}},
         "ambience \"map-quiet\" bed=: unknown sound \"hum\" (known: cheer, voice-super)"
         "\ncontent/sounds.kdl: ambience for an unknown mood \"rodeo\" (moods: title, practice, church, map, fight, herd, devil)"
         "\nambience \"rodeo\" far=: unknown sound \"bell\" (known: cheer, voice-super)"},
        {"moods without music", {{"soundtrack", "music \"title\" file=\"t.mp3\"\nmusic \"map\" file=\"m.mp3\"\n"}},
         "content/soundtrack.kdl: no music for the practice mood\ncontent/soundtrack.kdl: no music for the church mood"
         "\ncontent/soundtrack.kdl: no music for the fight mood\ncontent/soundtrack.kdl: no music for the herd mood"
         "\ncontent/soundtrack.kdl: no music for the devil mood"},
        {"heat levels out of order", {{"heat", "heat \"1\" { fury text=\"x\"; }\nheat \"3\" { fury text=\"y\"; }\n"}},
         "heat \"3\": levels run 1, 2, 3... in order (expected \"2\")"},
        {"failures of several rules come in the rules' order",
         {{"heat", "heat \"2\" { fury text=\"x\"; }\n"}, {"trophies", "trophy \"t\" name=\"T\" pic=\"p\" { hold 1 text=\"x\"; }\n"}},
         "content/trophies.kdl: the vault needs at least two trophies\nheat \"2\": levels run 1, 2, 3... in order (expected \"1\")"},
    };
}

TEST(CrossCheck, ReportsEveryBrokenRuleInOrder) {
    // The vector returned by cases() lives until the loop ends, so holding each row by reference
    // is fine.
    for (const Case& c : cases()) {
        // Names the row in a failure's output, since every row fails at the same line. The trace
        // ends with the iteration.
        SCOPED_TRACE(c.what);
        // A fresh registry for each row, so one row's replaced documents can't reach the next.
        Registry r = minimalContent();
        // A short name becomes the registry's key here: "trail" turns into
        // "kdl:content/trail.kdl". A misspelt name would register a document under a key of its
        // own and leave the minimal one in place.
        for (const auto& [name, text] : c.documents) r.add("kdl:content/" + name + ".kdl", text);
        // EXPECT rather than ASSERT, so the rows after a failing one still run.
        EXPECT_EQ(loadFailure(r), c.message);
    }
}

TEST(CrossCheck, RulesThatHoldAtTheirEdges) {
    // One risky fork for a gap of at most one fork passes, even when its forks are 0; a plain count is
    // a range from itself to itself.
    for (std::string gap : {"gap \"sloth\" forks=0 risky=\"50 50\"\n", "gap \"sloth\" forks=1 risky=\"100 100\"\n"}) {
        SCOPED_TRACE(gap);
        // An empty failure text means that the load went through. Both gaps list one fork with the
        // two chances a fork needs. With forks=1, a second listed fork is what the table above
        // sees refused.
        EXPECT_EQ(loadFailure(minimalWith("trail", gap)), "");
    }
    // Calls load() itself because the records are needed afterwards; a ContentError here would
    // fail the test.
    auto c = load(minimalWith("trail", "gap \"sloth\" forks=2 risky=\"0 20, 100 100\"\n"));
    // The reference points into a table that `c` owns, so `c` has to stay alive while `g` is used.
    const GapDef& g = c->gaps.front();
    EXPECT_EQ(g.min, 2);
    EXPECT_EQ(g.max, 2);
    // The outer list is per fork and the inner one per place: "0 20, 100 100" gives the first fork
    // 0 and 20 percent and the second 100 and 100. Whole numbers this small are exact as doubles,
    // so == is enough.
    EXPECT_EQ(g.risky, (std::vector<std::vector<double>>{{0, 20}, {100, 100}}));
}

TEST(CrossCheck, TheLastDocumentsAreReadAfterTheChecks) {
    // A broken place text is not reported while a rule between earlier documents fails.
    Registry r = minimalWith("heat", "heat \"2\" { fury text=\"x\"; }\n");
    r.add("kdl:content/place-text.kdl", "copy \"x\"\n");
    // The exact match is the proof: a line about the place text, before or after this one, would
    // make the strings differ.
    EXPECT_EQ(loadFailure(r), "heat \"2\": levels run 1, 2, 3... in order (expected \"1\")");
}

TEST(Load, DocumentsNotWrittenYetLeaveTheirTablesEmpty) {
    // The music tables may be missing from a build; everything else still loads and the checks that
    // lean on them wait for them.
    Registry r = minimalContent({"music", "soundtrack"});
    // Declared outside the macro so that the lines below can use it. ASSERT leaves the test when
    // load() throws, so a null pointer is never followed.
    std::shared_ptr<const Content> c;
    ASSERT_NO_THROW(c = load(r));
    // Each table goes with its own document: `songs` is filled from "music" and `music` from
    // "soundtrack", so both have to be left out for both to be empty.
    EXPECT_TRUE(c->songs.empty());
    EXPECT_TRUE(c->music.empty());
    EXPECT_FALSE(c->scenes.empty());
    EXPECT_FALSE(c->sounds.empty());

    // The sounds are always there, so a cheer's sound must be one of them.
    r.add("kdl:content/cheers.kdl", minimalText("cheers") + "cheer \"whoop\" title=\"Whoop\" share=1 sound=\"no-such\"\n");
    // The registry was already loaded above, so this also needs add() to replace a text that has
    // been parsed before. Only the start of the message is matched, which leaves out the list of
    // known sounds.
    EXPECT_THAT(loadFailure(r), ::testing::HasSubstr("cheer \"whoop\" sound=: unknown sound \"no-such\""));

    // Any other document is needed, the sounds among them.
    for (const char* name : {"symbols", "sounds"}) {
        // Leaves out one document at a time, so each failure names the key that is missing.
        EXPECT_THAT(loadFailure(minimalContent({name})),
                    ::testing::StartsWith(std::string("KDL \"kdl:content/") + name + ".kdl\": not parsed at build time"));
    }
}

}  // namespace
}  // namespace content
