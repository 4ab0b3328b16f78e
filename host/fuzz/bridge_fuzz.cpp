// The host's bridge under arbitrary messages: every message is answered, a refusal always with its
// reason and a result always as JSON, and nothing happens that the message did not validly ask for
// (no quit without "quit", no link opened that is not an invite).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/src/lib/bridge.h"
#include "host/src/lib/commands.h"

namespace {

constexpr std::string_view KEY = "00112233445566778899aabbccddeeff";

void mustHold(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bridge_fuzz: %s\n", what);
        std::abort();
    }
}

void answer(std::string_view message) {
    int quits = 0;
    host::CommandEffects effects{
        [&] { ++quits; },
        [](const std::string& url) -> std::optional<std::string> {
            mustHold(host::isInvite(url), "a link that is no invite reached the opener");
            return std::nullopt;
        },
        [] {
            host::DiagnosticsFacts facts;
            facts.shell = {"Host", "scorvane-jubilo"};
            facts.maps = "7f00-7f01 r--p 0 0 0 /usr/lib/libglib-2.0.so.0\n";
            return facts;
        },
    };
    host::Reply reply = host::runCommand(message, effects);
    mustHold(quits == 0 || (reply.ok && reply.text == "null"), "a quit that was not answered as one");
    if (!reply.ok) {
        mustHold(!reply.text.empty(), "a refusal without a reason");
        return;
    }
    mustHold(nlohmann::json::accept(reply.text), "a result that is not JSON");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view message(reinterpret_cast<const char*>(data), size);
    answer(message);
    if (auto command = host::unlockMessage(message, KEY)) {
        mustHold(message.substr(0, KEY.size() + 1) == std::string(KEY) + "\n", "a message unlocked without the key");
        answer(*command);
    }
    return 0;
}
