/*
 * Puts a fresh number in place of each nonce token in a page and builds the content security
 * policy that names those numbers. applyPolicy drives it: substitute rewrites the page and hands
 * back the sources, and withSources merges them into the matching directive. Style tokens are
 * handled before script tokens, so the nonce source is called in that order and not in page order.
 */
#include "host/src/lib/policy.h"

#include <sys/random.h>

#include <cerrno>
#include <random>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace host {

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Replaces every `token` in `text` with a fresh nonce; the nonces come back in order.
std::vector<std::string> substitute(std::string& text, std::string_view token, const NonceSource& nonce) {
    std::vector<std::string> used;
    // The search resumes after the inserted number, so replaced text is not scanned again. The
    // token must not be empty, or find would match forever.
    for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
        auto value = fmt::format("{}", nonce());
        text.replace(at, token.size(), value);
        at += value.size();
        used.push_back(fmt::format("'nonce-{}'", value));
    }
    return used;
}

}  // namespace

std::uint64_t freshNonce() {
    std::uint64_t value = 0;
    auto* bytes = reinterpret_cast<char*>(&value);
    std::size_t got = 0;
    while (got < sizeof value) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on until the value is full.
        auto n = getrandom(bytes + got, sizeof value - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            // Without the system's source a nonce must still never repeat a known value.
            std::random_device device;
            // The device yields 32 bits a call, so two draws fill the high and the low half.
            return (static_cast<std::uint64_t>(device()) << 32) ^ device();
        }
    }
    return value;
}

std::string withSources(std::string_view policy, std::string_view directive, const std::vector<std::string>& sources) {
    std::vector<std::string> directives;
    bool found = false;
    std::size_t start = 0;
    while (start <= policy.size()) {
        auto end = policy.find(';', start);
        auto piece = trim(policy.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (!piece.empty()) {
            std::string text(piece);
            auto name = piece.substr(0, piece.find(' '));
            // The whole name is compared, so style-src leaves style-src-elem alone. Only the first
            // directive of that name is extended, as browsers ignore later duplicates.
            if (name == directive && !found) {
                found = true;
                if (text.find(" 'self'") == std::string::npos) text += " 'self'";
                for (const auto& s : sources) text += " " + s;
            }
            directives.push_back(std::move(text));
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (!found) {
        std::string text = fmt::format("{} 'self'", directive);
        for (const auto& s : sources) text += " " + s;
        directives.push_back(std::move(text));
    }
    return fmt::format("{}", fmt::join(directives, "; "));
}

PolicedHtml applyPolicy(std::string_view html, const NonceSource& nonce, const std::vector<std::string>& scriptHashes) {
    PolicedHtml out{std::string(html), std::string(BASE_POLICY)};
    auto styleNonces = substitute(out.html, STYLE_NONCE_TOKEN, nonce);
    auto scriptSources = substitute(out.html, SCRIPT_NONCE_TOKEN, nonce);
    for (const auto& hash : scriptHashes) scriptSources.push_back(fmt::format("'sha256-{}'", hash));
    // Without style tokens the base style-src stays exactly as it is.
    if (!styleNonces.empty()) out.policy = withSources(out.policy, "style-src", styleNonces);
    if (!scriptSources.empty()) out.policy = withSources(out.policy, "script-src", scriptSources);
    return out;
}

}  // namespace host
