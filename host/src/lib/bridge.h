// The scripts the host puts into the page itself. The policy names each by its SHA-256 digest, taken when
// the host is built.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

struct InjectedScript {
    std::string_view source;
    std::string_view sha256;  // base64 of the digest of `source`
};

// Puts the bridge object into the page at document start: `scorvaneHost.invoke(command, args)`.
InjectedScript bridgeScript();

// WebKit's message channel does not say which frame sent a message, and every frame of the page can
// post to it. So each start makes a key that only the top frame's bridge holds: the host puts it into
// the top frame just before the bridge script, the bridge takes it out of sight, and every message
// carries it ("<key>\n<command>").

// 128 bits from the system's random source, as hex.
std::string freshBridgeKey();
// The script that hands `key` to the bridge.
std::string bridgeKeyScript(std::string_view key);
// The policy's name for a script: base64 of the SHA-256 digest of its text.
std::string scriptDigest(std::string_view source);
// The command of a message that carries `key`; nothing for a message without it or with another.
std::optional<std::string_view> unlockMessage(std::string_view message, std::string_view key);

}  // namespace host
