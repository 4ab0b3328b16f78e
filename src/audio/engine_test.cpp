#include <algorithm>
#include <cmath>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/audio/audio.h"
#include "src/audio/pitch.h"
#include "src/audio/wav.h"
#include "src/platform/native/audio_native.h"

namespace audio {
namespace {

using platform::native::OfflineAudio;

// The shipped sounds on the offline audio, every sample a short tone arriving after `latencyMs`.
struct Rig {
    std::shared_ptr<const content::Content> content = content::load();
    // Points into the audio object that the engine owns, so it is valid only as long as the engine
    // lives.
    OfflineAudio* out = nullptr;
    std::unique_ptr<Engine> engine;
    MusicNow music;

    explicit Rig(double latencyMs = 10, SheetIndex sheets = {}) {
        auto audio = std::make_unique<OfflineAudio>();
        out = audio.get();
        Pcm tone;
        tone.rate = 24000;
        tone.channels.assign(1, std::vector<float>(2400, 0.25f));
        std::string bytes = writeWav(tone);
        for (const content::SoundDef& s : content->sounds) {
            for (const content::SoundLayer& l : s.layers) {
                for (const std::string& f : l.files) out->files["audio/sfx/" + f + ".wav"] = {bytes, latencyMs, false};
            }
        }
        engine = std::make_unique<Engine>(content, std::move(audio), "", std::move(sheets));
        engine->setMusic([this] { return music; });
        engine->applyAudioSettings({false, true, 0.2, 0.5});  // music off: the device may sleep
        engine->unlockAudio();
    }
    // The sample file each voice played, in order.
    std::vector<std::string> filesPlayed() const {
        std::vector<std::string> files;
        for (const auto& p : out->played) {
            for (const auto& [path, _] : out->files) {
                if (engine->loader().buffer(path) == p.voice.buffer) files.push_back(path);
            }
        }
        return files;
    }
};

TEST(Engine, UnknownNamesAreProgrammingErrors) {
    Rig rig;
    try {
        rig.engine->play("kazoo");
        FAIL();
    } catch (const std::invalid_argument& e) {
        // play lists the known names in its message, while soundSeconds below gives only the short
        // form.
        EXPECT_THAT(e.what(), ::testing::StartsWith("no sound \"kazoo\" in content/sounds.kdl (known: tap, spin, snort,"));
        EXPECT_THAT(e.what(), ::testing::EndsWith("voice-yee-haw, charm-jingle)"));
    }
    EXPECT_THROW(
        {
            try {
                rig.engine->soundSeconds("kazoo");
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "no sound \"kazoo\" in content/sounds.kdl");
                // Rethrown so that EXPECT_THROW still sees the exception after its text has been
                // checked.
                throw;
            }
        },
        std::invalid_argument);
}

// The 30 ms step outlasts the 10 ms latency, so each play is finished before the next. Counting
// exactly 12 pops also proves that the first play, made before any sample was decoded, was delayed
// and not lost.
TEST(Engine, DirectPlayNeverRepeatsAVariantAndWaitsForItsSamples) {
    Rig rig;
    std::vector<std::string> pops;
    for (int i = 0; i < 12; ++i) {
        rig.engine->play("gunshot");
        rig.out->advance(30);
    }
    for (const std::string& f : rig.filesPlayed()) {
        // Only the pop- files are compared, so another layer of the same sound could repeat
        // without failing the test.
        if (f.find("pop-") != std::string::npos) pops.push_back(f);
    }
    ASSERT_EQ(pops.size(), 12u);
    for (std::size_t i = 1; i < pops.size(); ++i) EXPECT_NE(pops[i], pops[i - 1]) << i;
}

// Latencies of 150 and 250 ms lie on either side of the 200 ms limit: the first still gives both
// voices, the second gives none.
TEST(Engine, SamplesLaterThan200msDropTheSoundThatWaited) {
    struct Row { double latencyMs; std::size_t voices; };
    for (Row row : {Row{150, 2}, Row{250, 0}}) {
        SCOPED_TRACE(row.latencyMs);
        Rig rig(row.latencyMs);
        rig.engine->play("wheel-land");  // two sample layers
        // 400 ms is past both latencies, so a missing voice was dropped and is not merely late.
        rig.out->advance(400);
        EXPECT_EQ(rig.out->played.size(), row.voices);
        if (row.voices) EXPECT_GE(rig.out->played[0].voice.when, row.latencyMs / 1000);
        // Once the samples are in, the next play starts at once.
        rig.out->played.clear();
        rig.engine->play("wheel-land");
        // Checked without advancing the clock: the voices must be handed over inside the play
        // call, even after the earlier play was dropped.
        EXPECT_EQ(rig.out->played.size(), 2u);
    }
}

TEST(Engine, KeyedSoundsMoveIntoTheMusicsKeyUntunedSamplesKeepTheirPitch) {
    struct Row { const char* key; bool furious; int semis; };
    // The shift takes the shorter way round the octave: G lies 7 semitones above C, so the sound
    // goes down 5 instead. Furious music runs one semitone higher, which turns -5 into -4.
    for (Row row : {Row{"C", false, 0}, Row{"D", false, 2}, Row{"G", false, -5}, Row{"G", true, -4}}) {
        SCOPED_TRACE(row.key);
        Rig rig;
        rig.music.key = row.key;
        rig.music.furious = row.furious;
        rig.engine->play("wheel-land");  // a tuned glockenspiel over an untuned knock
        // Lets the samples arrive, so that only the second play is measured.
        rig.out->advance(50);
        rig.out->played.clear();
        rig.engine->play("wheel-land");
        ASSERT_EQ(rig.out->played.size(), 2u);
        // Layers play in their listed order, the tuned one first. For D the expected rate is
        // 2^(2/12), about 1.122; for G it is 2^(-5/12), about 0.749.
        EXPECT_NEAR(rig.out->played[0].voice.rate, std::pow(2.0, row.semis / 12.0), 1e-9);
        EXPECT_NEAR(rig.out->played[1].voice.rate, 1, 1e-9);
    }
}

// One sheet in the fight's key holding a fresh "big" (keyed, so step 2 in D) and a stale "tap".
SheetIndex fightSheet(const content::Content& content) {
    SheetIndex index;
    index.sheets.push_back({"jingles-d.wav", "fight", {"fight"}, true,
                            {{"big", 2, 2, 1, 960, 4800, 2, soundHash(content.sounds.find("big"), 2, 2)},
                             {"tap", 0, 0, 3, 5760, 4800, 1, "0badc0de"}}});
    return index;
}

TEST(Engine, FreshSheetEntriesPlayTheirSliceStaleOnesRenderInstead) {
    auto content = content::load();
    Rig rig(10, fightSheet(*content));
    const std::string sheet = "audio/sfx-baked/jingles-d.wav";
    Pcm baked;
    baked.channels.assign(1, std::vector<float>(48000, 0.5f));
    rig.out->files[sheet] = {writeWav(baked), 10, false};
    rig.music.key = "D";
    EXPECT_EQ(rig.engine->sheets().stale(), 1u);

    // The first play asks for the sheet and takes another path meanwhile; once it is in, plays use it.
    rig.engine->play("big");
    rig.out->advance(50);
    int buffer = rig.engine->loader().buffer(sheet);
    ASSERT_GE(buffer, 0);
    rig.out->played.clear();
    rig.engine->play("big", 1.01);  // still step 2
    ASSERT_EQ(rig.out->played.size(), 1u);
    const platform::Voice& v = rig.out->played[0].voice;
    EXPECT_EQ(v.buffer, buffer);
    EXPECT_NEAR(v.offset, 960 / 48000.0, 1e-12);
    EXPECT_NEAR(v.rate, 1.01, 1e-9);  // the rest between the asked pitch and the baked step
    EXPECT_NEAR(v.duration, 0.1 / 1.01, 1e-9);
    double level = std::pow(10.0, content->sounds.find("big")->gain / 20);
    EXPECT_GT(v.gain, 2 * level * std::pow(10.0, -1.25 / 20));
    EXPECT_LT(v.gain, 2 * level * std::pow(10.0, 1.25 / 20));

    // In C (the practice's key) the step differs: no entry, so the sheet is not used.
    rig.music.key = "C";
    rig.out->played.clear();
    rig.engine->play("big");
    rig.out->advance(50);
    for (const auto& p : rig.out->played) EXPECT_NE(p.voice.buffer, buffer);

    // The stale "tap" renders as if it had no sheet.
    rig.out->played.clear();
    rig.engine->play("tap");
    rig.out->advance(50);
    ASSERT_EQ(rig.out->played.size(), 1u);
    EXPECT_NE(rig.out->played[0].voice.buffer, buffer);
    EXPECT_EQ(rig.out->played[0].voice.offset, 0);
}

TEST(Engine, SheetsLoadInTheirMoodsAndAreReleasedOutsideThem) {
    auto content = content::load();
    Rig rig(10, fightSheet(*content));
    const std::string sheet = "audio/sfx-baked/jingles-d.wav";
    rig.out->files[sheet] = {rig.out->files.begin()->second.bytes, 10, false};
    // A mood told before the audio started loads its sheets once it starts.
    rig.engine->closeAudio();
    rig.engine->setSoundMood("fight");
    rig.out->advance(50);
    EXPECT_FALSE(rig.engine->loader().tried(sheet));
    rig.engine->startAudio();
    rig.out->advance(50);
    EXPECT_GE(rig.engine->loader().buffer(sheet), 0);
    EXPECT_EQ(rig.engine->loader().pcm(sheet), nullptr) << "a sheet is only played: its audio lives in its buffer alone";
    rig.engine->setSoundMood("church");
    EXPECT_EQ(rig.engine->loader().buffer(sheet), -1);
    EXPECT_FALSE(rig.engine->loader().tried(sheet));

    // Preloading a sound that has a fresh entry at its step loads its sheet.
    rig.music.key = "D";
    rig.engine->preloadSounds({{"big", 1}});
    rig.out->advance(50);
    EXPECT_GE(rig.engine->loader().buffer(sheet), 0);
    rig.engine->setSoundMood("church");

    // A sheet that cannot be fetched leaves its sounds on the other paths.
    rig.out->files[sheet].broken = true;
    rig.engine->setSoundMood("fight");
    rig.out->advance(50);
    EXPECT_TRUE(rig.engine->loader().tried(sheet));
    rig.out->played.clear();
    EXPECT_NO_THROW(rig.engine->play("big"));
    rig.out->advance(50);
    EXPECT_FALSE(rig.out->played.empty());
}

TEST(Engine, QuantizedSoundsWaitForTheNextEighthWhenItIsClose) {
    struct Row { double position; double wait; };
    // At 0.20 s the next eighth, at 0.25 s, is 0.05 s away and the sound waits for it. At 0.15 s
    // it is 0.10 s away, which is too far, so the sound starts without waiting.
    for (Row row : {Row{0.20, 0.05}, Row{0.15, 0}}) {  // 120 bpm: an eighth is 0.25 s
        SCOPED_TRACE(row.position);
        Rig rig;
        rig.music.bpm = 120;
        rig.music.beat = 0;
        rig.music.position = row.position;
        rig.engine->play("rollup-end");
        rig.out->advance(50);
        rig.out->played.clear();
        double now = rig.out->now();
        rig.music.position = row.position;
        rig.engine->play("rollup-end");
        ASSERT_FALSE(rig.out->played.empty());
        // The 0.005 s is the lead a voice gets even when it does not wait for the beat.
        EXPECT_NEAR(rig.out->played[0].voice.when, now + 0.005 + row.wait, 1e-6);
    }
}

TEST(Engine, TheDeviceSleepsAfterTheLastTailUnlessMusicOrALoopPlays) {
    Rig rig;
    rig.out->advance(20);
    rig.engine->play("select");
    double tail = rig.engine->soundSeconds("select") * 1000;
    // The device sleeps 500 ms after the tail. This stops 30 ms short of that point, and the 60 ms
    // step below ends 30 ms beyond it.
    rig.out->advance(tail + 500 - 30);
    EXPECT_EQ(rig.out->state(), platform::AudioState::Running);
    rig.out->advance(60);
    EXPECT_EQ(rig.out->state(), platform::AudioState::Suspended);

    // A sound asked for while asleep wakes the device.
    rig.engine->play("select");
    EXPECT_EQ(rig.out->state(), platform::AudioState::Running);

    // Audible music keeps it awake.
    rig.music.audible = true;
    rig.engine->applyAudioSettings({true, true, 0.2, 0.5});
    // Ten seconds is far longer than the sleep delay, so only the audible music can be holding the
    // device up.
    rig.out->advance(10000);
    EXPECT_EQ(rig.out->state(), platform::AudioState::Running);
}

TEST(Engine, SoundSwitchedOffPlaysNothingAndGatesFollowTheSettings) {
    Rig rig;
    rig.engine->applyAudioSettings({true, false, 0.3, 0.5});
    rig.engine->play("tap");
    rig.out->advance(100);
    EXPECT_TRUE(rig.out->played.empty());
    std::map<platform::AudioParam, double> last;
    // Later aims overwrite earlier ones, which leaves the final target of each parameter, after
    // the settings the Rig applied first.
    for (const auto& a : rig.out->aims) last[a.param] = a.target;
    EXPECT_EQ(last[platform::AudioParam::SoundGate], 0);
    // A music level of 0.3 comes out as a gate of 0.6, so the gate is not the level itself.
    EXPECT_NEAR(last[platform::AudioParam::MusicGate], 0.6, 1e-12);

    // With no audio support, calls on the engine must do nothing quietly instead of throwing.
    auto none = std::make_unique<OfflineAudio>();
    none->supportedFlag = false;
    Engine silent(rig.content, std::move(none));
    EXPECT_NO_THROW(silent.play("tap"));
    EXPECT_NO_THROW(silent.duckMusicFor(0.5, 1));
}

TEST(Engine, RenderedSoundsRenderOnceAndBrokenSamplesLeaveTheirLayersSilent) {
    Rig rig;
    // Set before the first play, because a sample is decoded once and its result is remembered.
    rig.out->files["audio/sfx/punch.wav"].broken = true;
    rig.engine->play("tap");  // a tone among its layers: rendered
    rig.out->advance(50);
    // The layers are mixed into one buffer, so the whole sound is a single voice, and a broken
    // sample does not stop the rest from sounding.
    ASSERT_EQ(rig.out->played.size(), 1u);
    const platform::AudioData* first = rig.out->buffer(rig.out->played[0].voice.buffer);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->channels[0].size(), std::size_t(std::ceil(rig.engine->soundSeconds("tap", false) * 48000)));
    // Taken after the first render, so that a second render of the same sound would show up as a
    // higher count.
    std::size_t buffers = rig.out->liveBuffers();
    rig.engine->play("tap");
    // A rate of 1.01 is about 0.17 of a semitone, too little to leave the step that rate 1 falls
    // in, so the same render serves both.
    rig.engine->play("tap", 1.01);  // the same whole-tone step
    EXPECT_EQ(rig.out->played.size(), 3u);
    EXPECT_EQ(rig.out->liveBuffers(), buffers);
}

TEST(Engine, LoopsRenderOnceStopByThemselvesAndKeepTheDeviceAwake) {
    Rig rig;
    // The 2 s count from this call and not from the first audible sample: the advances of 50, 1900
    // and 50 ms below add up to exactly that.
    auto stop = rig.engine->loopSound("rollup-bed", 2);
    rig.out->advance(50);
    ASSERT_EQ(rig.out->played.size(), 1u);
    const platform::Voice v = rig.out->played[0].voice;
    EXPECT_TRUE(v.loop);
    // -22 dB is a gain of about 0.079.
    EXPECT_NEAR(v.gain, std::pow(10.0, -22 / 20.0), 1e-12);  // no jitter on a loop
    const platform::AudioData* buffer = rig.out->buffer(v.buffer);
    ASSERT_NE(buffer, nullptr);
    // The buffer is the layers' length: the seam's extra was folded back over the head.
    EXPECT_EQ(buffer->channels[0].size(), std::size_t(0.75 * 48000));

    rig.out->advance(1900);  // far past the sleep time of a lone sound: the loop keeps it up
    EXPECT_EQ(rig.out->state(), platform::AudioState::Running);
    // A negative stoppedAt means that no stop has been scheduled for the voice.
    EXPECT_LT(rig.out->played[0].stoppedAt, 0);
    rig.out->advance(50);  // at 2 s it stops itself with a 0.4 s fade
    double at = rig.out->now();
    // The voice is stopped 0.05 s after the fade ends, so the fade is never cut short. busyUntil
    // counts the fade alone.
    EXPECT_NEAR(rig.out->played[0].stoppedAt, at + 0.4 + 0.05, 1e-9);
    EXPECT_NEAR(rig.engine->busyUntil(), at + 0.4, 1e-9);
    stop(0.15);  // already stopped: nothing more

    // The next loop of the same sound and rate reuses the buffer; stopping it early fades it.
    std::size_t buffers = rig.out->liveBuffers();
    auto early = rig.engine->loopSound("rollup-bed", 5);
    rig.out->advance(50);
    ASSERT_EQ(rig.out->played.size(), 2u);
    EXPECT_EQ(rig.out->played[1].voice.buffer, v.buffer);
    EXPECT_EQ(rig.out->liveBuffers(), buffers);
    early(0.3);
    EXPECT_NEAR(rig.out->played[1].stoppedAt, rig.out->now() + 0.3 + 0.05, 1e-9);
    // The loop was asked to run for 5 s, but after the early stop it must no longer keep the
    // device awake.
    rig.out->advance(rig.engine->soundSeconds("rollup-bed") * 1000 + 1000);
    EXPECT_EQ(rig.out->state(), platform::AudioState::Suspended);
}

TEST(Engine, AGestureUnlocksTheAudioAndTheStatusSaysWhyThereIsNone) {
    struct Row { bool supported, refuse, tap; const char* status; };
    for (Row row : {Row{true, false, true, "running (48000 Hz)"},
                    Row{true, true, true, "unavailable: the browser holds the audio until a tap or a key"},
                    Row{false, false, true, "unavailable: no audio on this platform"}}) {
        SCOPED_TRACE(row.status);
        auto audio = std::make_unique<OfflineAudio>();
        OfflineAudio& out = *audio;
        out.supportedFlag = row.supported;
        out.refuseToRun = row.refuse;
        Engine engine(content::load(), std::move(audio));
        // Building the engine must not unlock anything by itself; it only leaves a gesture handler
        // with the device.
        EXPECT_EQ(out.unlocks, 0);
        if (row.supported) {
            ASSERT_TRUE(out.gesture);
            out.gesture();
            EXPECT_EQ(out.unlocks, 1);
        } else {
            // Without audio support there is nothing to unlock, so no handler is installed.
            EXPECT_FALSE(out.gesture);
        }
        EXPECT_EQ(engine.status(), row.status);
    }
}

TEST(Engine, SamplesAreWarmedOnceOnlyWhereNothingElseKeepsThePagesFiles) {
    for (bool kept : {true, false}) {
        SCOPED_TRACE(kept);
        auto audio = std::make_unique<OfflineAudio>();
        OfflineAudio& out = *audio;
        out.keptFiles = kept;
        Engine engine(content::load(), std::move(audio));
        engine.startAudio();
        // The second call must add nothing: the set comparison below fails if a path was warmed
        // twice.
        engine.startAudio();
        std::size_t samples = std::count_if(out.warmed.begin(), out.warmed.end(), [](const std::string& p) {
            return p.rfind("audio/sfx/", 0) == 0 && p.size() > 4 && p.substr(p.size() - 4) == ".wav";
        });
        // 277 is an exact count of warmed sample paths, so adding or removing a sample file
        // changes it.
        EXPECT_EQ(samples, kept ? 0u : 277u);
        EXPECT_EQ(std::set<std::string>(out.warmed.begin(), out.warmed.end()).size(), out.warmed.size());
    }
}

TEST(Loader, DecodesThreeAtATimeUrgentFirst) {
    OfflineAudio out;
    Loader loader(out);
    for (const char* f : {"a", "b", "c", "d", "e"}) {
        // Each of these files is broken, which shows that a failed decode frees its place for the
        // next one just as a good one does.
        out.files[f] = {std::string(), 10, true};
        loader.want(f, false);
    }
    loader.want("u", true);
    // a, b and c fill the three places at once. u is urgent, yet it does not interrupt them and
    // only goes ahead of d and e.
    EXPECT_EQ(out.decodes, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(loader.queued(), (std::vector<std::string>{"u", "d", "e"}));
    loader.want("e", true);  // an urgent ask moves a waiting decode up
    EXPECT_EQ(loader.queued(), (std::vector<std::string>{"u", "e", "d"}));
    out.advance(11);
    EXPECT_EQ(out.decodes, (std::vector<std::string>{"a", "b", "c", "u", "e", "d"}));
    out.advance(11);
    EXPECT_TRUE(loader.tried("d"));
    EXPECT_EQ(loader.buffer("d"), -1);  // broken: tried, and missing
}

TEST(Ducks, TheDeepestRunningDuckDecides) {
    Ducks ducks;
    ASSERT_TRUE(ducks.add({0.6, 1.0}, 0));
    ASSERT_TRUE(ducks.add({0.9, 0.8}, 0.1));
    // At 0.1 both ducks run and the deeper one wins: 0.235 is 1 - 0.85 * 0.9. It ends at 0.8,
    // where the other takes over with 1 - 0.85 * 0.6 = 0.49 until 1.0, and then the level returns
    // to 1.
    auto plan = ducks.plan(0.1);
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_NEAR(plan[0].second, 0.235, 1e-12);
    EXPECT_NEAR(plan[1].first, 0.8, 1e-12);
    EXPECT_NEAR(plan[1].second, 0.49, 1e-12);
    EXPECT_NEAR(plan[2].second, 1, 1e-12);
    // A hard duck clears the list and keeps ordinary ducks out of its window.
    ducks.hard(0.5, 2.0);
    EXPECT_TRUE(ducks.list().empty());
    // 1.2 is still inside the hard duck, which lasts until 2.0; 2.1 is past it.
    EXPECT_FALSE(ducks.add({0.9, 1.5}, 1.2));
    EXPECT_TRUE(ducks.add({0.9, 2.5}, 2.1));
}

}  // namespace
}  // namespace audio
