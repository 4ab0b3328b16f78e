#include "src/audio/ambience.h"

#include "src/audio/audio.h"

namespace audio {

namespace {

constexpr double BED_OUT_S = 1.2;    // the bed dies away over this when the ambience stops
constexpr double BED_IN_S = 2;       // and rises from silence over this when it starts
constexpr double CALL_PAN = 0.85;    // far calls come from anywhere across the horizon but the very edges
constexpr double OPEN_HZ = 20000;    // the bed's low-pass out of doors: open
constexpr double INDOOR_TAU = 0.25;  // stepping in or out, the walls close round the bed with this time constant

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
        // Only the walls change: the bed dulls, or clears again, where it is.
        if (running_ && running_->indoorHz && inside != wasInside && bed_.aim) {
            auto [hz, gainDb] = bedFilter();
            bed_.aim(hz, gainDb, INDOOR_TAU);
        }
        return;
    }
    stop();
    running_ = wanted;
    if (!running_) return;
    startBed();
    armCall();
}

std::pair<double, double> Ambience::bedFilter() const {
    bool muffled = inside_ && running_->indoorHz;
    return {muffled ? *running_->indoorHz : OPEN_HZ, running_->bedGain + (muffled ? running_->indoorGain : 0)};
}

void Ambience::startBed() {
    if (!running_ || !running_->bed) return;
    // The bed starts anywhere in its loop, so each return to the trail does not begin on the same gust.
    auto [hz, gainDb] = bedFilter();
    bed_ = engine_.playLoop(*running_->bed, 3600, {1, hz, gainDb, BED_IN_S, random_.next()});
}

void Ambience::stop() {
    if (callTimer_ >= 0) engine_.output().clearTimer(callTimer_);
    callTimer_ = -1;
    if (bed_.stop) bed_.stop(BED_OUT_S);
    bed_ = {};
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
