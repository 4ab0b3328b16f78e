// The save file a player exports in one browser and imports in another: the three save keys' raw text
// and every archived run. An import checks only the file's shape; the parts inside are validated by
// the normal load after the page reloads, so a bad part falls back to its default there.
#include <cstdio>

#include "src/state/read.h"
#include "src/state/state.h"

namespace state {

namespace {

// The civil date of a day count since 1970-01-01 (proleptic Gregorian).
void civilDate(std::int64_t days, int& year, unsigned& month, unsigned& day) {
    // Moves day zero to 1 March of year 0, so each counted year ends with February and a leap day
    // falls last.
    days += 719468;
    // An era is 400 years, or 146097 days; the subtraction makes negative days round down rather
    // than toward zero.
    std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    auto doe = static_cast<unsigned>(days - era * 146097);
    // Year of the era, 0 to 399, with the leap days taken out first. For 1970-01-01, days is
    // 719468, giving era 4, doe 135080, yoe 369 and doy 306.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    // Months count from March as 0, so 10 and 11 are January and February, which belong to the
    // next civil year. Continuing the example, mp 10 gives month 1, and 369 + 1600 + 1 gives 1970.
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0));
}

bool isSaveKey(std::string_view key) {
    for (const char* k : SAVE_KEYS) {
        if (key == k) return true;
    }
    return false;
}

}  // namespace

std::string saveFileName(std::int64_t savedAt) {
    // Milliseconds to whole UTC days, rounded down: -1 gives day -1, which is 1969-12-31, where
    // plain division would give day 0.
    std::int64_t days = savedAt >= 0 ? savedAt / 86'400'000 : -((-savedAt + 86'399'999) / 86'400'000);
    int year = 0;
    unsigned month = 0, day = 0;
    civilDate(days, year, month, day);
    char name[64];
    std::snprintf(name, sizeof name, "scorvane-save-%04d-%02u-%02u.json", year, month, day);
    return name;
}

// Must stay in step with readSaveFile, which requires all five of these fields. Storage texts and
// run data go in as strings, not as nested JSON.
Json saveFileJson(const SaveFile& file) {
    Json storage = Json::object();
    for (const auto& [key, text] : file.storage) storage[key] = text;
    Json runs = Json::array();
    for (const SavedRun& r : file.runs) runs.push_back({{"summary", r.summary}, {"data", r.data}});
    return Json{{"game", SAVE_GAME}, {"format", SAVE_FORMAT}, {"savedAt", file.savedAt}, {"storage", std::move(storage)}, {"runs", std::move(runs)}};
}

std::variant<SaveFile, std::string> readSaveFile(std::string_view text) {
    // Parsing does not throw here; bad text gives a discarded value, which the object test below
    // turns away.
    Json v = Json::parse(text.begin(), text.end(), nullptr, false);
    auto field = [&](const char* name) -> const Json* {
        auto it = v.find(name);
        return it == v.end() ? nullptr : &*it;
    };
    if (!v.is_object() || !read::shallow(v, read::MAX_DOCUMENT_NESTING)) return std::string(NOT_A_SAVE);
    const Json* game = field("game");
    const Json* format = field("format");
    const Json* savedAt = field("savedAt");
    const Json* storage = field("storage");
    const Json* runs = field("runs");
    if (!game || !game->is_string() || game->get<std::string>() != SAVE_GAME) return std::string(NOT_A_SAVE);
    if (!format || !format->is_number() || format->get<double>() != SAVE_FORMAT) return std::string(NOT_A_SAVE);
    if (!savedAt || !savedAt->is_number()) return std::string(NOT_A_SAVE);
    if (!storage || !storage->is_object() || !runs || !runs->is_array()) return std::string(NOT_A_SAVE);
    SaveFile file;
    file.savedAt = savedAt->get<double>();
    // One value that is not a string refuses the whole file. Unknown keys are kept here and left
    // out only when the import is confirmed.
    for (const auto& [key, value] : storage->items()) {
        if (!value.is_string()) return std::string(NOT_A_SAVE);
        file.storage.emplace_back(key, value.get<std::string>());
    }
    for (const Json& r : *runs) {
        if (!r.is_object()) return std::string(NOT_A_SAVE);
        auto summary = r.find("summary");
        auto data = r.find("data");
        if (summary == r.end() || !summary->is_object() || data == r.end() || !data->is_string()) return std::string(NOT_A_SAVE);
        if (!read::shallow(*summary)) return std::string(NOT_A_SAVE);
        auto id = summary->find("id");
        if (id == summary->end() || !id->is_string()) return std::string(NOT_A_SAVE);
        // The run's data stays unparsed text, so a damaged run does not stop the import.
        file.runs.push_back({*summary, data->get<std::string>()});
    }
    return file;
}

// Gives 0 when the file has no meta text or when that text is not JSON, so the offer can still be
// shown.
int outlawsDowned(const SaveFile& file) {
    for (const auto& [key, text] : file.storage) {
        if (key != META_KEY) continue;
        Json meta = Json::parse(text.begin(), text.end(), nullptr, false);
        if (meta.is_discarded()) return 0;
        return static_cast<int>(loadMeta(meta, heatLevels()).downed.size());
    }
    return 0;
}

// ---- Export and import ----

void Saves::exportSave(std::int64_t now, std::function<void()> done) {
    SaveFile file;
    file.savedAt = static_cast<double>(now);
    for (const char* key : SAVE_KEYS) {
        // A key with nothing stored is left out of the file rather than written as empty text.
        if (auto text = local_.read(key)) file.storage.emplace_back(key, *text);
    }
    archive_.exportRuns([file = std::move(file), now, done](std::vector<SavedRun> runs) mutable {
        file.runs = std::move(runs);
        // Invalid UTF-8 is replaced, since the default dump would throw on it.
        std::string text = saveFileJson(file).dump(-1, ' ', false, Json::error_handler_t::replace);
        platform::storage::offerFile(saveFileName(now), SAVE_TYPE, text, SAVE_SHARE_TITLE);
        if (done) done();
    });
}

// Keeps a readable file in held_ until confirmImport takes it. A refused file clears held_, so an
// earlier choice cannot be confirmed by mistake.
Saves::Offer Saves::offerImport(std::string_view text) {
    auto read = readSaveFile(text);
    Offer offer;
    if (auto* problem = std::get_if<std::string>(&read)) {
        held_.reset();
        offer.problem = *problem;
        return offer;
    }
    SaveFile& file = std::get<SaveFile>(read);
    offer.savedAt = file.savedAt;
    offer.outlaws = outlawsDowned(file);
    offer.runs = static_cast<int>(file.runs.size());
    // Comes last because the move empties the file that the counts above are taken from.
    held_ = std::move(file);
    return offer;
}

void Saves::pickImport(std::function<void(std::optional<Offer>)> done) {
    platform::storage::pickFile(SAVE_ACCEPT, [this, done](std::optional<std::string> text) {
        // No text gives no offer at all, while a refused file still gives an offer that carries
        // its problem.
        if (!text) return done(std::nullopt);
        done(offerImport(*text));
    });
}

void Saves::confirmImport(std::function<void(bool)> done) {
    if (!held_) {
        if (done) done(false);
        return;
    }
    // Taken out of held_ before anything else, so a second confirm finds nothing and reports
    // false.
    SaveFile file = std::move(*held_);
    held_.reset();
    // Nothing of the state being replaced may be written over the imported save.
    store_.stopWrites();
    // All keys are cleared first; one absent from the file would otherwise keep its old text
    // beside the imported save.
    for (const char* key : SAVE_KEYS) local_.remove(key);
    // Only the save's own keys are taken from a file: it cannot write over the page's other storage.
    for (const auto& [key, text] : file.storage) {
        if (isSaveKey(key)) local_.write(key, text);
    }
    archive_.replaceAll(std::move(file.runs), [done](bool ok) {
        // The page reloads whether or not the archive was replaced, because the local keys have
        // already changed by then.
        platform::storage::reloadPage();
        if (done) done(ok);
    });
}

}  // namespace state
