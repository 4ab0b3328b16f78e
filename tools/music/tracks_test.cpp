// The rendered soundtrack, as the tool's report describes it, against content/soundtrack.kdl: every
// mood has its track, its loop lies where the table says with a clean seam, and the tracks stay small.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "src/content/content.h"

namespace music {
namespace {

struct Rendered {
    std::string file, seam;
    double bytes = 0, seconds = 0, loopStart = 0, loopEnd = 0, bpm = 0;
};

std::map<std::string, Rendered> readReport() {
    std::map<std::string, Rendered> out;
    std::ifstream in(std::string(SJ_TOP) + "/build/music/music-report.tsv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string mood;
        Rendered r;
        double jump, step, tail;
        s >> mood >> r.file >> r.bytes >> r.seconds >> r.loopStart >> r.loopEnd >> r.bpm >> jump >> step >> tail >> r.seam;
        out[mood] = r;
    }
    return out;
}

TEST(Tracks, MatchTheSoundtrackTable) {
    auto report = readReport();
    ASSERT_FALSE(report.empty()) << "build/music/music-report.tsv is missing; build the music-tracks target";
    auto content = content::load();
    double total = 0;
    for (const content::MusicDef& m : content->music) {
        SCOPED_TRACE(m.id);
        auto r = report.find(m.id);
        ASSERT_NE(r, report.end());
        EXPECT_EQ(r->second.file, m.file);
        EXPECT_EQ(r->second.seam, "clean");
        EXPECT_LT(r->second.bytes, 1.2e6);
        total += r->second.bytes;
        if (m.loopEnd) {
            EXPECT_NEAR(r->second.loopStart, *m.loopStart, 1e-6);
            EXPECT_NEAR(r->second.loopEnd, *m.loopEnd, 1e-6);
            // The loop's opening again after its end, for a player that overshoots the end a little.
            EXPECT_NEAR(r->second.seconds, *m.loopEnd + 1, 0.001);
        } else {
            // Looping whole, the track is a whole number of beats so the beat stays put turn after turn.
            double beats = r->second.seconds * *m.bpm / 60;
            EXPECT_NEAR(beats, std::round(beats), 0.01);
        }
        if (m.bpm) EXPECT_NEAR(r->second.bpm, *m.bpm, 0.01 * *m.bpm);
    }
    EXPECT_LT(total, 4.6e6);
}

}  // namespace
}  // namespace music

namespace music {
namespace {

// The sequencer sketches are read and checked at start-up with the rest of the content.
TEST(Tracks, TheSongsDocumentShipsItsFourSongs) {
    auto content = content::load();
    EXPECT_EQ(content->songs.ids(), (std::vector<std::string>{"high-noon", "dusty-trail", "tin-cans", "old-scratch"}));
}

}  // namespace
}  // namespace music
