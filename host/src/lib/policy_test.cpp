/*
 * Checks applyPolicy and withSources by comparing whole directives with the expected text. A
 * counting source makes the nonces predictable where exact results are needed, and one test uses
 * freshNonce to see that real ones differ between two loads.
 */
#include "host/src/lib/policy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

namespace host {
namespace {

// The lambda owns its counter. applyPolicy takes the source by reference, so style and script
// tokens draw from the same run of numbers.
NonceSource counting(std::uint64_t first) {
    return [n = first]() mutable { return n++; };
}

std::string directive(const std::string& policy, const std::string& name) {
    std::smatch m;
    // The space after the name keeps style-src from matching style-src-elem, and the match stops
    // before the next semicolon. A missing directive gives an empty string.
    std::regex pattern("(^|; )(" + name + " [^;]*)");
    return std::regex_search(policy, m, pattern) ? m[2].str() : "";
}

TEST(Policy, EveryPlaceholderGetsItsOwnNonceInPageAndPolicy) {
    struct Case {
        std::string html;
        std::string expectedHtml;
        std::string expectedStyle, expectedScript;
    } cases[] = {
        {"<p>no tokens</p>", "<p>no tokens</p>", "style-src 'self' 'unsafe-inline'",
         "script-src 'self' 'unsafe-eval' 'wasm-unsafe-eval' 'sha256-BRIDGE'"},
        {"<style nonce=\"__SCORVANE_STYLE_NONCE__\"></style>", "<style nonce=\"7\"></style>",
         "style-src 'self' 'unsafe-inline' 'nonce-7'", "script-src 'self' 'unsafe-eval' 'wasm-unsafe-eval' 'sha256-BRIDGE'"},
        {"__SCORVANE_STYLE_NONCE__ __SCORVANE_SCRIPT_NONCE__ __SCORVANE_STYLE_NONCE__", "7 9 8",
         "style-src 'self' 'unsafe-inline' 'nonce-7' 'nonce-8'",
         "script-src 'self' 'unsafe-eval' 'wasm-unsafe-eval' 'nonce-9' 'sha256-BRIDGE'"},
    };
    for (const auto& c : cases) {
        // Counting starts at 7. In the last case the two style tokens are replaced first and take
        // 7 and 8, then the script token between them gets 9, so the page reads 7 9 8.
        auto out = applyPolicy(c.html, counting(7), {"BRIDGE"});
        EXPECT_EQ(out.html, c.expectedHtml);
        EXPECT_EQ(directive(out.policy, "style-src"), c.expectedStyle) << out.policy;
        EXPECT_EQ(directive(out.policy, "script-src"), c.expectedScript) << out.policy;
        EXPECT_EQ(directive(out.policy, "connect-src"), "connect-src 'self' data: ipc: http://ipc.invalid");
        EXPECT_EQ(directive(out.policy, "default-src"), "default-src 'self'");
    }
}

TEST(Policy, RealNoncesDifferBetweenLoads) {
    std::string page = "<style nonce=\"__SCORVANE_STYLE_NONCE__\"></style>";
    auto first = applyPolicy(page, freshNonce, {}), second = applyPolicy(page, freshNonce, {});
    EXPECT_NE(first.html, second.html);
    std::smatch m;
    // Asserted rather than expected, since the captured number is read next.
    ASSERT_TRUE(std::regex_search(first.html, m, std::regex("nonce=\"([0-9]+)\"")));
    EXPECT_THAT(first.policy, testing::HasSubstr("'nonce-" + m[1].str() + "'"));
}

TEST(Policy, SourcesJoinTheirDirective) {
    struct Case {
        std::string policy, directive;
        std::string expected;
    } cases[] = {
        {"default-src 'self'; style-src 'unsafe-inline'", "style-src", "default-src 'self'; style-src 'unsafe-inline' 'self' 'x'"},
        {"default-src 'self'", "style-src", "default-src 'self'; style-src 'self' 'x'"},
        {"style-src 'self'; style-src-elem 'none'", "style-src", "style-src 'self' 'x'; style-src-elem 'none'"},
    };
    // The cases cover 'self' going after existing sources, a directive that has to be added, and a
    // longer name sharing the same beginning.
    for (const auto& c : cases) EXPECT_EQ(withSources(c.policy, c.directive, {"'x'"}), c.expected);
}

}  // namespace
}  // namespace host
