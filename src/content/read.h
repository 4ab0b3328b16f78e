// Reading one node against its record description: every property asked for is checked (type, range,
// choice) and marked as known; whatever the description does not name is reported (or dropped, for a
// loose description). Problems are collected as issues with the path they occurred at.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/content/words.h"
#include "src/kdl/kdl.h"

namespace content {

struct Issue {
    std::string path;  // "start", "children.2.props.text"; empty for an unknown property
    std::string message;
};

// A value's range, inclusive unless open.
struct Range {
    std::optional<double> lo, hi;
    bool loOpen = false, hiOpen = false;
    bool contains(double n) const;
    std::string describe() const;  // "≥ 0", "> 0", "from 3 to 5", "> 0 and ≤ 100"; empty for any
};
Range any();
Range atLeast(double lo);
Range above(double lo);
Range between(double lo, double hi);

// How a value was written, for messages: "abc" quoted, 3, #true, #null.
std::string describeValue(const kdl::Value& value);

class NodeReader {
public:
    // `prefix` is put before every property's path ("children.2.props." for a child node).
    NodeReader(const kdl::Node& node, std::vector<Issue>& issues, std::string prefix = "", bool loose = false);

    const kdl::Node& node() const { return node_; }
    std::string id() const;  // the first positional value (checked by the document reader)
    void fail(std::string path, std::string message);
    bool ok() const { return issues_.size() == issuesAtStart_; }

    // Properties. A required one that is missing is an issue; a wrong one is an issue and yields the
    // default (or an empty value), so reading goes on and every problem is found.
    const kdl::Value* take(std::string_view name);  // marks it known; null when absent
    std::string string(std::string_view name);
    std::string string(std::string_view name, std::string fallback);
    std::optional<std::string> optString(std::string_view name);
    std::string nonEmpty(std::string_view name);
    double number(std::string_view name, Range range = any());
    double number(std::string_view name, Range range, double fallback);
    std::optional<double> optNumber(std::string_view name, Range range = any());
    int integer(std::string_view name, Range range = any());
    int integer(std::string_view name, Range range, int fallback);
    std::optional<int> optInteger(std::string_view name, Range range = any());
    bool boolean(std::string_view name, bool fallback);
    std::string choice(std::string_view name, std::span<const std::string_view> choices);
    std::string choice(std::string_view name, std::span<const std::string_view> choices, std::string fallback);
    std::optional<std::string> optChoice(std::string_view name, std::span<const std::string_view> choices);
    std::string token(std::string_view name);  // a palette token such as "--suit-fruit"
    std::optional<std::string> optToken(std::string_view name);
    // A string checked by `valid`; otherwise the exact `message`.
    std::optional<std::string> pattern(std::string_view name, const std::function<bool(std::string_view)>& valid,
                                       std::string_view message, std::optional<std::string> fallback = std::nullopt,
                                       bool required = true);

    void noChildren();
    // Reports the properties no one asked for (kept quiet for a loose description).
    void finish();

private:
    std::string path(std::string_view name) const { return prefix_ + std::string(name); }
    void wrong(std::string_view name, std::string_view wanted, const kdl::Value& found);
    void missing(std::string_view name, std::string_view wanted);

    const kdl::Node& node_;
    std::vector<Issue>& issues_;
    std::size_t issuesAtStart_;
    std::string prefix_;
    bool loose_;
    std::vector<std::string_view> known_;
};

// Reading a node's children as a word list of one table. `kind` is the word kind as messages name it
// ("symbol word"); a texted list wants a `text` on every word and fills its {0}, {1}... placeholders.
// Bad words are reported at children.<index> and left out.
template <class Id>
struct WordTable {
    std::span<const WordRow<Id>> rows;
    std::string_view kind;
    bool texted = false;
};

struct ReadWord {
    std::size_t row = 0;  // index into the table's rows
    std::vector<double> args;
    std::string text;
};

// The generic part: names each row's word by its row index.
std::vector<ReadWord> readWords(NodeReader& reader, std::span<const std::string_view> names,
                                std::span<const std::pair<std::uint8_t, std::uint8_t>> arity, std::string_view kind,
                                bool texted);

template <class Out, class Id, class Make>
std::vector<Out> readWordList(NodeReader& reader, const WordTable<Id>& table, Make make) {
    std::vector<std::string_view> names;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> arity;
    for (const auto& row : table.rows) {
        names.push_back(row.name);
        arity.emplace_back(row.minArgs, row.maxArgs);
    }
    std::vector<Out> out;
    for (ReadWord& w : readWords(reader, names, arity, table.kind, table.texted)) {
        out.push_back(make(table.rows[w.row].id, w.args, std::move(w.text)));
    }
    return out;
}

// Fills {0}, {1}... with the arguments; a placeholder past the last argument stays and is reported.
std::string fillArguments(std::string_view text, std::span<const double> args, std::vector<std::string>* unknown);

}  // namespace content
