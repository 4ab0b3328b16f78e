// The page's shell in native builds: a stand-in that keeps what it was asked and answers the sections
// a test put there.
#include "src/platform/shell.h"

namespace platform::shell {

bool ask(std::string_view what) {
    testing::asked().emplace_back(what);
    return true;
}

void diagnostics(std::function<void(std::vector<Section>)> done) { done(testing::sections()); }

namespace testing {

std::vector<std::string>& asked() {
    static std::vector<std::string> log;
    return log;
}

std::vector<Section>& sections() {
    static std::vector<Section> answer;
    return answer;
}

}  // namespace testing

}  // namespace platform::shell
