// The player's settings record as stored.
#include <algorithm>
#include <array>

#include "src/state/read.h"
#include "src/state/state.h"

namespace state {

namespace {

constexpr std::array<const char*, 3> SPEEDS{"slow", "normal", "fast"};

// A missing field takes the fallback, while a present one that is no number or lies outside 0 to 1
// rejects the record. The negated test also turns away NaN, which fails both comparisons.
double level(const read::Object& o, const char* field, double fallback) {
    const Json* f = o.find(field);
    if (!f) return fallback;
    if (!f->is_number()) read::reject(o.name(field) + ": not a number");
    double v = f->get<double>();
    if (!(v >= 0 && v <= 1)) read::reject(o.name(field) + ": out of range");
    return v;
}

// A rejection leaves by exception, so a half-filled record never gets out.
Settings readSettings(const Json& stored) {
    read::Object o(stored, "settings");
    Settings d;
    Settings s;
    s.music = o.boolean("music", d.music);
    s.sounds = o.boolean("sounds", d.sounds);
    s.musicLevel = level(o, "musicLevel", d.musicLevel);
    s.soundLevel = level(o, "soundLevel", d.soundLevel);
    s.calm = o.boolean("calm", d.calm);
    s.saver = o.boolean("saver", d.saver);
    s.speed = o.text("speed", d.speed);
    if (std::find(SPEEDS.begin(), SPEEDS.end(), s.speed) == SPEEDS.end()) read::reject("settings.speed: not a speed");
    // The single sound switch of older versions.
    if (o.boolean("muted", false)) s.music = s.sounds = false;
    return s;
}

}  // namespace

Json settingsJson(const Settings& s) {
    return Json{{"music", s.music},   {"sounds", s.sounds}, {"musicLevel", s.musicLevel}, {"soundLevel", s.soundLevel},
                {"calm", s.calm},     {"saver", s.saver},   {"speed", s.speed}};
}

// One bad field costs the whole record: a musicLevel of 1.5 also loses a stored calm.
Settings loadSettings(const Json& stored) {
    try {
        return readSettings(stored);
    } catch (const read::Rejected&) {
        return Settings{};
    }
}

}  // namespace state
