// Reading stored JSON by the types of its records: a value of the wrong type or out of range refuses
// the record with a message naming the field, so a bad part falls back to its default.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace state::read {

using Json = nlohmann::json;

// A stored record refused; what() is the reason.
class Rejected : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void reject(const std::string& why) { throw Rejected(why); }

// A whole number (written as an integer, or as a number with no fraction) within [lo, hi].
inline std::int64_t wholeIn(const Json& v, const std::string& name, std::int64_t lo, std::int64_t hi) {
    std::int64_t n = 0;
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) reject(name + ": out of range");
            n = static_cast<std::int64_t>(u);
        } else {
            n = v.get<std::int64_t>();
        }
    } else if (v.is_number_float()) {
        double d = v.get<double>();
        if (!std::isfinite(d) || std::floor(d) != d || d < -9.2e18 || d > 9.2e18) reject(name + ": not a whole number");
        n = static_cast<std::int64_t>(d);
    } else {
        reject(name + ": not a number");
    }
    if (n < lo || n > hi) reject(name + ": out of range");
    return n;
}

inline constexpr std::int64_t INT_MAX_ = std::numeric_limits<std::int32_t>::max();

// How deep a value kept as it stands may nest: the game's own records go a few levels down, and
// anything far deeper would only cost stack every time the run is written.
inline constexpr int MAX_NESTING = 32;
// How deep a whole stored document may nest before it is read at all: copying or writing a value
// recurses once per level.
inline constexpr int MAX_DOCUMENT_NESTING = 64;

// Whether `v` nests no deeper than `limit` levels.
inline bool shallow(const Json& v, int limit = MAX_NESTING) {
    if (!v.is_structured()) return true;
    if (limit <= 0) return false;
    for (const Json& e : v) {
        if (!shallow(e, limit - 1)) return false;
    }
    return true;
}

// A value the run keeps as it stands (the trail's and the wheel's own records).
inline const Json& kept(const Json& v, const std::string& name) {
    if (!shallow(v)) reject(name + ": nested too deep");
    return v;
}

// The fields of one stored object, read by name.
class Object {
public:
    Object(const Json& v, std::string where) : v_(v), where_(std::move(where)) {
        if (!v_.is_object()) reject((where_.empty() ? std::string("run") : where_) + ": not an object");
    }
    const Json& json() const { return v_; }
    const std::string& where() const { return where_; }
    std::string name(const char* field) const { return where_.empty() ? std::string(field) : where_ + "." + field; }

    // A present, non-null field, or null.
    const Json* find(const char* field) const {
        auto it = v_.find(field);
        if (it == v_.end() || it->is_null()) return nullptr;
        return &*it;
    }
    bool has(const char* field) const { return v_.contains(field); }
    const Json& need(const char* field) const {
        const Json* f = find(field);
        if (!f) reject(name(field) + ": missing");
        return *f;
    }

    int integer(const char* field, std::optional<int> fallback = std::nullopt, std::int64_t lo = 0,
                std::int64_t hi = INT_MAX_) const {
        const Json* f = find(field);
        if (!f) {
            if (!fallback) reject(name(field) + ": missing");
            return *fallback;
        }
        return static_cast<int>(wholeIn(*f, name(field), lo, hi));
    }
    std::optional<std::int64_t> optionalWhole(const char* field, std::int64_t lo = 0) const {
        const Json* f = find(field);
        if (!f) return std::nullopt;
        return wholeIn(*f, name(field), lo, 9'000'000'000'000'000LL);
    }
    bool boolean(const char* field, std::optional<bool> fallback = std::nullopt) const {
        const Json* f = find(field);
        if (!f) {
            if (!fallback) reject(name(field) + ": missing");
            return *fallback;
        }
        if (!f->is_boolean()) reject(name(field) + ": not true or false");
        return f->get<bool>();
    }
    std::string text(const char* field, std::optional<std::string> fallback = std::nullopt) const {
        const Json* f = find(field);
        if (!f) {
            if (!fallback) reject(name(field) + ": missing");
            return *fallback;
        }
        if (!f->is_string()) reject(name(field) + ": not a string");
        return f->get<std::string>();
    }
    std::optional<std::string> optionalText(const char* field) const {
        const Json* f = find(field);
        if (!f) return std::nullopt;
        if (!f->is_string()) reject(name(field) + ": not a string");
        return f->get<std::string>();
    }
    // A list field (missing: empty); each element read by `each(element, name)`.
    template <class F>
    void list(const char* field, F each, bool required = false) const {
        const Json* f = find(field);
        if (!f) {
            if (required) reject(name(field) + ": missing");
            return;
        }
        if (!f->is_array()) reject(name(field) + ": not a list");
        for (std::size_t i = 0; i < f->size(); ++i) each((*f)[i], name(field) + "[" + std::to_string(i) + "]");
    }
    std::vector<int> ints(const char* field, std::int64_t lo = 0, std::int64_t hi = INT_MAX_) const {
        std::vector<int> out;
        list(field, [&](const Json& e, const std::string& n) { out.push_back(static_cast<int>(wholeIn(e, n, lo, hi))); });
        return out;
    }
    std::vector<std::string> texts(const char* field) const {
        std::vector<std::string> out;
        list(field, [&](const Json& e, const std::string& n) {
            if (!e.is_string()) reject(n + ": not a string");
            out.push_back(e.get<std::string>());
        });
        return out;
    }

private:
    const Json& v_;
    std::string where_;
};

}  // namespace state::read
