// The atlas index the art build writes: the same record as C++ (compiled into the page) and as JSON
// (for the boot loader, reviews and tests).
#pragma once

#include <string>
#include <vector>

namespace art {

struct FrameRecord {
    std::string name;
    int page, x, y, w, h;
};

struct PageRecord {
    std::string file;
    double res;
    bool boot;
    std::string bundle;
    int w, h;
};

struct SetRecord {
    std::string key;
    std::vector<PageRecord> pages;
    std::vector<FrameRecord> frames;
};

struct TitleRecord {
    std::string key;
    std::vector<std::string> narrow, wide;
};

struct AtlasRecord {
    std::vector<std::string> names;
    std::vector<SetRecord> sets;
    std::vector<TitleRecord> title;
};

// Sorts names and frames; the title lists follow each set's boot order.
void normalise(AtlasRecord& atlas);

std::string indexSource(const AtlasRecord& atlas);
std::string indexJson(const AtlasRecord& atlas);

}  // namespace art
