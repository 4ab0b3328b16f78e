// "music": what the music is doing, for the page's scripts and browser tests. The argument is a JSON
// command:
//   {"do":"state"}   the mood, the track cued and whether it started, the one fading, the holds, the
//                    ambience, the position and whether the audio device runs
//   {"do":"unlock"}  the audio unlocked as a player's first gesture does (after a real click)
// The answer is JSON text; an unknown command answers {"error": ...}.
#include <nlohmann/json.hpp>

#include "src/app/app.h"
#include "src/platform/platform.h"

namespace {

using Json = nlohmann::json;

Json moodOrNull(std::optional<audio::Mood> m) { return m ? Json(std::string(audio::moodName(*m))) : Json(nullptr); }

Json answer(const Json& command) {
    app::Game& g = app::game();
    if (!g.music) return {{"error", "music: the game has not started"}};
    std::string what = command.is_object() ? command.value("do", std::string()) : std::string();
    if (what == "unlock") {
        g.audio->unlockAudio();
        return {{"ok", true}};
    }
    if (what == "state") {
        audio::MusicNow now = g.music->now();
        const content::AmbienceDef* ambience = g.music->ambience();
        return {{"mood", std::string(audio::moodName(g.music->mood()))},
                {"current", moodOrNull(g.music->current())},
                {"started", g.music->currentStarted()},
                {"fading", moodOrNull(g.music->fading())},
                {"held", g.music->held()},
                {"out", g.music->out()},
                {"ambience", ambience ? Json(ambience->id) : Json(nullptr)},
                {"position", now.position ? Json(*now.position) : Json(nullptr)},
                {"rate", now.playbackRate},
                {"audible", now.audible},
                {"running", g.audio->output().state() == platform::AudioState::Running}};
    }
    return {{"error", "music: unknown command; use {\"do\":\"state\"} or {\"do\":\"unlock\"}"}};
}

const bool registered = [] {
    platform::exposeToPage("music", [](const std::string& argument) {
        Json command = Json::parse(argument, nullptr, false);
        return answer(command).dump();
    });
    return true;
}();

}  // namespace
