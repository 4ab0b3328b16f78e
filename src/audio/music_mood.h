// The music's moods and the rule that picks one from what the player is looking at.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace audio {

// In the soundtrack's order.
enum class Mood { Title, Practice, Church, Map, Fight, Herd, Devil };
inline constexpr std::array<std::string_view, 7> MOOD_NAMES = {"title", "practice", "church", "map", "fight", "herd", "devil"};
std::string_view moodName(Mood mood);
std::optional<Mood> moodNamed(std::string_view name);

// Where the run stands, as far as the music cares.
enum class Stage { Ended, Gunslinger, Church, Map, Place, Fight };

// What the mood rule reads from the stores.
struct MoodFacts {
    bool titleScreen = true;
    bool herd = false;       // the stampede's herd is on screen
    bool revealing = false;  // a turn is being played out
    bool practice = false;
    Stage stage = Stage::Fight;
    int beaten = 0;
    bool routeEmpty = true;
    bool devil = false;  // the fight's outlaw has a fury
    bool fury = false;   // and it is on
};

struct MoodPick {
    Mood mood = Mood::Title;
    bool furious = false, quiet = false, inside = false;
    friend bool operator==(const MoodPick&, const MoodPick&) = default;
};

// Nothing while a turn is revealed: the music keeps the mood it has until the show ends.
std::optional<MoodPick> pickMood(const MoodFacts& facts);

}  // namespace audio
