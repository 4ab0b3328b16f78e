/*
 * Exercises the art build's text handling: which names are taken from content and code, which of
 * them are reported missing, and what the manifest and compose errors say. Inputs are inline
 * strings and templates come through a replaced file reader, so no art tree is needed. Name lists
 * and error messages are compared whole, which makes their order and wording part of what is
 * tested.
 */
#include "tools/art/check.h"

#include <gtest/gtest.h>

#include "tools/art/compose.h"

namespace art {
namespace {

std::vector<std::string> names(const std::vector<Wanted>& w) {
    std::vector<std::string> out;
    for (const Wanted& x : w) out.push_back(x.name);
    return out;
}

TEST(ContentWants, EachRecordAsksForItsPictures) {
    struct Case {
        const char* kdl;
        std::vector<std::string> want;
    };
    // The place case fixes an order: building-bank comes before ui-coin because the general pass
    // over pic and portrait runs last. The gang-colors case puts its pic on a continued line and
    // expects it to replace charm-gang-colors.
    const Case cases[] = {
        {"symbol \"prickly-pear\" name=\"Prickly Pear\" suit=\"desert\"", {"symbol-prickly-pear"}},
        {"symbol six-shooter suit=cowboy", {"symbol-six-shooter"}},
        {"charm \"spyglass\" name=\"Spyglass\"", {"charm-spyglass"}},
        {"charm \"gang-colors\" name=\"Gang Colors\" \\\n    pic=\"symbol-masked-bandit\"", {"symbol-masked-bandit"}},
        {"trophy \"gamblers-chip\" pic=\"ui-chip\"", {"ui-chip"}},
        {"outlaw \"sloth\" name=\"SLOTH\"", {"outlaw-sloth", "outlaw-sloth-full"}},
        {"place \"bank\" pic=\"ui-coin\" building=\"bank\"", {"building-bank", "ui-coin"}},
        {"gunslinger \"cowboy\" portrait=\"townsfolk-gunslinger-cowboy\"", {"townsfolk-gunslinger-cowboy"}},
        {"suit \"wild\" shape=\"bare\"", {"medal-wild"}},
        {"suit \"gold\"", {"medal-gold", "card-ring-round"}},
        {"// symbol \"commented-out\"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(contentWants(c.kdl, "content/x.kdl")), c.want) << c.kdl;
}

TEST(CodeWants, LiteralNamesInCallsWithTheirLines) {
    auto w = codeWants("int a;\nauto p = getPicture(\"ui-coin\");\nauto s = pictureSize( \"ui-skull\" );\ngetPicture(name);\n", "src/x.cpp");
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].name, "ui-coin");
    EXPECT_EQ(w[0].where, "src/x.cpp:2");
    EXPECT_EQ(w[1].where, "src/x.cpp:3");
}

TEST(MissingArt, NamesEachMissingPictureOnceAndAcceptsDrawnOnes) {
    Manifest m = buildManifest(readLines(
        "look \"icon\" template=\"icon.svg\" w=64 h=64 bundle=\"shared\" res=2\n"
        "picture \"ui-coin\" look=\"icon\" emoji=\"coin\"\n"
        "drawn \"ui-map-paper-*\"\n", "art/manifest.kdl"));
    // ui-coin is a listed picture and the drawn pattern covers the map paper. ui-nope is asked for
    // twice, and the first place, a:3, is the one named.
    std::vector<Wanted> wants{{"ui-coin", "a:1"}, {"ui-map-paper-390x900-1", "a:2"}, {"ui-nope", "a:3"}, {"ui-nope", "a:4"}};
    EXPECT_EQ(missingArt(m, wants), std::vector<std::string>{"a:3: no art for picture \"ui-nope\""});
}

TEST(Manifest, ErrorsNameFileLineAndPicture) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"picture \"a\" look=\"nope\"", "m.kdl:1: picture a: no look \"nope\""},
        {"look \"l\" template=\"t.svg\" w=1 h=1 bundle=\"shared\" res=1\npicture \"a\" look=\"l\"\npicture \"a\" look=\"l\"",
         "m.kdl:3: picture a listed twice"},
        {"look \"l\" w=1\npicture \"a\" look=\"l\"",
         "m.kdl:2: picture a has no template\nm.kdl:2: picture a has no h\nm.kdl:2: picture a has no bundle\nm.kdl:2: picture a has no res"},
        {"picture \"a\" look=bare", "m.kdl:1: a value must be quoted: bare"},
        {"picture \"a {", "m.kdl:1: unclosed string"},
    };
    for (const Case& c : cases) {
        try {
            buildManifest(readLines(c.text, "m.kdl"));
            // Reached only when nothing was thrown. FAIL returns from the test, so later cases are
            // not tried.
            FAIL() << c.text;
        } catch (const ManifestError& e) {
            EXPECT_EQ(std::string(e.what()), c.error) << c.text;
        }
    }
}

TEST(Compose, FillsColoursShapesTextsAndNamesWhatIsMissing) {
    Manifest m = buildManifest(readLines(
        "palette \"--gold\" \"#ffcf3a\"\npalette \"--art-ink\" \"#1e0f0a\"\n"
        "shape \"round\" d=\"M0 0 Z\"\nsuit \"gold\" tile=\"--gold\" shape=\"round\"\n"
        "look \"t\" template=\"t.svg\" w=10 h=10 bundle=\"shared\" res=1\n"
        "picture \"a\" look=\"t\" suit=\"gold\" label=\"A&B\"\n"
        "picture \"b\" look=\"t\" template=\"missing.svg\"\n", "m.kdl"));
    Sources s("/art", "/emoji");
    // Answers for a single path; false for anything else is how picture b finds its template
    // missing.
    s.readFile = [](const std::string& path, std::string& out) {
        if (path != "/art/templates/t.svg") return false;
        out = "<svg>{{tile}} {{tile.dark}} {{shape}} {{text label}} {{x|--gold}}</svg>";
        return true;
    };
    // The dark tile is 0.6 of each channel of #ffcf3a: 255, 207 and 58 become 153, 124 and 35, or
    // #997c23. The label's ampersand is escaped, and x, which nothing sets, takes the colour named
    // after the bar.
    EXPECT_EQ(compose(m, m.pictures[0], s), "<svg>#ffcf3a #997c23 M0 0 Z A&amp;B #ffcf3a</svg>");
    try {
        compose(m, m.pictures[1], s);
        FAIL();
    } catch (const ComposeError& e) {
        EXPECT_EQ(std::string(e.what()), "m.kdl:7: picture b: no template art/templates/missing.svg");
    }
}

}  // namespace
}  // namespace art
