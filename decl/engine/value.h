// The data a screen hands the engine: a small dynamic value, as a controller builds it from the
// stores. A value is nothing (undefined), a truth, a number, a text, a list, a record of named values
// in their written order, or a handler the engine calls on input. Lists and records are shared and
// never changed once built, so copying a value is cheap and identity means "unchanged".
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class Value;
using List = std::vector<Value>;
using Field = std::pair<std::string, Value>;
using Fields = std::vector<Field>;
// What a handler receives: nothing for a tap or hold, a truth for a hover, a fraction for a slide,
// "left" or "right" for a swipe.
using Handler = std::function<void(const Value&)>;

class Value {
public:
    enum class Kind : std::uint8_t { Nothing, Truth, Number, Text, List, Record, Handler };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int n) : v_(static_cast<double>(n)) {}
    Value(long n) : v_(static_cast<double>(n)) {}
    Value(long long n) : v_(static_cast<double>(n)) {}
    Value(double n) : v_(n) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}

    static Value list(List items);
    static Value record(Fields fields);
    static Value handler(Handler fn);
    // A handler that ignores what it is given: a tap or a hold.
    static Value handler(std::function<void()> fn);

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isNothing() const { return kind() == Kind::Nothing; }
    bool isHandler() const { return kind() == Kind::Handler; }
    bool isRecord() const { return kind() == Kind::Record; }
    bool isList() const { return kind() == Kind::List; }
    bool isText() const { return kind() == Kind::Text; }
    bool isNumber() const { return kind() == Kind::Number; }

    // As a condition reads it: nothing, false, 0, NaN and the empty text are false.
    bool truthy() const;
    // As a label shows it: nothing is empty, numbers without a needless fraction ("3", "0.5").
    std::string text() const;
    double number() const;  // NaN unless a number (or a truth: 1 or 0)

    // A record's field; null when absent (or not a record). A field holding nothing is present.
    const Value* find(std::string_view name) const;
    bool has(std::string_view name) const { return find(name) != nullptr; }
    const Fields& fields() const;  // empty unless a record
    const List& items() const;     // empty unless a list
    // Calls a handler; does nothing for anything else.
    void call(const Value& argument = {}) const;
    const Handler* handlerFn() const;

    // The value as JSON, as the page would serialise the same data: handlers are left out of records
    // and are null in lists; NaN and infinities are null. Texts are escaped.
    void appendJson(std::string& out) const;
    std::string json() const;

    // Deep equality; handlers are equal only to themselves (the same shared function).
    friend bool operator==(const Value& a, const Value& b);

private:
    using Storage = std::variant<std::monostate, bool, double, std::string, std::shared_ptr<const List>,
                                 std::shared_ptr<const Fields>, std::shared_ptr<const Handler>>;
    Storage v_;
};

// Shorthand for a record: record({{"label", "SPIN"}, {"tap", Value::handler(spin)}}).
inline Value record(Fields fields) { return Value::record(std::move(fields)); }
inline Value list(List items) { return Value::list(std::move(items)); }

}  // namespace engine
