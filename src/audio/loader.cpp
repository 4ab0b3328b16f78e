/*
 * Turns requests for sound files into decoded buffers. A request puts its path in one of two
 * queues, pump moves paths into fetches while fewer than AT_ONCE run, and finished stores the
 * result, refills the free slot and then answers the callbacks. The entry in files_ carries a path
 * through these steps, so requests for a path already queued or loading share one fetch.
 */
#include "src/audio/loader.h"

#include <algorithm>

#include "src/audio/wav.h"

namespace audio {

void Loader::want(const std::string& path, bool urgent, Done done) {
    Entry& e = files_[path];
    if (e.buffer >= 0 || e.missing) {
        if (done) done(e.buffer);
        return;
    }
    // Stored before the checks below, so a request that joins a queued or running fetch is still
    // answered by finished.
    if (done) e.waiting.push_back(std::move(done));
    if (e.loading) return;
    if (e.queued) {
        // An urgent ask moves a waiting background decode to the front.
        auto it = std::find(background_.begin(), background_.end(), path);
        if (!urgent || it == background_.end()) return;
        background_.erase(it);
    }
    e.queued = true;
    (urgent ? urgent_ : background_).push_back(path);
    pump();
}

void Loader::wantBuffer(const std::string& path, bool urgent) {
    auto [it, fresh] = files_.try_emplace(path);
    // Only a new entry is marked: a path first asked for through want keeps its Pcm for pcm() to
    // hand out.
    if (fresh) it->second.bufferOnly = true;
    want(path, urgent);
}

int Loader::buffer(const std::string& path) const {
    auto it = files_.find(path);
    return it == files_.end() ? -1 : it->second.buffer;
}

bool Loader::tried(const std::string& path) const {
    auto it = files_.find(path);
    return it != files_.end() && (it->second.buffer >= 0 || it->second.missing);
}

void Loader::release(const std::string& path) {
    auto it = files_.find(path);
    // A path that is queued, loading or missing has buffer -1 and keeps its entry.
    if (it == files_.end() || it->second.buffer < 0) return;
    audio_.releaseBuffer(it->second.buffer);
    files_.erase(it);
}

void Loader::forget() {
    files_.clear();
    urgent_.clear();
    background_.clear();
    // Fetches under way no longer count. Their callbacks see the new generation and return before
    // finished could lower running_ again.
    running_ = 0;
    ++generation_;
}

std::vector<std::string> Loader::queued() const {
    std::vector<std::string> out(urgent_.begin(), urgent_.end());
    out.insert(out.end(), background_.begin(), background_.end());
    return out;
}

void Loader::pump() {
    while (running_ < AT_ONCE && (!urgent_.empty() || !background_.empty())) {
        auto& queue = urgent_.empty() ? background_ : urgent_;
        std::string path = queue.front();
        queue.pop_front();
        Entry& e = files_[path];
        e.queued = false;
        e.loading = true;
        ++running_;
        int generation = generation_;
        audio_.fetch(path, [this, path, generation](std::optional<std::string> bytes) {
            // A decode that lands after the context closed belongs to no one.
            if (generation != generation_) return;
            finished(path, std::move(bytes));
        });
    }
}

const Pcm* Loader::pcm(std::string_view path) const {
    auto it = files_.find(path);
    return it == files_.end() || it->second.buffer < 0 || it->second.bufferOnly ? nullptr : &it->second.pcm;
}

void Loader::finished(const std::string& path, std::optional<std::string> bytes) {
    --running_;
    Entry& e = files_[path];
    int buffer = -1;
    if (std::optional<Pcm> pcm = bytes ? readWav(*bytes) : std::nullopt) {
        if (e.bufferOnly) {
            buffer = audio_.createBuffer(platform::AudioData{pcm->rate, std::move(pcm->channels)});
        } else {
            e.pcm = std::move(*pcm);
            buffer = audio_.createBuffer(platform::AudioData{e.pcm.rate, e.pcm.channels});
        }
    }
    e.loading = false;
    e.buffer = buffer;
    e.missing = buffer < 0;
    // Moved out first, because a callback may call release and erase this entry.
    std::vector<Done> waiting = std::move(e.waiting);
    e.waiting.clear();
    pump();
    for (Done& d : waiting) d(buffer);
}

}  // namespace audio
