// The browser's audio as the game sees it: one context with a fixed graph (limiter, the sound and music
// gates, the effects bus, the reverb spaces, the music's duck and muffle stages), buffers made from
// rendered audio or decoded from the page's files, and voices that play a buffer at a time of the
// audio clock. The page's implementation is Web Audio; the native one keeps its own clock, renders
// nothing live and records what was asked, for tests and tools.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class AudioState { None, Running, Suspended, Closed };
// Where a voice enters the graph: the effects bus (every sound), the music's duck stage, or straight
// into the sound gate (ambience).
enum class AudioBus { Effects, Music, Sounds };
enum class AudioSpace { Room, Hall, Canyon };
// The graph's moving levels: the two gates, the music's duck gain and its muffle filter's frequency.
enum class AudioParam { SoundGate, MusicGate, Duck, Muffle };

// Planar audio handed to the platform.
struct AudioData {
    double rate = 48000;
    std::vector<std::vector<float>> channels;
};

// The graph's figures that come from the game: the generated impulses of the two convolution spaces.
struct AudioGraph {
    AudioData room, hall;
};

// What the audio did so far, for the diagnostics and the page's tests.
struct AudioFacts {
    AudioState state = AudioState::None;
    double rate = 0;
    int buffers = 0;        // made from rendered audio or decoded
    int voices = 0;         // started
    int failures = 0;       // calls the browser refused (the game played on in silence)
    double peak = 0;        // the output's loudest sample since listen(); 0 when not listening
    int unlocks = 0;        // gestures that unlocked the audio
    std::string problem;    // why there is no audio at all; empty when the context could be made
};

struct Voice {
    int buffer = -1;
    double when = 0;       // on the audio clock
    double offset = 0;     // seconds into the buffer
    double duration = -1;  // seconds to play; below 0 to the buffer's end
    double rate = 1;
    std::optional<double> rateTo;  // glides exponentially to this rate over `duration`
    double gain = 1;
    double fadeFrom = -1;           // seconds after `when` a linear fade to 0 at `duration` begins; below 0 none
    std::optional<double> lowpass;  // Hz
    double pan = 0;  // -1..1; 0 plays without a panner
    AudioBus bus = AudioBus::Effects;
    std::optional<AudioSpace> space;  // the reverb send, at `send`
    double send = 0;
    bool loop = false;
    // A music track: looping between these (loopEnd 0: the buffer's end) and rising from silence to
    // `gain` over `fadeIn` seconds.
    double loopStart = 0, loopEnd = 0, fadeIn = 0;
};

class Audio {
public:
    virtual ~Audio() = default;
    // False where the platform has no audio at all: every other call is then harmless and does nothing.
    virtual bool supported() const = 0;
    // Creates the context ("interactive" latency) unless there is one; adopts the boot loader's when it
    // made one. The sample rate is then known, and the graph is built with `graph` made at that rate.
    virtual bool open() = 0;
    virtual double sampleRate() const = 0;
    virtual void build(const AudioGraph& graph) = 0;
    virtual AudioState state() const = 0;
    virtual double now() const = 0;  // the audio clock, seconds
    virtual void resume() = 0;
    virtual void suspend() = 0;
    virtual void close() = 0;
    // Marks the audio session as playback and plays a one-frame silent buffer (the gesture unlock).
    virtual void unlock() = 0;

    virtual int createBuffer(const AudioData& data) = 0;
    virtual double bufferSeconds(int buffer) const = 0;
    virtual void releaseBuffer(int buffer) = 0;
    // Fetches and decodes a page file ("audio/sfx/tap.wav"); `done` gets the buffer, or -1 when it could
    // not be fetched or decoded. Always answers later, never inside the call.
    virtual void decode(const std::string& path, std::function<void(int buffer)> done) = 0;
    // A music track for `playTrack`, answered as `decode` answers. Where the platform streams tracks
    // (a browser's media elements) the buffer stands for the file and knows only its length.
    virtual void loadTrack(const std::string& path, std::function<void(int buffer)> done) { decode(path, std::move(done)); }
    // Fetches a page file's bytes (null when it cannot be fetched). Always answers later.
    virtual void fetch(const std::string& path, std::function<void(std::optional<std::string> bytes)> done) = 0;
    // Fetches a page file only so that the browser keeps it in its cache.
    virtual void warm(const std::string& path) = 0;
    // Whether something else keeps the page's files at hand (the desktop host serves them from memory,
    // an offline worker caches them), so that warming the browser's cache would gain nothing.
    virtual bool filesKept() const = 0;

    virtual int play(const Voice& voice) = 0;
    // Fades the voice out from `when` (time constant `tau`) and stops it `tau * 3 + 0.05` s later.
    virtual void stop(int voice, double when, double tau) = 0;
    // A music track: a looping voice on the music bus with its loop points and fade-in (see Voice).
    virtual int playTrack(const Voice& voice) { return play(voice); }
    // Holds the voice's level where it is at `when`, then moves it linearly to `gain` over `seconds`.
    virtual void fadeVoice(int voice, double gain, double when, double seconds) {}
    // Changes a playing voice's rate at once (0 freezes it where it is).
    virtual void setVoiceRate(int voice, double rate) {}
    // Aims a playing voice's low-pass (when it was started with one) at `lowpass` Hz and its level at
    // `gain`, from `when` with the time constant `tau`.
    virtual void aimVoice(int voice, double lowpass, double gain, double when, double tau) {}

    // setTargetAtTime on one of the graph's levels; `hold` freezes it at its current value first.
    virtual void aim(AudioParam param, double target, double when, double tau, bool hold = false) = 0;

    virtual AudioFacts facts() const = 0;
    // Starts measuring the output's loudest sample (for a few seconds), from 0.
    virtual void listen() = 0;
    // `gesture` runs on every pointer, mouse, touch, click or key event of the page: the browser lets a
    // context start only from inside one. One listener at a time; natively tests run it by hand.
    virtual void onGesture(std::function<void()> gesture) = 0;

    // The page's timers and clock (milliseconds), for sleep, loop ends and the render lane's cool-down.
    virtual int setTimer(double ms, std::function<void()> fire) = 0;
    virtual void clearTimer(int timer) = 0;
    virtual double pageMs() const = 0;
};

// The page's audio (Web Audio in the page, the offline recorder natively).
std::unique_ptr<Audio> openAudio();

}  // namespace platform
