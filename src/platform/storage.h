// The page's storage as the game sees it: small key -> text local storage, the indexed archive
// database, and the save file's download, share sheet and file picker. In the page these are the
// browser's own; natively they are kept in memory (tests) or in a directory (scorvane-sim), with the
// same keys, stores and contents. Nothing here throws: every failure is an answer the game can step
// over, since storage trouble never stops the game.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::storage {

// ---- Local storage: key -> text ----

class Local {
public:
    virtual ~Local() = default;
    // The stored text, or nothing when the key is missing or storage cannot be read.
    virtual std::optional<std::string> read(std::string_view key) = 0;
    // Whether the text was stored (storage full or unavailable: false).
    virtual bool write(std::string_view key, std::string_view text) = 0;
    virtual bool remove(std::string_view key) = 0;
};

// The page's local storage (natively: a fresh in-memory one).
std::unique_ptr<Local> openLocal();

// ---- The archive database: named stores of key -> value ----

enum class Status {
    Done,
    Failed,       // the request or its transaction failed
    Unavailable,  // the database could not be opened (nor will it be until the game is closed)
};

// How a value is kept in its store.
enum class Form {
    Text,    // as the text itself
    Gzip,    // gzip-compressed where the page can compress, else as the text
    Object,  // the text is JSON, kept as the structured value it spells
};

struct Put {
    std::string store;
    std::string key;
    std::string text;
    Form form = Form::Text;
};

// Every entry of a store as text (decompressed, and objects written back as JSON), in key order.
using Entries = std::vector<std::pair<std::string, std::string>>;

class Database {
public:
    virtual ~Database() = default;
    // All the puts in one read-write transaction; an existing entry under a key is replaced. With
    // `clearFirst` every named store is emptied first, in the same transaction.
    virtual void put(std::vector<Put> puts, std::vector<std::string> clearFirst, std::function<void(Status)> done) = 0;
    virtual void readAll(std::string store, std::function<void(Status, Entries)> done) = 0;
    // One entry's text; nothing when the key is absent.
    virtual void read(std::string store, std::string key, std::function<void(Status, std::optional<std::string>)> done) = 0;
};

// The page's archive database "emberlane-archive" with its stores "runs" and "summaries", opened on
// first use and shared (natively: a fresh in-memory one). Answers may come later than the call.
std::unique_ptr<Database> openDatabase();

// ---- The save file ----

// Hands a file to the player: on a phone that can share files, the system share sheet with `title`
// (dismissed: nothing more); otherwise, or when sharing fails, a download under `name`.
void offerFile(std::string_view name, std::string_view type, std::string_view text, std::string_view title);

// Asks the player for a file (`accept` as a file input takes it) and passes its text on, or nothing when
// the player picked none or it could not be read.
void pickFile(std::string_view accept, std::function<void(std::optional<std::string>)> done);

// Reloads the page (an imported save then loads like any other).
void reloadPage();

// A database kept in memory, with the same stores and contents, until it is dropped.
std::unique_ptr<Database> memoryDatabase();

#ifndef __EMSCRIPTEN__
// Native kinds of storage, and stand-ins for what only a browser does.
std::unique_ptr<Local> memoryLocal();
// One file per key in `dir` (created when missing); names that could leave the folder are escaped.
std::unique_ptr<Local> directoryLocal(std::string dir);
// One folder per store in `dir`, one file per key.
std::unique_ptr<Database> directoryDatabase(std::string dir);
// The file name a key is kept under in a directory storage.
std::string fileNameForKey(std::string_view key);

namespace testing {

struct OfferedFile {
    std::string name, type, text, title;
};

struct FileLog {
    std::vector<OfferedFile> offered;
    int picks = 0;    // file pickers opened
    int reloads = 0;  // page reloads asked for
};

// The file the next picker yields (nothing: the player picks none); the log starts empty.
void answerPicker(std::optional<std::string> text);
const FileLog& fileLog();

}  // namespace testing
#endif

}  // namespace platform::storage
