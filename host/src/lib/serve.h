// Answers the web view's requests for the page's files from the table inside the executable.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "host/src/lib/page_files.h"
#include "host/src/lib/policy.h"

namespace host {

std::string percentDecode(std::string_view text);

// The path of an address of the page's own origin, as written ("scorvane://game/a%20b?x" gives
// "/a%20b", "scorvane://game" gives ""); nothing for any other scheme or host, or with a port or a
// user. A stray "%" is the path's business, not a reason to refuse the address.
std::optional<std::string_view> pagePath(std::string_view uri);

// The table key that answers a request path: the path itself, then with ".html", then with
// "/index.html", then the entry page, so every unknown path lands on the game. Nothing when even the
// entry page is missing.
std::optional<std::string> resolvePath(std::string_view requestPath, const std::function<bool(std::string_view)>& has);

// By the content's signature where it has one, else by the key's extension.
std::string_view contentType(std::string_view key, std::string_view content);

struct Answer {
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};
struct Refusal {
    std::string message;
};

// The whole answer to one request path: the file, its type, and for every answer the web view reads as
// HTML the policy with fresh nonces.
std::variant<Answer, Refusal> answerRequest(PageTable table, std::string_view requestPath, const NonceSource& nonce,
                                            const std::vector<std::string>& scriptHashes);

}  // namespace host
