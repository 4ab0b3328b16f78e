// The page's samples, fetched and decoded at most three at a time, urgent ones first. Each file is
// decoded once, into a buffer for playing and its audio for the renderer; a file that fails is
// remembered as tried and stays missing.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "src/audio/render.h"
#include "src/platform/audio.h"

namespace audio {

class Loader {
public:
    static constexpr int AT_ONCE = 3;
    using Done = std::function<void(int buffer)>;  // -1 when missing

    explicit Loader(platform::Audio& audio) : audio_(audio) {}

    // Asks for a file; `done` runs when it is decoded (at once, inside the call, when it already is).
    void want(const std::string& path, bool urgent, Done done = {});
    // The same for a file that is only ever played, never rendered from (a sound sheet): its decoded
    // audio is not kept beside its buffer.
    void wantBuffer(const std::string& path, bool urgent);
    int buffer(const std::string& path) const;  // -1 unless decoded
    const Pcm* pcm(std::string_view path) const;  // null unless decoded (and kept)
    bool tried(const std::string& path) const;  // decoded or missing
    void release(const std::string& path);      // drops the decoded audio; the next want decodes again
    void forget();                              // the context closed: every buffer is gone
    std::vector<std::string> queued() const;    // waiting, in the order they will start

private:
    struct Entry {
        int buffer = -1;
        Pcm pcm;
        bool missing = false, loading = false, queued = false;
        bool bufferOnly = false;
        std::vector<Done> waiting;
    };
    void pump();
    void finished(const std::string& path, std::optional<std::string> bytes);

    platform::Audio& audio_;
    std::map<std::string, Entry, std::less<>> files_;
    std::deque<std::string> urgent_, background_;
    int running_ = 0;
    int generation_ = 0;
};

}  // namespace audio
