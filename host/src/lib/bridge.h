// The scripts the host puts into the page itself. The policy names each by its SHA-256 digest, taken when
// the host is built.
#pragma once

#include <string_view>

namespace host {

struct InjectedScript {
    std::string_view source;
    std::string_view sha256;  // base64 of the digest of `source`
};

// Puts the bridge object into the page at document start: `scorvaneHost.invoke(command, args)`.
InjectedScript bridgeScript();

}  // namespace host
