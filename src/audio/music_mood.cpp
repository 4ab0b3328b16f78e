/*
 * Picks a mood by testing the game's facts in a fixed order where the first match returns, and
 * turns moods into names and back by position in one table.
 */
#include "src/audio/music_mood.h"

#include <algorithm>

namespace audio {

std::string_view moodName(Mood mood) { return MOOD_NAMES[std::size_t(mood)]; }

std::optional<Mood> moodNamed(std::string_view name) {
    auto it = std::find(MOOD_NAMES.begin(), MOOD_NAMES.end(), name);
    if (it == MOOD_NAMES.end()) return std::nullopt;
    // Relies on MOOD_NAMES keeping the order of the Mood enum.
    return Mood(it - MOOD_NAMES.begin());
}

std::optional<MoodPick> pickMood(const MoodFacts& f) {
    if (f.titleScreen) return MoodPick{Mood::Title};
    // Tested before the reveal, so a herd shown during one still gets its mood.
    if (f.herd) return MoodPick{Mood::Herd};
    if (f.revealing) return std::nullopt;
    if (f.stage == Stage::Ended) return MoodPick{Mood::Title};
    if (f.practice) return MoodPick{Mood::Practice};
    switch (f.stage) {
        case Stage::Gunslinger: return MoodPick{Mood::Title};
        case Stage::Church: return MoodPick{Mood::Church};
        // The map's tune is for the start of the trail; from the first stop on the trail is quiet.
        case Stage::Map:
        case Stage::Place: {
            bool place = f.stage == Stage::Place;
            return MoodPick{Mood::Map, false, f.beaten > 0 || !f.routeEmpty || place, place};
        }
        default: break;
    }
    // Fury counts only together with devil.
    if (f.devil) return MoodPick{Mood::Devil, f.fury};
    return MoodPick{Mood::Fight};
}

}  // namespace audio
