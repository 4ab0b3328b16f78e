/*
 * Checks the pieces that let the page's bridge talk to the host: the script's digest, the opening
 * of keyed messages and the making of keys. The digest is worked out here with GLib and set
 * against both the stored value and scriptDigest, so the two cannot drift apart unnoticed. The key
 * tests run on plain strings and need no web view.
 */
#include "host/src/lib/bridge.h"

#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/src/lib/settings.h"

namespace host {
namespace {

// The policy lets the bridge run by its digest: a digest of anything but the injected text would block it.
TEST(Bridge, DigestMatchesTheInjectedScript) {
    auto script = bridgeScript();
    GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(sum, reinterpret_cast<const guchar*>(script.source.data()), static_cast<gssize>(script.source.size()));
    guint8 digest[32];
    // In and out: the buffer's size going in, the number of digest bytes written coming out.
    gsize length = sizeof digest;
    g_checksum_get_digest(sum, digest, &length);
    g_checksum_free(sum);
    gchar* text = g_base64_encode(digest, length);
    EXPECT_EQ(script.sha256, std::string(text));
    g_free(text);
    EXPECT_THAT(std::string(script.source), testing::HasSubstr("handlers." + std::string(BRIDGE_CHANNEL) + ";"));
    EXPECT_THAT(std::string(script.source), testing::HasSubstr("'scorvaneHost'"));
    EXPECT_EQ(scriptDigest(script.source), script.sha256);
}

// Every frame can post to the channel; only a message with this start's key is the top frame's.
TEST(Bridge, OnlyMessagesWithTheKeyAreOpened) {
    // Two refused messages differ from this key in just the first or the last digit, so a
    // comparison that stops early would show.
    const std::string key = "0123456789abcdef0123456789abcdef";
    struct Case {
        std::string message;
        std::optional<std::string> command;
    } cases[] = {
        {key + "\n{\"cmd\":\"quit\"}", "{\"cmd\":\"quit\"}"},
        {key + "\n", ""},
        {key + "\n" + key + "\nx", key + "\nx"},
        {"{\"cmd\":\"quit\"}", std::nullopt},
        {key, std::nullopt},
        {key + "{\"cmd\":\"quit\"}", std::nullopt},
        {"1123456789abcdef0123456789abcdef\n{}", std::nullopt},
        {"0123456789abcdef0123456789abcdee\n{}", std::nullopt},
        {key.substr(1) + "\n{}", std::nullopt},
        {"x" + key + "\n{}", std::nullopt},
        {"\n{}", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto command = unlockMessage(c.message, key);
        // An empty command and a refused message stay distinct: the key with a bare newline gives
        // "", not nullopt.
        EXPECT_EQ(command ? std::optional<std::string>(*command) : std::nullopt, c.command) << c.message;
    }
    // The newline at 0 equals the empty key's length, so the explicit empty-key check has to
    // refuse this.
    EXPECT_FALSE(unlockMessage("\n{}", "")) << "no key opens nothing";
}

TEST(Bridge, EachStartHasItsOwnKey) {
    auto first = freshBridgeKey(), second = freshBridgeKey();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(first, second);
    EXPECT_EQ(bridgeKeyScript(first), "window.__scorvaneHostKey = '" + first + "';");
    EXPECT_THAT(std::string(bridgeScript().source), testing::HasSubstr("delete window.__scorvaneHostKey;"));
}

}  // namespace
}  // namespace host
