#include "host/src/lib/bridge.h"

#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
    gsize length = sizeof digest;
    g_checksum_get_digest(sum, digest, &length);
    g_checksum_free(sum);
    gchar* text = g_base64_encode(digest, length);
    EXPECT_EQ(script.sha256, std::string(text));
    g_free(text);
    EXPECT_THAT(std::string(script.source), testing::HasSubstr("handlers." + std::string(BRIDGE_CHANNEL) + ";"));
    EXPECT_THAT(std::string(script.source), testing::HasSubstr("'scorvaneHost'"));
}

}  // namespace
}  // namespace host
