#include "src/audio/ambience.h"

#include "src/audio/audio.h"

namespace audio {

namespace {

constexpr double BED_OUT_S = 1.2;  // the bed dies away over this when the ambience stops
constexpr double CALL_PAN = 0.85;  // far calls come from anywhere across the horizon but the very edges
constexpr double INDOOR_S = 0.75;  // stepping in or out, the bed passes through the walls over this

}  // namespace

const content::AmbienceDef* ambienceFor(const content::Content& content, Mood mood, bool quiet) {
    std::string id(moodName(mood));
    if (quiet) {
        if (const content::AmbienceDef* a = content.ambiences.find(id + "-quiet")) return a;
    }
    return content.ambiences.find(id);
}

Ambience::Ambience(Engine& engine, std::shared_ptr<const content::Content> content)
    : engine_(engine), content_(std::move(content)) {}

Ambience::~Ambience() {
    *alive_ = false;
    if (callTimer_ >= 0) engine_.output().clearTimer(callTimer_);
}

void Ambience::update(const content::AmbienceDef* wanted, bool inside, bool hidden) {
    bool wasInside = inside_;
    inside_ = inside;
    hidden_ = hidden;
    if (wanted == running_) {
        // Only the walls change: the bed comes back dulled, or clear again.
        if (running_ && running_->indoorHz && inside != wasInside && stopBed_) {
            stopBed_(INDOOR_S);
            startBed();
        }
        return;
    }
    stop();
    running_ = wanted;
    if (!running_) return;
    startBed();
    armCall();
}

void Ambience::startBed() {
    if (!running_ || !running_->bed) return;
    bool muffled = inside_ && running_->indoorHz;
    stopBed_ = engine_.loopSound(*running_->bed, 3600, 1, muffled ? running_->indoorHz : std::nullopt,
                                 running_->bedGain + (muffled ? running_->indoorGain : 0));
}

void Ambience::stop() {
    if (callTimer_ >= 0) engine_.output().clearTimer(callTimer_);
    callTimer_ = -1;
    if (stopBed_) stopBed_(BED_OUT_S);
    stopBed_ = nullptr;
    running_ = nullptr;
}

void Ambience::armCall() {
    if (!running_ || running_->far.empty()) return;
    double wait = random_.between(running_->everyLow, running_->everyHigh);
    auto alive = alive_;
    callTimer_ = engine_.output().setTimer(wait * 1000, [this, alive] {
        if (!*alive) return;
        callTimer_ = -1;
        if (!running_) return;
        // Heard from indoors the calls would pass the walls unmuffled, so inside they are left out.
        bool muffledIndoors = inside_ && running_->indoorHz;
        if (!hidden_ && !muffledIndoors) {
            const std::string& far = running_->far[std::size_t(random_.next() * double(running_->far.size()))];
            engine_.playSound(far, 1, random_.between(-CALL_PAN, CALL_PAN));
        }
        armCall();
    });
}

}  // namespace audio
