/*
 * Checks how the shared sheet's tokens are read as colours, text and sizes, how the named look
 * numbers are drawn from the same tokens, and how tuning sheets are parsed and read. Many
 * expectations repeat values held in the shared sheet, so changing a token there means changing
 * its row here. Failures are compared by message: errorOf runs a callable and turns a thrown Error
 * into text. One test compiles the shared sheet with an extra rule and restyles a node through it,
 * to show that var() in a sheet gives the same value as token().
 */
#include <gtest/gtest.h>

#include "decl/css/testing.h"

namespace css {
namespace {

// Only Error is caught here; another exception type escapes and fails the test through gtest. A
// call that does not throw gives "(no error)", so a missing error shows up as a plain text
// mismatch.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(Palette, SharedTokensReadAsColoursAndText) {
    struct Case {
        const char* name;
        Color want;
    } cases[] = {
        {"--ink", 0x1e0f0a},         {"--gold", 0xffcf3a},          {"--press-tint", 0xc9c2b4},
        {"--map-rock", 0x93879d},    {"--wall-plate-cursed", 0x3c1219}, {"--tile-wild", 0xf2b632},
        {"--coin-down-light", 0xff6a5a}, {"--mark-chain-light", 0xa89a88}, {"--medal-pink", 0xff5fa8},
        {"--brew-dust-dark", 0x1262c4},  {"--brew-table-scraps-light", 0xd4fff6}, {"--art-ink", 0x1e0f0a},
        {"--art-shine", 0xffffff},   {"--art-red-light", 0xff9c8a}, {"--art-singlass-dark", 0x1f2026},
        {"gold", 0xffcf3a},
    };
    // The last row has no leading dashes: token() must give `gold` and `--gold` the same colour.
    for (const auto& c : cases) EXPECT_EQ(token(c.name), c.want) << c.name;
    const auto& p = Palette::shared();
    EXPECT_EQ(*p.value("--pop"), "cubic-bezier(.3, 1.7, .5, 1)");
    EXPECT_EQ(*p.value("--body-font"), "Barlow Semi Condensed, Arial Narrow, sans-serif");
    EXPECT_EQ(*p.value("--reel-ease"), "cubic-bezier(.2, .05, .28, 1)");
    EXPECT_EQ(sizeToken("--button-height-px"), 48);
    EXPECT_EQ(sizeToken("--button-off-alpha"), 0.3);
    // A missing size reads as 0, while a missing colour throws, as the next expectation shows.
    EXPECT_EQ(sizeToken("--no-such-size"), 0);
    EXPECT_EQ(errorOf([] { token("--golden"); }), "tokens: no `--golden` in shared.css :root; add it there");
    // `--pop` exists but holds an easing, so the lookup succeeds and the complaint comes from the
    // colour parser.
    EXPECT_EQ(errorOf([] { token("--pop"); }), "bad colour: cubic-bezier(.3, 1.7, .5, 1)");
}

TEST(Palette, HueTakesVarOrAColour) {
    struct Case {
        const char* text;
        Color want;
    } cases[] = {{"var(--gold)", 0xffcf3a}, {"  var(--gold) ", 0xffcf3a}, {"#fff", 0xffffff}, {"none", NO_COLOR}};
    for (const auto& c : cases) EXPECT_EQ(hue(c.text), c.want) << c.text;
    // Text after the closing parenthesis stops this from being a var() reference, so the whole
    // text is reported as a bad colour.
    EXPECT_EQ(errorOf([] { hue("var(--gold) x"); }), "bad colour: var(--gold) x");
}

TEST(Palette, OnlyTheFirstRootAndClosedDeclarationsCount) {
    // Each name that must not be found is left out for its own reason: `--x` sits in a comment,
    // `--c` is not closed, `--d` belongs to another selector and `--e` to a second :root.
    Palette p("/* --x: #000000; */ :root { --a: #010203; --b: 4px; --c: 5 } .x { --d: 1; } :root { --e: #ffffff; }");
    EXPECT_EQ(p.token("--a"), 0x010203);
    EXPECT_EQ(p.size("--b"), 4);
    EXPECT_FALSE(p.value("--c"));  // no closing semicolon
    EXPECT_FALSE(p.value("--d"));
    EXPECT_FALSE(p.value("--e"));
    EXPECT_FALSE(p.value("--x"));
}

TEST(LookNumbers, EveryNameReadsFromTheSharedSheet) {
    const auto& look = LOOK();
    // The count is pinned, so adding or removing a look number has to change this line too.
    EXPECT_EQ(LookNumbers::names().size(), 150u);
    EXPECT_EQ(look.MAX_PIXEL_RATIO, 2);
    EXPECT_DOUBLE_EQ(look.BACKDROP_HORIZON_TOPPER, 0.3333333333333333);
    EXPECT_DOUBLE_EQ(look.REEL_SPIN_S, 0.8);
    EXPECT_DOUBLE_EQ(look.RITES_PITCH_STEP, 1.05946);
    EXPECT_DOUBLE_EQ(look.GAUGE_PACING_LINES, 12);
    EXPECT_DOUBLE_EQ(look["END_FX_FLASH"], 0.3);
    // The token name is the look name in lower case, with hyphens for underscores, after
    // `--look-`.
    EXPECT_EQ(lookToken("REEL_SPIN_S"), "--look-reel-spin-s");
    // rfind with position 0 matches only at the start, so the suggested name that follows is left
    // open.
    EXPECT_EQ(errorOf([&] { look["REEL_SPIN"]; }).rfind("look: `REEL_SPIN` isn't a look number; did you mean", 0), 0u);
}

TEST(LookNumbers, TheFirstOfTheNumbersAndTheStartUpErrors) {
    // The shared sheet with one token rewritten or dropped.
    auto withPixelRatio = [](const std::string& value) {
        std::string text(sharedSheet());
        // The declaration must be spelled in the shared sheet exactly as here; if it is not found,
        // replace() throws on the npos position and the test ends there.
        auto at = text.find("--look-max-pixel-ratio: 2;");
        EXPECT_NE(at, std::string::npos);
        text.replace(at, std::string("--look-max-pixel-ratio: 2;").size(), value);
        return Palette(text);
    };
    // A list gives its first number, so `2 3` reads as 2, while `2x` below is refused as a whole.
    EXPECT_EQ(LookNumbers::read(withPixelRatio("--look-max-pixel-ratio: 2 3;")).MAX_PIXEL_RATIO, 2);
    EXPECT_EQ(errorOf([&] { LookNumbers::read(withPixelRatio("--look-max-pixel-ratio: 2x;")); }),
              "look: `--look-max-pixel-ratio` in shared.css :root is \"2x\", not numbers");
    // An empty replacement drops the declaration altogether, which has its own message.
    EXPECT_EQ(errorOf([&] { LookNumbers::read(withPixelRatio("")); }),
              "look: `--look-max-pixel-ratio` in shared.css :root is missing");
}

TEST(SharedSheet, CompilesAndScreenSheetsSeeTheSameValues) {
    std::string text(sharedSheet());
    // Both sides of max() come to 44px, as `--touch-size` is passed as 44px below, so the height
    // must be 44.
    text += ".coins { font-color: var(--gold); height: max(44px, var(--touch-size)); font-family: var(--title-font) }";
    auto sheet = compileSheet(text, {{"--touch-size", "44px"}});
    // Stops the test if no rule was compiled, since the restyle below would have nothing to match.
    ASSERT_FALSE(sheet->rules.empty());
    testing::Node node;
    node.type = "text";
    node.classes = {"coins"};
    node.restyleBranch(*sheet);
    EXPECT_EQ(node.computed(prop::FONT_COLOR).color, token("--gold"));
    EXPECT_EQ(node.computed(prop::HEIGHT).number(), 44);
    EXPECT_EQ(node.computed(prop::FONT_FAMILY).word, "Bungee, Impact, sans-serif");
    EXPECT_EQ(sheet->variables.at("--look-reel-spin-s"), "0.8");
}

TEST(TuningSheets, SelectorsCustomPropertiesAndTheReader) {
    const char* text = R"(
        /* the wheel */
        .wheel { --fade-s: 0.9; --why-word: "OUT OF COINS"; --beam-color: var(--frame-gold);
                 --doom-sound: none; --land-sound: wheel-land; --rim: #102030; opacity: 1; --bad: wide }
        .other { --fade-s: 3 }
        .wheel { --fade-s: 1.25; --why-word: "OUT OF COINS"; --beam-color: var(--frame-gold);
                 --doom-sound: none; --land-sound: wheel-land; --rim: #102030; --bad: wide }
        .from-map.to-fight { --x: 1 }
    )";
    auto sheet = readTuningSheet(text);
    // The text has four blocks but three selectors, because `.wheel` appears twice.
    EXPECT_EQ(sheet.size(), 3u);
    EXPECT_EQ(sheet.at(".other").at("--fade-s"), "3");
    ASSERT_TRUE(sheet.count(".from-map.to-fight"));
    EXPECT_FALSE(sheet.at(".wheel").count("opacity"));

    std::vector<std::pair<std::string, double>> played;
    // The callback records each sound instead of playing it, so the test can compare ids and
    // gains.
    TokenReader wheel("wheel", text, ".wheel", [&](std::string_view id, double gain) { played.emplace_back(id, gain); });
    EXPECT_EQ(wheel.n("--fade-s"), 1.25);  // the later block replaced the earlier
    EXPECT_EQ(wheel.word("--why-word"), "OUT OF COINS");
    EXPECT_EQ(wheel.word("--land-sound"), "wheel-land");
    EXPECT_EQ(wheel.hue("--beam-color"), token("--frame-gold"));
    EXPECT_EQ(wheel.hue("--rim"), 0x102030);
    wheel.sound("--doom-sound");
    wheel.sound("--missing-sound");
    wheel.sound("--land-sound", 0.5);
    // `none` and a missing sound reach the callback not at all; only the land sound is recorded,
    // with its gain of 0.5.
    EXPECT_EQ(played, (std::vector<std::pair<std::string, double>>{{"wheel-land", 0.5}}));
    EXPECT_EQ(errorOf([&] { wheel.n("--bad"); }), "wheel: --bad in .wheel is not a number");
    // n() gives a missing token the same message as a non-numeric one, while word() and hue()
    // below say that it is absent.
    EXPECT_EQ(errorOf([&] { wheel.n("--gone"); }), "wheel: --gone in .wheel is not a number");
    EXPECT_EQ(errorOf([&] { wheel.word("--gone"); }), "wheel: no --gone in .wheel");
    EXPECT_EQ(errorOf([&] { wheel.hue("--gone"); }), "wheel: no --gone in .wheel");
    // Reloading replaces the whole set rather than merging into it, so one variable is left.
    wheel.reload(".wheel { --fade-s: 2 }");
    EXPECT_EQ(wheel.n("--fade-s"), 2);
    EXPECT_EQ(wheel.vars().size(), 1u);

    TokenReader coin("wheel", R"(.wheel { --coin-sound: "coin-in" })", ".wheel");
    EXPECT_EQ(coin.word("--coin-sound"), "coin-in");
}

}  // namespace
}  // namespace css
