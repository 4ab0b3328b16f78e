// The sound engine: every sound of the game by its name in content/sounds.kdl, played on the page's
// audio with a little variation each time, transposed into the music's key, ducking and muffling the
// music under it, snapped to the music's beat when asked, and the audio device put to sleep when
// nothing sounds. Nothing in the rules depends on it: with sound off the game plays the same.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/audio/duck.h"
#include "src/audio/loader.h"
#include "src/audio/render.h"
#include "src/audio/sheets.h"
#include "src/content/content.h"
#include "src/platform/audio.h"

namespace audio {

// The player's sound settings; until they arrive the engine assumes these.
struct Settings {
    bool music = true, sounds = true;
    double musicLevel = 0.2, soundLevel = 0.5;
};

// What the music tells the sound engine: the playing mood's key, tempo and position.
struct MusicNow {
    std::optional<std::string> key;
    bool furious = false;
    std::optional<double> bpm, beat;
    std::optional<double> position;  // seconds into the file; null while loading, hidden or stalled
    double playbackRate = 1;
    bool audible = false;
};

class Engine {
public:
    // `root` is put before the page paths ("audio/sfx/tap.wav"); `sheets` are the baked renderings.
    Engine(std::shared_ptr<const content::Content> content, std::unique_ptr<platform::Audio> audio, std::string root = "",
           SheetIndex sheets = bakedSheets());
    ~Engine();

    // What the controller asks for: a sound by its id at a playback rate.
    void play(std::string_view id, double rate = 1) { playSound(id, rate); }
    void playSound(std::string_view name, double pitch = 1, double pan = 0, double delay = 0);
    // Plays the sound as a seamless loop for `seconds`; the answer stops it earlier with a fade. An
    // ambience bed heard from indoors passes `lowpass` (Hz) and a gain in dB of its own.
    std::function<void(double fade)> loopSound(std::string_view name, double seconds, double pitch = 1,
                                               std::optional<double> lowpass = std::nullopt, double gainDb = 0);
    // How a loop plays: its pitch, its low-pass (Hz; none without, and then it cannot be aimed), its
    // level in dB over the sound's own, how long it rises from silence, and where in its length it
    // starts (a share, 0..1).
    struct LoopShape {
        double pitch = 1;
        std::optional<double> lowpass;
        double gainDb = 0;
        double riseS = 0;
        double startShare = 0;
    };
    // A playing loop: `stop` ends it with a fade; `aim` moves its low-pass and level (dB over the
    // sound's own) with a time constant.
    struct LoopVoice {
        std::function<void(double fade)> stop;
        std::function<void(std::optional<double> lowpass, double gainDb, double tau)> aim;
    };
    LoopVoice playLoop(std::string_view name, double seconds, LoopShape shape);
    void preloadSounds(const std::vector<std::pair<std::string, double>>& requests);

    double scaleStep(std::string_view name, double steps) const;
    double soundSeconds(std::string_view name, bool withTail = true) const;
    double saidSeconds(std::string_view name) const;
    void duckMusicFor(double depth, double seconds);
    // The music's mood changed: the sheets kept in it and marked for preloading load, the others are
    // released.
    void setSoundMood(std::string_view mood);

    void startAudio();
    void unlockAudio();
    void setAudioHidden(bool hidden);
    void applyAudioSettings(const Settings& settings);
    void closeAudio();

    // The diagnostics' "audio" row: "running (48000 Hz)", "asleep", or "unavailable: <reason>".
    std::string status() const;

    // For the music: how to read it, and the graph it plugs into (platform::AudioBus::Music).
    void setMusic(std::function<MusicNow()> now);
    platform::Audio& output() { return *audio_; }
    Loader& loader() { return loader_; }
    double busyUntil() const { return busyUntil_; }
    const SampleLookup& samples() const { return lookup_; }
    const SheetFinder& sheets() const { return finder_; }
    // The sheets decoded now, by file.
    std::vector<std::string> sheetsLoaded() const;

private:
    struct Rendered {
        std::vector<int> buffers;  // one per variant
        std::size_t bytes = 0;
        long long used = 0;
        bool urgent = false, rendering = false;
    };
    struct Job {
        std::string name;
        int step = 0;
        int shift = 0;
    };
    struct Ask;

    const content::SoundDef& sound(std::string_view name, bool listKnown) const;
    bool ready();
    double quantizeWait() const;
    void sampleLayers(const content::SoundDef& s, Ask ask, double asked);
    void startDirect(const content::SoundDef& s, const Ask& ask);
    const SheetSlot* sheetFor(const content::SoundDef& s, int step, int shift);
    std::string sheetPath(const SheetSlot& slot) const;
    void playSheet(const content::SoundDef& s, const SheetSlot& slot, const Ask& ask);
    void playRendered(const content::SoundDef& s, const Ask& ask);
    void playBuffer(const content::SoundDef& s, int buffer, const Ask& ask, double rate);
    void whenSamples(const content::SoundDef& s, bool urgent, std::function<void()> then);
    void queueRender(const Job& job, bool urgent);
    void runLane();
    void render(const Job& job);
    void evict(const std::string& keep);
    void duckFor(const content::SoundDef& s, double start);
    void muffle(double at, double seconds);
    void moveGates();
    void armSleep();
    bool musicAudible() const;
    int pickVariant(const content::SoundDef& s);
    std::string renderKey(std::string_view name, int step, int shift) const;

    std::shared_ptr<const content::Content> content_;
    std::unique_ptr<platform::Audio> audio_;
    std::string root_;
    Loader loader_;
    SampleLookup lookup_;
    SheetIndex sheetIndex_;
    SheetFinder finder_;
    std::string mood_;  // the music's mood as last told, for the sheets
    std::map<std::string, Pcm, std::less<>> decodedPcm_;
    Settings settings_;
    std::function<MusicNow()> music_;
    Ducks ducks_;
    Random random_{0x50a7d};
    std::map<std::string, int, std::less<>> lastVariant_;
    std::map<std::string, Rendered, std::less<>> renders_;
    std::map<std::string, int> loopBuffers_;  // by sound, rate and key ratio
    std::size_t renderBytes_ = 0;
    long long clock_ = 0;
    std::vector<Job> urgentJobs_, backgroundJobs_;
    bool laneBusy_ = false;
    int laneTimer_ = -1, sleepTimer_ = -1;
    double lastResumeMs_ = -1e9;
    double busyUntil_ = 0;
    int loops_ = 0;
    bool hidden_ = false, started_ = false;
    bool ran_ = false;  // the context has run at least once
    double sleepMs_ = 500;
    std::shared_ptr<bool> alive_;
};

// The few lines the game's start needs: an engine on the page's audio for the shipped content.
std::unique_ptr<Engine> startFor(std::shared_ptr<const content::Content> content);

}  // namespace audio
