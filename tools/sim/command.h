// The commands of scorvane-sim. A command file registers itself with a static Command object:
//
//     static sim::Command kdl{"kdl", "FILE", "print a KDL document as JSON", runKdl};
//
// and its run function gets the arguments after the command's name, writes to the given streams and
// returns the exit status.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace sim {

using Args = std::vector<std::string>;
using Run = std::function<int(const Args& args, std::ostream& out, std::ostream& err)>;

struct Command {
    Command(std::string name, std::string usage, std::string summary, Run run);
    std::string name;
    std::string usage;
    std::string summary;
    Run run;
};

const std::vector<const Command*>& commands();

// Reads the whole number after the option at args[i] (moving i onto it) into `into` when it lies in
// lo..hi; otherwise says so on `err` as "scorvane-sim: <command>: ..." and returns false.
bool numberOption(const char* command, const Args& args, std::size_t& i, long long lo, long long hi, long long& into,
                  std::ostream& err);

}  // namespace sim
