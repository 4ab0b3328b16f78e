#include "src/view/scene_change.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "src/content/content.h"

namespace view {
namespace {

std::string sheetFailure(const std::string& text) {
    try {
        SceneChangeSheet sheet(text);
        return "";
    } catch (const content::ContentError& e) {
        return e.what();
    }
}

TEST(SceneChangeSheet, ShippedChangesResolveAsDesigned) {
    const SceneChangeSheet& sheet = SceneChangeSheet::shipped();

    // Riding out from the title: the town swells past, pictured at twice the screen's pixels.
    ChangeSettings title = sheet.resolve("title", "gunslinger");
    EXPECT_EQ(title.out, OutKind::zoom);
    EXPECT_DOUBLE_EQ(title.outSide.seconds, 0.7);
    EXPECT_EQ(title.outSide.at.mark, "town");
    EXPECT_DOUBLE_EQ(title.zoom, 1.6);
    EXPECT_DOUBLE_EQ(title.snapshotRes, 2);
    EXPECT_DOUBLE_EQ(title.holdS, 0.1);
    EXPECT_EQ(title.in, InKind::fade);
    EXPECT_DOUBLE_EQ(title.inSide.seconds, 0.35);
    EXPECT_EQ(title.colour, 0x1c1a19u);
    EXPECT_DOUBLE_EQ(title.musicOutS, 0.7);  // the out's time when none is given

    // The from-and-to rule beats the to rule, which beats the from rule.
    ChangeSettings prizes = sheet.resolve("title", "prizes");
    EXPECT_EQ(prizes.out, OutKind::cut);  // .to-prizes over .from-title
    EXPECT_DOUBLE_EQ(prizes.holdS, 0);
    EXPECT_DOUBLE_EQ(prizes.musicOutS, 0);  // a cut takes the music out at once
    ChangeSettings toMap = sheet.resolve("prizes", "map");
    EXPECT_EQ(toMap.out, OutKind::cut);
    EXPECT_DOUBLE_EQ(toMap.holdS, 0.2);
    EXPECT_EQ(toMap.in, InKind::fade);
    EXPECT_DOUBLE_EQ(toMap.inSide.seconds, 0.7);
    EXPECT_EQ(toMap.colour, 0u);
    EXPECT_EQ(toMap.music, MusicMove::dark);
    EXPECT_DOUBLE_EQ(toMap.musicOutS, 0.9);

    // The buffalo's iris: the picture's outline as the hole, a held aperture the size of its mark.
    ChangeSettings won = sheet.resolve("fight", "map");
    EXPECT_EQ(won.out, OutKind::iris);
    EXPECT_EQ(won.outSide.shape, "ui-bison-iris");
    EXPECT_EQ(won.inSide.shape, "circle");
    EXPECT_EQ(won.outSide.pauseMark, "buffalo");
    EXPECT_DOUBLE_EQ(won.outSide.pauseAt, 0.8666666666666667);
    EXPECT_DOUBLE_EQ(won.shapeCorePx, 18);
    EXPECT_EQ(won.inSide.at.mark, "rider");
    ChangeSettings called = sheet.resolve("map", "fight");
    EXPECT_EQ(called.outSide.shape, "circle");
    EXPECT_EQ(called.inSide.shape, "ui-bison-iris");

    // An unlisted change takes the defaults.
    ChangeSettings plain = sheet.resolve("church", "fight");
    EXPECT_EQ(plain.out, OutKind::fade);
    EXPECT_EQ(plain.outSide.easeText, "ease-in");
    EXPECT_DOUBLE_EQ(plain.holdS, 0.05);
    EXPECT_EQ(plain.music, MusicMove::crossfade);

    // Reduced motion: a quick fade each way, no hold, no pauses; the rest as resolved.
    ChangeSettings calm = sheet.resolve("map", "fight", true);
    EXPECT_EQ(calm.out, OutKind::fade);
    EXPECT_EQ(calm.in, InKind::fade);
    EXPECT_DOUBLE_EQ(calm.outSide.seconds, 0.15);
    EXPECT_DOUBLE_EQ(calm.inSide.seconds, 0.15);
    EXPECT_DOUBLE_EQ(calm.holdS, 0);
    EXPECT_EQ(calm.colour, 0u);
    EXPECT_EQ(calm.music, MusicMove::dark);
}

TEST(SceneChangeSheet, BadSheetsStopTheStartNamingTheRuleAndProperty) {
    const std::string base = ".scene-change { --out: fade; }\n";
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {base + ".from-title.to-map { --out: wipe; }",
         "scenes.css: --out for title → map is \"wipe\"; one of cut, fade, iris, zoom, dissolve, slide"},
        {base + ".to-church { --in: zoom; }", "scenes.css: --in for title → church is \"zoom\"; one of cut, fade, iris"},
        {base + ".from-fight { --out-s: soon; }", "scenes.css: --out-s for fight → title is \"soon\", not a number"},
        {base + ".from-map.to-fight { --in-ease: bouncy; }",
         "scenes.css: --in-ease for map → fight is \"bouncy\"; one of linear, ease, ease-in, ease-out, ease-in-out, "
         "cubic-bezier(...)"},
        {base + ".from-map.to-fight { --slide: sideways; }",
         "scenes.css: --slide for map → fight is \"sideways\"; one of left, right, up, down"},
        {base + ".from-map.to-fight { --music: loud; }",
         "scenes.css: --music for map → fight is \"loud\"; one of crossfade, dark"},
        {base + ".from-map.to-fight { --shape: square; }",
         "scenes.css: --shape for map → fight is \"square\"; one of circle, a picture ui-<name>"},
        {base + ".from-map { --ot: iris; }", "scenes.css: unknown property --ot in .from-map; did you mean `--out`?"},
        {base + ".from-saloon { --out: cut; }",
         "scenes.css: .from-saloon is not a scene change; write .scene-change, .from-<scene>, .to-<scene> or "
         ".from-<scene>.to-<scene> (scenes: title, gunslinger, church, prizes, map, place, fight)"},
        {".from-map { --out: cut; }", "scenes.css: no .scene-change rule; it holds every default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_THAT(sheetFailure(c.text), ::testing::HasSubstr(c.message));
    }
    // A bad default shows in every change but is told once per change, and every problem is told.
    std::string failure = sheetFailure(".scene-change { --hold-s: long; --zoom: big; }");
    EXPECT_THAT(failure, ::testing::HasSubstr("scenes.css: --hold-s for title → gunslinger is \"long\", not a number"));
    EXPECT_THAT(failure, ::testing::HasSubstr("scenes.css: --zoom for fight → place is \"big\", not a number"));
    EXPECT_EQ(sheetFailure(base + ".from-title { --out-at: 0.5 0.25; --color: #102030; }"), "");
    EXPECT_THAT(sheetFailure(base + ".from-title { --color: blue-ish; }"), ::testing::HasSubstr("--color for title"));
}

TEST(SceneChangeProgress, EasesPausesAndHolds) {
    css::Easing in = css::easing("ease-in");
    struct Case {
        const char* what;
        PhaseMotion motion;
        double t;
        double progress;
    };
    const Case cases[] = {
        {"linear half-way", {1, nullptr}, 0.5, 0.5},
        {"eased half-way", {1, &in}, 0.5, in(0.5)},
        {"past the end stays at the end", {0.4, nullptr}, 3, 1},
        {"no time is already there", {0, nullptr}, 0, 1},
        // An iris of 1 s closing (held 0.3 open = 0.7 closed) with a 0.5 s pause after 0.8 of it.
        {"before the pause", {1, nullptr, 0.5, 0.8, 0.7}, 0.4, 0.7 * 0.5},
        {"at the pause's start", {1, nullptr, 0.5, 0.8, 0.7}, 0.8, 0.7},
        {"during the pause", {1, nullptr, 0.5, 0.8, 0.7}, 1.1, 0.7},
        {"after the pause", {1, nullptr, 0.5, 0.8, 0.7}, 1.4, 0.7 + 0.3 * 0.5},
        {"the pause adds to the phase", {1, nullptr, 0.5, 0.8, 0.7}, 1.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(phaseProgress(c.motion, c.t), c.progress, 1e-9);
    }
    EXPECT_DOUBLE_EQ(phaseLength({1, nullptr, 0.5}), 1.5);
}

TEST(SceneChangeProgress, ReachIsToTheFarthestCorner) {
    gfx::Rect area{0, 0, 390, 844};
    EXPECT_NEAR(reachFrom({195, 422}, area), std::hypot(195.0, 422.0), 1e-3);
    EXPECT_NEAR(reachFrom({0, 0}, area), std::hypot(390.0, 844.0), 1e-3);
    // A point off the area still reaches its far corner.
    EXPECT_NEAR(reachFrom({-10, 422}, area), std::hypot(400.0, 422.0), 1e-3);
}

}  // namespace
}  // namespace view
