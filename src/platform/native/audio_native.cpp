/*
 * Runs audio on two clocks moved by hand: page time drives a list of timers, and audio time
 * follows it only while the state is Running. Decodes and fetches are timers too, so their answers
 * come from inside advance, not from the call that asked. Playing, stopping and aiming just write
 * to public records that can be read back. Opening leaves the state Suspended, so resume must
 * follow before audio time moves.
 */
#include "src/platform/native/audio_native.h"

#include <algorithm>

namespace platform::native {

bool OfflineAudio::open() {
    if (!supportedFlag) return false;
    // A context already open keeps its state; only a fresh or closed one starts over and needs
    // build again.
    if (state_ == AudioState::None || state_ == AudioState::Closed) {
        state_ = AudioState::Suspended;
        built = false;
    }
    return true;
}

void OfflineAudio::build(const AudioGraph&) { built = true; }

void OfflineAudio::resume() {
    ++resumes;
    if (state_ == AudioState::Suspended && !refuseToRun) state_ = AudioState::Running;
}

void OfflineAudio::suspend() {
    ++suspends;
    if (state_ == AudioState::Running) state_ = AudioState::Suspended;
}

void OfflineAudio::close() {
    if (state_ != AudioState::None) state_ = AudioState::Closed;
    buffers_.clear();
}

int OfflineAudio::createBuffer(const AudioData& data) {
    int id = nextId_++;
    ++nextBuffers_;
    buffers_[id] = data;
    return id;
}

double OfflineAudio::bufferSeconds(int id) const {
    const AudioData* d = buffer(id);
    // Frames of the first channel over the rate: 24000 at 48000 is 0.5 s. An unknown id or no
    // channels gives 0.
    return d && !d->channels.empty() ? double(d->channels[0].size()) / d->rate : 0;
}

void OfflineAudio::releaseBuffer(int id) { buffers_.erase(id); }

const AudioData* OfflineAudio::buffer(int id) const {
    auto it = buffers_.find(id);
    return it == buffers_.end() ? nullptr : &it->second;
}

void OfflineAudio::decode(const std::string& path, std::function<void(int)> done) {
    decodes.push_back(path);
    auto it = files.find(path);
    double latency = it == files.end() ? 5 : it->second.latencyMs;
    setTimer(latency, [this, path, done = std::move(done)] {
        // Looked up again when the timer fires, so a file changed or removed meanwhile decides the
        // answer; only the latency was fixed at the call.
        auto f = files.find(path);
        if (f == files.end() || f->second.broken) return done(-1);
        // Natively nothing is decoded: the buffer stands for the file.
        done(createBuffer(AudioData{rate, {std::vector<float>(1)}}));
    });
}

void OfflineAudio::fetch(const std::string& path, std::function<void(std::optional<std::string>)> done) {
    decodes.push_back(path);
    auto it = files.find(path);
    double latency = it == files.end() ? 5 : it->second.latencyMs;
    setTimer(latency, [this, path, done = std::move(done)] {
        auto f = files.find(path);
        if (f == files.end() || f->second.broken) return done(std::nullopt);
        done(f->second.bytes);
    });
}

AudioFacts OfflineAudio::facts() const {
    AudioFacts f;
    f.state = state_;
    f.rate = rate;
    f.buffers = nextBuffers_;
    f.voices = int(played.size());
    f.unlocks = unlocks;
    if (!supportedFlag) f.problem = "no audio on this platform";
    return f;
}

int OfflineAudio::play(const Voice& voice) {
    // The handle is the position in played counted from 1, which stop turns back into an index, so
    // removing entries would shift later handles.
    played.push_back({voice, -1});
    return int(played.size());
}

int OfflineAudio::playTrack(const Voice& voice) {
    played.push_back({voice, -1, true});
    return int(played.size());
}

void OfflineAudio::stop(int voice, double when, double tau) {
    // With when 2 and tau 0.1 this records 2.35. Handles out of range are ignored.
    if (voice >= 1 && voice <= int(played.size())) played[std::size_t(voice - 1)].stoppedAt = when + tau * 3 + 0.05;
}

void OfflineAudio::aim(AudioParam param, double target, double when, double tau, bool hold) {
    aims.push_back({param, target, when, tau, hold});
}

int OfflineAudio::setTimer(double ms, std::function<void()> fire) {
    int id = nextId_++;
    timers_.push_back({pageMs_ + std::max(0.0, ms), id, std::move(fire)});
    return id;
}

void OfflineAudio::clearTimer(int id) {
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; }), timers_.end());
}

void OfflineAudio::advance(double ms) {
    double end = pageMs_ + ms;
    for (;;) {
        auto next = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
            return a.at < b.at || (a.at == b.at && a.id < b.id);
        });
        if (next == timers_.end() || next->at > end) break;
        // Taken out before firing, because the callback may set or clear timers and so move the
        // vector's elements.
        Timer due = std::move(*next);
        timers_.erase(next);
        // Uses the state held before the callback: a timer at 10 ms that resumes a suspended
        // context during advance(30) leaves 20 ms of audio time, not 30.
        if (state_ == AudioState::Running) audioS_ += (due.at - pageMs_) / 1000;
        pageMs_ = due.at;
        due.fire();
    }
    if (state_ == AudioState::Running) audioS_ += (end - pageMs_) / 1000;
    pageMs_ = end;
}

}  // namespace platform::native

namespace platform {

std::unique_ptr<Audio> openAudio() { return std::make_unique<native::OfflineAudio>(); }

}  // namespace platform
