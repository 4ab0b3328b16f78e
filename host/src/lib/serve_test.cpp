/*
 * Runs the page-serving functions over a small in-memory table of Brotli-packed files. The tests
 * follow a request in its natural order: an address becomes a path, the path becomes a table key,
 * the key and the bytes give a content type, and a whole request ends as an Answer or a Refusal.
 * Tests that need files build their own Page, so damage done in one cannot reach another. The
 * policy test counts its nonces so that it can predict them; the refusal test uses freshNonce
 * because no value matters there.
 */
#include "host/src/lib/serve.h"

#include <brotli/encode.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace host {
namespace {

// A small page packed the way the build packs it.
class Page {
public:
    // Works in two passes because each table entry holds a raw pointer into a string of streams_.
    // Filling the table during the first loop would leave those pointers dangling once streams_
    // grew and moved its strings. For the same reason a copied Page would still point into the one
    // it was copied from. The map hands out its paths in ascending order, so the table is sorted
    // by path.
    explicit Page(std::map<std::string, std::string> files) {
        for (auto& [path, content] : files) {
            std::string out(BrotliEncoderMaxCompressedSize(content.size()) + 16, '\0');
            // Goes in as the room available in the buffer and comes back as the number of bytes
            // written.
            std::size_t size = out.size();
            BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, content.size(), reinterpret_cast<const std::uint8_t*>(content.data()),
                                  &size, reinterpret_cast<std::uint8_t*>(out.data()));
            // Drops the unused tail, since the table records the stream's length from this
            // string's size.
            out.resize(size);
            streams_.push_back(std::move(out));
            paths_.push_back(path);
            sizes_.push_back(content.size());
        }
        for (std::size_t i = 0; i < paths_.size(); ++i) {
            table_.push_back({paths_[i], reinterpret_cast<const std::uint8_t*>(streams_[i].data()), streams_[i].size(), sizes_[i]});
        }
    }
    // The entries refer to this Page's own streams, so the Page must outlive any use of the table.
    PageTable table() const { return table_; }
    // Lets a test alter what an entry records while the packed stream stays as it was.
    std::vector<PageFile>& files() { return table_; }

private:
    std::vector<std::string> paths_, streams_;
    std::vector<std::size_t> sizes_;
    std::vector<PageFile> table_;
};

const std::string ENTRY = "<!doctype html><title>Scorvane Jubilo</title><style nonce=\"__SCORVANE_STYLE_NONCE__\"></style>";
// The length is explicit because the bytes include zeros: built from the pointer alone, the string
// would end after the first 8 bytes.
const std::string PNG = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

// Two entries hold content that their extension does not suggest: the .kdl file is HTML with a
// nonce mark, and the .webp file has a PNG signature.
Page samplePage() {
    return Page({{"/index.html", ENTRY},
                 {"/about.html", "<p>about</p>"},
                 {"/docs/index.html", "<p>docs</p>"},
                 {"/game.js", "createGame()"},
                 {"/my file.txt", "spaced"},
                 {"/screens/hud.kdl", "<style nonce=\"__SCORVANE_STYLE_NONCE__\"></style>"},
                 {"/assets/atlas.webp", PNG}});
}

// Exact files win, a trailing slash is ignored, and a name without its ending finds the .html file
// or the folder's index.html. Escapes are decoded first, so "/game%2ejs" becomes "/game.js". A
// broken escape sends the whole request to the entry page, even when the text before it names a
// real file, as in "/game.js%".
TEST(Serve, PathsResolveToTheirFileOrTheEntryPage) {
    auto page = samplePage();
    struct Case {
        std::string request, key;
    } cases[] = {
        {"", "/index.html"},           {"/", "/index.html"},
        {"/game.js", "/game.js"},      {"/game.js/", "/game.js"},
        {"/about", "/about.html"},     {"/docs", "/docs/index.html"},
        {"/docs/", "/docs/index.html"}, {"/my%20file.txt", "/my file.txt"},
        {"/no/such/file", "/index.html"}, {"/%zz", "/index.html"},
        {"/%", "/index.html"},            {"/a%2", "/index.html"},
        {"/game.js%", "/index.html"},      {"/game%2ejs", "/game.js"},
        {"/../index.html", "/index.html"}, {"/assets/atlas.webp", "/assets/atlas.webp"},
    };
    for (const auto& c : cases) {
        // The resolver learns which files exist only through this callback, so it can be tested
        // without a real page.
        auto key = resolvePath(c.request, [&](std::string_view k) { return findPageFile(page.table(), k) != nullptr; });
        EXPECT_EQ(key, c.key) << c.request;
    }
    EXPECT_FALSE(resolvePath("/", [](std::string_view) { return false; })) << "no entry page, no answer";
}

// The web view hands over whole addresses; a stray "%" in one is still the page's, while anything that
// merely starts like the page's origin is not.
TEST(Serve, OnlyThePageOriginsAddressesHaveAPath) {
    struct Case {
        std::string uri;
        // An empty path and no path are different results: "" means the page's origin with nothing
        // after it, which resolvePath turns into the entry page, while nullopt means the address
        // belongs elsewhere. Queries and fragments are cut off, but escapes stay encoded, so
        // "/a%20b" comes back unchanged.
        std::optional<std::string> path;
    } cases[] = {
        {"scorvane://game/index.html", "/index.html"},
        {"scorvane://game", ""},
        {"scorvane://game/", "/"},
        {"scorvane://game/%", "/%"},
        {"scorvane://game/a%2", "/a%2"},
        {"scorvane://game/%zz?x=%", "/%zz"},
        {"scorvane://game/a%20b?x#y", "/a%20b"},
        {"scorvane://game?x", ""},
        {"scorvane://game#top", ""},
        {"scorvane://gamex/index.html", std::nullopt},
        {"scorvane://game:80/index.html", std::nullopt},
        {"scorvane://user@game/index.html", std::nullopt},
        {"scorvane://game.evil/index.html", std::nullopt},
        {"SCORVANE://game/index.html", std::nullopt},
        {"https://game/index.html", std::nullopt},
        {"scorvane:game/index.html", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto path = pagePath(c.uri);
        // Copies the result into an optional string so that the comparison covers presence as well
        // as text.
        EXPECT_EQ(path ? std::optional<std::string>(*path) : std::nullopt, c.path) << c.uri;
    }
}

// The leading bytes outrank the name: PNG bytes in "/a.bin" are image/png. RIFF files are told
// apart by the four characters at offset 8, WEBP or WAVE. Without a known signature the extension
// decides; an unlisted one such as .kdl gives text/html, and no extension gives
// application/octet-stream. The dot in "/v1.2/LICENSE" belongs to a folder and does not count as
// an extension.
TEST(Serve, ContentTypeBySignatureThenExtension) {
    struct Case {
        std::string key, content, type;
    } cases[] = {
        {"/a.bin", PNG, "image/png"},
        {"/a.png", "not really", "text/html"},
        {"/atlas.webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
        {"/hit.wav", std::string("RIFF\x10\0\0\0WAVEfmt ", 16), "audio/wav"},
        {"/song.mp3", "ID3\x04rest", "audio/mpeg"},
        {"/song.ogg", "OggS\0rest", "audio/ogg"},
        {"/face.woff2", "wOF2rest", "font/woff2"},
        {"/game.wasm", std::string("\0asm\1\0\0\0", 8), "application/wasm"},
        {"/text.txt", "has WEBP at 8 but no RIFF", "text/plain"},
        {"/index.html", "<!doctype html>", "text/html"},
        {"/game.js", "x", "text/javascript"},
        {"/mod.mjs", "x", "text/javascript"},
        {"/offline.json", "{}", "application/json"},
        {"/boot.css", "x", "text/css"},
        {"/icon.svg", "<svg/>", "image/svg+xml"},
        {"/favicon.ico", "x", "image/vnd.microsoft.icon"},
        {"/screens/hud.kdl", "x", "text/html"},
        {"/LICENSE", "x", "application/octet-stream"},
        {"/v1.2/LICENSE", "x", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(contentType(c.key, c.content), c.type) << c.key;
}

TEST(Serve, HtmlAnswersCarryThePolicyAndFreshNonces) {
    auto page = samplePage();
    std::uint64_t next = 41;
    // Hands out 41, 42, 43 and so on, so next - 1 is the nonce drawn last, the one the answer just
    // made must carry.
    auto nonce = [&] { return next++; };
    for (const char* request : {"/", "/no/such/file", "/index.html"}) {
        auto result = answerRequest(page.table(), request, nonce, {"HASH"});
        // Stops the test here on a refusal, because std::get would otherwise throw.
        ASSERT_TRUE(std::holds_alternative<Answer>(result)) << request;
        const auto& answer = std::get<Answer>(result);
        EXPECT_EQ(answer.contentType, "text/html");
        auto n = std::to_string(next - 1);
        EXPECT_THAT(answer.body, testing::HasSubstr("nonce=\"" + n + "\""));
        ASSERT_EQ(answer.headers.size(), 1u);
        EXPECT_EQ(answer.headers[0].first, "Content-Security-Policy");
        // The header must name the same nonce as the body. Browsers that honour nonces ignore
        // 'unsafe-inline' once one is listed, so a mismatch would block the inline style.
        EXPECT_THAT(answer.headers[0].second, testing::HasSubstr("style-src 'self' 'unsafe-inline' 'nonce-" + n + "';"));
        EXPECT_THAT(answer.headers[0].second, testing::HasSubstr("'sha256-HASH'"));
    }
    // A file the web view reads as HTML runs scripts whatever its name, so it carries the policy too.
    auto odd = std::get<Answer>(answerRequest(page.table(), "/screens/hud.kdl", nonce, {"HASH"}));
    EXPECT_EQ(odd.contentType, "text/html");
    ASSERT_EQ(odd.headers.size(), 1u);
    EXPECT_EQ(odd.headers[0].first, "Content-Security-Policy");
    EXPECT_THAT(odd.body, testing::HasSubstr("nonce=\"" + std::to_string(next - 1) + "\""));
    auto script = std::get<Answer>(answerRequest(page.table(), "/game.js", nonce, {"HASH"}));
    EXPECT_EQ(script.body, "createGame()");
    EXPECT_EQ(script.contentType, "text/javascript");
    EXPECT_TRUE(script.headers.empty());
}

// A request is refused when even the fallback to the entry page finds nothing, and when a stream
// does not unpack to its recorded size. For "/game.js" the record says 13 bytes while the stream
// yields 12.
TEST(Serve, MissingEntryOrDamagedFileIsRefused) {
    Page noEntry(std::map<std::string, std::string>{{"/game.js", "x"}});
    EXPECT_TRUE(std::holds_alternative<Refusal>(answerRequest(noEntry.table(), "/nothing", freshNonce, {})));
    auto damaged = samplePage();
    for (auto& f : damaged.files()) {
        if (f.path == "/game.js") f.size += 1;  // the stream no longer yields the recorded size
    }
    auto result = answerRequest(damaged.table(), "/game.js", freshNonce, {});
    ASSERT_TRUE(std::holds_alternative<Refusal>(result));
    EXPECT_THAT(std::get<Refusal>(result).message, testing::HasSubstr("/game.js"));
}

}  // namespace
}  // namespace host
