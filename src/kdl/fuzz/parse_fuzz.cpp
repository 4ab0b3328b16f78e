// The KDL parser under arbitrary text: it must answer every input with nodes or with errors, never
// both, every error with a message and a position inside the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "src/kdl/kdl.h"

namespace {

void mustHold(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "parse_fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    kdl::Document document = kdl::parse(text);
    mustHold(document.errors.empty() || document.output.empty(), "a document with errors kept nodes");
    // Positions count lines and code points, so neither can pass the number of bytes.
    auto limit = static_cast<long>(size) + 1;
    for (const auto& error : document.errors) {
        mustHold(!error.message.empty(), "an error without a message");
        mustHold(error.line >= 0 && error.line <= limit, "an error placed past the last line");
        mustHold(error.column >= 0 && error.column <= limit, "an error placed past the line's end");
    }
    return 0;
}
