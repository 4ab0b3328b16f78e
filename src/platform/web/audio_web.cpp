// The page's audio: Web Audio through audio.js. Fetches, decodes and timers answer through the
// module's sjAudioFetched, sjAudioDecoded and sjAudioTimer, each carrying its pending answer.
#include <cstdint>
#include <cstdlib>
#include <map>

#include <emscripten.h>
#include <emscripten/bind.h>

#include "src/platform/audio.h"

extern "C" {
// The functions below are called with raw addresses in the module's memory. A `pending` number is
// the address of a heap-allocated std::function; for fetches and decodes the answer frees it, so
// audio.js must hand each one back exactly once.
int sj_audio_supported();
int sj_audio_open();
double sj_audio_rate();
void sj_audio_build(const float* roomL, const float* roomR, int roomFrames, const float* hallL, const float* hallR,
                    int hallFrames, double rate);
int sj_audio_state();
double sj_audio_now();
void sj_audio_resume();
void sj_audio_suspend();
void sj_audio_close();
void sj_audio_unlock();
int sj_audio_buffer(const float* const* pointers, int channels, int frames, double rate);
double sj_audio_buffer_seconds(int id);
void sj_audio_release(int id);
void sj_audio_fetch(const char* path, std::uintptr_t pending);
void sj_audio_decode(const char* path, std::uintptr_t pending);
void sj_audio_load_track(const char* path, std::uintptr_t pending);
void sj_audio_warm(const char* path);
int sj_audio_files_kept();
int sj_audio_play(int buffer, double when, double offset, double duration, double rate, double rateTo, double gain,
                  double fadeFrom, double lowpass, double pan, int bus, int space, double send, int loop);
void sj_audio_stop(int voice, double when, double tau);
int sj_audio_track(int buffer, double when, double loopStart, double loopEnd, double rate, double gain, double fadeIn);
void sj_audio_fade_voice(int voice, double gain, double when, double seconds);
void sj_audio_voice_rate(int voice, double rate);
void sj_audio_aim_voice(int voice, double lowpass, double gain, double when, double tau);
void sj_audio_aim(int param, double target, double when, double tau, int hold);
int sj_audio_timer(double ms, std::uintptr_t pending);
void sj_audio_facts(double* out, char* problem, int size);
void sj_audio_listen();
void sj_audio_gestures();
void sj_audio_clear_timer(int handle);
}

namespace platform {

namespace {

using Fetched = std::function<void(std::optional<std::string>)>;
using Decoded = std::function<void(int)>;
using Fired = std::function<void()>;

// What a gesture runs: the one audio that listens for them.
std::function<void()>& gestureHandler() {
    // A function-local static, so that the plain function `gestured`, which has no WebAudio at
    // hand, can reach what `onGesture` stored.
    static std::function<void()> handler;
    return handler;
}

// Timers by the game's id, so that clearing one also drops its answer.
std::map<int, std::pair<int, Fired*>>& timers() {
    // Maps the game's id to the browser's handle and the heap-allocated callback. An entry owns
    // its callback until `fired` or `clearTimer` removes it, and whichever comes first frees it.
    static std::map<int, std::pair<int, Fired*>> all;
    return all;
}

class WebAudio final : public Audio {
public:
    // Emptying the handler keeps a later gesture from running a callback that belonged to a
    // destroyed audio; `gestured` skips an empty one.
    ~WebAudio() override { gestureHandler() = nullptr; }
    bool supported() const override { return sj_audio_supported() != 0; }
    bool open() override { return sj_audio_open() != 0; }
    double sampleRate() const override { return sj_audio_rate(); }
    void build(const AudioGraph& g) override {
        // Both impulses must be stereo, since channels 0 and 1 are read below; with fewer channels
        // nothing is built.
        if (g.room.channels.size() < 2 || g.hall.channels.size() < 2) return;
        // Each impulse gives its frame count through its first channel, so its second must be as
        // long. The room's rate is passed for both, so the hall must share it.
        sj_audio_build(g.room.channels[0].data(), g.room.channels[1].data(), int(g.room.channels[0].size()),
                       g.hall.channels[0].data(), g.hall.channels[1].data(), int(g.hall.channels[0].size()), g.room.rate);
    }
    AudioState state() const override {
        // Codes 1 to 3 are the contract with audio.js; 0 or an unknown code reads as None.
        switch (sj_audio_state()) {
            case 1: return AudioState::Running;
            case 2: return AudioState::Suspended;
            case 3: return AudioState::Closed;
            default: return AudioState::None;
        }
    }
    double now() const override { return sj_audio_now(); }
    void resume() override { sj_audio_resume(); }
    void suspend() override { sj_audio_suspend(); }
    void close() override { sj_audio_close(); }
    void unlock() override { sj_audio_unlock(); }
    int createBuffer(const AudioData& data) override {
        // -1 stands for "no buffer"; without this check the frame count below would read a first
        // channel that does not exist.
        if (data.channels.empty()) return -1;
        std::vector<const float*> pointers;
        // Only the channels' addresses are gathered, not their samples. The array lives until this
        // call returns, and every channel must hold at least as many frames as channel 0, whose
        // length is passed for all.
        for (const auto& ch : data.channels) pointers.push_back(ch.data());
        return sj_audio_buffer(pointers.data(), int(pointers.size()), int(data.channels[0].size()), data.rate);
    }
    double bufferSeconds(int buffer) const override { return sj_audio_buffer_seconds(buffer); }
    void releaseBuffer(int buffer) override { sj_audio_release(buffer); }
    void decode(const std::string& path, std::function<void(int)> done) override {
        // The callback moves to the heap because the answer comes after this call may have
        // returned. `decoded` takes ownership of it through the same address.
        sj_audio_decode(path.c_str(), reinterpret_cast<std::uintptr_t>(new Decoded(std::move(done))));
    }
    void loadTrack(const std::string& path, std::function<void(int)> done) override {
        // Answered through the same `Decoded` type as `decode`, so the pending address must come
        // back to `decoded` and not to `fetched`, which would cast it to another function type.
        sj_audio_load_track(path.c_str(), reinterpret_cast<std::uintptr_t>(new Decoded(std::move(done))));
    }
    void fetch(const std::string& path, std::function<void(std::optional<std::string>)> done) override {
        sj_audio_fetch(path.c_str(), reinterpret_cast<std::uintptr_t>(new Fetched(std::move(done))));
    }
    void warm(const std::string& path) override { sj_audio_warm(path.c_str()); }
    bool filesKept() const override { return sj_audio_files_kept() != 0; }
    int play(const Voice& v) override {
        // Optional fields become plain numbers for the call: no space is -1, because 0 is a valid
        // enum value, while a missing `rateTo` or `lowpass` is 0, a value that is no use as a rate
        // or a cutoff.
        int space = v.space ? int(*v.space) : -1;
        return sj_audio_play(v.buffer, v.when, v.offset, v.duration, v.rate, v.rateTo.value_or(0), v.gain, v.fadeFrom,
                             v.lowpass.value_or(0), v.pan, int(v.bus), space, v.send, v.loop ? 1 : 0);
    }
    void stop(int voice, double when, double tau) override { sj_audio_stop(voice, when, tau); }
    int playTrack(const Voice& v) override {
        return sj_audio_track(v.buffer, v.when, v.loopStart, v.loopEnd, v.rate, v.gain, v.fadeIn);
    }
    void fadeVoice(int voice, double gain, double when, double seconds) override {
        sj_audio_fade_voice(voice, gain, when, seconds);
    }
    void setVoiceRate(int voice, double rate) override { sj_audio_voice_rate(voice, rate); }
    void aimVoice(int voice, double lowpass, double gain, double when, double tau) override {
        sj_audio_aim_voice(voice, lowpass, gain, when, tau);
    }
    void aim(AudioParam param, double target, double when, double tau, bool hold) override {
        sj_audio_aim(int(param), target, when, tau, hold ? 1 : 0);
    }
    int setTimer(double ms, std::function<void()> fire) override {
        // Ids start at 1 and are not reused, so clearing an old id cannot hit a newer timer.
        static int next = 1;
        int id = next++;
        auto* pending = new Fired(std::move(fire));
        // The browser's handle is known only once the timer is started, so the entry is written
        // afterwards. The callback's address goes both to the browser and into the entry, and
        // `fired` uses it to find the entry again.
        timers()[id] = {sj_audio_timer(ms, reinterpret_cast<std::uintptr_t>(pending)), pending};
        return id;
    }
    void clearTimer(int timer) override {
        auto it = timers().find(timer);
        // A timer that has fired or was already cleared has no entry, so clearing it twice, or
        // from inside its own callback, does nothing.
        if (it == timers().end()) return;
        // The browser's timer is cancelled before its callback is deleted, so that it does not
        // come back with a freed address.
        sj_audio_clear_timer(it->second.first);
        delete it->second.second;
        timers().erase(it);
    }
    double pageMs() const override { return emscripten_get_now(); }
    AudioFacts facts() const override {
        AudioFacts f;
        f.state = state();
        // Without an audio context there is no rate to ask for, so it is reported as 0.
        f.rate = f.state == AudioState::None ? 0 : sampleRate();
        // audio.js fills these by position: buffers, voices, failures, peak, unlocks. The order
        // must match the reads below, and a sixth fact needs a larger array.
        double counts[5] = {};
        // Starts zeroed, so the text is empty if nothing is written; the size passed along bounds
        // what audio.js may write.
        char problem[256] = {};
        sj_audio_facts(counts, problem, int(sizeof problem));
        f.buffers = int(counts[0]);
        f.voices = int(counts[1]);
        f.failures = int(counts[2]);
        f.peak = counts[3];
        f.unlocks = int(counts[4]);
        f.problem = problem;
        return f;
    }
    void listen() override { sj_audio_listen(); }
    void onGesture(std::function<void()> gesture) override {
        // The handler is stored before listening begins, so the first gesture already finds it. A
        // second call replaces the earlier handler.
        gestureHandler() = std::move(gesture);
        sj_audio_gestures();
    }
};

void gestured() {
    if (auto& handler = gestureHandler()) handler();
}

void fetched(std::uintptr_t pending, std::uintptr_t at, int length) {
    // Takes back the callback that `fetch` released, and frees it when this function ends, even if
    // the call throws.
    std::unique_ptr<Fetched> done(reinterpret_cast<Fetched*>(pending));
    std::optional<std::string> bytes;
    // A negative length means failure and leaves the optional empty. A length of 0 is a successful
    // fetch of an empty file, so callers can tell the two apart.
    if (length >= 0) bytes = std::string(reinterpret_cast<const char*>(at), std::size_t(length));
    // The bytes have been copied into the string by now, so the block can go. It is released with
    // `free`, so audio.js must have taken it from the module's `malloc`.
    if (at) std::free(reinterpret_cast<void*>(at));
    (*done)(std::move(bytes));
}

void decoded(std::uintptr_t pending, int buffer) {
    // Owns the callback from here on, so the same pending address must not be answered a second
    // time.
    std::unique_ptr<Decoded> done(reinterpret_cast<Decoded*>(pending));
    (*done)(buffer);
}

void fired(std::uintptr_t pending) {
    auto* fire = reinterpret_cast<Fired*>(pending);
    // Looks for the address without following it: after `clearTimer` the callback is gone, and a
    // late answer then finds no entry and does nothing.
    for (auto it = timers().begin(); it != timers().end(); ++it) {
        if (it->second.second == fire) {
            // The entry goes before the callback runs, because the callback may set or clear
            // timers itself. If it clears its own id, `clearTimer` finds nothing and does not
            // delete the callback twice.
            timers().erase(it);
            std::unique_ptr<Fired> owned(fire);
            (*owned)();
            // The loop must end here, as erasing the entry has invalidated its iterator.
            return;
        }
    }
}

}  // namespace

std::unique_ptr<Audio> openAudio() { return std::make_unique<WebAudio>(); }

}  // namespace platform

// These names are what audio.js calls on the module, so renaming one means changing it there too.
// Addresses travel as plain integers.
EMSCRIPTEN_BINDINGS(sj_audio_web) {
    emscripten::function("sjAudioFetched", &platform::fetched);
    emscripten::function("sjAudioDecoded", &platform::decoded);
    emscripten::function("sjAudioTimer", &platform::fired);
    emscripten::function("sjAudioGesture", &platform::gestured);
}
