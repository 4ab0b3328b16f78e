/*
 * Turns a sound's name into voices on the page's audio. playSound settles the random and musical
 * choices of one play in an Ask, then takes the first path open to it: a slice of a decoded sheet,
 * the sample layers played directly, or a cached rendering that a lane fills one job at a time.
 * Loops keep buffers of their own. Work that waits for samples goes through whenSamples, and late
 * callbacks check the shared alive_ flag before touching the engine. startAudio builds the graph
 * and empties the caches for a new context, while ready and armSleep wake it and put it to sleep.
 */
#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "src/audio/audio.h"
#include "src/audio/pitch.h"

namespace audio {

namespace {

constexpr double START_S = 0.005;          // the soonest a sound starts after it is asked for
constexpr double RESUME_GRACE_MS = 300;    // a resume asked this recently lets sounds through
constexpr double LATE_MS = 200;            // samples later than this drop the sound that waited
// The longest a quantized sound is held back for the music; with the next eighth further off than
// this it starts unsnapped.
constexpr double QUANTIZE_MAX_S = 0.08;
// The furthest detune either way: 22 cents is a rate between about 0.987 and 1.013.
constexpr double DETUNE_CENTS = 22;
constexpr double JITTER_DB = 1.2;
// The limit for the renderings in renders_, at four bytes a sample: about 52 seconds of stereo at
// 48000 Hz. Loop buffers and sheets are not counted in it.
constexpr std::size_t CACHE_BYTES = 20'000'000;

// Decibels to an amplitude factor: 0 gives 1, 20 gives 10, and -6 gives about a half.
double dbGain(double db) { return std::pow(10.0, db / 20); }

std::string samplePath(const std::string& root, const std::string& name) { return root + "audio/sfx/" + name + ".wav"; }

// A name other than hall or canyon falls back to the room.
platform::AudioSpace spaceOf(const std::string& space) {
    if (space == "hall") return platform::AudioSpace::Hall;
    if (space == "canyon") return platform::AudioSpace::Canyon;
    return platform::AudioSpace::Room;
}

}  // namespace

// One play, decided when it was asked for.
struct Engine::Ask {
    double start = 0;      // on the audio clock
    double pitch = 1;      // with the key shift
    // The key shift alone as a rate, kept apart so that startDirect can divide it out of untuned
    // layers.
    double keyRatio = 1;
    // Shift and step are in semitones; the step covers the whole pitch, key shift included.
    int shift = 0, step = 0, variant = 0;
    double pan = 0, gainDb = 0, detune = 1;
    double askedMs = 0;    // page clock, for the late rule
};

// The initialisers rely on the members' declared order: loader_ reads audio_, and finder_ reads
// sheetIndex_ and content_.
Engine::Engine(std::shared_ptr<const content::Content> content, std::unique_ptr<platform::Audio> audio, std::string root,
               SheetIndex sheets)
    : content_(std::move(content)), audio_(std::move(audio)), root_(std::move(root)), loader_(*audio_),
      sheetIndex_(std::move(sheets)), finder_(sheetIndex_, *content_), alive_(std::make_shared<bool>(true)) {
    lookup_ = [this](std::string_view name) { return loader_.pcm(samplePath(root_, std::string(name))); };
    if (const content::MixerDef* m = content_->mixers.find("speakers")) sleepMs_ = m->sleepMs;
    // The platform audio belongs to the engine: its gesture listener goes with it.
    if (audio_->supported()) audio_->onGesture([this] { unlockAudio(); });
}

// Sample callbacks and timers hold their own share of the flag, so they can still read it once the
// engine is gone, and then return.
Engine::~Engine() { *alive_ = false; }

// Throws on an unknown name. The reference points into content_, which the engine co-owns, so
// callbacks may keep it for as long as alive_ holds.
const content::SoundDef& Engine::sound(std::string_view name, bool listKnown) const {
    if (const content::SoundDef* s = content_->sounds.find(name)) return *s;
    std::string known;
    if (listKnown) {
        for (const std::string& id : content_->sounds.ids()) known += (known.empty() ? "" : ", ") + id;
        throw std::invalid_argument(fmt::format("no sound \"{}\" in content/sounds.kdl (known: {})", name, known));
    }
    throw std::invalid_argument(fmt::format("no sound \"{}\" in content/sounds.kdl", name));
}

double Engine::scaleStep(std::string_view name, double steps) const { return audio::scaleStep(sound(name, false), steps); }
double Engine::soundSeconds(std::string_view name, bool withTail) const { return audio::soundSeconds(sound(name, false), withTail); }
double Engine::saidSeconds(std::string_view name) const { return audio::saidSeconds(sound(name, false)); }

std::string Engine::status() const {
    platform::AudioFacts f = audio_->facts();
    if (!audio_->supported() || !f.problem.empty()) return "unavailable: " + (f.problem.empty() ? std::string("no audio in this page") : f.problem);
    switch (f.state) {
        case platform::AudioState::None: return "not started yet";
        case platform::AudioState::Closed: return "closed";
        case platform::AudioState::Suspended:
            // A context that never ran is held back by the browser until a tap or a key.
            return ran_ ? fmt::format("asleep ({:.0f} Hz)", f.rate) : "unavailable: the browser holds the audio until a tap or a key";
        case platform::AudioState::Running: return fmt::format("running ({:.0f} Hz)", f.rate);
    }
    return "unknown";
}

void Engine::setMusic(std::function<MusicNow()> now) { music_ = std::move(now); }

bool Engine::musicAudible() const {
    return settings_.music && settings_.musicLevel > 0 && music_ && music_().audible;
}

// Whether a sound may play now: a suspended context is woken (at most every 300 ms), and sounds pass
// while it wakes.
bool Engine::ready() {
    if (!audio_->supported()) return false;
    if (!started_) startAudio();
    platform::AudioState state = audio_->state();
    double nowMs = audio_->pageMs();
    if (state == platform::AudioState::Suspended && nowMs - lastResumeMs_ >= RESUME_GRACE_MS) {
        // Waking may take a while, so the state is read again below and the time is kept to space
        // out further requests.
        audio_->resume();
        lastResumeMs_ = nowMs;
        state = audio_->state();
    }
    // Also records that the context has run, which is how status tells a sleeping context from one
    // the browser still holds back.
    if (state == platform::AudioState::Running) return ran_ = true;
    // A suspended context passes here, since its last resume is by now less than 300 ms old; one
    // that is missing or closed does not.
    return state == platform::AudioState::Suspended && nowMs - lastResumeMs_ < RESUME_GRACE_MS;
}

double Engine::quantizeWait() const {
    if (!music_) return 0;
    MusicNow m = music_();
    if (!m.bpm || !m.beat || !m.position || *m.bpm <= 0) return 0;
    // Half a beat in seconds. At 120 bpm it is 0.25: a position 0.2 past an eighth waits 0.05,
    // while one 0.1 past would need 0.15, over the limit, and so does not wait.
    double eighth = 30 / *m.bpm;
    double into = std::fmod(*m.position - *m.beat, eighth);
    // fmod keeps the sign of its first argument, so a position before the first beat comes out
    // negative.
    if (into < 0) into += eighth;
    // The position counts seconds of the file, which pass faster on the clock at a higher playback
    // rate.
    double wait = (eighth - into) / std::max(0.0001, m.playbackRate);
    return wait <= QUANTIZE_MAX_S ? wait : 0;
}

int Engine::pickVariant(const content::SoundDef& s) {
    auto it = lastVariant_.find(s.id);
    // -1 tells nextVariant that the sound has not been played before.
    int last = it == lastVariant_.end() ? -1 : it->second;
    int v = nextVariant(int(random_.next() * s.variants), last, s.variants);
    lastVariant_[s.id] = v;
    return v;
}

// The shift is part of the key because two plays can share a step with different shifts, and
// render treats the shift separately.
std::string Engine::renderKey(std::string_view name, int step, int shift) const {
    return fmt::format("{}|{}|{}", name, step, shift);
}

void Engine::playSound(std::string_view name, double pitch, double pan, double delay) {
    // Looked up before the settings are checked, so a wrong name throws even with the sounds off.
    const content::SoundDef& s = sound(name, true);
    if (!settings_.sounds || settings_.soundLevel <= 0 || !ready()) return;
    Ask ask;
    // The small lead keeps the start ahead of the audio clock; a negative delay counts as none.
    ask.start = audio_->now() + START_S + std::max(0.0, delay);
    if (s.quantize) ask.start += quantizeWait();
    MusicNow m = music_ ? music_() : MusicNow{};
    ask.shift = s.key ? keyShift(s.key, m.key, m.furious) : 0;
    ask.keyRatio = std::pow(2.0, ask.shift / 12.0);
    // A pitch of zero or less counts as 1. Asked at 1 with a shift of 3 semitones, the pitch
    // becomes about 1.189.
    ask.pitch = (pitch > 0 ? pitch : 1) * ask.keyRatio;
    ask.step = pitchStep(ask.pitch, s.key.has_value());
    ask.pan = std::clamp(pan, -1.0, 1.0);
    ask.variant = pickVariant(s);
    ask.gainDb = s.gain + random_.between(-JITTER_DB, JITTER_DB);
    // Unkeyed sounds wander a little in pitch; keyed ones stay in tune with the music.
    ask.detune = s.key ? 1 : std::pow(2.0, random_.between(-DETUNE_CENTS, DETUNE_CENTS) / 1200);
    ask.askedMs = audio_->pageMs();

    // The order matters: a decoded sheet wins, then direct playing for sounds that allow it, and
    // rendering takes the rest.
    if (const SheetSlot* slot = sheetFor(s, ask.step, ask.shift)) {
        playSheet(s, *slot, ask);
    } else if (playsDirect(s)) {
        sampleLayers(s, ask, ask.askedMs);
    } else {
        playRendered(s, ask);
    }
    // The duck and muffle are scheduled for the asked start, without waiting for samples that may
    // still be loading.
    if (s.duck > 0) duckFor(s, ask.start);
    if (s.muffle > 0) {
        muffle(ask.start, s.muffle / 1000);
    } else if (s.unmuffle) {
        muffle(ask.start, 0);
    }
    // Keeps the device awake through the sound's tail; armSleep measures its wait from this time.
    busyUntil_ = std::max(busyUntil_, audio_->now() + std::max(0.0, delay) + audio::soundSeconds(s, true));
    armSleep();
}

// Runs `then` once every sample of the sound is decoded or known missing.
void Engine::whenSamples(const content::SoundDef& s, bool urgent, std::function<void()> then) {
    std::vector<std::string> paths;
    for (const content::SoundLayer& l : s.layers) {
        for (const std::string& f : l.files) {
            std::string p = samplePath(root_, f);
            // A file used by several layers is asked for once, so that the countdown below matches
            // the number of answers.
            if (!loader_.tried(p) && std::find(paths.begin(), paths.end(), p) == paths.end()) paths.push_back(p);
        }
    }
    // With nothing outstanding the callback runs before this method returns, so callers must cope
    // with both orders.
    if (paths.empty()) return then();
    // The answers share this one counter, and the last of them runs the callback.
    auto left = std::make_shared<std::size_t>(paths.size());
    auto alive = alive_;
    for (const std::string& p : paths) {
        loader_.want(p, urgent, [left, then, alive](int) {
            if (*alive && --*left == 0) then();
        });
    }
}

void Engine::sampleLayers(const content::SoundDef& s, Ask ask, double askedMs) {
    // Still false if the callback runs inside whenSamples, and true once that call has returned;
    // this is how the callback knows it really waited.
    auto waited = std::make_shared<bool>(false);
    whenSamples(s, true, [this, &s, ask, askedMs, waited]() mutable {
        if (*waited) {
            // A sound that comes this late would only confuse: it is dropped.
            if (audio_->pageMs() - askedMs > LATE_MS) return;
            // The asked moment may have passed during loading. Asked for 1.005 with the samples in
            // at 1.120, the sound starts at 1.125.
            ask.start = std::max(ask.start, audio_->now() + START_S);
        }
        startDirect(s, ask);
    });
    *waited = true;
}

void Engine::startDirect(const content::SoundDef& s, const Ask& ask) {
    // Variants of an unkeyed sound also differ in pitch; a keyed one would go out of tune.
    double spread = s.key ? 1 : variantSpread(ask.variant, s.variants);
    double gain = dbGain(ask.gainDb);
    for (const content::SoundLayer& l : s.layers) {
        if (l.files.empty()) continue;
        // The strike shifts the choice so that layers of one play can use different files: with 3
        // files, variant 2 and strike 2 take file 1.
        const std::string& file = l.files[std::size_t(ask.variant + l.strike) % l.files.size()];
        int buffer = loader_.buffer(samplePath(root_, file));
        // A missing sample silences its own layer and leaves the others playing.
        if (buffer < 0) continue;
        // Untuned layers do not follow the music's key: with a pitch and key ratio of 1.189, a
        // tuned layer gets 1.189 and an untuned one 1, before spread and detune.
        double factor = ask.pitch * spread * ask.detune / (l.tuned ? 1 : ask.keyRatio);
        platform::Voice v;
        v.buffer = buffer;
        v.when = ask.start + l.at / 1000;
        v.duration = l.ms / 1000;
        v.rate = l.rate * factor;
        // The end of a glide is scaled like its start, so the interval between them stays the
        // same.
        if (l.rateTo) v.rateTo = *l.rateTo * factor;
        v.gain = gain * l.volume;
        // The last 30 ms fade out, so a sample cut off at the layer's length does not click; a
        // shorter layer fades from its beginning.
        v.fadeFrom = std::max(0.0, l.ms / 1000 - 0.03);
        v.lowpass = l.cutoff;
        v.pan = ask.pan;
        if (s.reverb > 0) {
            v.space = spaceOf(s.space);
            v.send = s.reverb;
        }
        audio_->play(v);
    }
}

// The whole rendering plays as one voice. The rate is only what remains of the pitch after the
// step it was rendered at.
void Engine::playBuffer(const content::SoundDef& s, int buffer, const Ask& ask, double rate) {
    platform::Voice v;
    v.buffer = buffer;
    v.when = ask.start;
    v.rate = rate;
    v.gain = dbGain(ask.gainDb);
    v.pan = ask.pan;
    if (s.reverb > 0) {
        v.space = spaceOf(s.space);
        v.send = s.reverb;
    }
    audio_->play(v);
}

// Only the slot's sheet is used, so callers that walk the sheets may pass any entry.
std::string Engine::sheetPath(const SheetSlot& slot) const {
    return root_ + "audio/sfx-baked/" + sheetIndex_.sheets[slot.sheet].file;
}

// A fresh sheet entry whose sheet is decoded, preferring the first listed. A sheet not yet at hand is
// asked for, and this play takes the other paths meanwhile: a large sheet would come too late for it.
const SheetSlot* Engine::sheetFor(const content::SoundDef& s, int step, int shift) {
    const std::vector<SheetSlot>* slots = finder_.find(s.id, step, shift);
    if (!slots) return nullptr;
    for (const SheetSlot& slot : *slots) {
        if (loader_.buffer(sheetPath(slot)) >= 0) return &slot;
    }
    for (const SheetSlot& slot : *slots) {
        std::string path = sheetPath(slot);
        // One sheet at most is asked for per play. Those already tried without giving a buffer are
        // passed over, so the next listed gets its turn.
        if (!loader_.tried(path)) {
            loader_.wantBuffer(path, true);
            break;
        }
    }
    return nullptr;
}

// The variant's slice of the sheet, at the rest of the asked pitch over the baked step.
void Engine::playSheet(const content::SoundDef& s, const SheetSlot& slot, const Ask& ask) {
    const SheetEntry& e = sheetIndex_.sheets[slot.sheet].entries[slot.entry];
    int variant = ask.variant % e.variants;
    platform::Voice v;
    v.buffer = loader_.buffer(sheetPath(slot));
    v.when = ask.start;
    // Only the remainder is left to the rate: a pitch of 1.5 on an entry baked at step 7 (about
    // 1.498) plays at about 1.001.
    v.rate = ask.pitch / std::pow(2.0, e.step / 12.0) * ask.detune;
    // Variants lie end to end, counted in frames. At 48000 Hz, an offset of 96000 and 24000 frames
    // each put variant 2 at 3 seconds.
    v.offset = double(e.offset + std::size_t(variant) * e.each) / sheetIndex_.rate;
    // The duration is in clock time, so the rate divides it: half a second of frames at rate 1.25
    // lasts 0.4. Undivided, a faster rate would run on into the next slice.
    v.duration = double(e.each) / sheetIndex_.rate / v.rate;
    v.gain = dbGain(ask.gainDb) * e.gain;
    v.pan = ask.pan;
    if (s.reverb > 0) {
        v.space = spaceOf(s.space);
        v.send = s.reverb;
    }
    audio_->play(v);
}

std::vector<std::string> Engine::sheetsLoaded() const {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < sheetIndex_.sheets.size(); ++i) {
        if (loader_.buffer(sheetPath({i, 0})) >= 0) files.push_back(sheetIndex_.sheets[i].file);
    }
    return files;
}

void Engine::setSoundMood(std::string_view mood) {
    // Remembered even without a context, because startAudio applies it again once there is one.
    mood_ = mood;
    if (!audio_->supported()) return;
    for (std::size_t i = 0; i < sheetIndex_.sheets.size(); ++i) {
        const Sheet& sheet = sheetIndex_.sheets[i];
        std::string path = sheetPath({i, 0});
        bool kept = std::find(sheet.moods.begin(), sheet.moods.end(), mood) != sheet.moods.end();
        if (!kept) {
            loader_.release(path);
        } else if (sheet.preload && started_ && settings_.sounds && settings_.soundLevel > 0) {
            // A kept sheet without the preload mark waits until sheetFor first needs it.
            loader_.wantBuffer(path, false);
        }
    }
}

void Engine::playRendered(const content::SoundDef& s, const Ask& ask) {
    std::string key = renderKey(s.id, ask.step, ask.shift);
    // An entry without buffers stands for a job still queued or under way.
    auto usable = [](const Rendered& r) { return !r.buffers.empty(); };
    const Rendered* found = nullptr;
    int foundStep = ask.step;
    if (auto it = renders_.find(key); it != renders_.end() && usable(it->second)) {
        found = &it->second;
    } else {
        // The nearest rendered step of the same sound and key, within an octave, played at the rest.
        for (int d = 1; d <= 12 && !found; ++d) {
            // At equal distance the lower step is tried first.
            for (int step : {ask.step - d, ask.step + d}) {
                auto near = renders_.find(renderKey(s.id, step, ask.shift));
                if (near != renders_.end() && usable(near->second)) {
                    found = &near->second;
                    foundStep = step;
                    break;
                }
            }
        }
    }
    // The exact step is queued even when a neighbour stands in, so that later plays can have it.
    if (!renders_.count(key)) {
        queueRender({s.id, ask.step, ask.shift}, true);
    } else if (!usable(renders_[key])) {
        // The job stays where it is in its queue; the mark makes runLane ask for its samples
        // urgently.
        renders_[key].urgent = true;
    }
    if (found) {
        std::size_t variants = found->buffers.size();
        int v = nextVariant(int(random_.next() * double(variants)), lastVariant_[s.id], int(variants));
        lastVariant_[s.id] = v;
        // Marks the rendering as recently used, which puts it later in the order of eviction.
        const_cast<Rendered*>(found)->used = ++clock_;
        // A neighbour makes up the difference by its rate: step 5 played from step 3 runs at about
        // 1.122, before detune.
        playBuffer(s, found->buffers[std::size_t(v)], ask, ask.pitch / std::pow(2.0, foundStep / 12.0) * ask.detune);
        return;
    }
    // Nothing rendered yet: the urgent job renders it at once when its samples are in; this play waits
    // for it within the late rule.
    auto alive = alive_;
    double askedMs = ask.askedMs;
    whenSamples(s, true, [this, alive, &s, ask, askedMs, key] {
        if (!*alive) return;
        auto it = renders_.find(key);
        // The lane may have finished this job while the samples were loading; otherwise it is
        // rendered here without waiting for a turn.
        if (it == renders_.end() || it->second.buffers.empty()) render({s.id, ask.step, ask.shift});
        it = renders_.find(key);
        // Still empty when render had no open context to make buffers in.
        if (it == renders_.end() || it->second.buffers.empty()) return;
        // Checked after rendering, so a play that is dropped still leaves its rendering for the
        // next one.
        if (audio_->pageMs() - askedMs > LATE_MS) return;
        Ask now = ask;
        now.start = std::max(ask.start, audio_->now() + START_S);
        playBuffer(s, it->second.buffers[0], now, ask.pitch / std::pow(2.0, ask.step / 12.0) * ask.detune);
    });
}

void Engine::queueRender(const Job& job, bool urgent) {
    std::string key = renderKey(job.name, job.step, job.shift);
    // The empty entry is made at once and marks the key as pending, which keeps other plays and
    // preloads from queueing it again.
    Rendered& r = renders_[key];
    r.urgent = r.urgent || urgent;
    (urgent ? urgentJobs_ : backgroundJobs_).push_back(job);
    runLane();
}

// One rendering at a time, urgent ones first; after each, a rest of 100 ms plus 150 ms per rendered
// second so that rendering never hogs the page.
void Engine::runLane() {
    if (laneBusy_) return;
    auto& queue = !urgentJobs_.empty() ? urgentJobs_ : backgroundJobs_;
    if (queue.empty()) return;
    Job job = queue.front();
    queue.erase(queue.begin());
    std::string key = renderKey(job.name, job.step, job.shift);
    // A waiting play may have rendered this job already; it is then skipped without the rest that
    // follows a rendering.
    if (renders_.count(key) && !renders_[key].buffers.empty()) return runLane();
    // The lane stays busy through loading, rendering and the rest afterwards, until the timer
    // frees it.
    laneBusy_ = true;
    auto alive = alive_;
    const content::SoundDef& s = sound(job.name, false);
    whenSamples(s, renders_[key].urgent, [this, alive, job, &s] {
        if (!*alive) return;
        render(job);
        double seconds = audio::soundSeconds(s, false) * s.variants;
        // Half a second in 4 variants is 2 rendered seconds, so the rest is 100 + 300 = 400 ms.
        laneTimer_ = audio_->setTimer(100 + 150 * seconds, [this, alive] {
            if (!*alive) return;
            laneBusy_ = false;
            laneTimer_ = -1;
            runLane();
        });
    });
}

void Engine::render(const Job& job) {
    const content::SoundDef& s = sound(job.name, false);
    std::string key = renderKey(job.name, job.step, job.shift);
    Rendered& r = renders_[key];
    // An existing rendering is kept, since a second pass would append its variants again; without
    // an open context there is nothing to hold the buffers.
    if (!r.buffers.empty() || audio_->state() == platform::AudioState::None || audio_->state() == platform::AudioState::Closed) return;
    RenderAsk ask;
    ask.rate = audio_->sampleRate();
    ask.keyRatio = std::pow(2.0, job.shift / 12.0);
    for (int v = 0; v < s.variants; ++v) {
        ask.variant = v;
        ask.pitch = std::pow(2.0, job.step / 12.0) * (s.key ? 1 : variantSpread(v, s.variants));
        // The seed depends on the key and the variant, so variants differ, while a rendering
        // evicted and made again in the same run gets the same seeds.
        ask.seed = std::uint32_t(std::hash<std::string>{}(key)) + std::uint32_t(v);
        Pcm pcm = renderSound(s, ask, lookup_);
        // Four bytes a sample, counted before the next line moves the channels away: 48000 stereo
        // frames make 384000 bytes.
        r.bytes += pcm.frames() * pcm.channels.size() * 4;
        r.buffers.push_back(audio_->createBuffer(platform::AudioData{pcm.rate, std::move(pcm.channels)}));
    }
    r.used = ++clock_;
    renderBytes_ += r.bytes;
    evict(key);
}

void Engine::evict(const std::string& keep) {
    while (renderBytes_ > CACHE_BYTES) {
        auto oldest = renders_.end();
        for (auto it = renders_.begin(); it != renders_.end(); ++it) {
            // The rendering just made is spared, and pending entries have no bytes to give back.
            if (it->first == keep || it->second.buffers.empty()) continue;
            if (oldest == renders_.end() || it->second.used < oldest->second.used) oldest = it;
        }
        // With nothing else to drop, a single large rendering may stay over the limit.
        if (oldest == renders_.end()) return;
        for (int b : oldest->second.buffers) audio_->releaseBuffer(b);
        renderBytes_ -= oldest->second.bytes;
        // The whole entry goes, so the next play of this key finds it absent and queues it again.
        renders_.erase(oldest);
    }
}

void Engine::preloadSounds(const std::vector<std::pair<std::string, double>>& requests) {
    if (!settings_.sounds || settings_.soundLevel <= 0 || !audio_->supported()) return;
    if (!started_) startAudio();
    MusicNow m = music_ ? music_() : MusicNow{};
    for (const auto& [name, pitch] : requests) {
        const content::SoundDef* s = content_->sounds.find(name);
        // Unlike playSound, an unknown name here is passed over without an error.
        if (!s) continue;
        int shift = s->key ? keyShift(s->key, m.key, m.furious) : 0;
        // Worked out as in playSound, so the preloaded step is the one a play in the current key
        // looks for.
        int step = pitchStep((pitch > 0 ? pitch : 1) * std::pow(2.0, shift / 12.0), s->key.has_value());
        // A sheet that failed to load leaves the sound to the other paths.
        const std::vector<SheetSlot>* slots = finder_.find(name, step, shift);
        if (slots && !(loader_.tried(sheetPath(slots->front())) && loader_.buffer(sheetPath(slots->front())) < 0)) {
            loader_.wantBuffer(sheetPath(slots->front()), false);
            continue;
        }
        if (playsDirect(*s)) {
            whenSamples(*s, false, [] {});
            continue;
        }
        std::string key = renderKey(name, step, shift);
        if (auto it = renders_.find(key); it != renders_.end()) {
            // Already rendered or pending: asking again only makes it later to be evicted.
            it->second.used = ++clock_;
        } else {
            queueRender({name, step, shift}, false);
        }
    }
}

std::function<void(double)> Engine::loopSound(std::string_view name, double seconds, double pitch,
                                              std::optional<double> lowpass, double gainDb) {
    // The rise and start share keep their defaults, so the loop begins at full level from its
    // start.
    return playLoop(name, seconds, {pitch, lowpass, gainDb}).stop;
}

Engine::LoopVoice Engine::playLoop(std::string_view name, double seconds, LoopShape shape) {
    const content::SoundDef& s = sound(name, false);
    // A refused loop still answers with functions that do nothing, so callers can use them
    // unchecked.
    if (!settings_.sounds || settings_.soundLevel <= 0 || !ready()) return {[](double) {}, [](std::optional<double>, double, double) {}};
    MusicNow m = music_ ? music_() : MusicNow{};
    int shift = s.key ? keyShift(s.key, m.key, m.furious) : 0;
    double keyRatio = std::pow(2.0, shift / 12.0), rate = (shape.pitch > 0 ? shape.pitch : 1) * keyRatio;
    // Keyed by the exact rate and not by a step, because a loop is rendered at its own pitch and
    // then played unaltered.
    std::string key = fmt::format("{}|{}|{}", s.id, rate, keyRatio);
    auto alive = alive_;
    // Shared by the callbacks below; it stays -1 until the voice has started.
    auto voice = std::make_shared<int>(-1);
    auto stopped = std::make_shared<bool>(false);
    // Aims made before the samples arrive shape the voice as it starts.
    auto wanted = std::make_shared<LoopShape>(shape);
    // Counted from the asking, so the device does not fall asleep while the samples load; stop
    // takes it back once.
    ++loops_;
    whenSamples(s, true, [this, alive, &s, key, rate, keyRatio, voice, stopped, wanted] {
        if (!*alive || *stopped) return;
        auto [it, fresh] = loopBuffers_.try_emplace(key, -1);
        if (fresh) {
            RenderAsk ask;
            ask.rate = audio_->sampleRate();
            ask.pitch = rate;
            ask.keyRatio = keyRatio;
            Pcm pcm = renderLoop(s, ask, lookup_);
            it->second = audio_->createBuffer(platform::AudioData{pcm.rate, std::move(pcm.channels)});
        }
        if (it->second < 0) {
            loopBuffers_.erase(it);  // tried again on the next loop
            return;
        }
        platform::Voice v;
        v.buffer = it->second;
        v.when = audio_->now() + START_S;
        double level = dbGain(s.gain + wanted->gainDb);
        // A rising loop starts silent, and the fade below brings it to its level.
        v.gain = wanted->riseS > 0 ? 0 : level;
        v.lowpass = wanted->lowpass;
        // The share is taken of the buffer's length: 0.25 of an 8 second loop starts 2 seconds in.
        v.offset = std::clamp(wanted->startShare, 0.0, 1.0) * audio_->bufferSeconds(it->second);
        v.loop = true;
        if (s.reverb > 0) {
            v.space = spaceOf(s.space);
            v.send = s.reverb;
        }
        *voice = audio_->play(v);
        if (*voice >= 0 && wanted->riseS > 0) audio_->fadeVoice(*voice, level, v.when, wanted->riseS);
    });
    auto stop = [this, alive, voice, stopped](double fade) {
        // The caller and the timer may both stop the loop, but only the first counts. The flag
        // also keeps a loop from starting if it was stopped while loading.
        if (!*alive || *stopped) return;
        *stopped = true;
        --loops_;
        if (*voice >= 0) audio_->stop(*voice, audio_->now(), fade / 3);
        // Holds off sleep until the fade has been heard.
        busyUntil_ = std::max(busyUntil_, audio_->now() + fade);
        armSleep();
    };
    audio_->setTimer(seconds * 1000, [stop] { stop(0.4); });
    auto aim = [this, alive, voice, stopped, wanted, &s](std::optional<double> lowpass, double gainDb, double tau) {
        if (!*alive || *stopped) return;
        if (*voice < 0) {
            // The low-pass changes only if the loop was asked for with one; the gain is taken in
            // either case.
            if (wanted->lowpass && lowpass) wanted->lowpass = lowpass;
            wanted->gainDb = gainDb;
            return;
        }
        audio_->aimVoice(*voice, lowpass.value_or(0), dbGain(s.gain + gainDb), audio_->now(), tau);
    };
    // A fade of zero or less becomes 0.15 seconds, so the loop does not break off abruptly.
    return {[stop](double fade) { stop(fade > 0 ? fade : 0.15); }, aim};
}

void Engine::duckFor(const content::SoundDef& s, double start) {
    // The duck covers 60 percent of the layers' length, 1.2 seconds for 2. While a hard duck
    // holds, add refuses it and the music's level is left alone.
    if (!ducks_.add({s.duck, start + 0.6 * layerSeconds(s)}, start)) return;
    auto plan = ducks_.plan(start);
    // The music drops quickly, with 0.02, and comes back more slowly, with 0.35, at the end of
    // each duck in the plan.
    audio_->aim(platform::AudioParam::Duck, plan[0].second, start, 0.02, true);
    for (std::size_t i = 1; i < plan.size(); ++i) audio_->aim(platform::AudioParam::Duck, plan[i].second, plan[i].first, 0.35);
}

void Engine::duckMusicFor(double depth, double seconds) {
    if (!audio_->supported() || audio_->state() == platform::AudioState::None) return;
    double now = audio_->now();
    ducks_.hard(depth, now + seconds);
    // Even at full depth 0.15 of the music remains; a depth of 0.5 leaves 0.575.
    audio_->aim(platform::AudioParam::Duck, 1 - 0.85 * std::clamp(depth, 0.0, 1.0), now, 0.02, true);
    audio_->aim(platform::AudioParam::Duck, 1, now + seconds, 0.35);
}

void Engine::muffle(double at, double seconds) {
    audio_->aim(platform::AudioParam::Muffle, 850, at, 0.12, true);
    // playSound opens the muffle again with zero seconds: both aims then fall on the same moment,
    // and the opening one is made last.
    if (seconds <= 0) audio_->aim(platform::AudioParam::Muffle, 20000, at, 0.12, true);
    else audio_->aim(platform::AudioParam::Muffle, 20000, at + seconds, 0.12);
}

void Engine::moveGates() {
    double now = audio_->now();
    // A level of 0.5 gives a gain of 1 and full level gives 2; a switched-off side goes to 0.
    audio_->aim(platform::AudioParam::SoundGate, settings_.sounds ? 2 * settings_.soundLevel : 0, now, 0.05);
    audio_->aim(platform::AudioParam::MusicGate, settings_.music ? 2 * settings_.musicLevel : 0, now, 0.05);
}

// With no music to hear and no loop running, the device sleeps once the last sound has died away.
void Engine::armSleep() {
    // Each call replaces the timer before it, so the wait is measured from the latest sound.
    if (sleepTimer_ >= 0) audio_->clearTimer(sleepTimer_);
    sleepTimer_ = -1;
    if (hidden_ || musicAudible() || loops_ > 0 || audio_->state() != platform::AudioState::Running) return;
    // In milliseconds: with 1.2 seconds of sound left and a sleep time of 500, the wait is 1700.
    double wait = std::max(0.0, busyUntil_ - audio_->now()) * 1000 + sleepMs_;
    auto alive = alive_;
    sleepTimer_ = audio_->setTimer(wait, [this, alive] {
        if (!*alive) return;
        sleepTimer_ = -1;
        // Music, a loop or another sound may have begun during the wait, so the conditions are
        // tested again before sleeping.
        if (musicAudible() || loops_ > 0 || audio_->now() < busyUntil_) return armSleep();
        audio_->suspend();
    });
}

void Engine::startAudio() {
    if (!audio_->supported()) return;
    // Read before open, which may change the state; only a new context needs its graph and caches
    // made afresh.
    bool fresh = audio_->state() == platform::AudioState::None || audio_->state() == platform::AudioState::Closed;
    if (!audio_->open()) return;
    started_ = true;
    if (!fresh) return;
    // Buffers made in an earlier context are of no use in the new one, so what refers to them is
    // forgotten.
    loader_.forget();
    for (auto& [key, r] : renders_) r.buffers.clear();
    renders_.clear();
    loopBuffers_.clear();
    renderBytes_ = 0;
    // A fixed seed gives the same reverberation at each start. The room draws from the generator
    // before the hall, so swapping them would alter both.
    Random random(0x1a7e);
    double rate = audio_->sampleRate();
    Pcm room = impulse(1.1, 0.012, 0.75, rate, random), hall = impulse(2.6, 0.028, 0.92, rate, random);
    audio_->build(platform::AudioGraph{{room.rate, std::move(room.channels)}, {hall.rate, std::move(hall.channels)}});
    moveGates();
    for (const content::MusicDef& m : content_->music) {
        if (m.id == "title" || m.id == "map") audio_->warm(root_ + "audio/" + m.file);
    }
    // Without the host or an offline worker, every sample is fetched once in the background, so that the
    // first play of each comes from the browser's cache rather than the network.
    if (!audio_->filesKept()) {
        // A set, because sounds may share sample files and each needs fetching only once.
        std::set<std::string> files;
        for (const content::SoundDef& s : content_->sounds) {
            for (const content::SoundLayer& l : s.layers) files.insert(l.files.begin(), l.files.end());
        }
        for (const std::string& f : files) audio_->warm(samplePath(root_, f));
    }
    // A mood told before there was a context: its sheets load now.
    if (!mood_.empty()) setSoundMood(mood_);
}

void Engine::unlockAudio() {
    if (!audio_->supported()) return;
    startAudio();
    audio_->unlock();
    audio_->resume();
    // Counts as a resume request, so a sound asked for right after the tap does not send a second
    // one.
    lastResumeMs_ = audio_->pageMs();
    armSleep();
}

void Engine::setAudioHidden(bool hidden) {
    // Kept even without a context, because armSleep reads it later.
    hidden_ = hidden;
    if (!audio_->supported() || audio_->state() == platform::AudioState::None) return;
    if (hidden) {
        if (sleepTimer_ >= 0) audio_->clearTimer(sleepTimer_);
        sleepTimer_ = -1;
        // Suspends at once, without waiting for sounds to end as armSleep does.
        audio_->suspend();
    } else {
        audio_->resume();
        lastResumeMs_ = audio_->pageMs();
        armSleep();
    }
}

void Engine::applyAudioSettings(const Settings& settings) {
    settings_ = settings;
    // Clamped before use, so the gates built from these levels stay between 0 and 2.
    settings_.musicLevel = std::clamp(settings_.musicLevel, 0.0, 1.0);
    settings_.soundLevel = std::clamp(settings_.soundLevel, 0.0, 1.0);
    // Without a context the settings are only stored, and startAudio sets the gates from them.
    if (!audio_->supported() || audio_->state() == platform::AudioState::None) return;
    moveGates();
    if (musicAudible()) audio_->resume();
    armSleep();
}

void Engine::closeAudio() {
    if (sleepTimer_ >= 0) audio_->clearTimer(sleepTimer_);
    if (laneTimer_ >= 0) audio_->clearTimer(laneTimer_);
    sleepTimer_ = laneTimer_ = -1;
    // The timer that would have freed the lane is cleared, so it is freed here, or no rendering
    // would run after a reopening.
    laneBusy_ = false;
    urgentJobs_.clear();
    backgroundJobs_.clear();
    audio_->close();
    loader_.forget();
    renders_.clear();
    loopBuffers_.clear();
    renderBytes_ = 0;
    // The next sound asked for then goes through startAudio again.
    started_ = false;
    // Answers still on their way belong to the closed context.
    *alive_ = false;
    // Work begun from now on takes the new flag, while older callbacks keep the one just set to
    // false.
    alive_ = std::make_shared<bool>(true);
}

std::unique_ptr<Engine> startFor(std::shared_ptr<const content::Content> content) {
    return std::make_unique<Engine>(std::move(content), platform::openAudio());
}

}  // namespace audio
