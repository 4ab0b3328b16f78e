// Tests only: a parsed document written back as one short line, so that a table of cases can say what
// each document means: `node 1 2.5 "text" key=#true {child; other}`; `(type)` before annotated names and
// values, an error as `L:C: message`.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "src/kdl/kdl.h"

namespace kdl::testing {

inline std::string dumpString(const std::string& s) {
    std::string out(1, '"');
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            out += fmt::format("\\u{{{:x}}}", c);
        } else {
            out += char(c);
        }
    }
    out += '"';
    return out;
}

inline std::string dumpValue(const Value& v) {
    std::string type = v.type ? fmt::format("({})", *v.type) : "";
    switch (v.kind) {
        case Value::Kind::String: return type.append(dumpString(v.string));
        case Value::Kind::Boolean: return type.append(v.boolean ? "#true" : "#false");
        case Value::Kind::Null: return type.append("#null");
        case Value::Kind::Number: break;
    }
    if (v.integer) return type.append(std::to_string(v.whole));
    if (std::isnan(v.number)) return type.append("#nan");
    if (std::isinf(v.number)) return type.append(v.number > 0 ? "#inf" : "#-inf");
    std::string n = fmt::format("{}", v.number);
    if (n.find_first_of(".e") == std::string::npos) n += ".0";
    return type.append(n);
}

inline std::string dumpNodes(const std::vector<Node>& nodes);

inline std::string dumpNode(const Node& node) {
    std::string out = node.type ? fmt::format("({}){}", *node.type, node.name) : node.name;
    for (const Value& v : node.values) out += fmt::format(" {}", dumpValue(v));
    for (const auto& [key, v] : node.properties) out += fmt::format(" {}={}", key, dumpValue(v));
    if (!node.children.empty()) out += fmt::format(" {{{}}}", dumpNodes(node.children));
    return out;
}

inline std::string dumpNodes(const std::vector<Node>& nodes) {
    std::string out;
    for (const Node& n : nodes) out += fmt::format("{}{}", out.empty() ? "" : "; ", dumpNode(n));
    return out;
}

inline std::string dump(const Document& d) {
    if (!d.errors.empty()) return fmt::format("{}:{}: {}", d.errors[0].line, d.errors[0].column, d.errors[0].message);
    return dumpNodes(d.output);
}

// One row of a parsing table: a document and what it means, as dump() writes it.
struct Case {
    const char* kdl;
    const char* expected;
};

inline void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(dump(parse(c.kdl)), c.expected) << "document: " << c.kdl;
    }
}

}  // namespace kdl::testing
