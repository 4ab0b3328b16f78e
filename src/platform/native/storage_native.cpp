// Storage natively: the same keys, stores and contents as the page's, kept in memory for tests or in a
// directory (one file per key) for scorvane-sim. Gzip is the page's to do: natively a Gzip value is kept
// as its text, which is what a page that cannot compress does too.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "src/platform/storage.h"

namespace platform::storage {

namespace {

namespace fs = std::filesystem;

// Tested by ASCII ranges, so the locale plays no part. '%' is not in the set, so a key's own '%'
// is written as %25 and decoding stays unambiguous.
bool plainChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Undoes fileNameForKey so that readAll can list keys from file names: in "run%2F1" the digits 2
// and F give 2 * 16 + 15 = 47, the byte '/'. A name with a broken escape yields no key.
std::optional<std::string> keyForFileName(std::string_view name) {
    std::string key;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '%') {
            key += name[i];
            continue;
        }
        // Both digits must be present: in "a%2" i is 1, and 1 + 2 reaches the size 3, so the name
        // is refused before name[i + 2] is read past the end.
        if (i + 2 >= name.size()) return std::nullopt;
        int hi = hexValue(name[i + 1]), lo = hexValue(name[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        key += static_cast<char>(hi * 16 + lo);
        // Steps over the two digits; the loop's own ++i steps over the '%'.
        i += 2;
    }
    return key;
}

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    // An empty file sets failbit on text, not on in, so it reads as an empty text and not as a
    // missing one.
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

// Written beside the file and renamed over it, so a crash mid-write never leaves half a save.
bool writeFile(const fs::path& path, std::string_view text) {
    std::error_code ec;
    // The error is not looked at here: without the folder the stream below fails to open, and the
    // answer is false.
    fs::create_directories(path.parent_path(), ec);
    fs::path part = path;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Short texts may still sit in the stream's buffer, so a full disk can first show up at
        // this flush.
        if (!out.flush()) return false;
    }
    // The stream's block has ended, so the file is closed before it is renamed.
    fs::rename(part, path, ec);
    if (ec) fs::remove(part, ec);
    return !ec;
}

class MemoryLocal final : public Local {
public:
    std::optional<std::string> read(std::string_view key) override {
        auto it = values_.find(std::string(key));
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    bool write(std::string_view key, std::string_view text) override {
        values_[std::string(key)] = std::string(text);
        return true;
    }
    bool remove(std::string_view key) override {
        values_.erase(std::string(key));
        return true;
    }

private:
    std::map<std::string, std::string> values_;
};

class DirectoryLocal final : public Local {
public:
    explicit DirectoryLocal(std::string dir) : dir_(std::move(dir)) {}
    std::optional<std::string> read(std::string_view key) override { return readFile(dir_ / fileNameForKey(key)); }
    bool write(std::string_view key, std::string_view text) override { return writeFile(dir_ / fileNameForKey(key), text); }
    bool remove(std::string_view key) override {
        std::error_code ec;
        // A missing file sets no error, so removing an absent key succeeds here as it does in
        // MemoryLocal.
        fs::remove(dir_ / fileNameForKey(key), ec);
        return !ec;
    }

private:
    fs::path dir_;
};

// Store and key names both pass through fileNameForKey on their way to a path. The work is done
// within the call: done runs before the method returns.
class DirectoryDatabase final : public Database {
public:
    explicit DirectoryDatabase(std::string dir) : dir_(std::move(dir)) {}
    void put(std::vector<Put> puts, std::vector<std::string> clearFirst, std::function<void(Status)> done) override {
        bool ok = true;
        std::error_code ec;
        for (const std::string& store : clearFirst) {
            fs::remove_all(dir_ / fileNameForKey(store), ec);
            // Checked inside the loop because the next remove_all resets ec.
            if (ec) ok = false;
        }
        // writeFile stands before "&& ok", so one failed put does not keep the later ones from
        // being tried.
        for (const Put& p : puts) ok = writeFile(dir_ / fileNameForKey(p.store) / fileNameForKey(p.key), p.text) && ok;
        done(ok ? Status::Done : Status::Failed);
    }
    void readAll(std::string store, std::function<void(Status, Entries)> done) override {
        // Directory order is unspecified; the map sorts by decoded key, which gives the key order
        // that Entries promises.
        std::map<std::string, std::string> found;
        std::error_code ec;
        fs::path folder = dir_ / fileNameForKey(store);
        if (fs::is_directory(folder, ec)) {
            for (const auto& entry : fs::directory_iterator(folder, ec)) {
                std::string name = entry.path().filename().string();
                // A leftover of a write that was cut short, not an entry.
                if (name.size() > 5 && name.ends_with(".part")) continue;
                auto key = keyForFileName(name);
                auto text = readFile(entry.path());
                // A name that does not decode or a file that cannot be opened is left out without
                // failing the whole read.
                if (key && text) found[*key] = std::move(*text);
            }
        }
        if (ec) return done(Status::Failed, {});
        done(Status::Done, Entries(found.begin(), found.end()));
    }
    void read(std::string store, std::string key, std::function<void(Status, std::optional<std::string>)> done) override {
        done(Status::Done, readFile(dir_ / fileNameForKey(store) / fileNameForKey(key)));
    }

private:
    fs::path dir_;
};

std::optional<std::string> nextPick;
testing::FileLog files;

}  // namespace

std::string fileNameForKey(std::string_view key) {
    std::string name;
    for (std::size_t i = 0; i < key.size(); ++i) {
        char c = key[i];
        // A leading dot would make "." and ".." or a hidden file; every other byte outside the plain
        // set is escaped, so no key reaches outside its folder.
        if (plainChar(c) && !(c == '.' && i == 0)) {
            name += c;
        } else {
            char buf[4];
            // Without the cast a byte such as 0xC3 could be a negative char, print as FFFFFFC3 and
            // be cut to "%FF" by the buffer, which holds '%', two digits and the terminator.
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            name += buf;
        }
    }
    // An empty name would point at the folder itself. A lone "%" cannot come from another key,
    // since an escape carries two digits.
    return name.empty() ? std::string("%") : name;
}

std::unique_ptr<Local> openLocal() { return memoryLocal(); }
std::unique_ptr<Database> openDatabase() { return memoryDatabase(); }
std::unique_ptr<Local> memoryLocal() { return std::make_unique<MemoryLocal>(); }
std::unique_ptr<Local> directoryLocal(std::string dir) { return std::make_unique<DirectoryLocal>(std::move(dir)); }
std::unique_ptr<Database> directoryDatabase(std::string dir) { return std::make_unique<DirectoryDatabase>(std::move(dir)); }

void offerFile(std::string_view name, std::string_view type, std::string_view text, std::string_view title) {
    files.offered.push_back({std::string(name), std::string(type), std::string(text), std::string(title)});
}

void pickFile(std::string_view accept, std::function<void(std::optional<std::string>)> done) {
    ++files.picks;
    std::optional<std::string> text = std::move(nextPick);
    // Moving from an optional leaves it engaged, so without the reset the next pick would not come
    // up empty. It is done before the callback, which may then set a new answer itself.
    nextPick.reset();
    done(std::move(text));
}

void reloadPage() { ++files.reloads; }

namespace testing {

void answerPicker(std::optional<std::string> text) {
    nextPick = std::move(text);
    files = {};
}

const FileLog& fileLog() { return files; }

}  // namespace testing

}  // namespace platform::storage
