// What the storage tests share: stored runs to start from, and a local storage that can be told to
// fail and counts what was written.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "src/platform/storage.h"
#include "src/state/state.h"

namespace state::testing {

// A run in its second fight with a few turns logged.
inline rules::RunPtr foughtRun() {
    rules::RunPtr run = rules::enterFightAt(rules::newRun(99, 1), 1);
    for (int i = 0; i < 3; ++i) {
        rules::RunPtr spun = rules::spin(run);
        if (spun == run) break;
        auto lines = rules::legalLines(*spun);
        run = lines.empty() ? spun : rules::fireLine(spun, lines.front());
    }
    return run;
}

// A stored run loaded: refused with `problem`, or (no problem) loaded and passing `check` when given.
inline void expectLoad(const Json& stored, const char* what, const char* problem, const std::function<void(const rules::Run&)>& check) {
    LoadedRun loaded = loadRun(stored);
    if (problem) {
        EXPECT_FALSE(loaded) << what;
        EXPECT_EQ(loaded.problem, problem) << what;
    } else {
        ASSERT_TRUE(loaded) << what << ": " << loaded.problem;
        if (check) {
            SCOPED_TRACE(what);
            check(*loaded.run);
        }
    }
}

class CountingLocal final : public platform::storage::Local {
public:
    std::optional<std::string> read(std::string_view key) override {
        auto it = values.find(std::string(key));
        if (unreadable || it == values.end()) return std::nullopt;
        return it->second;
    }
    bool write(std::string_view key, std::string_view text) override {
        if (full) return false;
        ++writes[std::string(key)];
        values[std::string(key)] = std::string(text);
        return true;
    }
    bool remove(std::string_view key) override {
        values.erase(std::string(key));
        return true;
    }
    int writesOf(const std::string& key) const {
        auto it = writes.find(key);
        return it == writes.end() ? 0 : it->second;
    }

    std::map<std::string, std::string> values;
    std::map<std::string, int> writes;
    bool full = false;        // every write refused, as a full storage does
    bool unreadable = false;  // every read fails
};

}  // namespace state::testing
