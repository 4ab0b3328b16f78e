// Reading documents against their record descriptions: one row per message family, each on a small
// document put in place of one of the minimal content's documents.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/content/fixture_test.h"

namespace content {
namespace {

using testing::loadFailure;
using testing::minimalText;
using testing::minimalWith;

// One row of the table that the first test walks: `text` takes the place of one minimal document,
// and the failure of loading the result is held against `message`. `what` only labels the row in
// test output.
struct Case {
    const char* what;
    std::string document;  // which document is replaced ("symbols")
    std::string text;      // its new text
    // Must not be empty, because the test looks at its last character. Several issues are
    // separated by newlines in the order they are reported, and a trailing space makes the message
    // a prefix instead of the whole failure.
    std::string message;   // the exact failure
};

// A symbol node left open: it ends in a space and has no newline, so a row can go on with another
// property or with a `{ ... }` block of words. It must raise no issue of its own, or the rows
// built on it would no longer match their exact messages.
const std::string SYMBOL = R"(symbol "a" name="A" suit="desert" rarity="common" start=1 )";

// Builds the "known" list from the live word table, so adding or reordering symbol words needs no
// edit to the expected message. The order is the table's own, which is what the row using it
// checks.
std::string knownSymbolWords() {
    std::string out;
    // The separator goes in front of every name but the first, as `out` is empty only then: names
    // a, b, c give "a, b, c". Wrapping the name in std::string is what lets `+` join it to a plain
    // literal.
    for (const auto& row : symbolWords()) out += (out.empty() ? "" : ", ") + std::string(row.name);
    return out;
}

// Built on call, because some texts and messages are put together at run time from `SYMBOL`,
// `minimalText` and the word table. A new row should break one rule at a time, unless it is meant
// to show that reading goes on after the first issue.
std::vector<Case> cases() {
    // Paths count children from 0, so in the row "a row short of a cell" the second row, "dust",
    // is children.1 and the third, with the unknown cactus, is children.2. Numbers are picked to
    // trip a single check: health=2.5 is above 0, so only its fraction is wrong, and risky="0 0,
    // 100 120" has the two groups that forks=2 wants, so only 120 is out of range.
    return {
        {"a node of another kind", "symbols", "card \"a\"\n", "expected node \"symbol\", found \"card\""},
        {"the kinds of a two-kind document", "suits", "card \"a\"\n", "expected node \"suit\" or \"rarity\", found \"card\""},
        {"an id that is not a string", "symbols", "symbol 3 name=\"A\"\n", "symbol: missing string id"},
        {"no id at all", "symbols", "symbol name=\"A\"\n", "symbol: missing string id"},
        {"the same id in two kinds", "suits",
         minimalText("suits") + "rarity \"desert\" name=\"D\" weight=1 climb=0 paint=\"--rarity-common\"\n",
         "rarity \"desert\": duplicate id"},
        {"a property the description does not name", "symbols", SYMBOL + "colour=\"red\" { shoot 1; }\n",
         "symbol \"a\": unknown property \"colour\" (known: name, suit, rarity, start, flavor, fires)"},
        {"a missing property", "symbols", "symbol \"a\" suit=\"desert\" rarity=\"common\" start=1 { shoot 1; }\n",
         "symbol \"a\": name: missing: expected a string"},
        {"a string where an integer goes", "symbols", "symbol \"a\" name=\"A\" suit=\"desert\" rarity=\"common\" start=\"3\"\n",
         "symbol \"a\": start: expected an integer ≥ 0, found \"3\""},
        {"a number out of its range", "symbols", "symbol \"a\" name=\"A\" suit=\"desert\" rarity=\"common\" start=-1\n",
         "symbol \"a\": start: expected an integer ≥ 0, found -1"},
        {"a fraction where an integer goes", "outlaws",
         "outlaw \"o\" name=\"O\" alias=\"A\" health=2.5 bounty=0 quip=\"q\" fights=\"f\" hint=\"h\" { doze; }\n",
         "outlaw \"o\": health: expected an integer > 0, found 2.5"},
        {"a bounded range", "cheers", "rest \"announcer\" min=1 max=2\ncheer \"c\" title=\"C\" share=#true\n",
         "cheer \"c\": share: expected a number ≥ 0, found #true"},
        {"a closed range", "bonus-metrics",
         "bonusmetric \"drop\" samples=1 seed=1 reels=6 rows=3 coins=0 attack=0 block=0 volatility=0 hit-rate=1.5 "
         "p95-coins=0 max-coins=0\n",
         "bonusmetric \"drop\": reels: expected an integer from 3 to 5, found 6\n"
         "bonusmetric \"drop\": hit-rate: expected a number from 0 to 1, found 1.5"},
        {"a choice", "gunslingers",
         "gunslinger \"cowboy\" name=\"C\" title=\"T\" portrait=\"p\" description=\"d\" bonus=\"rodeo\"\n",
         "gunslinger \"cowboy\": bonus: expected one of \"stampede\", \"buffalo-jump\", \"buffalo-hunt\", \"buffalo-blast\", "
         "\"buffalo-spin\", \"gold-rush\", \"quick-draw\", \"big-sky\" or \"drop\", found \"rodeo\""},
        {"an id outside its list", "gunslingers",
         "gunslinger \"ninja\" name=\"C\" title=\"T\" portrait=\"p\" description=\"d\" bonus=\"drop\"\n",
         "gunslinger \"ninja\": id: expected one of \"cowboy\", \"scout\", \"trapper\", \"powderman\", \"croupier\", "
         "\"prospector\", \"sheriff\", \"rancher\", \"vaquero\", found \"ninja\""},
        {"a palette token", "suits", "suit \"s\" name=\"S\" paint=\"red\" tile=\"--tile\"\n",
         "suit \"s\": paint: a palette token like \"--suit-fruit\""},
        {"children where none go", "church", "page \"p\" text=\"t\" { amen; }\n", "page \"p\": children: takes no children"},
        {"an unknown word lists the table in order", "symbols", SYMBOL + "{ shot 4; }\n",
         "symbol \"a\": children.0: unknown symbol word \"shot\" (known: " + knownSymbolWords() + ")"},
        {"a word with a string argument", "symbols", SYMBOL + "{ guard 2; shoot \"4\"; }\n",
         "symbol \"a\": children.1: symbol word \"shoot\": expected 1 number argument(s)"},
        {"a word with an optional argument", "symbols", SYMBOL + "{ pays 1 2 3; }\n",
         "symbol \"a\": children.0: symbol word \"pays\": expected 1 or 2 number argument(s)"},
        {"a property on a word of an untexted list", "symbols", SYMBOL + "{ shoot 4 text=\"Bang\"; }\n",
         "symbol \"a\": children.0.props.text: unknown property \"text\" (a symbol word takes none)"},
        {"a texted word without its text", "charms", "charm \"c\" name=\"C\" rarity=\"common\" { removals 2; }\n",
         "charm \"c\": children.0.props.text: missing: expected a non-empty string"},
        {"a placeholder past the word's arguments", "charms",
         "charm \"c\" name=\"C\" rarity=\"common\" { removals 2 text=\"Gain {0}, or {1}\"; }\n",
         "charm \"c\": children.0.props.text: unknown argument placeholder \"{1}\""},
        {"a trophy word kind", "trophies", "trophy \"t\" name=\"T\" pic=\"p\" { wings 1 text=\"x\"; }\n",
         "trophy \"t\": children.0: unknown trophy or charm word \"wings\" (known: "},
        {"a step's moment", "practice", "step \"s\" at=\"soon\" wait=\"tap\" mark=\"center\" text=\"t\"\n",
         "step \"s\": at: at= is \"spin <n>\", \"line <n>\" or \"down\""},
        {"a step's moment and wait", "practice", "step \"s\" at=\"line 1\" wait=\"spin\" mark=\"spin\" text=\"t\"\n",
         "step \"s\": wait: wait=\"spin\" and wait=\"cut\" go with at=\"spin <n>\"; wait=\"line\" and wait=\"fire\" with at=\"line <n>\""},
        {"a gift on a step that does not wait for a tap", "practice",
         "step \"s\" at=\"spin 1\" wait=\"spin\" mark=\"spin\" gift=\"bowie-knife\" text=\"t\"\n",
         "step \"s\": gift: gift= is a charm id, on a wait=\"tap\" step"},
        {"a gift that is no charm", "practice", "step \"s\" at=\"spin 1\" wait=\"tap\" mark=\"spin\" gift=\"spoon\" text=\"t\"\n",
         "step \"s\": gift: gift= is a charm id, on a wait=\"tap\" step"},
        {"a spin's number", "practice", "spin \"first\" line=\"1\" { row \"dust\"; }\n",
         "spin \"first\": id: a spin is numbered 1, 2, 3..."},
        {"a line that jumps two rows", "practice", "spin \"1\" line=\"1 3 2\" { row \"- - -\"; row \"- - -\"; row \"- - -\"; }\n",
         "spin \"1\": line: line= is a row (from 1) per reel, each a row up, down or level with the last"},
        {"a row short of a cell, and an unknown symbol", "practice",
         "spin \"1\" line=\"1 1\" { row \"dust dust\"; row \"dust\"; row \"cactus* -\"; }\n",
         "spin \"1\": children.1: every row needs a symbol (or -) for every reel\n"
         "spin \"1\": children.2: no symbol \"cactus\""},
        {"a fork range written high..low", "trail", "gap \"sloth\" forks=\"3..1\"\n", "gap \"sloth\": forks: a range runs low..high"},
        {"a fork count that is neither", "trail", "gap \"sloth\" forks=\"few\"\n",
         "gap \"sloth\": forks: a count like 2, or a range like \"1..3\""},
        {"an empty risky", "trail", "gap \"sloth\" forks=1 risky=\"\"\n",
         "gap \"sloth\": risky: risky= is a percent (0..100) for each place of each fork, forks split by commas, like \"0 20, 100 100\""},
        {"a risky percent past 100", "trail", "gap \"sloth\" forks=2 risky=\"0 0, 100 120\"\n",
         "gap \"sloth\": risky: risky= is a percent (0..100) for each place of each fork, forks split by commas, like \"0 20, 100 100\""},
        {"a sound without layers, a layer with an argument", "sounds",
         "sound \"a\"\nsound \"b\" { tone 3 hz=1 ms=1 volume=1; }\n",
         "sound \"a\": children: needs a tone, noise or sample layer\nsound \"b\": children.0: takes no arguments"},
        {"a sample name with its extension", "sounds", "sound \"b\" { sample file=\"boom.wav\" volume=1; }\n",
         "sound \"b\": children.0.props.file: sample names in the page's audio/sfx/ (made from tools/audio/samples.kdl), without .wav, space-separated"},
        {"an ambience's range of seconds", "sounds", "ambience \"map\" every=\"soon\"\n",
         "ambience \"map\": every: a range of seconds like \"8..20\""},
        {"a song's bars", "music",
         "song \"s\" bpm=90 { track \"x x x\" \"x - . - x - . - x - . - x - . H2\" sound=\"cheer\" when=\"rodeo\"; }\n",
         "song \"s\": children.0.props.when: unknown mood \"rodeo\" (moods: title, practice, church, map, fight, herd, devil)\n"
         "song \"s\": children.0.args.0: a bar needs 16 steps, \"x x x\" has 3\n"
         "song \"s\": children.0.args.1: \"H2\" isn't x, -, . or a note like A2 or A3+C4"},
        {"a song without tracks, a track without bars", "music", "song \"s\" bpm=90\nsong \"t\" bpm=90 { track sound=\"cheer\"; }\n",
         "song \"s\": children: needs a track\nsong \"t\": children.0: needs at least one bar"},
        {"an address that is no invitation", "links", "link \"discord\" url=\"http://example.com/discord\"\n",
         "link \"discord\": url: an empty string or a Discord invitation like \"https://discord.gg/abc123\""},
        {"an empty place text", "place-text", "copy \"onward\" text=\"\"\n",
         "copy \"onward\": text: expected a non-empty string, found \"\""},
        {"a credit line", "credits", "section \"S\" { line; line \"x\" by=3; }\n",
         "section \"S\": children.0: a line takes exactly one non-empty string: what was done\n"
         "section \"S\": children.1.props.by: expected a string, found 3"},
    };
}

// Runs each row as a complete load with one document swapped. The checks are EXPECT and not
// ASSERT, so a row that fails doesn't hide the ones after it.
TEST(ReadDocument, ReportsEveryProblemOfTheFirstFailingDocument) {
    // The vector returned by `cases()` lives until the loop ends, so the reference to each row
    // stays valid.
    for (const Case& c : cases()) {
        // Every row shares the same assertions, so without this label a failure would not say
        // which row it came from.
        SCOPED_TRACE(c.what);
        // The other documents stay minimal and valid, so whatever is reported stems from the
        // replaced one. A load that succeeds gives an empty string, which matches no row.
        std::string failure = loadFailure(minimalWith(c.document, c.text));
        // The trophy row uses this: its message stops after "(known: ", leaving the list of words
        // that follows unpinned.
        if (c.message.back() == ' ') {
            // The leading `::` reaches GoogleTest's own namespace; plain `testing::` in this file
            // is where the fixture helpers such as `minimalContent` are found.
            EXPECT_THAT(failure, ::testing::StartsWith(c.message));
        } else {
            // Comparing the whole text also catches an extra issue, a lost one or a changed order,
            // which a substring match would let through.
            EXPECT_EQ(failure, c.message);
        }
    }
}

// The two loop properties are checked against each other, not just one by one, and a fault in the
// pair is reported at loop-end even when loop-end is the one left out.
TEST(ReadDocument, SoundtrackLoopsComeInPairs) {
    // The tracks beside "title", the same in all three loads, so only the title line differs. The
    // string begins with a newline, which ends the title node it is appended to; without it the
    // two nodes would run together on one line.
    const std::string rest = R"(
music "practice" file="practice.mp3"
music "church" file="church.mp3"
music "map" file="map.mp3"
music "fight" file="fight.mp3"
music "herd" file="herd.mp3"
music "devil" file="devil.mp3"
)";
    EXPECT_EQ(loadFailure(minimalWith("soundtrack", "music \"title\" file=\"t.mp3\" loop-start=2" + rest)),
              "music \"title\": loop-end: give loop-start and loop-end together, or neither");
    // Both ends are given here, so the pair rule is met and only the order 2 then 1 is wrong.
    EXPECT_EQ(loadFailure(minimalWith("soundtrack", "music \"title\" file=\"t.mp3\" loop-start=2 loop-end=1" + rest)),
              "music \"title\": loop-end: loop-end must come after loop-start");
    // Neither loop property is given, and the exact match shows that this raises no issue: the
    // file's extension is the only complaint.
    EXPECT_EQ(loadFailure(minimalWith("soundtrack", "music \"title\" file=\"t.ogg\"" + rest)),
              "music \"title\": file: an .mp3 in the page's audio/");
}

// A document that doesn't parse is reported by its syntax error, under the name of its kinds
// ("suit/rarity"), ahead of any check of its properties.
TEST(ReadDocument, SyntaxErrorsStopAtTheFirstWithItsPosition) {
    // The first line is well-formed KDL; the second ends after `name=` with no value, hence the 2
    // in the expected position.
    std::string failure = loadFailure(minimalWith("suits", "suit \"a\" name=\"A\"\nsuit \"b\" name=\n"));
    // The match ends at "2:" so that the column and the parser's wording may change freely.
    EXPECT_THAT(failure, ::testing::StartsWith("suit/rarity: KDL syntax error at 2:"));
}

TEST(ReadDocument, LooseScenesDropUnknownSizes) {
    auto c = load(testing::minimalContent());
    // A reference into the loaded content, so `c` has to outlive it.
    const SceneDef& street = c->scenes.front();
    EXPECT_EQ(street.width, 390);
    EXPECT_EQ(street.size("horizon-y"), 120);
    // `size` answers 0 for a name the scene doesn't hold, so a 0 here means the name was not kept,
    // and the load above still went through.
    EXPECT_EQ(street.size("painter"), 0);
    EXPECT_EQ(street.size("lot-x"), 0);
}

// Being loose about unknown names doesn't loosen the checks on known ones: a missing, out-of-range
// or wrongly typed size still fails the load.
TEST(ReadDocument, SceneSizesAreCheckedLikeAnyContent) {
    // Hides the outer `Case` within this test; literals are enough here, as nothing is joined at
    // run time.
    struct Case {
        const char* text;
        const char* problem;  // empty: it loads
    };
    // The first row must stay first and valid, since the end of the test loads `cases[0]` again.
    // It also shows that plaza-y may be negative (-15), while -1 is refused for plaza-x and
    // horizon-y, and width must be above 0.
    const Case cases[] = {
        {"scene \"s\" width=390 piece-height=422 plaza-y=-15 plaza-x=195", ""},
        {"scene \"s\" piece-height=422", "scene \"s\": width:"},
        {"scene \"s\" width=0 piece-height=422", "scene \"s\": width:"},
        {"scene \"s\" width=390", "scene \"s\": piece-height:"},
        {"scene \"s\" width=390 piece-height=422 horizon-y=-1", "scene \"s\": horizon-y:"},
        {"scene \"s\" width=390 piece-height=422 wing=\"wide\"", "scene \"s\": wing:"},
        {"scene \"s\" width=390 piece-height=422 plaza-x=-1", "scene \"s\": plaza-x:"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        std::string failure = loadFailure(minimalWith("scene-art", k.text));
        // The first character being the terminator means an empty string: no problem expected.
        if (*k.problem == 0) {
            EXPECT_EQ(failure, "");
        } else {
            // Only the node and property are pinned, not the wording of the range that follows.
            EXPECT_THAT(failure, ::testing::HasSubstr(k.problem));
        }
    }
    // The street's centre line is kept with the other sizes.
    auto c = load(minimalWith("scene-art", cases[0].text));
    EXPECT_EQ(c->scenes.front().size("plaza-x"), 195);
    // Unlike plaza-x, this one is read from a field of its own, and it keeps its sign.
    EXPECT_EQ(c->scenes.front().plazaY, -15);
    // The document is no longer optional: a build without it does not start.
    EXPECT_THAT(loadFailure(testing::minimalContent({"scene-art"})), ::testing::HasSubstr("scene-art"));
}

}  // namespace
}  // namespace content
