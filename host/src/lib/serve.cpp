/*
 * Turns a request for a page file into the bytes, type and headers of an answer. pagePath cuts the
 * path, still encoded, out of a full address. answerRequest has resolvePath decode a path and pick
 * a table key, unpacks that file, and lets contentType judge the unpacked bytes. HTML goes through
 * applyPolicy last, so the body and its policy header carry the same nonces. Failures come back as
 * a Refusal with a message.
 */
#include "host/src/lib/serve.h"

#include <array>
#include <cstring>

#include <fmt/format.h>

#include "host/src/lib/settings.h"

namespace host {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Signature {
    std::size_t offset;
    // Filled from sv literals because some signatures contain zero bytes. Taken from a plain
    // pointer, one that starts with zero would be empty and match any content.
    std::string_view bytes;
    std::string_view type;
};
using namespace std::string_view_literals;
// Checked in order; the first match wins. RIFF files are told apart by their form type at offset 8.
constexpr std::array<Signature, 19> SIGNATURES = {{
    {8, "WEBP"sv, "image/webp"},
    {8, "WAVE"sv, "audio/wav"},
    {0, "\x89PNG\r\n\x1a\n"sv, "image/png"},
    {0, "\xff\xd8\xff"sv, "image/jpeg"},
    {0, "GIF87a"sv, "image/gif"},
    {0, "GIF89a"sv, "image/gif"},
    {0, "\0\0\1\0"sv, "image/vnd.microsoft.icon"},
    {0, "ID3"sv, "audio/mpeg"},
    {0, "\xff\xfb"sv, "audio/mpeg"},
    {0, "\xff\xf3"sv, "audio/mpeg"},
    {0, "\xff\xf2"sv, "audio/mpeg"},
    {0, "OggS"sv, "audio/ogg"},
    {0, "fLaC"sv, "audio/flac"},
    {4, "ftypM4A"sv, "audio/mp4"},
    {0, "wOF2"sv, "font/woff2"},
    {0, "wOFF"sv, "font/woff"},
    {0, "OTTO"sv, "font/otf"},
    {0, "\0\1\0\0\0"sv, "font/ttf"},
    {0, "\0asm"sv, "application/wasm"},
}};

struct Extension {
    std::string_view extension;
    std::string_view type;
};
// The page's code modules must be scripts: the page loads them as modules.
constexpr std::array<Extension, 10> EXTENSIONS = {{
    {"html", "text/html"},
    {"htm", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"css", "text/css"},
    {"txt", "text/plain"},
    {"svg", "image/svg+xml"},
    {"ico", "image/vnd.microsoft.icon"},
    {"wasm", "application/wasm"},
}};

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must be there and valid, else the percent sign is kept as it stands: %41
        // becomes A, while %4 and %zz stay. The output is not decoded again, so %2541 gives %41.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The result points into the given address, so it is valid only as long as that text lives.
std::optional<std::string_view> pagePath(std::string_view uri) {
    auto scheme = uri.find("://");
    if (scheme == std::string_view::npos || uri.substr(0, scheme) != PAGE_SCHEME) return std::nullopt;
    auto rest = uri.substr(scheme + 3);
    auto authorityEnd = rest.find_first_of("/?#");
    if (rest.substr(0, authorityEnd) != PAGE_HOST) return std::nullopt;
    if (authorityEnd == std::string_view::npos) return std::string_view();
    rest.remove_prefix(authorityEnd);
    return rest.substr(0, rest.find_first_of("?#"));
}

std::optional<std::string> resolvePath(std::string_view requestPath, const std::function<bool(std::string_view)>& has) {
    // Dropped so that /docs/ tries /docs, /docs.html and /docs/index.html in turn. A lone slash
    // becomes empty and goes to the entry page.
    if (!requestPath.empty() && requestPath.back() == '/') requestPath.remove_suffix(1);
    auto path = percentDecode(requestPath);
    if (path.empty()) {
        path = "index.html";
    } else if (path.front() == '/') {
        path.erase(0, 1);
    }
    for (const auto& candidate : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
        auto key = "/" + candidate;
        if (has(key)) return key;
    }
    return std::nullopt;
}

std::string_view contentType(std::string_view key, std::string_view content) {
    for (const auto& s : SIGNATURES) {
        // The length is checked first, because substr throws when the offset lies past the end of
        // a short file.
        if (content.size() >= s.offset + s.bytes.size() && content.substr(s.offset, s.bytes.size()) == s.bytes) {
            // RIFF containers only: a text that happens to hold WEBP at byte 8 is not an image.
            if (s.offset == 8 && content.substr(0, 4) != "RIFF") continue;
            return s.type;
        }
    }
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole key is the name.
    auto name = key.substr(key.rfind('/') + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    auto extension = name.substr(dot + 1);
    for (const auto& e : EXTENSIONS) {
        if (e.extension == extension) return e.type;
    }
    // An unknown extension counts as HTML, which also makes answerRequest attach the policy. A
    // name without a dot has already left as plain bytes.
    return "text/html";
}

std::variant<Answer, Refusal> answerRequest(PageTable table, std::string_view requestPath, const NonceSource& nonce,
                                            const std::vector<std::string>& scriptHashes) {
    auto key = resolvePath(requestPath, [&](std::string_view k) { return findPageFile(table, k) != nullptr; });
    if (!key) return Refusal{fmt::format("no page file answers {} and the entry page is missing", requestPath)};
    // Not null here, since resolvePath returns only a key that this same lookup accepted.
    const auto* file = findPageFile(table, *key);
    auto content = decompress(*file);
    if (!content) return Refusal{fmt::format("the page file {} is damaged inside the executable", *key)};
    // Braced initializers run left to right, so the type is judged before the content is moved
    // out.
    Answer answer{std::string(contentType(*key, *content)), std::move(*content), {}};
    // By the type the web view goes by, not only the name: an answer read as HTML runs scripts.
    if (endsWith(*key, ".html") || answer.contentType == "text/html") {
        auto policed = applyPolicy(answer.body, nonce, scriptHashes);
        answer.body = std::move(policed.html);
        answer.headers.emplace_back("Content-Security-Policy", std::move(policed.policy));
    }
    return answer;
}

}  // namespace host
