#include <glib.h>

#include <fmt/format.h>

#include "host/src/lib/bridge.h"
#include "host/src/lib/policy.h"

namespace host {

std::string freshBridgeKey() { return fmt::format("{:016x}{:016x}", freshNonce(), freshNonce()); }

std::string bridgeKeyScript(std::string_view key) {
    // The key is hex, so it needs no escaping inside the quotes.
    return fmt::format("window.__scorvaneHostKey = '{}';", key);
}

std::string scriptDigest(std::string_view source) {
    GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(sum, reinterpret_cast<const guchar*>(source.data()), static_cast<gssize>(source.size()));
    guint8 digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(sum, digest, &length);
    g_checksum_free(sum);
    gchar* text = g_base64_encode(digest, length);
    std::string out(text);
    g_free(text);
    return out;
}

std::optional<std::string_view> unlockMessage(std::string_view message, std::string_view key) {
    auto newline = message.find('\n');
    if (key.empty() || newline != key.size()) return std::nullopt;
    // Compared in full whatever the first difference, so timing tells nothing about the key.
    unsigned char differ = 0;
    for (std::size_t i = 0; i < key.size(); ++i) differ |= static_cast<unsigned char>(message[i] ^ key[i]);
    if (differ != 0) return std::nullopt;
    return message.substr(newline + 1);
}

}  // namespace host
