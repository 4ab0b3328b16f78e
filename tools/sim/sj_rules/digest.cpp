// "rules-digest": the digest of a script of rules actions, as the page's "rules-digest" call answers.
#include <ostream>

#include "src/rules/rules.h"
#include "tools/sim/command.h"

namespace {

int digestCommand(const sim::Args& args, std::ostream& out, std::ostream& err) {
    std::string script;
    for (const std::string& a : args) script += a + " ";
    try {
        out << rules::playScript(script) << "\n";
    } catch (const std::exception& e) {
        err << "scorvane-sim: rules-digest: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

const sim::Command command{"rules-digest", "SCRIPT...", "play a script of rules actions (seed 7 fight 0 spin fire best...) and print the run's digest",
                           digestCommand};

}  // namespace
