// The archive database kept in memory: natively for tests and tools, and in the page when its database
// cannot be opened (the same stores, until the game closes).
#include <map>

#include "src/platform/storage.h"

namespace platform::storage {

namespace {

class MemoryDatabase final : public Database {
public:
    void put(std::vector<Put> puts, std::vector<std::string> clearFirst, std::function<void(Status)> done) override {
        for (const std::string& store : clearFirst) stores_[store].clear();
        for (Put& p : puts) stores_[p.store][p.key] = std::move(p.text);
        done(Status::Done);
    }
    void readAll(std::string store, std::function<void(Status, Entries)> done) override {
        Entries out;
        for (const auto& [key, text] : stores_[store]) out.emplace_back(key, text);
        done(Status::Done, std::move(out));
    }
    void read(std::string store, std::string key, std::function<void(Status, std::optional<std::string>)> done) override {
        const auto& entries = stores_[store];
        auto it = entries.find(key);
        done(Status::Done, it == entries.end() ? std::nullopt : std::optional<std::string>(it->second));
    }

private:
    std::map<std::string, std::map<std::string, std::string>> stores_;
};

}  // namespace

std::unique_ptr<Database> memoryDatabase() { return std::make_unique<MemoryDatabase>(); }

}  // namespace platform::storage
