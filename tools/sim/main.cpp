/*
 * Runs a command-line tool whose commands add themselves to a shared list while static objects are
 * built, before main starts. main looks up its first argument in that list and hands the remaining
 * arguments and the standard streams to the match, whose result becomes the exit status. With no
 * command or an unknown one it prints the usage to stderr and returns 2.
 */
#include <algorithm>
#include <charconv>
#include <iostream>

#include "tools/sim/command.h"

namespace sim {

namespace {
// A function-local static is built on first use, so commands in other source files can register
// whatever order their statics are initialised in.
std::vector<const Command*>& registry() {
    static std::vector<const Command*> all;
    return all;
}
}  // namespace

Command::Command(std::string n, std::string u, std::string s, Run r)
    : name(std::move(n)), usage(std::move(u)), summary(std::move(s)), run(std::move(r)) {
    // The list keeps the object's address, so a Command must stay in place for as long as the list
    // is used.
    registry().push_back(this);
}

const std::vector<const Command*>& commands() {
    auto& all = registry();
    std::sort(all.begin(), all.end(), [](const Command* a, const Command* b) { return a->name < b->name; });
    return all;
}

bool numberOption(const char* command, const Args& args, std::size_t& i, long long lo, long long hi, long long& into,
                  std::ostream& err) {
    const std::string& option = args[i];
    if (i + 1 >= args.size()) {
        err << "scorvane-sim: " << command << ": " << option << " needs a number\n";
        return false;
    }
    const std::string& text = args[++i];
    long long n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // Parsing stops at the first character that doesn't fit, so "12x" is caught by the end check
    // and an overflow by ec; `into` keeps its old value.
    if (ec != std::errc() || end != text.data() + text.size() || n < lo || n > hi) {
        err << "scorvane-sim: " << command << ": " << option << " takes a whole number from " << lo << " to " << hi
            << ", not \"" << text << "\"\n";
        return false;
    }
    into = n;
    return true;
}

}  // namespace sim

namespace {
void usage(std::ostream& out) {
    out << "usage: scorvane-sim COMMAND [ARGS]\n\ncommands:\n";
    for (const sim::Command* c : sim::commands()) {
        out << "  " << c->name << (c->usage.empty() ? "" : " ") << c->usage << "\n      " << c->summary << "\n";
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "help") {
        usage(argc < 2 ? std::cerr : std::cout);
        return argc < 2 ? 2 : 0;
    }
    std::string name = argv[1];
    for (const sim::Command* c : sim::commands()) {
        if (c->name == name) return c->run(sim::Args(argv + 2, argv + argc), std::cout, std::cerr);
    }
    std::cerr << "scorvane-sim: unknown command \"" << name << "\"\n";
    usage(std::cerr);
    return 2;
}
