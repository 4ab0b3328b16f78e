// The native audio: its own clocks moved by hand, files served from a table, and a record of every
// voice and level asked for, so tests can see what the engine played and when.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "src/platform/audio.h"

namespace platform::native {

class OfflineAudio final : public Audio {
public:
    struct File {
        std::string bytes;
        double latencyMs = 10;  // how long the fetch and decode take
        bool broken = false;    // answers -1 after the latency
    };
    struct Aim {
        AudioParam param;
        double target, when, tau;
        bool hold;
    };
    struct Played {
        Voice voice;
        double stoppedAt = -1;
        bool track = false;
    };
    struct Fade {
        int voice;
        double gain, when, seconds;
    };
    struct VoiceAim {
        int voice;
        double lowpass, gain, when, tau;
    };

    bool supportedFlag = true;
    bool refuseToRun = false;  // a context that stays suspended (no gesture yet)
    double rate = 48000;
    std::map<std::string, File> files;
    std::vector<Played> played;
    std::vector<Aim> aims;
    std::vector<Fade> fades;
    std::vector<VoiceAim> voiceAims;
    std::vector<std::pair<int, double>> rates;  // voice, rate
    std::vector<std::string> decodes;  // paths, in the order asked
    std::vector<std::string> warmed;
    int unlocks = 0, suspends = 0, resumes = 0;
    bool built = false;

    // Moves both clocks on by `ms`, firing timers and answering decodes that fall due, in time order.
    // The audio clock only runs while the context is running.
    void advance(double ms);

    bool supported() const override { return supportedFlag; }
    bool open() override;
    double sampleRate() const override { return rate; }
    void build(const AudioGraph& graph) override;
    AudioState state() const override { return state_; }
    double now() const override { return audioS_; }
    void resume() override;
    void suspend() override;
    void close() override;
    void unlock() override { ++unlocks; }
    int createBuffer(const AudioData& data) override;
    double bufferSeconds(int buffer) const override;
    void releaseBuffer(int buffer) override;
    void decode(const std::string& path, std::function<void(int buffer)> done) override;
    void fetch(const std::string& path, std::function<void(std::optional<std::string>)> done) override;
    void warm(const std::string& path) override { warmed.push_back(path); }
    bool filesKept() const override { return keptFiles; }
    bool keptFiles = true;
    int play(const Voice& voice) override;
    void stop(int voice, double when, double tau) override;
    int playTrack(const Voice& voice) override;
    void fadeVoice(int voice, double gain, double when, double seconds) override { fades.push_back({voice, gain, when, seconds}); }
    void setVoiceRate(int voice, double rate) override { rates.emplace_back(voice, rate); }
    void aimVoice(int voice, double lowpass, double gain, double when, double tau) override {
        voiceAims.push_back({voice, lowpass, gain, when, tau});
    }
    void aim(AudioParam param, double target, double when, double tau, bool hold) override;
    int setTimer(double ms, std::function<void()> fire) override;
    void clearTimer(int timer) override;
    double pageMs() const override { return pageMs_; }
    AudioFacts facts() const override;
    void listen() override { listening = true; }
    void onGesture(std::function<void()> gesture) override { this->gesture = std::move(gesture); }

    bool listening = false;
    std::function<void()> gesture;  // what a tap would run

    const AudioData* buffer(int id) const;
    std::size_t liveBuffers() const { return buffers_.size(); }

private:
    struct Timer {
        double at;
        int id;
        std::function<void()> fire;
    };
    AudioState state_ = AudioState::None;
    double audioS_ = 0, pageMs_ = 0;
    int nextId_ = 1;
    int nextBuffers_ = 0;  // buffers made, released or not
    std::map<int, AudioData> buffers_;
    std::vector<Timer> timers_;
};

}  // namespace platform::native
