// The music: one recorded track per mood, an intro heard once and a loop section that repeats. The
// game's state picks the mood; the music follows it with crossfades, falls silent under named holds
// (the boot cover, the title's press, a fight's hush, a bonus intro, the end show), goes out and comes
// back around a dark scene change, plays a semitone up when the Devil is furious and stands still
// while the page is hidden. Under the quiet map, the ambience plays instead.
//
// Every track runs through the music's path of the sound engine's graph (duck, muffle, music gate);
// keyed and quantized sounds read the mood's key, tempo and position from `now()`.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "src/audio/ambience.h"
#include "src/audio/audio.h"
#include "src/audio/music_mood.h"

namespace audio {

inline constexpr double CROSSFADE_S = 0.8;  // a mood change's fade out and in
inline constexpr double TRACK_LEAD_S = 0.02;  // a decoded track starts this far ahead on the audio clock

// The holds the game uses, by the names the scenes and screens give them.
inline constexpr std::array<std::string_view, 5> HOLDS = {"boot", "press", "hush", "bonus-intro", "end-show"};

// Seconds into the file, `played` seconds after its start: past the loop's end it folds back into
// the loop; a track without loop points loops whole over `length`.
double foldPosition(double played, std::optional<double> loopStart, std::optional<double> loopEnd, double length);

class Music {
public:
    // `root` is put before the page paths ("audio/music-title-surf-whistle.mp3").
    Music(Engine& engine, std::shared_ptr<const content::Content> content, std::string root = "");
    ~Music();
    Music(const Music&) = delete;
    Music& operator=(const Music&) = delete;

    // The mood rule's answer, on every change of the stores.
    void setMood(const MoodPick& pick);
    // Adding a hold fades the music out over `fadeOut` (the crossfade when not given); removing the
    // last one starts the mood's track from its beginning, fading in over `fadeIn`.
    void holdMusic(std::string_view name, bool on, double fadeIn = CROSSFADE_S, std::optional<double> fadeOut = std::nullopt);
    // A dark scene change: the music goes out over `fade` as the old scene leaves, and comes back
    // (only if it went out) over `fade` once the new scene is fully shown.
    void sceneOut(double fade);
    void sceneIn(double fade);
    // While a scene change captures the old scene the music keeps doing what it does.
    void freezeMusic(bool on);
    void setHidden(bool hidden);
    void applySettings(const Settings& settings);
    // The game view is torn down: every track and the ambience stop.
    void close();

    // For the sound engine: the mood's key and tempo, where the track is, whether it can be heard.
    MusicNow now() const;

    // What plays, for the page's tests and the diagnostics.
    Mood mood() const { return mood_; }
    std::optional<Mood> current() const;  // the track cued (loading or playing)
    bool currentStarted() const { return current_ && current_->voice >= 0; }
    std::optional<Mood> fading() const;
    bool held() const { return !holds_.empty(); }
    bool out() const { return out_; }
    const content::AmbienceDef* ambience() const { return ambience_.running(); }

private:
    struct Track {
        Mood mood = Mood::Title;
        const content::MusicDef* def = nullptr;
        double rate = 1;
        int serial = 0;
        int buffer = -1, voice = -1;
        double anchorTime = 0, anchorPosition = 0;  // the position was anchorPosition at anchorTime
    };
    struct Fading {
        Mood mood = Mood::Title;
        double rate = 1;
        int buffer = -1, voice = -1, timer = -1;
    };

    void evaluate();
    void updateAmbience();
    void cue(std::optional<Mood> mood, double rate, double fadeIn, double fadeOut);
    void load(Mood mood, double rate, double fadeIn);
    void dropFading();
    void dropCurrent();
    void stopAll();
    void reanchor(Track& t);
    bool musicOn() const { return settings_.music && settings_.musicLevel > 0; }
    const content::MusicDef* trackOf(Mood mood) const;

    platform::Audio& audio_;
    std::shared_ptr<const content::Content> content_;
    std::string root_;
    Mood mood_ = Mood::Title;
    bool furious_ = false, quiet_ = false, inside_ = false;
    std::set<std::string, std::less<>> holds_;
    bool out_ = false, frozen_ = false, hidden_ = false;
    double pendingIn_ = CROSSFADE_S;
    std::optional<double> pendingOut_;
    Settings settings_;
    std::optional<Track> current_;
    std::optional<Fading> fading_;
    int serial_ = 0;
    Ambience ambience_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace audio
