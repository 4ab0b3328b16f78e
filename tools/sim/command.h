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

}  // namespace sim
