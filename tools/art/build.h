// The whole art build: check the picture list, compose and rasterise every picture for every set
// (reusing the raster cache), make the streaks, pack the bundles into pages, write the WebP pages, the
// index and the contact sheets, and report the budgets.
#pragma once

#include <iosfwd>
#include <string>

namespace art {

struct BuildOptions {
    std::string top;       // the source tree
    std::string out;       // where the outputs go (the native tree's art folder)
    std::string cache;     // the raster and page cache; empty for <out>/cache
    std::string emojiDir;  // the fluentui-emoji flat icons
    int jobs = 0;          // rasterising threads; 0 for one per core
    bool sheets = true;    // write the contact sheets
};

// Returns the exit status; errors go to `err`, one per line, each naming the picture or file.
int runBuild(const BuildOptions& options, std::ostream& out, std::ostream& err);

}  // namespace art
