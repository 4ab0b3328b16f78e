// sj-art: the art build. Usage: sj-art --top <source tree> --out <build/native/art> [--cache DIR] [--jobs N]
// [--no-sheets]
#include <iostream>
#include <string>

#include "tools/art/build.h"

// Options may come in any order, and a repeated one takes its last value. Wrong usage exits with
// 2; otherwise the exit code is what runBuild returns.
int main(int argc, char** argv) {
    art::BuildOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Captures i by reference, so taking a value also moves the loop past it: for "--jobs 4"
        // at 1, i becomes 2 and the loop goes on at 3.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "sj-art: " << a << " wants a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--top") o.top = next();
        else if (a == "--out") o.out = next();
        else if (a == "--cache") o.cache = next();
        else if (a == "--emoji") o.emojiDir = next();
        else if (a == "--jobs") o.jobs = std::atoi(next().c_str());
        else if (a == "--no-sheets") o.sheets = false;
        else {
            std::cerr << "sj-art: unknown argument " << a << "; usage: sj-art --top DIR --out DIR [--cache DIR] [--emoji DIR] [--jobs N] [--no-sheets]\n";
            return 2;
        }
    }
    if (o.top.empty() || o.out.empty()) {
        std::cerr << "sj-art: usage: sj-art --top DIR --out DIR [--cache DIR] [--emoji DIR] [--jobs N] [--no-sheets]\n";
        return 2;
    }
    // Waits until the loop is over, because --top may come after other options.
    if (o.emojiDir.empty()) o.emojiDir = o.top + "/node_modules/fluentui-emoji/icons/flat";
    return art::runBuild(o, std::cout, std::cerr);
}
