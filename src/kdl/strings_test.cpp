#include <gtest/gtest.h>

#include "src/kdl/test_dump.h"

namespace kdl {
namespace {

using testing::expectCases;

TEST(Strings, QuotedStringsAndEscapes) {
    expectCases({
        {R"(n "")", R"(n "")"},
        {R"(n "plain text")", R"(n "plain text")"},
        {R"(n "a\nb\tc\rd")", R"(n "a\nb\tc\rd")"},
        {R"(n "q\"q" "back\\slash")", R"(n "q\"q" "back\\slash")"},
        {R"(n "\b\f")", R"(n "\u{8}\u{c}")"},
        {R"(n "a\sb")", R"(n "a b")"},
        {R"(n "\u{41}\u{e9}\u{1F600}\u{10FFFF}")", "n \"A\xC3\xA9\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\""},
        {R"(n "\u{0}")", R"(n "\u{0}")"},
        {"n \"caf\xC3\xA9 \xE2\x98\x95\"", "n \"caf\xC3\xA9 \xE2\x98\x95\""},
        // A backslash before white space swallows all of it, line breaks included.
        {"n \"a\\   b\"", R"(n "ab")"},
        {"n \"a\\\n   \n  b\"", R"(n "ab")"},
        {"n \"a \\\r\n b\"", R"(n "a b")"},
        {R"(n "a\\ b")", R"(n "a\\ b")"},
        // Quoted names and keys may be anything, keywords and numbers included.
        {R"("node name" "true"=1 "1"=2)", R"(node name true=1 1=2)"},
    });
}

TEST(Strings, RawStrings) {
    expectCases({
        {R"(n #"a\nb"#)", R"(n "a\\nb")"},
        {R"(n #""#)", R"(n "")"},
        {R"(n #"say "hi""#)", R"(n "say \"hi\"")"},
        {R"(n ##"a "# b"##)", R"(n "a \"# b")"},
        {R"(n ###"\u{41}"###)", R"(n "\\u{41}")"},
        {R"(#"raw name"# #"k"#=1)", R"(raw name k=1)"},
    });
}

TEST(Strings, MultiLineStringsLoseTheClosingLinesIndentation) {
    expectCases({
        {"n \"\"\"\n  hello\n    world\n  \"\"\"", R"(n "hello\n  world")"},
        {"n \"\"\"\nno indent\n\"\"\"", R"(n "no indent")"},
        {"n \"\"\"\n\"\"\"", R"(n "")"},
        {"n \"\"\"\n   \n  \"\"\"", R"(n "")"},
        // Lines of only white space become empty, whatever their indentation.
        {"n \"\"\"\n  a\n \n\t\n  b\n  \"\"\"", R"(n "a\n\n\nb")"},
        // Every kind of line break reads as LF.
        {"n \"\"\"\r\n  a\r\n  b\r  c\xC2\x85  d\xE2\x80\xA8  \"\"\"", R"(n "a\nb\nc\nd")"},
        // Escapes apply after dedenting: an escaped tab or newline is text, not indentation.
        {"n \"\"\"\n  \\ta\\n\n  \"\"\"", R"(n "\ta\n")"},
        {"n \"\"\"\n  \\\"\"\"\n  \"\"\"", R"(n "\"\"\"")"},
        {"n \"\"\"\n  one \"two\" \"\"three\n  \"\"\"", R"(n "one \"two\" \"\"three")"},
        // A whitespace escape joins lines before the indentation is taken off.
        {"n \"\"\"\n  a \\\n     b\n  \"\"\"", R"(n "a b")"},
        {"n #\"\"\"\n  raw \\n \"\"\" \"\n  \"\"\"#", R"(n "raw \\n \"\"\" \"")"},
        {"n ##\"\"\"\n    x\n  y\"\"\"#\n  \"\"\"##", R"(n "  x\ny\"\"\"#")"},
    });
}

TEST(Strings, ErrorsPointAtTheOffendingToken) {
    expectCases({
        {"n \"abc", "1:3: unclosed string"},
        {"n \"abc\\", "1:3: unclosed string"},
        {"n \"abc\nd\"", "1:3: unclosed string"},
        {"n #\"abc", "1:3: unclosed raw string"},
        {"n #\"abc\"", "1:3: unclosed raw string"},
        {"n #\"a\nb\"#", "1:3: unclosed raw string"},
        {"n ##\"abc\"#", "1:3: unclosed raw string"},
        {"n \"\"\"\n  abc\n", "1:3: unclosed multi-line string"},
        {"n #\"\"\"\n  abc\n\"\"\"", "1:3: unclosed multi-line raw string"},
        {"n \"a\\qb\"", R"(1:5: invalid escape "\q")"},
        {"n \"\\u{D800}\"", R"(1:4: invalid unicode escape "\u{D800}" (write \u{1F600}, 1 to 6 hex digits))"},
        {"n \"\\u{110000}\"", R"(1:4: invalid unicode escape "\u{110000}" (write \u{1F600}, 1 to 6 hex digits))"},
        {"n \"\\u{}\"", R"(1:4: invalid unicode escape "\u{}" (write \u{1F600}, 1 to 6 hex digits))"},
        {"n \"\\u{1234567}\"", R"(1:4: invalid unicode escape "\u{1234567}" (write \u{1F600}, 1 to 6 hex digits))"},
        {"n \"\\u41\"", R"(1:4: invalid unicode escape "\u" (write \u{1F600}, 1 to 6 hex digits))"},
        {"n \"\"\"abc\"\"\"", "1:3: a multi-line string starts with a new line after its \"\"\""},
        {"n #\"\"\"abc\"\"\"#", "1:3: a multi-line string starts with a new line after its \"\"\""},
        {"n \"\"\"\n  abc\n  def\"\"\"", "3:1: the closing \"\"\" of a multi-line string goes on a line of its own"},
        {"n \"\"\"\n  abc\n \\t\"\"\"", "3:1: the closing \"\"\" of a multi-line string goes on a line of its own"},
        // Escaping the last line break leaves the closing quotes on a line with text.
        {"n \"\"\"\n  abc \\\n  \"\"\"", "2:1: the closing \"\"\" of a multi-line string goes on a line of its own"},
        {"n \"\"\"\n    a\n  b\n   \"\"\"", "3:1: this line of a multi-line string must start with the closing line's indentation"},
        // Indentation matches code point for code point: a tab is not two spaces.
        {"n \"\"\"\n\ta\n  \"\"\"", "2:1: this line of a multi-line string must start with the closing line's indentation"},
        {"n \"a\x01\"", "1:5: disallowed character U+0001"},
        {"n #\"a\xE2\x80\x8E\"#", "1:6: disallowed character U+200E"},
        {"n \"a\xFF\"", "1:5: invalid UTF-8"},
        {"n \"a\xED\xA0\x80\"", "1:5: invalid UTF-8"},
        {"n \"\xC0\xAF\"", "1:4: invalid UTF-8"},
    });
}

}  // namespace
}  // namespace kdl
