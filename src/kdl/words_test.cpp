/*
 * Checks bare words, number literals and keywords by parsing whole documents and comparing their
 * one-line dump with the expected text. A row expects either the parsed nodes or the first error
 * with its line and column; most errors sit at column 3, just after the node name n and a space.
 * The dump writes integers without a point and finite doubles with a point or exponent, so the
 * tables also show which of the two a literal became.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "src/kdl/test_dump.h"

namespace kdl {
namespace {

using testing::expectCases;

// The rows cover both conversion paths. 1E-2 is short and becomes 1 / 100, while
// 0.30000000000000004 has 17 significant digits and needs the library. In octal, -0o7_7 is -(7 * 8
// + 7) = -63.
TEST(Numbers, DecimalAndRadixLiterals) {
    expectCases({
        {"n 0 -0 +7 42 -42", "n 0 0 7 42 -42"},
        {"n 1_000_000 1__0 1_", "n 1000000 10 1"},
        {"n 1.5 -0.25 +3.0 1_0.5_0", "n 1.5 -0.25 3.0 10.5"},
        {"n 1e3 1E-2 2.5e+2 1e1_0", "n 1000.0 0.01 250.0 10000000000.0"},
        {"n 0x10 0xdead_BEEF -0xff", "n 16 3735928559 -255"},
        {"n 0o17 -0o7_7 0b1010 0b1_1", "n 15 -63 10 3"},
        {"n 9223372036854775807 -9223372036854775808", "n 9223372036854775807 -9223372036854775808"},
        // Past int64 only the nearest double is kept.
        {"n 9223372036854775808 0x1_0000_0000_0000_0000", "n 9.223372036854776e+18 1.8446744073709552e+19"},
        {"n -9223372036854775809", "n -9.223372036854776e+18"},
        {"n 0.1 0.30000000000000004 123456789012345678901234.5", "n 0.1 0.30000000000000004 1.2345678901234569e+23"},
        {"n 1e400 -1e400 1e-400", "n #inf #-inf 0.0"},
        {"n #inf #-inf #nan", "n #inf #-inf #nan"},
        {"n #true #false #null", "n #true #false #null"},
    });
}

// Looks at the fields directly, because the dump of an integer shows `whole` and never its rounded
// `number`.
TEST(Numbers, IntegersKeepTheirExactValue) {
    // The first number is 2^53 + 1, the smallest positive integer a double cannot hold: `whole`
    // keeps it and `number` rounds to 2^53.
    Document d = parse("n 9007199254740993 1.0 1e2");
    // Stops the test on an error, since the lines below index the first node and its values.
    ASSERT_TRUE(d.errors.empty());
    const std::vector<Value>& v = d.output[0].values;
    EXPECT_TRUE(v[0].integer);
    EXPECT_EQ(v[0].whole, 9007199254740993);
    EXPECT_EQ(v[0].number, 9007199254740992.0);
    // A fraction or an exponent makes a number that is not an integer, even when it is whole.
    EXPECT_FALSE(v[1].integer);
    EXPECT_EQ(v[1].number, 1.0);
    EXPECT_FALSE(v[2].integer);
    EXPECT_EQ(v[2].number, 100.0);
}

// One row is no error: in -_1 the sign is not followed by a digit, so the word is a string. The #
// rows fail in the keyword reader, where case matters.
TEST(Numbers, MalformedLiteralsAreErrors) {
    expectCases({
        {"n 1.", "1:3: invalid number \"1.\""},
        {"n 1._5", "1:3: invalid number \"1._5\""},
        {"n 1e", "1:3: invalid number \"1e\""},
        {"n 1e_5", "1:3: invalid number \"1e_5\""},
        {"n 1.2.3", "1:3: invalid number \"1.2.3\""},
        {"n 12abc", "1:3: invalid number \"12abc\""},
        {"n 0x", "1:3: invalid number \"0x\""},
        {"n 0xg", "1:3: invalid number \"0xg\""},
        {"n 0x_1", "1:3: invalid number \"0x_1\""},
        {"n 0o8", "1:3: invalid number \"0o8\""},
        {"n 0b2", "1:3: invalid number \"0b2\""},
        {"n 0X10", "1:3: invalid number \"0X10\""},
        {"n -_1", "n \"-_1\""},
        {"n .5", "1:3: invalid number \".5\" (write a digit before the point, like 0.5)"},
        {"n -.5", "1:3: invalid number \"-.5\" (write a digit before the point, like 0.5)"},
        {"n 1,5", "1:3: invalid number \"1,5\""},
        {"n #infinity", "1:3: unknown keyword \"#infinity\" (known: #true, #false, #null, #inf, #-inf, #nan)"},
        {"n #True", "1:3: unknown keyword \"#True\" (known: #true, #false, #null, #inf, #-inf, #nan)"},
        {"n # true", "1:3: unexpected \"#\""},
    });
}

// Node names are dumped bare and string values in quotes, which shows that words such as - and
// +inf became strings. Reserved words are refused as node names and property values too, and "inf
// -inf" reports only its first error.
TEST(Identifiers, BareWordsAndReservedOnes) {
    expectCases({
        {"node-name foo_bar baz.qux", R"(node-name "foo_bar" "baz.qux")"},
        {"n - + -- +x -x .x . .. -. +.x -..5", R"(n "-" "+" "--" "+x" "-x" ".x" "." ".." "-." "+.x" "-..5")"},
        {"n +inf infinity nan2 truex null_", R"(n "+inf" "infinity" "nan2" "truex" "null_")"},
        {"n caf\xC3\xA9 \xE2\x98\x95 a,b <x> @$%", "n \"caf\xC3\xA9\" \"\xE2\x98\x95\" \"a,b\" \"<x>\" \"@$%\""},
        {"n true", "1:3: \"true\" is a keyword: write #true, or \"true\" in quotes for the text"},
        {"n k=false", "1:5: \"false\" is a keyword: write #false, or \"false\" in quotes for the text"},
        {"null", "1:1: \"null\" is a keyword: write #null, or \"null\" in quotes for the text"},
        {"n inf -inf", "1:3: \"inf\" is a keyword: write #inf, or \"inf\" in quotes for the text"},
        {"n -inf", "1:3: \"-inf\" is a keyword: write #-inf, or \"-inf\" in quotes for the text"},
        {"n nan", "1:3: \"nan\" is a keyword: write #nan, or \"nan\" in quotes for the text"},
    });
}

}  // namespace
}  // namespace kdl
