// Storage in the page: the browser's local storage and indexed database, the download and share sheet
// and the file picker. The browser's side is storage.js; its asynchronous answers come back through
// the two bound functions at the end.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <memory>
#include <variant>

#include "src/platform/storage.h"

extern "C" {
// Local storage answers at once, while the database and the file picker answer later. For those,
// the callback is moved to the heap and its address travels to the browser's side as an integer
// id; answered or picked turns the id back into a pointer, takes ownership and calls it. Each id
// is therefore good for exactly one answer, and a second would use freed memory. Lists of writes
// cross over as JSON text built here, and results come back as JavaScript values that are checked
// before they are converted.
int sj_local_read(const char* key);
void sj_local_take(char* buffer, int size);
int sj_local_write(const char* key, const char* text);
int sj_local_remove(const char* key);
void sj_db_put(std::uintptr_t pending, const char* puts, const char* clear);
void sj_db_read_all(std::uintptr_t pending, const char* store);
void sj_db_read(std::uintptr_t pending, const char* store, const char* key);
void sj_offer_file(const char* name, const char* type, const char* text, const char* title);
void sj_pick_file(std::uintptr_t pending, const char* accept);
void sj_reload_page();
}

namespace platform::storage {

namespace {

using PutDone = std::function<void(Status)>;
using AllDone = std::function<void(Status, Entries)>;
using OneDone = std::function<void(Status, std::optional<std::string>)>;
using Pending = std::variant<PutDone, AllDone, OneDone>;
using Picked = std::function<void(std::optional<std::string>)>;

// A JSON string literal of any text (the page's JSON.parse reads it back).
void quoted(std::string& out, std::string_view text) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (char ch : text) {
        // Bytes of a multi-byte UTF-8 letter are 0x80 and above; as a signed char they would be
        // negative and fall into the control-character branch below.
        auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    out += '"';
}

// F must be one of the alternatives of Pending, which is why the callers wrap their callback in
// PutDone, AllDone or OneDone: the alternative stored here is how answered later knows what kind
// of request it is finishing.
template <class F>
std::uintptr_t hold(F done) {
    return reinterpret_cast<std::uintptr_t>(new Pending(std::move(done)));
}

class BrowserLocal final : public Local {
public:
    std::optional<std::string> read(std::string_view key) override {
        // Reading takes two calls in a row: the first gives the size of the text or a negative
        // number when there is none, the second copies it out. An empty text has size 0 and is
        // returned as an empty string, not as nullopt.
        int size = sj_local_read(std::string(key).c_str());
        if (size < 0) return std::nullopt;
        // One byte more than the text leaves room for the closing zero, and the resize below drops
        // it again. A size of 5 gives a buffer of 6 and a string of 5.
        std::string text(static_cast<std::size_t>(size) + 1, '\0');
        sj_local_take(text.data(), size + 1);
        text.resize(static_cast<std::size_t>(size));
        return text;
    }
    bool write(std::string_view key, std::string_view text) override {
        return sj_local_write(std::string(key).c_str(), std::string(text).c_str()) != 0;
    }
    bool remove(std::string_view key) override { return sj_local_remove(std::string(key).c_str()) != 0; }
};

class BrowserDatabase final : public Database {
public:
    void put(std::vector<Put> puts, std::vector<std::string> clearFirst, std::function<void(Status)> done) override {
        // Each write becomes an array of store, key, text and the form as a number, so one entry
        // might read [["runs","a","hello",0]]. With nothing to write the list is still valid JSON,
        // [].
        std::string list = "[";
        for (const Put& p : puts) {
            // A size above 1 means something already follows the opening bracket, so the comma
            // goes between entries and never before the first.
            if (list.size() > 1) list += ',';
            list += '[';
            quoted(list, p.store);
            list += ',';
            quoted(list, p.key);
            list += ',';
            quoted(list, p.text);
            list += ',';
            list += std::to_string(static_cast<int>(p.form));
            list += ']';
        }
        list += ']';
        std::string clear = "[";
        for (const std::string& store : clearFirst) {
            if (clear.size() > 1) clear += ',';
            quoted(clear, store);
        }
        clear += ']';
        // Both strings die when put returns, so the browser's side has to copy them during the
        // call. The callback outlives it through hold.
        sj_db_put(hold(PutDone(std::move(done))), list.c_str(), clear.c_str());
    }
    void readAll(std::string store, std::function<void(Status, Entries)> done) override {
        sj_db_read_all(hold(AllDone(std::move(done))), store.c_str());
    }
    void read(std::string store, std::string key, std::function<void(Status, std::optional<std::string>)> done) override {
        sj_db_read(hold(OneDone(std::move(done))), store.c_str(), key.c_str());
    }
};

void answered(std::uintptr_t id, int code, emscripten::val payload) {
    // Owned from the first line, so the callback is freed on every way out, including an exception
    // from it or from a conversion.
    std::unique_ptr<Pending> pending(reinterpret_cast<Pending*>(id));
    // 0 is Done and 2 is Unavailable; every other code counts as Failed.
    Status status = code == 0 ? Status::Done : code == 2 ? Status::Unavailable : Status::Failed;
    if (auto* put = std::get_if<PutDone>(pending.get())) {
        (*put)(status);
    } else if (auto* all = std::get_if<AllDone>(pending.get())) {
        Entries entries;
        if (status == Status::Done && payload.isArray()) {
            auto count = payload["length"].as<unsigned>();
            for (unsigned i = 0; i < count; ++i) {
                emscripten::val e = payload[i];
                entries.emplace_back(e[0].as<std::string>(), e[1].as<std::string>());
            }
        }
        (*all)(status, std::move(entries));
    } else if (auto* one = std::get_if<OneDone>(pending.get())) {
        std::optional<std::string> text;
        // A key with no text gives Done with nullopt, which lets the caller tell an absent entry
        // from a failed read.
        if (status == Status::Done && payload.isString()) text = payload.as<std::string>();
        (*one)(status, std::move(text));
    }
}

// The id here is a bare Picked, not a Pending, so ids from pickFile must come back through this
// function and not through answered. Anything but a string, such as null, reaches the caller as
// nullopt.
void picked(std::uintptr_t id, emscripten::val text) {
    std::unique_ptr<Picked> done(reinterpret_cast<Picked*>(id));
    (*done)(text.isString() ? std::optional<std::string>(text.as<std::string>()) : std::nullopt);
}

}  // namespace

std::unique_ptr<Local> openLocal() { return std::make_unique<BrowserLocal>(); }
std::unique_ptr<Database> openDatabase() { return std::make_unique<BrowserDatabase>(); }

void offerFile(std::string_view name, std::string_view type, std::string_view text, std::string_view title) {
    sj_offer_file(std::string(name).c_str(), std::string(type).c_str(), std::string(text).c_str(), std::string(title).c_str());
}

void pickFile(std::string_view accept, std::function<void(std::optional<std::string>)> done) {
    sj_pick_file(reinterpret_cast<std::uintptr_t>(new Picked(std::move(done))), std::string(accept).c_str());
}

void reloadPage() { sj_reload_page(); }

}  // namespace platform::storage

EMSCRIPTEN_BINDINGS(sj_storage) {
    emscripten::function("sjStorageAnswered", &platform::storage::answered);
    emscripten::function("sjStoragePicked", &platform::storage::picked);
}
