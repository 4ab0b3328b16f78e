/*
 * Builds values that are nothing, a truth, a number, text, a list, a record or a handler, and
 * turns them into truth, text, numbers or JSON much as JavaScript does. Lists, records and
 * handlers sit behind shared pointers to const content, so equality can stop early when two values
 * share it. The readers check the kind first and give an empty result for another one instead of
 * throwing. Text and JSON output recurse through nested values and share one number format, except
 * that JSON writes null for NaN and the infinities.
 */
#include "decl/engine/value.h"

#include <cmath>

#include <fmt/format.h>

namespace engine {

namespace {

// items() and fields() return references, so the empty results for other kinds must outlive the
// call.
const List NO_ITEMS;
const Fields NO_FIELDS;

// Numbers read as the page prints them: whole numbers bare, others in the shortest form that reads
// back the same.
std::string numberText(double n) {
    if (std::isnan(n)) return "NaN";
    if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
    // Catches negative zero too, which would otherwise keep its sign in other formats.
    if (n == 0) return "0";
    if (std::floor(n) == n && std::fabs(n) < 1e15) return std::to_string(static_cast<long long>(n));
    // Whole numbers this large would get an exponent from the plain format; this prints all
    // digits, so 1e20 is a 1 with twenty zeros.
    if (std::floor(n) == n && std::fabs(n) < 1e21) return fmt::format("{:.0f}", n);
    return fmt::format("{}", n);
}

void appendString(std::string& out, std::string_view s) {
    out += '"';
    std::size_t run = 0;  // the start of the characters that need no escape
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        // Bytes of 0x80 and above pass unchanged, which keeps UTF-8 text whole. As signed
        // characters they would be negative and look like control codes.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        // Plain characters are copied a run at a time. For a"b the quote flushes a, writes its
        // escape and starts a new run at b, which the append after the loop adds.
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += fmt::format("\\u{:04x}", c);
        }
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

}  // namespace

Value Value::list(List items) {
    Value v;
    v.v_ = std::make_shared<const List>(std::move(items));
    return v;
}

Value Value::record(Fields fields) {
    Value v;
    v.v_ = std::make_shared<const Fields>(std::move(fields));
    return v;
}

// Each call makes a new shared pointer, and equality goes by that pointer, so two values made from
// the same function are not equal.
Value Value::handler(Handler fn) {
    Value v;
    v.v_ = std::make_shared<const Handler>(std::move(fn));
    return v;
}

Value Value::handler(std::function<void()> fn) {
    return handler(Handler([fn = std::move(fn)](const Value&) { fn(); }));
}

// NaN and empty text are false, but the text "0", an empty list and an empty record are true.
bool Value::truthy() const {
    switch (kind()) {
        case Kind::Nothing: return false;
        case Kind::Truth: return std::get<bool>(v_);
        case Kind::Number: {
            double n = std::get<double>(v_);
            return n != 0 && !std::isnan(n);
        }
        case Kind::Text: return !std::get<std::string>(v_).empty();
        default: return true;
    }
}

std::string Value::text() const {
    switch (kind()) {
        case Kind::Nothing: return {};
        case Kind::Truth: return std::get<bool>(v_) ? "true" : "false";
        case Kind::Number: return numberText(std::get<double>(v_));
        case Kind::Text: return std::get<std::string>(v_);
        case Kind::List: {
            std::string out;
            const List& all = items();
            for (std::size_t i = 0; i < all.size(); ++i) {
                if (i > 0) out += ',';
                // Nested lists flatten, so 1 and a list of 2 and 3 give "1,2,3". An item that is
                // nothing leaves its place empty, as in "1,,2".
                out += all[i].text();
            }
            return out;
        }
        case Kind::Record: return "[object Object]";
        case Kind::Handler: return "function";
    }
    return {};
}

// Text is not parsed: "5" gives NaN like every other kind that is neither a number nor a truth.
double Value::number() const {
    if (kind() == Kind::Number) return std::get<double>(v_);
    if (kind() == Kind::Truth) return std::get<bool>(v_) ? 1 : 0;
    return std::nan("");
}

// With a repeated name the first field wins. The pointer leads into the record's shared content
// and is good only while that lives.
const Value* Value::find(std::string_view name) const {
    if (kind() != Kind::Record) return nullptr;
    for (const auto& [k, v] : *std::get<std::shared_ptr<const Fields>>(v_))
        if (k == name) return &v;
    return nullptr;
}

const Fields& Value::fields() const {
    return kind() == Kind::Record ? *std::get<std::shared_ptr<const Fields>>(v_) : NO_FIELDS;
}

const List& Value::items() const {
    return kind() == Kind::List ? *std::get<std::shared_ptr<const List>>(v_) : NO_ITEMS;
}

const Handler* Value::handlerFn() const {
    return kind() == Kind::Handler ? std::get<std::shared_ptr<const Handler>>(v_).get() : nullptr;
}

void Value::call(const Value& argument) const {
    if (kind() != Kind::Handler) return;
    // A handler may re-render the screen and so drop the last other hold on itself: keep it alive
    // until it returns.
    std::shared_ptr<const Handler> keep = std::get<std::shared_ptr<const Handler>>(v_);
    // The handler may exist and still hold an empty function, and calling that would throw.
    if (keep && *keep) (*keep)(argument);
}

void Value::appendJson(std::string& out) const {
    switch (kind()) {
        // Inside a list a handler still writes null, so the items after it keep their positions.
        case Kind::Nothing:
        case Kind::Handler: out += "null"; break;
        case Kind::Truth: out += std::get<bool>(v_) ? "true" : "false"; break;
        case Kind::Number: {
            double n = std::get<double>(v_);
            out += std::isfinite(n) ? numberText(n) : "null";
            break;
        }
        case Kind::Text: appendString(out, std::get<std::string>(v_)); break;
        case Kind::List: {
            out += '[';
            bool first = true;
            for (const auto& item : items()) {
                if (!first) out += ',';
                first = false;
                item.appendJson(out);
            }
            out += ']';
            break;
        }
        case Kind::Record: {
            out += '{';
            bool first = true;
            for (const auto& [k, v] : fields()) {
                // As JSON.stringify does: functions and undefined leave no trace in a record.
                if (v.kind() == Kind::Handler || v.kind() == Kind::Nothing) continue;
                // The comma depends on what has been written, not on the position, because skipped
                // fields must not leave one behind.
                if (!first) out += ',';
                first = false;
                appendString(out, k);
                out += ':';
                v.appendJson(out);
            }
            out += '}';
            break;
        }
    }
}

std::string Value::json() const {
    std::string out;
    appendJson(out);
    return out;
}

bool operator==(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case Value::Kind::Nothing: return true;
        case Value::Kind::Truth: return std::get<bool>(a.v_) == std::get<bool>(b.v_);
        case Value::Kind::Number: {
            double x = std::get<double>(a.v_), y = std::get<double>(b.v_);
            // NaN counts as equal to NaN here, so a value that stays NaN does not look changed.
            return x == y || (std::isnan(x) && std::isnan(y));
        }
        case Value::Kind::Text: return std::get<std::string>(a.v_) == std::get<std::string>(b.v_);
        case Value::Kind::List: {
            const auto& p = std::get<std::shared_ptr<const List>>(a.v_);
            const auto& q = std::get<std::shared_ptr<const List>>(b.v_);
            // Shared content is equal without a look inside; otherwise the items are compared one
            // by one, down through nested values.
            return p == q || *p == *q;
        }
        case Value::Kind::Record: {
            const auto& p = std::get<std::shared_ptr<const Fields>>(a.v_);
            const auto& q = std::get<std::shared_ptr<const Fields>>(b.v_);
            return p == q || *p == *q;
        }
        case Value::Kind::Handler:
            // Functions have no comparison of their own, so only copies that share one handler are
            // equal.
            return std::get<std::shared_ptr<const Handler>>(a.v_) == std::get<std::shared_ptr<const Handler>>(b.v_);
    }
    return false;
}

}  // namespace engine
