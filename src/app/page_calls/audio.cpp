// "audio": the sound engine as the page's scripts and browser tests reach it. The argument is a JSON
// command:
//   {"do":"play","sound":"gunshot","pitch":1,"pan":0,"delay":0}  plays a sound (all but the name optional;
//                                                                "steps" climbs its pentatonic scale)
//   {"do":"render","sound":"tap"}                                renders it offline once, as the render
//                                                                lane does; answers its frames and ms
//   {"do":"loop","sound":"rollup-bed","seconds":1}               plays a sound as a loop for a while
//   {"do":"listen"}                                              starts measuring the output's peak
//   {"do":"unlock"}                                              what a tap does for the audio
//   {"do":"mood","mood":"title"}                                 what a mood change does for the sheets
//   {"do":"facts"}                                               what the engine and the browser did so far
// The answer is JSON text; an unknown sound or a bad command answers {"error": ...}.
#include <exception>

#include <nlohmann/json.hpp>

#include "src/app/app.h"
#include "src/platform/platform.h"

namespace {

using Json = nlohmann::json;

const char* stateName(platform::AudioState state) {
    switch (state) {
        case platform::AudioState::Running: return "running";
        case platform::AudioState::Suspended: return "suspended";
        case platform::AudioState::Closed: return "closed";
        case platform::AudioState::None: break;
    }
    return "none";
}

Json facts(audio::Engine& engine) {
    platform::AudioFacts f = engine.output().facts();
    return {{"state", stateName(f.state)}, {"rate", f.rate},         {"buffers", f.buffers},
            {"voices", f.voices},          {"failures", f.failures}, {"peak", f.peak}, {"unlocks", f.unlocks},
            {"problem", f.problem},        {"status", engine.status()}, {"busyUntil", engine.busyUntil()},
            {"now", engine.output().now()}, {"sheetsLoaded", engine.sheetsLoaded()},
            {"staleSheetEntries", engine.sheets().stale()}};
}

double number(const Json& command, const char* name, double fallback) {
    return command.contains(name) && command[name].is_number() ? command[name].get<double>() : fallback;
}

Json answer(const Json& command) {
    app::Game& g = app::game();
    if (!g.audio) return {{"error", "audio: the game has not started"}};
    std::string what = command.is_object() ? command.value("do", std::string()) : std::string();
    if (what == "play" || what == "loop") {
        if (!command.contains("sound") || !command["sound"].is_string()) return {{"error", "audio: " + what + " needs \"sound\", a sound's name"}};
        std::string name = command["sound"].get<std::string>();
        try {
            if (what == "play") {
                double pitch = number(command, "pitch", 1);
                if (command.contains("steps")) pitch *= g.audio->scaleStep(name, number(command, "steps", 0));
                g.audio->playSound(name, pitch, number(command, "pan", 0), number(command, "delay", 0));
            } else {
                g.audio->loopSound(name, number(command, "seconds", 1), number(command, "pitch", 1));
            }
        } catch (const std::exception& e) {
            return {{"error", std::string("audio: ") + e.what()}};
        }
        return {{"ok", true}};
    }
    if (what == "render") {
        const content::SoundDef* sound = command.contains("sound") && command["sound"].is_string()
                                             ? g.content->sounds.find(command["sound"].get<std::string>())
                                             : nullptr;
        if (!sound) return {{"error", "audio: render needs \"sound\", a sound's name in content/sounds.kdl"}};
        audio::RenderAsk ask;
        ask.rate = g.audio->output().sampleRate();
        double t0 = g.audio->output().pageMs();
        audio::Pcm pcm = audio::renderSound(*sound, ask, g.audio->samples());
        return {{"frames", pcm.frames()}, {"ms", g.audio->output().pageMs() - t0}};
    }
    if (what == "listen") {
        g.audio->output().listen();
        return {{"ok", true}};
    }
    if (what == "unlock") {
        g.audio->unlockAudio();
        return {{"ok", true}};
    }
    if (what == "mood") {
        if (!command.contains("mood") || !command["mood"].is_string()) return {{"error", "audio: mood needs \"mood\", a mood's name"}};
        g.audio->setSoundMood(command["mood"].get<std::string>());
        return {{"ok", true}};
    }
    if (what == "facts") return facts(*g.audio);
    return {{"error", "audio: unknown command; use {\"do\": \"play\" | \"loop\" | \"render\" | \"listen\" | \"unlock\" | \"mood\" | \"facts\"}"}};
}

const bool registered = [] {
    platform::exposeToPage("audio", [](const std::string& argument) {
        Json command = Json::parse(argument, nullptr, false);
        if (command.is_discarded()) return Json{{"error", "audio: the argument is not JSON"}}.dump();
        return answer(command).dump(-1, ' ', false, Json::error_handler_t::replace);
    });
    return true;
}();

}  // namespace
