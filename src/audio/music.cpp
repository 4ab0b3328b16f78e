/*
 * Decides from the mood, holds, scene changes and settings which track should sound, and moves the
 * sound there. The setters store their state and call evaluate, which hands the wanted mood to
 * cue. Cue turns the current track into the fading one and load fetches the next, so at most one
 * track is current and one is fading. Loads and timers finish later, and check alive_ and the
 * track's serial before they touch anything.
 */
#include "src/audio/music.h"

#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "src/platform/gl.h"

namespace audio {

namespace {

constexpr double RELEASE_S = 0.05;  // a faded track is let go this long after its fade ends
const double FURIOUS_RATE = std::pow(2.0, 1.0 / 12);  // one semitone up

std::string holdList() {
    std::string s;
    for (std::string_view h : HOLDS) s += (s.empty() ? "" : ", ") + std::string(h);
    return s;
}

}  // namespace

// With a loop from 14.19 to 38.19 and 200 s played, 185.81 s past the loop's start leave 17.81 s
// after whole rounds of 24 s, so the position is 32 s. An empty range, such as a length of 0,
// returns the played time unfolded, which also keeps fmod from dividing by zero.
double foldPosition(double played, std::optional<double> loopStart, std::optional<double> loopEnd, double length) {
    double start = loopEnd ? loopStart.value_or(0) : 0, end = loopEnd ? *loopEnd : length;
    if (played < end || end <= start) return std::max(0.0, played);
    return start + std::fmod(played - start, end - start);
}

Music::Music(Engine& engine, std::shared_ptr<const content::Content> content, std::string root)
    : audio_(engine.output()), content_(std::move(content)), root_(std::move(root)),
      ambience_(engine, content_) {}

// Load and timer callbacks hold their own share of alive_, so they can still read the flag after
// this object is gone and return without using it.
Music::~Music() {
    stopAll();
    ambience_.stop();
    *alive_ = false;
}

const content::MusicDef* Music::trackOf(Mood mood) const { return content_->music.find(moodName(mood)); }

std::optional<Mood> Music::current() const {
    if (!current_) return std::nullopt;
    return current_->mood;
}

std::optional<Mood> Music::fading() const {
    if (!fading_) return std::nullopt;
    return fading_->mood;
}

void Music::setMood(const MoodPick& pick) {
    mood_ = pick.mood;
    furious_ = pick.furious;
    quiet_ = pick.quiet;
    inside_ = pick.inside;
    evaluate();
}

void Music::holdMusic(std::string_view name, bool on, double fadeIn, std::optional<double> fadeOut) {
    if (std::find(HOLDS.begin(), HOLDS.end(), name) == HOLDS.end()) {
        throw std::invalid_argument(fmt::format("holdMusic: no hold \"{}\"; the holds are {}", name, holdList()));
    }
    bool held = holds_.count(name) > 0;
    // Asking for the state a hold already has must not replace a pending fade.
    if (held == on) return;
    if (on) {
        holds_.emplace(name);
        pendingOut_ = fadeOut.value_or(CROSSFADE_S);
    } else {
        holds_.erase(holds_.find(name));
        pendingIn_ = fadeIn;
    }
    evaluate();
}

void Music::sceneOut(double fade) {
    if (out_) return;
    out_ = true;
    pendingOut_ = fade;
    evaluate();
}

void Music::sceneIn(double fade) {
    if (!out_) return;
    out_ = false;
    pendingIn_ = fade;
    evaluate();
}

void Music::freezeMusic(bool on) {
    if (frozen_ == on) return;
    frozen_ = on;
    // Changes made while frozen were only stored; this one call acts on their sum.
    if (!on) evaluate();
}

void Music::applySettings(const Settings& settings) {
    settings_ = settings;
    evaluate();
}

void Music::close() {
    stopAll();
    ambience_.stop();
}

void Music::updateAmbience() {
    bool runs = musicOn() && holds_.empty() && settings_.sounds && settings_.soundLevel > 0;
    ambience_.update(runs ? ambienceFor(*content_, mood_, quiet_) : nullptr, inside_, hidden_);
}

void Music::evaluate() {
    // Done before the frozen check, so the ambience follows the state even while the tracks are
    // frozen.
    updateAmbience();
    if (!musicOn()) {
        stopAll();
        return;
    }
    if (frozen_) return;
    std::optional<Mood> wanted;
    if (holds_.empty() && !out_ && !quiet_) wanted = mood_;
    cue(wanted, furious_ ? FURIOUS_RATE : 1, pendingIn_, pendingOut_.value_or(CROSSFADE_S));
    // Both fades are used up by one cue, even one that starts nothing. While frozen, the return
    // above keeps them for the thaw.
    pendingIn_ = CROSSFADE_S;
    pendingOut_.reset();
}

// Books the time since the anchor at the rate that held until now, so it must run before rate or
// hidden_ changes. After 10 s at rate 1 the anchor position is 10; 2 s later at 1.0595 the track
// is at 12.119. An anchor still ahead of the clock stays where it is.
void Music::reanchor(Track& t) {
    double now = audio_.now();
    if (t.voice >= 0 && now > t.anchorTime) t.anchorPosition += (now - t.anchorTime) * (hidden_ ? 0 : t.rate);
    t.anchorTime = std::max(now, t.anchorTime);
}

void Music::cue(std::optional<Mood> mood, double rate, double fadeIn, double fadeOut) {
    if (current_ && mood && current_->mood == *mood) {
        if (current_->rate != rate) {
            reanchor(*current_);
            current_->rate = rate;
            if (current_->voice >= 0 && !hidden_) audio_.setVoiceRate(current_->voice, rate);
        }
        return;
    }
    if (current_) {
        // There is room for one fading track, so an older one is cut short here.
        dropFading();
        // A track still loading has no voice to fade. Dropping it makes its load callback release
        // the buffer when it arrives.
        if (current_->voice < 0 || fadeOut <= 0) {
            dropCurrent();
        } else {
            double now = audio_.now();
            Fading f{current_->mood, current_->rate, current_->buffer, current_->voice, -1};
            audio_.fadeVoice(f.voice, 0, now, fadeOut);
            audio_.stop(f.voice, now + fadeOut + RELEASE_S, 0.001);
            auto alive = alive_;
            // In milliseconds, 20 ms after the voice's stop: a fade of 0.8 s stops at 850 ms and
            // the timer runs at 870 ms.
            f.timer = audio_.setTimer((fadeOut + RELEASE_S) * 1000 + 20, [this, alive] {
                if (!*alive || !fading_) return;
                // Its stop was scheduled with the fade; only the buffer is left to let go.
                fading_->timer = fading_->voice = -1;
                dropFading();
            });
            fading_ = f;
            current_.reset();
        }
    }
    if (mood) load(*mood, rate, fadeIn);
}

void Music::load(Mood mood, double rate, double fadeIn) {
    const content::MusicDef* def = trackOf(mood);
    if (!def) return;
    Track t;
    t.mood = mood;
    t.def = def;
    t.rate = rate;
    // The mood alone could not tell two loads apart when the music leaves a mood and returns
    // before the first load ends.
    t.serial = ++serial_;
    current_ = t;
    auto alive = alive_;
    int serial = t.serial;
    audio_.loadTrack(root_ + "audio/" + def->file, [this, alive, serial, fadeIn](int buffer) {
        if (!*alive) return;
        // A track superseded while it loaded is thrown away.
        if (!current_ || current_->serial != serial || current_->voice >= 0) {
            if (buffer >= 0) audio_.releaseBuffer(buffer);
            return;
        }
        if (buffer < 0) {
            platform::logLine(fmt::format("Music loading failed: the {} mood's track audio/{} could not be fetched or decoded",
                                          moodName(current_->mood), current_->def->file));
            current_.reset();
            return;
        }
        Track& t = *current_;
        platform::Voice v;
        v.buffer = buffer;
        v.when = audio_.now() + TRACK_LEAD_S;
        v.rate = hidden_ ? 0 : t.rate;
        v.gain = 1;
        v.bus = platform::AudioBus::Music;
        v.loop = true;
        // A loop start counts only together with a loop end, the same rule foldPosition uses, so
        // the reported position matches what is heard.
        v.loopStart = t.def->loopEnd ? t.def->loopStart.value_or(0) : 0;
        v.loopEnd = t.def->loopEnd.value_or(0);
        v.fadeIn = fadeIn;
        t.buffer = buffer;
        t.voice = audio_.playTrack(v);
        t.anchorTime = v.when;
        t.anchorPosition = 0;
        if (t.voice < 0) {
            audio_.releaseBuffer(buffer);
            current_.reset();
            return;
        }
        if (!hidden_ && audio_.state() == platform::AudioState::Suspended) audio_.resume();
    });
}

void Music::dropFading() {
    if (!fading_) return;
    if (fading_->timer >= 0) audio_.clearTimer(fading_->timer);
    if (fading_->voice >= 0) audio_.stop(fading_->voice, audio_.now(), 0.005);
    if (fading_->buffer >= 0) audio_.releaseBuffer(fading_->buffer);
    fading_.reset();
}

void Music::dropCurrent() {
    if (!current_) return;
    if (current_->voice >= 0) audio_.stop(current_->voice, audio_.now(), 0.005);
    if (current_->buffer >= 0) audio_.releaseBuffer(current_->buffer);
    current_.reset();
}

void Music::stopAll() {
    dropFading();
    dropCurrent();
}

void Music::setHidden(bool hidden) {
    if (hidden_ == hidden) return;
    // Must come before hidden_ flips, since reanchor reads the old value to decide whether the
    // time that passed counts.
    if (current_) reanchor(*current_);
    hidden_ = hidden;
    if (current_ && current_->voice >= 0) audio_.setVoiceRate(current_->voice, hidden ? 0 : current_->rate);
    if (fading_ && fading_->voice >= 0) audio_.setVoiceRate(fading_->voice, hidden ? 0 : fading_->rate);
    updateAmbience();
}

// Key and tempo come from the mood last set, even while its track is loading or held back; the
// position comes from the track that plays. Position stays empty while hidden or before a voice
// exists.
MusicNow Music::now() const {
    MusicNow m;
    if (const content::MusicDef* def = trackOf(mood_)) {
        m.key = def->key;
        m.bpm = def->bpm;
        m.beat = def->beat;
    }
    m.furious = furious_;
    // A fading track still sounds: the device must not fall asleep halfway through its fade.
    m.audible = musicOn() && !hidden_ && ((current_ && current_->voice >= 0) || fading_);
    if (current_ && current_->voice >= 0) {
        m.playbackRate = current_->rate;
        if (!hidden_) {
            // Until the start time set TRACK_LEAD_S ahead is reached, the difference is negative
            // and counts as zero.
            double played = current_->anchorPosition + std::max(0.0, audio_.now() - current_->anchorTime) * current_->rate;
            m.position = foldPosition(played, current_->def->loopStart, current_->def->loopEnd, audio_.bufferSeconds(current_->buffer));
        }
    }
    return m;
}

}  // namespace audio
