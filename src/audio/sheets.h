// Sound sheets: some sounds shipped pre-rendered ("baked") at 48 kHz in a few WAV files under the page's
// audio/sfx-baked/, each file holding several renderings one after another. The sheets' index is
// compiled into the page. Every entry carries a fingerprint of the sound definition it was rendered
// from: an entry whose sound has been edited since is stale and never played, and the sound renders as
// if it had no sheet. The sheets only save rendering time: every sound plays without them.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "src/content/content.h"

namespace audio {

inline constexpr int SHEET_VERSION = 1;
inline constexpr double SHEET_RATE = 48000;

struct SheetEntry {
    std::string id;     // the sound
    int step = 0;       // the pitch step it was rendered at
    int semis = 0;      // the key shift it was rendered with
    int variants = 1;
    std::size_t offset = 0, each = 0;  // in frames: variant v starts at offset + v * each
    double gain = 1;    // a level factor for playback (a loud rendering is stored quieter)
    std::string hash;   // soundHash of the definition it was rendered from
};

struct Sheet {
    std::string file;                // "jingles-d.wav"
    std::string key;                 // the mood whose music key it was rendered in
    std::vector<std::string> moods;  // the moods in which it stays loaded
    bool preload = false;            // loaded as soon as one of its moods starts
    std::vector<SheetEntry> entries;
};

struct SheetIndex {
    int version = SHEET_VERSION;
    double rate = SHEET_RATE;
    std::vector<Sheet> sheets;
};

// The sheets baked with this build (empty where none were baked).
const SheetIndex& bakedSheets();

// The sound's definition as read, layers expanded, as compact JSON with its fields in reading order.
std::string soundJson(const content::SoundDef& sound);
// The entry fingerprint: FNV-1a (32 bits, over UTF-16 code units) of "1|<step>|<semis>|<soundJson>", as
// eight lower-case hex digits; "missing" for a sound that no longer exists.
std::string soundHash(const content::SoundDef* sound, int step, int semis);

// Where a play can come from a sheet.
struct SheetSlot {
    std::size_t sheet = 0, entry = 0;
};

// The index's fresh entries by sound, step and key shift; stale ones are left out.
class SheetFinder {
public:
    SheetFinder() = default;
    SheetFinder(const SheetIndex& index, const content::Content& content);
    const std::vector<SheetSlot>* find(std::string_view sound, int step, int semis) const;
    std::size_t stale() const { return stale_; }

private:
    std::map<std::string, std::vector<SheetSlot>, std::less<>> slots_;
    std::size_t stale_ = 0;
};

}  // namespace audio
