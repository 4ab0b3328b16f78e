// The music: the mood for the game's states, the crossfade's schedule on the audio clock, holds and
// their release, the furious semitone, the frozen hidden page, and the position quantized sounds read.
#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/audio/music.h"
#include "src/platform/native/audio_native.h"

namespace audio {
namespace {

using platform::native::OfflineAudio;

TEST(MusicMood, PickedFromTheState) {
    struct Case {
        const char* what;
        MoodFacts facts;
        std::optional<MoodPick> pick;
    };
    auto run = [](Stage stage) {
        MoodFacts f;
        f.titleScreen = false;
        f.stage = stage;
        return f;
    };
    // Takes the facts by value, so each row changes its own copy.
    auto with = [](MoodFacts f, auto change) { change(f); return f; };
    // The flags after a mood are furious, quiet and inside, in that order: {Map, false, true,
    // true} is the quiet map from inside a place. Rows built with run have the title screen off,
    // which the default facts leave on.
    const Case cases[] = {
        {"the title screen", MoodFacts{}, MoodPick{Mood::Title}},
        {"the herd over a fight", with(run(Stage::Fight), [](MoodFacts& f) { f.herd = true; f.revealing = true; }), MoodPick{Mood::Herd}},
        {"a reveal keeps the mood", with(run(Stage::Fight), [](MoodFacts& f) { f.revealing = true; }), std::nullopt},
        {"a lost or won run", run(Stage::Ended), MoodPick{Mood::Title}},
        {"practice", with(run(Stage::Fight), [](MoodFacts& f) { f.practice = true; }), MoodPick{Mood::Practice}},
        {"the gunslinger picker", run(Stage::Gunslinger), MoodPick{Mood::Title}},
        {"church and the prizes", run(Stage::Church), MoodPick{Mood::Church}},
        {"the start of the trail", run(Stage::Map), MoodPick{Mood::Map}},
        {"after an outlaw", with(run(Stage::Map), [](MoodFacts& f) { f.beaten = 1; }), MoodPick{Mood::Map, false, true, false}},
        {"a stop on the route", with(run(Stage::Map), [](MoodFacts& f) { f.routeEmpty = false; }), MoodPick{Mood::Map, false, true, false}},
        {"inside a place", run(Stage::Place), MoodPick{Mood::Map, false, true, true}},
        {"a fight", run(Stage::Fight), MoodPick{Mood::Fight}},
        {"the Devil", with(run(Stage::Fight), [](MoodFacts& f) { f.devil = true; }), MoodPick{Mood::Devil}},
        {"the Devil furious", with(run(Stage::Fight), [](MoodFacts& f) { f.devil = true; f.fury = true; }), MoodPick{Mood::Devil, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(pickMood(c.facts), c.pick) << c.what;
}

TEST(MusicMood, PositionFoldsIntoTheLoop) {
    struct Case {
        double played;
        std::optional<double> start, end;
        double length, want;
    };
    // The first loop is 62.981224 - 1.968163 = 61.013061 s long, so 70 s played folds to 8.986939.
    // At 30 s the loop's end is not reached and nothing folds. Without loop points the whole
    // 54.339623 s repeat, so 60 s gives 5.660377.
    for (Case c : {Case{70, 1.968163, 62.981224, 64, 1.968163 + std::fmod(70 - 1.968163, 61.013061)},
                   Case{30, 1.968163, 62.981224, 64, 30}, Case{60, std::nullopt, std::nullopt, 54.339623, 60 - 54.339623},
                   Case{200, 14.19, 38.19, 39.19, 14.19 + std::fmod(200 - 14.19, 24)}}) {
        EXPECT_NEAR(foldPosition(c.played, c.start, c.end, c.length), c.want, 1e-9) << c.played;
    }
}

// The player over the offline audio: every track a file that loads in 50 ms.
struct Rig {
    std::shared_ptr<const content::Content> content = content::load();
    // Points into the audio that engine owns. Members are destroyed in reverse order, so music
    // goes first, while the engine's output it stops its voices on still exists.
    OfflineAudio* out = nullptr;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Music> music;

    Rig() {
        auto audio = std::make_unique<OfflineAudio>();
        out = audio.get();
        // The keys must equal the paths Music::load builds, which with an empty root are "audio/"
        // and the file name.
        for (const content::MusicDef& m : content->music) out->files["audio/" + m.file] = {"mp3", 50, false};
        engine = std::make_unique<Engine>(content, std::move(audio));
        music = std::make_unique<Music>(*engine, content);
        engine->setMusic([this] { return music->now(); });
        Settings on{true, true, 0.2, 0.5};
        engine->applyAudioSettings(on);
        engine->unlockAudio();
        // The mood is still Title, so this already starts loading the title track. A test that
        // asks for Title joins that load; one that asks for another mood supersedes it.
        music->applySettings(on);
    }
    void mood(Mood m, bool furious = false, bool quiet = false, bool inside = false) { music->setMood({m, furious, quiet, inside}); }
    void wait(double ms) { out->advance(ms); }
    // The track voices still sounding, by mood: not stopped, or still fading out (a voice stopped at
    // once takes a few milliseconds to fall silent).
    std::vector<std::string> sounding() const {
        std::vector<std::string> files;
        for (std::size_t i = 0; i < out->played.size(); ++i) {
            const auto& p = out->played[i];
            // The 0.07 s margin counts a voice whose stop is due almost now as silent, while a
            // crossfade's outgoing voice, stopped 0.85 s after the change, still counts for most
            // of its fade.
            if (!p.track || (p.stoppedAt >= 0 && p.stoppedAt <= out->now() + 0.07)) continue;
            for (const content::MusicDef& m : content->music) {
                // A played voice carries no mood, so it is matched by its loop points. Two tracks
                // with the same points would both be listed.
                if (p.voice.loopEnd == m.loopEnd.value_or(0) && p.voice.loopStart == (m.loopEnd ? *m.loopStart : 0)) files.push_back(m.id);
            }
        }
        return files;
    }
    // Counts stopped tracks too, so a restart shows up as a higher number.
    int tracksPlayed() const {
        int n = 0;
        for (const auto& p : out->played) n += p.track;
        return n;
    }
    const OfflineAudio::Played& lastTrack() const {
        for (auto it = out->played.rbegin(); it != out->played.rend(); ++it) {
            // Skips voices that are not tracks, such as the ambience's bed.
            if (it->track) return *it;
        }
        throw std::logic_error("no track played");
    }
};

TEST(Music, CrossfadesOnTheAudioClock) {
    Rig rig;
    rig.mood(Mood::Title);
    // Longer than the 50 ms load, so the callback has run and the voice exists.
    rig.wait(60);
    ASSERT_EQ(rig.tracksPlayed(), 1);
    const platform::Voice& title = rig.lastTrack().voice;
    EXPECT_EQ(title.bus, platform::AudioBus::Music);
    EXPECT_TRUE(title.loop);
    EXPECT_DOUBLE_EQ(title.loopStart, 1.968163);
    EXPECT_DOUBLE_EQ(title.loopEnd, 62.981224);
    EXPECT_DOUBLE_EQ(title.fadeIn, CROSSFADE_S);

    // Read before the change, since cue starts the fade at the clock's present time.
    double at = rig.out->now();
    rig.mood(Mood::Map);
    // The outgoing half starts at once, a linear fade from where it stands, let go just after.
    ASSERT_EQ(rig.out->fades.size(), 1u);
    EXPECT_EQ(rig.out->fades[0].gain, 0);
    EXPECT_DOUBLE_EQ(rig.out->fades[0].when, at);
    EXPECT_DOUBLE_EQ(rig.out->fades[0].seconds, CROSSFADE_S);
    EXPECT_EQ(rig.music->fading(), Mood::Title);
    // The incoming half starts once its track is ready.
    rig.wait(60);
    EXPECT_EQ(rig.music->current(), Mood::Map);
    EXPECT_THAT(rig.sounding(), ::testing::UnorderedElementsAre("title", "map"));
    // This ends 1060 ms after the change. The timer at 870 ms has let the title's buffer go and
    // emptied fading_.
    rig.wait(1000);
    EXPECT_THAT(rig.sounding(), ::testing::ElementsAre("map"));
    EXPECT_EQ(rig.music->fading(), std::nullopt);

    // The same mood again restarts nothing.
    rig.mood(Mood::Map);
    EXPECT_EQ(rig.tracksPlayed(), 2);
}

// The changes come 10 ms apart, so no load of 50 ms ends before the next mood replaces it. The
// late callbacks find another serial, release their buffers and play nothing.
TEST(Music, OnlyTheLastOfQuickChangesPlays) {
    Rig rig;
    rig.mood(Mood::Church);
    rig.wait(10);
    rig.mood(Mood::Herd);
    rig.wait(10);
    rig.mood(Mood::Devil);
    rig.wait(100);
    EXPECT_THAT(rig.sounding(), ::testing::ElementsAre("devil"));
    EXPECT_EQ(rig.tracksPlayed(), 1);
}

TEST(Music, HoldsSilenceItAndReleaseRestartsTheMood) {
    Rig rig;
    // Also drops the title load that the rig's settings began, which is why no track has played
    // after 100 ms.
    rig.music->holdMusic("boot", true);
    rig.mood(Mood::Title);
    rig.wait(100);
    EXPECT_EQ(rig.tracksPlayed(), 0);
    // The title's music starts at full level as the boot cover lifts.
    rig.music->holdMusic("boot", false, 0);
    rig.wait(60);
    ASSERT_EQ(rig.tracksPlayed(), 1);
    EXPECT_EQ(rig.lastTrack().voice.fadeIn, 0);

    // When a hold is added only the last argument, the fade out, is used.
    rig.music->holdMusic("hush", true, 0.3, 0.3);
    ASSERT_EQ(rig.out->fades.size(), 1u);
    EXPECT_DOUBLE_EQ(rig.out->fades.back().seconds, 0.3);
    rig.music->holdMusic("end-show", true);  // a second hold changes nothing that plays
    // The other hold remains, so nothing starts, and the fade-in given here is used up.
    rig.music->holdMusic("hush", false, 0.3);
    // A fade of 0.3 s is cleared away after 370 ms, so by now nothing sounds.
    rig.wait(400);
    EXPECT_THAT(rig.sounding(), ::testing::IsEmpty());
    // The last hold is gone, so the title track is loaded again from its beginning with this
    // call's fade-in.
    rig.music->holdMusic("end-show", false, 0.3);
    rig.wait(60);
    EXPECT_EQ(rig.tracksPlayed(), 2);
    EXPECT_DOUBLE_EQ(rig.lastTrack().voice.fadeIn, 0.3);
    // The pending fade-in goes back to the crossfade once used.
    rig.mood(Mood::Fight);
    // Nothing gave a fade for this mood change, so the new track gets the default.
    rig.wait(60);
    EXPECT_DOUBLE_EQ(rig.lastTrack().voice.fadeIn, CROSSFADE_S);

    try {
        // An unknown name throws before any state changes. The message lists HOLDS in order, so
        // this text must change with that array.
        rig.music->holdMusic("lunch", true);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "holdMusic: no hold \"lunch\"; the holds are boot, press, hush, bonus-intro, end-show");
    }
}

TEST(Music, DarkSceneChangesTakeItOutAndBringItBack) {
    Rig rig;
    rig.mood(Mood::Church);
    rig.wait(60);
    rig.music->sceneIn(0.5);  // not out: nothing happens
    EXPECT_EQ(rig.tracksPlayed(), 1);
    // From here the calls only store the new mood, the scene's exit and its fade; the church track
    // goes on.
    rig.music->freezeMusic(true);
    rig.mood(Mood::Map);  // captured: the church keeps playing
    EXPECT_EQ(rig.music->current(), Mood::Church);
    rig.music->sceneOut(0.9);
    EXPECT_EQ(rig.music->current(), Mood::Church);
    // The thaw acts on all of it at once: the scene is out, so no mood is wanted and the church
    // fades over the stored 0.9 s.
    rig.music->freezeMusic(false);
    ASSERT_FALSE(rig.out->fades.empty());
    EXPECT_DOUBLE_EQ(rig.out->fades.back().seconds, 0.9);
    EXPECT_EQ(rig.music->current(), std::nullopt);
    // Past the 970 ms at which the church's fade is cleared away, so only the map can sound below.
    rig.wait(1000);
    // Loads the mood picked during the freeze, with this fade-in.
    rig.music->sceneIn(0.4);
    rig.wait(60);
    EXPECT_THAT(rig.sounding(), ::testing::ElementsAre("map"));
    EXPECT_DOUBLE_EQ(rig.lastTrack().voice.fadeIn, 0.4);
}

TEST(Music, FuriousIsASemitoneUpWithoutARestart) {
    Rig rig;
    rig.mood(Mood::Devil);
    rig.wait(60);
    rig.wait(1000);
    double before = *rig.music->now().position;
    // The same mood with another rate takes the early path in cue: the position is anchored and
    // the voice's rate set, with no new load.
    rig.mood(Mood::Devil, true);
    EXPECT_EQ(rig.tracksPlayed(), 1);
    ASSERT_EQ(rig.out->rates.size(), 1u);
    EXPECT_NEAR(rig.out->rates[0].second, std::pow(2.0, 1.0 / 12), 1e-12);
    rig.wait(1000);
    // One second at 2^(1/12) moves the position by about 1.0595 s. Without reanchor the new rate
    // would also apply to the time played before the change.
    EXPECT_NEAR(*rig.music->now().position - before, std::pow(2.0, 1.0 / 12), 1e-9);
    EXPECT_TRUE(rig.music->now().furious);
}

TEST(Music, HiddenFreezesAndReportsNoPosition) {
    Rig rig;
    rig.mood(Mood::Title);
    rig.wait(60);
    rig.wait(2000);
    double at = *rig.music->now().position;
    rig.music->setHidden(true);
    rig.engine->setAudioHidden(true);
    EXPECT_EQ(rig.out->rates.back().second, 0);
    // The voice still exists at rate 0, but now() leaves the position out while hidden.
    EXPECT_EQ(rig.music->now().position, std::nullopt);
    rig.wait(5000);
    rig.engine->setAudioHidden(false);
    rig.music->setHidden(false);
    EXPECT_EQ(rig.out->rates.back().second, 1);
    // Coming back moves the anchor's time forward and adds nothing to its position, so the 5 s
    // hidden do not count.
    EXPECT_NEAR(*rig.music->now().position, at, 1e-9);
}

TEST(Music, KeyTempoAndPositionForQuantizedSounds) {
    Rig rig;
    rig.mood(Mood::Title);
    rig.wait(50);
    // The voice's start time includes the lead of 0.02 s, so the time played has to be measured
    // from it and not from the end of the load.
    double started = rig.lastTrack().voice.when;
    rig.wait(70000);
    MusicNow now = rig.music->now();
    EXPECT_EQ(now.key, "C");
    EXPECT_EQ(now.bpm, 122);
    EXPECT_EQ(now.beat, 0.325);
    EXPECT_TRUE(now.audible);
    double played = rig.out->now() - started;
    // About 69.98 s have been played, one full round of the loop, which puts the track near 8.967
    // s.
    EXPECT_NEAR(*now.position, 1.968163 + std::fmod(played - 1.968163, 61.013061), 1e-9);

    rig.mood(Mood::Fight);
    // Read with no wait: the key and tempo follow the mood at once, before the fight's track has
    // loaded.
    now = rig.music->now();
    EXPECT_EQ(now.key, "D");
    EXPECT_EQ(now.bpm, 106);
    EXPECT_EQ(now.beat, 0.418);
}

TEST(Music, OffAndOnMidCrossfadeLeavesOneTrack) {
    Rig rig;
    rig.mood(Mood::Title);
    rig.wait(60);
    // Leaves the title fading and the map loading, the two states that switching off has to clear
    // together.
    rig.mood(Mood::Map);
    rig.music->applySettings({false, true, 0.2, 0.5});
    EXPECT_THAT(rig.sounding(), ::testing::IsEmpty());
    // Loads the map again under a new serial. The first map load still completes, but its serial
    // no longer matches, so it adds no second voice.
    rig.music->applySettings({true, true, 0.2, 0.5});
    rig.wait(60);
    // Runs past the moment the first crossfade's timer was due; dropFading cleared it, so it
    // cannot touch the new track.
    rig.wait(2000);
    EXPECT_THAT(rig.sounding(), ::testing::ElementsAre("map"));
}

TEST(Music, ATrackThatCannotBeFetchedLeavesTheMoodSilent) {
    Rig rig;
    rig.out->files["audio/music-herd-country.mp3"].broken = true;
    rig.mood(Mood::Herd);
    rig.wait(100);
    EXPECT_EQ(rig.tracksPlayed(), 0);
    // The failed load resets current_, so the next mood loads with nothing to fade out.
    EXPECT_EQ(rig.music->current(), std::nullopt);
    EXPECT_FALSE(rig.music->now().audible);
    rig.mood(Mood::Fight);
    rig.wait(100);
    EXPECT_THAT(rig.sounding(), ::testing::ElementsAre("fight"));
}

TEST(Music, TheQuietMapPlaysItsAmbienceInstead) {
    Rig rig;
    rig.mood(Mood::Map);
    // The map has an ambience even when it is not quiet; the quiet map switches to another one.
    ASSERT_NE(rig.music->ambience(), nullptr);
    EXPECT_EQ(rig.music->ambience()->id, "map");
    rig.mood(Mood::Map, false, true, true);
    // Quiet leaves no mood wanted, so the map's track, still loading, is dropped and never sounds.
    rig.wait(100);
    EXPECT_THAT(rig.sounding(), ::testing::IsEmpty());
    EXPECT_EQ(rig.music->ambience()->id, "map-quiet");
    // The bed is one voice that rises from silence over 2 s, from somewhere inside its loop. Inside a
    // place the walls close round it where it plays (dulled and lower), and open again outside.
    auto beds = [&rig] {
        std::vector<const platform::native::OfflineAudio::Played*> out;
        for (const auto& p : rig.out->played) {
            // A looping voice that is not a track is taken to be a bed.
            if (!p.track && p.voice.loop) out.push_back(&p);
        }
        return out;
    };
    ASSERT_EQ(beds().size(), 1u);
    const platform::Voice& bed = beds()[0]->voice;
    EXPECT_EQ(bed.lowpass, 650.0);
    EXPECT_EQ(bed.gain, 0);
    double buffer = rig.out->bufferSeconds(bed.buffer);
    EXPECT_GT(bed.offset, 0);
    EXPECT_LT(bed.offset, buffer);
    ASSERT_FALSE(rig.out->fades.empty());
    EXPECT_EQ(rig.out->fades.back().seconds, 2);
    EXPECT_GT(rig.out->fades.back().gain, 0);
    // Kept as the reference for the levels below: 6 dB is a factor of 10^(6/20), about 1.995,
    // which is within 0.01 of 2.
    double indoorLevel = rig.out->fades.back().gain;
    rig.mood(Mood::Map, false, true, false);
    rig.wait(100);
    // Still one bed: going outside re-aims the playing voice and does not start another.
    EXPECT_EQ(beds().size(), 1u);
    ASSERT_EQ(rig.out->voiceAims.size(), 1u);
    EXPECT_EQ(rig.out->voiceAims[0].lowpass, 20000);
    EXPECT_NEAR(rig.out->voiceAims[0].gain / indoorLevel, 2.0, 0.01);  // 6 dB up out of doors
    EXPECT_EQ(rig.out->voiceAims[0].tau, 0.25);
    rig.mood(Mood::Map, false, true, true);
    rig.wait(100);
    ASSERT_EQ(rig.out->voiceAims.size(), 2u);
    EXPECT_EQ(rig.out->voiceAims[1].lowpass, 650);
    EXPECT_NEAR(rig.out->voiceAims[1].gain, indoorLevel, 1e-9);
    // A hold silences the ambience as well as the tracks, because updateAmbience needs holds_ to
    // be empty.
    rig.music->holdMusic("end-show", true);
    EXPECT_EQ(rig.music->ambience(), nullptr);
    rig.music->holdMusic("end-show", false);
    rig.music->applySettings({false, true, 0.2, 0.5});  // music off: the ambience goes too
    EXPECT_EQ(rig.music->ambience(), nullptr);
    rig.music->applySettings({true, true, 0.2, 0.5});
    rig.mood(Mood::Fight);
    EXPECT_EQ(rig.music->ambience(), nullptr);
}

}  // namespace
}  // namespace audio
