// The host's page serving under arbitrary addresses and files: an address of another origin is never
// taken for the page's, every path of the page's lands on a file of the table (the entry page when
// nothing else answers), and every nonce placeholder of an HTML text is replaced by a nonce that the
// policy names.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/src/lib/serve.h"
#include "host/src/lib/settings.h"

namespace {

constexpr std::array<std::string_view, 5> TABLE = {"/about.html", "/assets/a.webp", "/docs/index.html", "/game.js", "/index.html"};

void mustHold(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "path_fuzz: %s\n", what);
        std::abort();
    }
}

bool inTable(std::string_view key) { return std::find(TABLE.begin(), TABLE.end(), key) != TABLE.end(); }

std::size_t count(std::string_view text, std::string_view piece) {
    std::size_t n = 0;
    for (auto at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string origin = std::string(host::PAGE_SCHEME) + "://" + std::string(host::PAGE_HOST);
    if (auto path = host::pagePath(text)) {
        mustHold(text.substr(0, origin.size()) == origin, "an address of another origin taken for the page's");
        auto after = text.substr(origin.size());
        mustHold(after.empty() || after.front() == '/' || after.front() == '?' || after.front() == '#',
                 "a longer host taken for the page's");
        mustHold(path->find_first_of("?#") == std::string_view::npos, "a query or fragment kept in the path");
    }
    mustHold(host::percentDecode(text).size() <= text.size(), "decoding made a path longer");
    auto key = host::resolvePath(text, inTable);
    mustHold(key && inTable(*key), "a path of the page landed on no file");
    auto none = host::resolvePath(text, [](std::string_view k) { return k == "/game.js"; });
    mustHold(!none || *none == "/game.js", "a path landed on a file the table lacks");
    mustHold(!host::contentType(text, text).empty(), "an answer without a type");

    std::uint64_t next = 1;
    auto policed = host::applyPolicy(text, [&] { return next++; }, {"HASH"});
    mustHold(policed.html.find(host::STYLE_NONCE_TOKEN) == std::string::npos &&
                 policed.html.find(host::SCRIPT_NONCE_TOKEN) == std::string::npos,
             "a nonce placeholder left in the page");
    // Placeholders may overlap in a hostile text, so the count that matters is of the nonces drawn.
    mustHold(count(policed.policy, "'nonce-") == next - 1, "the policy does not name every nonce");
    // The first few are enough to show a nonce named but never placed; every one would cost a search
    // of the page per placeholder.
    for (std::uint64_t n = 1; n < next && n <= 8; ++n) {
        mustHold(policed.html.find(std::to_string(n)) != std::string::npos, "a nonce named but not placed");
    }
    return 0;
}
