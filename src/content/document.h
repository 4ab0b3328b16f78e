// Reading one content document: its top-level nodes, each checked against the description of its kind.
#pragma once

#include <algorithm>

#include <functional>
#include <string_view>
#include <vector>

#include "src/content/content.h"
#include "src/content/read.h"

namespace content {

struct KindReader {
    std::string_view name;
    // Reads the node's record and keeps it when the reader has no issues after finish().
    std::function<void(NodeReader&)> read;
    bool loose = false;
};

// Throws ContentError with every problem of the document, one per line.
void readDocument(const Registry& registry, std::string_view key, const std::vector<KindReader>& kinds);

// The reader of one kind that builds a record with `build` and keeps it in `table` when it passes.
template <class T, class Build>
KindReader kind(std::string_view name, Table<T>& table, Build build, bool loose = false) {
    return {name,
            [&table, build](NodeReader& r) {
                T record = build(r);
                r.finish();
                if (r.ok()) table.add(std::move(record));
            },
            loose};
}

// Each document's node kinds with their descriptions.
void readGunslingers(const Registry& r, Content& c);
void readBonusMetrics(const Registry& r, Content& c);
void readSuits(const Registry& r, Content& c);
void readSymbols(const Registry& r, Content& c);
void readCharms(const Registry& r, Content& c);
void readOutlaws(const Registry& r, Content& c);
void readPractice(const Registry& r, Content& c);
void readChurch(const Registry& r, Content& c);
void readPlaces(const Registry& r, Content& c);
void readTrophies(const Registry& r, Content& c);
void readStampede(const Registry& r, Content& c);
void readCheers(const Registry& r, Content& c);
void readTrail(const Registry& r, Content& c);
void readHeat(const Registry& r, Content& c);
void readSounds(const Registry& r, Content& c);
void readMusic(const Registry& r, Content& c);
void readSoundtrack(const Registry& r, Content& c);
void readPlaceText(const Registry& r, Content& c);
void readSceneArt(const Registry& r, Content& c);
void readCredits(const Registry& r, Content& c);
void readLinks(const Registry& r, Content& c);

// The rules between documents, in their order; empty when all hold.
// Which of the late documents (sounds, music, soundtrack, scene art) a build has.
struct Present {
    std::vector<std::string> missing;
    bool has(std::string_view key) const { return std::find(missing.begin(), missing.end(), key) == missing.end(); }
};

std::vector<std::string> crossCheck(const Content& c, const Present& present = {});

}  // namespace content
