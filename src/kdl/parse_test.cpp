/*
 * Checks parse() mostly by table: a pair in an expectCases list holds a document and the text
 * expected of it, either its nodes on one line or a single "line:column: message". Some tests call
 * parse() directly for what such a pair does not show, such as name positions, property lookup, a
 * NUL inside the input and very deep nesting. parse() builds a new parser for each call, so no
 * case depends on one before it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/kdl/test_dump.h"

namespace kdl {
namespace {

using testing::expectCases;

// The line break case goes through LF, CRLF, CR, U+0085, form feed, vertical tab, U+2028 and
// U+2029. Literals are split after some hex escapes because the escape would otherwise take in the
// next character: \x85 followed by the letter e has to be two pieces. An empty children block
// leaves no trace in the expected text, so "a {}" gives "a".
TEST(Parse, NodesEntriesAndChildren) {
    expectCases({
        {"", ""},
        {"\n\n  \t\n", ""},
        {"node", "node"},
        {"a\nb\r\nc\rd\xC2\x85""e\f" "f\v" "g\xE2\x80\xA8h\xE2\x80\xA9i", "a; b; c; d; e; f; g; h; i"},
        {"node 1 \"two\" three key=4", R"(node 1 "two" "three" key=4)"},
        {"node key = 1 other= 2 third =3", "node key=1 other=2 third=3"},
        {"node \"k\"=1 #\"r\"#=2", "node k=1 r=2"},
        {"a; b;c ;d", "a; b; c; d"},
        {"parent {\n  child 1\n  other { deep; }\n}", "parent {child 1; other {deep}}"},
        {"a{b}", "a {b}"},
        {"a 1{b}", "a 1 {b}"},
        {"a \"s\"{b} ; c #true{d}", "a \"s\" {b}; c #true {d}"},
        {"a /* c */ {b}", "a {b}"},
        {"a { b; c }", "a {b; c}"},
        {"a {}\nb { }", "a; b"},
        {"a {\n}\n", "a"},
        {"a { b { c { d } } }", "a {b {c {d}}}"},
        // Arguments and properties may be mixed; properties keep their first place and the rightmost value.
        {"n a=1 x b=2 a=3 y", R"(n "x" "y" a=3 b=2)"},
        {"n\t1\xC2\xA0" "2\xE3\x80\x80" "3", "n 1 2 3"},
    });
}

// An annotation may have space inside its parentheses and after them, and its name may be bare,
// quoted or raw. On a property it belongs to the value, so "k=(t) 1" comes out as k=(t)1.
TEST(Parse, TypeAnnotationsAreKeptAside) {
    expectCases({
        {"(t)node", "(t)node"},
        {"(t) node", "(t)node"},
        {"( t )node", "(t)node"},
        {"(\"a b\")node (u8)1 k=(date)\"2024\" (#\"r\"#)x", R"-((a b)node (u8)1 (r)"x" k=(date)"2024")-"},
        {"n (t) 1", "n (t)1"},
        {"n k=(t) 1", "n k=(t)1"},
    });
}

// A line comment takes its line break along and so ends the node: in the third case the 2 starts a
// new node and is refused at 2:1. In the long slashdash case 1, k=3, (t)5 and 6 are dropped, which
// leaves a 2 j=4.
TEST(Parse, Comments) {
    expectCases({
        {"// only a comment", ""},
        {"a // after a node\nb", "a; b"},
        {"a 1 // the comment ends the node\n2", "2:1: a node name must be a string; quote it: \"2\""},
        {"/* block */ a /* inside */ 1 /* multi\nline */ 2", "a 1 2"},
        {"a /* nested /* comments */ still */ 1", "a 1"},
        {"a/**/1", "a 1"},
        {"/*/ still a comment */ a", "a"},
        {"a /* \xE2\x98\x95 */ 1", "a 1"},
        // Slashdash comments out one node, argument, property or children block.
        {"/-a\nb", "b"},
        {"/- a 1 { b }\nc", "c"},
        {"/-\n  a\nb", "b"},
        {"a { /-b; c }", "a {c}"},
        {"a /-1 2 /-k=3 j=4 /- (t)5 /-\n 6", "a 2 j=4"},
        {"a /- // comment\n 1 2", "a 2"},
        {"a/-1", "a"},
        {"a /-{ b } { c }", "a {c}"},
        {"a { b } /-{ c }", "a {b}"},
        {"a /-{ b } /-{ c }", "a"},
        {"a 1 /-{\n  b\n}\nc", "a 1; c"},
        {"/- kdl-version 2\nnode", "node"},
        {"a { /-b }", "a"},
    });
}

// A backslash may also stand before the first node or at the very end of the text. A document that
// holds only a byte order mark is an empty one.
TEST(Parse, LineContinuationsAndByteOrderMark) {
    expectCases({
        {"a 1 \\\n  2", "a 1 2"},
        {"a \\ // comment\n  1", "a 1"},
        {"a \\   \r\n  k=1", "a k=1"},
        {"a \\ /* c */\n 1", "a 1"},
        {"a 1 \\", "a 1"},
        {"\\\na", "a"},
        {"a \\\n \\\n 1", "a 1"},
        {"\xEF\xBB\xBFnode 1", "node 1"},
        {"\xEF\xBB\xBF", ""},
    });
}

// An error at the end of the text points at the last token, so "a k=" reports the "=" at 1:4,
// while "a k=;" reports the semicolon itself at 1:5. Unclosed strings and comments are reported
// where they open.
TEST(Parse, SyntaxErrorsSayWhereTheirTokenStarts) {
    expectCases({
        {"}", "1:1: unexpected \"}\""},
        {"a }", "1:3: unexpected \"}\""},
        {"a {", "1:3: missing \"}\" for the \"{\" at 1:3"},
        {"a {\n  b 1\n  c 2", "3:5: missing \"}\" for the \"{\" at 1:3"},
        {"a { b { c }", "1:11: missing \"}\" for the \"{\" at 1:3"},
        {"a k=", "1:4: expected a value after ="},
        {"a k=;", "1:5: expected a value after ="},
        {"a k=\n1", "1:5: expected a value after ="},
        {"a k= }", "1:6: expected a value after ="},
        {"a 1=2", "1:3: a property name must be a string; quote it: \"1\""},
        {"a #true=2", "1:3: a property name must be a string; quote it: \"#true\""},
        {"a (t)k=2", "1:3: a type annotation goes on the property's value, as in key=(type)value"},
        {"a k=1=2", "1:6: unexpected \"=\""},
        {"a\"b\"", "1:2: expected a space before this argument or property"},
        {"a \"b\"\"c\"", "1:6: expected a space before this argument or property"},
        {"a 1(t)2", "1:4: expected a space before this argument or property"},
        {"a #\"x\"##", "1:8: expected a space before this argument or property"},
        {"123 a", "1:1: a node name must be a string; quote it: \"123\""},
        {"#null", "1:1: a node name must be a string; quote it: \"#null\""},
        {"=", "1:1: expected a node name, found \"=\""},
        {";", "1:1: expected a node name, found \";\""},
        {"a;;", "1:3: expected a node name, found \";\""},
        {"{ a }", "1:1: expected a node name, found \"{\""},
        {"a [1]", "1:3: unexpected \"[\""},
        {"a /b", "1:3: unexpected \"/\""},
        {"(t", "1:2: expected \")\" to close the type annotation"},
        {"(t a", "1:4: expected \")\" to close the type annotation"},
        {"()a", "1:2: expected a type name, found \")\""},
        {"(1)a", "1:2: a type name must be a string; quote it: \"1\""},
        {"(t)", "1:3: expected a node name"},
        {"(t)(u)a", "1:4: expected a node name, found \"(\""},
        {"a (t)", "1:5: expected a value after the type annotation"},
        {"a (t);", "1:6: expected a value after the type annotation"},
        {"a {} 1", "1:6: arguments and properties go before the children block"},
        {"a {} k=1", "1:6: arguments and properties go before the children block"},
        {"a {} /-1", "1:8: arguments and properties go before the children block"},
        {"a /-{} 1", "1:8: arguments and properties go before the children block"},
        {"a {} {}", "1:6: a node has one children block (comment out the others with /-)"},
        {"a {} b", "1:6: arguments and properties go before the children block"},
        {"/-", "1:1: expected a node after /-"},
        {"/- /- a", "1:4: expected a node name, found \"/\""},
        {"a /-", "1:3: expected an argument, a property or children after /-"},
        {"a /-;", "1:5: expected an argument, a property or children after /-"},
        {"a \\ b", "1:3: a \\ outside a string continues the node on the next line: nothing may follow it but a comment"},
        {"a /* open", "1:3: unclosed comment"},
        {"a /* /* */", "1:3: unclosed comment"},
        {"a\n  b\n    c \"x", "3:7: unclosed string"},
        // Columns count code points, not bytes.
        {"\xE2\x98\x95\xE2\x98\x95 \"x", "1:4: unclosed string"},
        {"caf\xC3\xA9 {\n\xE2\x98\x95 1=2\n}", "2:3: a property name must be a string; quote it: \"1\""},
        // CRLF is one line break.
        {"a\r\nb\r\n  c k=", "3:6: expected a value after ="},
    });
}

// The position is that of the code point itself, even inside a comment. A byte order mark after
// the start of the text is refused. The bytes F4 90 80 80 would encode a value past U+10FFFF, so
// they count as invalid UTF-8.
TEST(Parse, DisallowedCodePointsAnywhere) {
    expectCases({
        {"a\x01", "1:2: disallowed character U+0001"},
        {"a \x7F", "1:3: disallowed character U+007F"},
        {"a // comment \x08\nb", "1:14: disallowed character U+0008"},
        {"a /* \x1B */", "1:6: disallowed character U+001B"},
        {"a \xE2\x80\xAE" "b", "1:3: disallowed character U+202E"},
        {"a \xE2\x81\xA6", "1:3: disallowed character U+2066"},
        {"a\xEF\xBB\xBF", "1:2: disallowed character U+FEFF"},
        {"a \xEF\xBB\xBF", "1:3: disallowed character U+FEFF"},
        {"a b\xFF", "1:4: invalid UTF-8"},
        {"a \xF4\x90\x80\x80", "1:3: invalid UTF-8"},
    });
    // The length is given because a string_view made from the plain literal would stop at the NUL.
    // The five bytes are a, space, NUL, space and b, so the error is at column 3.
    Document d = parse(std::string_view("a \0 b", 5));
    ASSERT_EQ(d.errors.size(), 1u);
    EXPECT_EQ(d.errors[0], (SyntaxError{"disallowed character U+0000", 1, 3}));
}

TEST(Parse, NodesKnowWhereTheirNamesStart) {
    Document d = parse("\xEF\xBB\xBF" "first 1\n  (t)second {\n\t\xE2\x98\x95 third\r\n}\n/- gone\nlast");
    ASSERT_TRUE(d.errors.empty());
    ASSERT_EQ(d.output.size(), 3u);
    EXPECT_EQ(std::pair(d.output[0].line, d.output[0].column), std::pair(1, 1));
    // Two spaces and "(t)" fill columns 1 to 5; the position is that of the name, not of its
    // annotation.
    EXPECT_EQ(std::pair(d.output[1].line, d.output[1].column), std::pair(2, 6));
    const Node& third = d.output[1].children.at(0);
    EXPECT_EQ(third.name, "\xE2\x98\x95");
    // The tab counts as one column, so the name, a single code point of three bytes, starts at the
    // second.
    EXPECT_EQ(std::pair(third.line, third.column), std::pair(3, 2));
    EXPECT_EQ(std::pair(d.output[2].line, d.output[2].column), std::pair(6, 1));
}

TEST(Parse, PropertyLookupAndErrorsLeaveNoOutput) {
    Document d = parse("n a=1 b=\"x\" a=#true");
    ASSERT_TRUE(d.errors.empty());
    const Node& n = d.output[0];
    ASSERT_NE(n.property("a"), nullptr);
    EXPECT_EQ(*n.property("a"), Value::ofBoolean(true));
    EXPECT_EQ(*n.property("b"), Value::ofString("x"));
    EXPECT_EQ(n.property("c"), nullptr);
    // The key stays first although its last value was written after b.
    EXPECT_EQ(n.properties[0].first, "a");

    // The first line is well formed, yet its node goes too once the second line fails.
    Document bad = parse("good 1\nbad k=");
    EXPECT_TRUE(bad.output.empty());
    EXPECT_EQ(bad.errors.size(), 1u);
}

TEST(Parse, HostileInputNeitherCrashesNorHangs) {
    // Opens 100,000 blocks and closes none. The parser has to give up at the 257th instead of
    // recursing for the rest.
    std::string deep = "a ";
    for (int i = 0; i < 100000; ++i) deep += "b {";
    EXPECT_THAT(testing::dump(parse(deep)), ::testing::HasSubstr("children nested more than 256 deep"));
    std::string nested = "a ";
    // 200 blocks stay under the limit of 256, so this document has to parse.
    for (int i = 0; i < 200; ++i) nested += "b {";
    nested += std::string(200, '}');
    EXPECT_TRUE(parse(nested).errors.empty());
    // Every prefix of a valid document parses or fails cleanly.
    std::string doc = "(t)n 1 0x1f -2.5e3 #true #null \"s\\n\" #\"r\"# k=(u)v /-x {\n  c \"\"\"\n  m\n  \"\"\"; /* c */ d\\\n  2\n}";
    ASSERT_TRUE(parse(doc).errors.empty());
    // The results are ignored: the loop only asks that parse() returns for a text cut off at any
    // byte, be it inside a number, a raw string, an escape or a multi-line string.
    for (std::size_t i = 0; i < doc.size(); ++i) parse(doc.substr(0, i));
}

}  // namespace
}  // namespace kdl
