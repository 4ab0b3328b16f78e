// KDL 2.0 documents: the node model every content table and screen document is read through.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kdl {

// One positional argument or property value. Type annotations are kept aside in `type`; no reader of
// the game looks at them.
struct Value {
    enum class Kind { String, Number, Boolean, Null };

    Kind kind = Kind::Null;
    std::string string;          // Kind::String
    double number = 0;           // Kind::Number (also set for integers)
    bool integer = false;        // Kind::Number written without fraction or exponent and fits in int64
    std::int64_t whole = 0;      // Kind::Number when `integer`
    bool boolean = false;        // Kind::Boolean
    std::optional<std::string> type;

    bool isString() const { return kind == Kind::String; }
    bool isNumber() const { return kind == Kind::Number; }
    bool isBoolean() const { return kind == Kind::Boolean; }
    bool isNull() const { return kind == Kind::Null; }

    static Value ofString(std::string s);
    static Value ofNumber(double n);
    static Value ofInteger(std::int64_t n);
    static Value ofBoolean(bool b);
    static Value ofNull();

    friend bool operator==(const Value&, const Value&) = default;
};

struct Node {
    std::string name;
    std::optional<std::string> type;
    std::vector<Value> values;
    // In order of first appearance; a repeated key keeps its position and takes the rightmost value.
    std::vector<std::pair<std::string, Value>> properties;
    std::vector<Node> children;
    int line = 0;    // where the node's name starts, from 1
    int column = 0;  // from 1, counted in code points

    const Value* property(std::string_view key) const;

    friend bool operator==(const Node&, const Node&) = default;
};

struct SyntaxError {
    std::string message;
    int line = 0;    // from 1; 0 when unknown
    int column = 0;  // from 1; 0 when unknown

    friend bool operator==(const SyntaxError&, const SyntaxError&) = default;
};

// A parsed document: the top-level nodes in order, and the syntax errors (empty for a good document).
// A document with errors has an empty `output`.
struct Document {
    std::vector<Node> output;
    std::vector<SyntaxError> errors;
};

// Parses a whole KDL 2.0 document. Never throws; every problem becomes a SyntaxError whose position is
// where its token starts.
Document parse(std::string_view text);

}  // namespace kdl
