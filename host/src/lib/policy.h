// The content security policy every HTML answer carries: the page's own files, data and blob media,
// string evaluation and WebAssembly, blob workers and the bridge's channel; nothing of any other origin.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/src/lib/settings.h"

namespace host {

inline constexpr std::string_view BASE_POLICY =
    "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; font-src 'self'; "
    "media-src 'self' blob: data:; script-src 'self' 'unsafe-eval' 'wasm-unsafe-eval'; worker-src 'self' blob:; "
    "connect-src 'self' data: ipc: http://ipc.invalid";
static_assert(BASE_POLICY.substr(BASE_POLICY.size() - BRIDGE_FALLBACK_ORIGIN.size()) == BRIDGE_FALLBACK_ORIGIN,
              "the policy's last connect-src source is the bridge's fallback origin");

// Written in the page where a fresh nonce belongs (nonce="__SCORVANE_STYLE_NONCE__").
inline constexpr std::string_view STYLE_NONCE_TOKEN = "__SCORVANE_STYLE_NONCE__";
inline constexpr std::string_view SCRIPT_NONCE_TOKEN = "__SCORVANE_SCRIPT_NONCE__";

using NonceSource = std::function<std::uint64_t()>;
// Unpredictable nonces from the system's random source.
std::uint64_t freshNonce();

// `policy` with `sources` added to one directive ('self' first when the directive lacked it, the
// directive itself added when missing).
std::string withSources(std::string_view policy, std::string_view directive, const std::vector<std::string>& sources);

struct PolicedHtml {
    std::string html;    // every nonce token replaced by a fresh number
    std::string policy;  // the policy naming exactly those nonces and the host's own scripts
};
// `scriptHashes` are the base64 SHA-256 digests of the scripts the host injects into the page.
PolicedHtml applyPolicy(std::string_view html, const NonceSource& nonce, const std::vector<std::string>& scriptHashes);

}  // namespace host
