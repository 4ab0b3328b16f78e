/*
 * Builds values by filling in one kind's fields and leaving the rest at their defaults, and finds
 * a node's property by key.
 */
#include "src/kdl/kdl.h"

namespace kdl {

Value Value::ofString(std::string s) {
    Value v;
    v.kind = Kind::String;
    v.string = std::move(s);
    return v;
}

Value Value::ofNumber(double n) {
    Value v;
    v.kind = Kind::Number;
    v.number = n;
    return v;
}

Value Value::ofInteger(std::int64_t n) {
    Value v;
    v.kind = Kind::Number;
    // Beyond 2^53 this may round; `whole` stays exact.
    v.number = double(n);
    v.integer = true;
    v.whole = n;
    return v;
}

Value Value::ofBoolean(bool b) {
    Value v;
    v.kind = Kind::Boolean;
    v.boolean = b;
    return v;
}

Value Value::ofNull() { return Value{}; }

// The result points into this node's properties and must not outlive them.
const Value* Node::property(std::string_view key) const {
    for (const auto& [name, value] : properties) {
        if (name == key) return &value;
    }
    return nullptr;
}

}  // namespace kdl
