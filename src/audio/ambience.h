// The ambience under a mood: a bed of wind and, now and then, a far-off call. The quiet map has its
// own ("map-quiet"); inside a place the calls stay outside.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "src/audio/audio.h"

#include "src/audio/music_mood.h"
#include "src/audio/render.h"
#include "src/content/content.h"

namespace audio {


// The ambience of the mood: "<mood>-quiet" when the mood is quiet and there is one, else "<mood>".
const content::AmbienceDef* ambienceFor(const content::Content& content, Mood mood, bool quiet);

class Ambience {
public:
    Ambience(Engine& engine, std::shared_ptr<const content::Content> content);
    ~Ambience();
    // `wanted` null stops whatever runs; the same one again only takes the new indoor state.
    void update(const content::AmbienceDef* wanted, bool inside, bool hidden);
    void stop();
    const content::AmbienceDef* running() const { return running_; }

private:
    void armCall();
    void startBed();
    std::pair<double, double> bedFilter() const;  // the bed's low-pass (Hz) and level (dB) as the walls stand

    Engine& engine_;
    std::shared_ptr<const content::Content> content_;
    const content::AmbienceDef* running_ = nullptr;
    bool inside_ = false, hidden_ = false;
    Engine::LoopVoice bed_;
    int callTimer_ = -1;
    Random random_{0xa3b1e};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace audio
