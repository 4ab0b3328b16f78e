/*
 * Checks the plan reader and the baker against the game's real content, which each test loads
 * itself. Two tests only read plans: one full of mistakes, and the one in the source tree. The
 * third bakes a small plan into a temporary folder with a sine wave standing for every sample,
 * then reads the WAV back, renders one variant again and compares the two. It also passes the
 * filled-in index to the finder and to the source writer.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/audio/pitch.h"
#include "src/audio/wav.h"
#include "tools/audio/bake.h"

namespace bake {
namespace {

namespace fs = std::filesystem;

TEST(Bake, APlansMistakesAreReportedTogether) {
    auto content = content::load();
    try {
        readPlan("sheet \"x\" key=\"disco\" moods=\"fight lounge\" {\n"
                 "    entry \"kazoo\"\n"
                 "    entry \"hunt-drums\" steps=\"1 two\" variants=9\n"
                 "    entry \"wheel-peg\"\n"
                 "}\n",
                 *content);
        FAIL();
    } catch (const std::runtime_error& e) {
        // The whole text is compared, so the order counts: key, moods, then each entry's steps,
        // variants and odd steps. "kazoo" is skipped after its first error. "two" is dropped while
        // the steps are parsed, which leaves step 1 to be reported as odd.
        EXPECT_EQ(std::string(e.what()),
                  "tools/audio/sheets.kdl: line 1: key \"disco\" is not a mood of content/soundtrack.kdl; name one\n"
                  "tools/audio/sheets.kdl: line 1: mood \"lounge\" is not in content/soundtrack.kdl; name one\n"
                  "tools/audio/sheets.kdl: line 2: expected entry \"<a sound of content/sounds.kdl>\"\n"
                  "tools/audio/sheets.kdl: line 3: step \"two\" is not a whole number\n"
                  "tools/audio/sheets.kdl: line 3: \"hunt-drums\" has 2 variants; bake 1 to 2\n"
                  "tools/audio/sheets.kdl: line 3: \"hunt-drums\" has no key, so its steps are whole tones; 1 is odd\n"
                  "tools/audio/sheets.kdl: line 4: \"wheel-peg\" plays straight from its samples; a sheet gains nothing, leave it out");
    }
}

TEST(Bake, TheShippedPlanReadsAndKeyedSoundsTakeTheirMoodsShift) {
    auto content = content::load();
    std::ifstream in(fs::path(SJ_TOP) / "tools/audio/sheets.kdl");
    std::stringstream text;
    text << in.rdbuf();
    audio::SheetIndex index = readPlan(text.str(), *content);
    std::map<std::string, const audio::Sheet*> byFile;
    for (const audio::Sheet& s : index.sheets) byFile[s.file] = &s;
    struct Row { const char* sheet; int step, semis; };
    // These entries must take the mood's shift as their only step, so step and semis agree. For
    // the g sheet the shift is five down, not seven up.
    for (Row row : {Row{"jingles-c.wav", 0, 0}, Row{"jingles-d.wav", 2, 2}, Row{"jingles-g.wav", -5, -5}}) {
        SCOPED_TRACE(row.sheet);
        // Must stop here if the sheet is missing: operator[] below would insert a null pointer and
        // follow it.
        ASSERT_TRUE(byFile.count(row.sheet));
        for (const audio::SheetEntry& e : byFile[row.sheet]->entries) {
            EXPECT_EQ(e.step, row.step) << e.id;
            EXPECT_EQ(e.semis, row.semis) << e.id;
        }
    }
}

TEST(Bake, SheetsHoldEachVariantsRenderingAtItsOffsetAndTheirIndexIsFresh) {
    auto content = content::load();
    // Gives three entries: hunt-drums at -2, hunt-drums at 0, and bonus-end at its key's shift.
    audio::SheetIndex index = readPlan("sheet \"t\" key=\"fight\" moods=\"fight\" {\n"
                                       "    entry \"hunt-drums\" steps=\"-2 0\"\n"
                                       "    entry \"bonus-end\"\n"
                                       "}\n",
                                       *content);
    audio::Pcm tone;
    tone.rate = 16000;
    tone.channels.assign(1, std::vector<float>(16000));
    for (std::size_t i = 0; i < 16000; ++i) tone.channels[0][i] = float(0.9 * std::sin(double(i) * 0.2));
    audio::SampleLookup samples = [&tone](std::string_view) { return &tone; };
    fs::path out = fs::temp_directory_path() / "sj-bake-test";
    // A failed ASSERT returns before the cleanup at the end, so an earlier run may have left
    // files.
    fs::remove_all(out);
    std::uintmax_t bytes = bakeSheets(index, *content, samples, out);

    std::ifstream in(out / "audio/sfx-baked/t.wav", std::ios::binary);
    std::stringstream wav;
    wav << in.rdbuf();
    EXPECT_EQ(bytes, wav.str().size());
    std::optional<audio::Pcm> sheet = audio::readWav(wav.str());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->rate, 48000);
    const auto& entries = index.sheets[0].entries;
    ASSERT_EQ(entries.size(), 3u);
    const audio::SheetEntry& last = entries.back();
    // Slices lie end to end, so the last one must finish exactly where the file does.
    EXPECT_EQ(sheet->frames(), last.offset + last.each * std::size_t(last.variants));

    // hunt-drums' second variant at step -2, rendered again the way the page would, matches its slice
    // up to where it falls silent (the rest is cut off with a short fade).
    const audio::SheetEntry& peg = entries[0];
    EXPECT_EQ(peg.variants, 2);
    const content::SoundDef& s = *content->sounds.find("hunt-drums");
    audio::RenderAsk ask;
    ask.variant = 1;
    ask.pitch = std::pow(2.0, -2 / 12.0) * audio::variantSpread(1, 2);
    // Has to be the string bakeSheets hashes, id|step|semis, plus the variant number.
    ask.seed = std::uint32_t(std::hash<std::string>{}("hunt-drums|-2|0")) + 1;
    audio::Pcm again = audio::renderSound(s, ask, samples);
    ASSERT_GE(again.frames(), peg.each);
    ASSERT_GT(peg.each, again.frames() / 2);
    double worst = 0;
    // Leaves out the last 480 frames, the 0.01 s fade at 48 kHz.
    for (std::size_t i = 0; i + 480 < peg.each; ++i) {
        // Adding one `each` skips variant 0, and the gain undoes the division made in baking.
        double baked = sheet->channels[0][peg.offset + peg.each + i] * peg.gain;
        worst = std::max(worst, std::fabs(baked - again.channels[0][i]));
    }
    EXPECT_LT(worst, 2e-4 * peg.gain);

    audio::SheetFinder finder(index, *content);
    EXPECT_EQ(finder.stale(), 0u);
    EXPECT_NE(finder.find("bonus-end", 2, 2), nullptr);
    EXPECT_NE(finder.find("hunt-drums", -2, 0), nullptr);

    std::string source = indexSource(index);
    EXPECT_THAT(source, ::testing::HasSubstr("const SheetIndex& bakedSheets()"));
    // Checks the order id, step, semis, variants, offset, each.
    EXPECT_THAT(source, ::testing::HasSubstr(fmt::format("{{\"bonus-end\", 2, 2, 1, {}, {}, ", entries[2].offset, entries[2].each)));
    fs::remove_all(out);
}

}  // namespace
}  // namespace bake
