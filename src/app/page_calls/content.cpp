// "content-counts": the count of records per node kind the page read at start-up, one "<kind> <count>"
// line each, the same lines `scorvane-sim check-content` prints after "content ok".
#include "src/content/content.h"
#include "src/platform/platform.h"

namespace {
const bool registered = [] {
    platform::exposeToPage("content-counts", [](const std::string&) {
        return content::countsReport(content::shippedCounts());
    });
    return true;
}();
}  // namespace
