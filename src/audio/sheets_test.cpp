#include <gtest/gtest.h>

#include "src/audio/sheets.h"

namespace audio {
namespace {

content::SoundDef knock() {
    content::SoundDef s;
    s.id = "café🎵";  // not a real name: the fingerprint counts UTF-16 units, surrogate pairs included
    content::SoundLayer l;
    l.kind = content::LayerKind::Sample;
    l.files = {"punch"};
    l.at = 8;
    l.volume = 0.55;
    l.ms = 300;
    s.layers.push_back(l);
    return s;
}

TEST(Sheets, TheFingerprintIsFnv1aOfTheDefinitionAsReadInUtf16) {
    content::SoundDef s = knock();
    EXPECT_EQ(soundJson(s),
              "{\"id\":\"café🎵\",\"reverb\":0.15,\"space\":\"room\",\"duck\":0,\"gain\":0,\"variants\":1,\"quantize\":false,"
              "\"muffle\":0,\"unmuffle\":false,\"stereo\":false,\"layers\":[{\"kind\":\"sample\",\"file\":[\"punch\"],\"at\":8,"
              "\"volume\":0.55,\"ms\":300,\"rate\":1,\"tuned\":false,\"strike\":0}]}");
    EXPECT_EQ(soundHash(&s, 2, -5), "8e22068c");
    EXPECT_EQ(soundHash(nullptr, 0, 0), "missing");
    // Anything that changes the rendering changes the fingerprint.
    std::string before = soundHash(&s, 0, 0);
    EXPECT_NE(soundHash(&s, 2, 0), before);
    EXPECT_NE(soundHash(&s, 0, 2), before);
    s.layers[0].rateTo = 1.5;
    EXPECT_NE(soundHash(&s, 0, 0), before);
}

TEST(Sheets, OnlyFreshEntriesAreFound) {
    auto content = content::load();
    const content::SoundDef* big = content->sounds.find("big");
    ASSERT_NE(big, nullptr);
    SheetIndex index;
    index.sheets.push_back({"jingles-d.wav", "fight", {"fight"}, true,
                            {{"big", 2, 2, 1, 0, 4800, 1, soundHash(big, 2, 2)},
                             {"won", 2, 2, 1, 4800, 4800, 1, "0badc0de"},             // edited since baking
                             {"big", 4, 2, 1, 9600, 4800, 1, soundHash(big, 2, 2)},   // a hash for another step
                             {"gone", 0, 0, 1, 14400, 4800, 1, "missing"}}});        // no such sound any more
    SheetFinder finder(index, *content);
    EXPECT_EQ(finder.stale(), 3u);
    ASSERT_NE(finder.find("big", 2, 2), nullptr);
    EXPECT_EQ(finder.find("big", 2, 2)->front().entry, 0u);
    EXPECT_EQ(finder.find("big", 0, 0), nullptr);
    EXPECT_EQ(finder.find("won", 2, 2), nullptr);
    EXPECT_EQ(finder.find("big", 4, 2), nullptr);

    index.version = 2;  // an index this engine cannot read is not used at all
    EXPECT_EQ(SheetFinder(index, *content).find("big", 2, 2), nullptr);
}

}  // namespace
}  // namespace audio
