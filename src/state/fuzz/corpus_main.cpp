// The fuzz target as a regression test: every file of the committed corpus fed to it once.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Takes the place of a fuzzing engine's driver: main reads each regular file lying directly in the
// given folders and hands its raw bytes to the target. A broken check aborts inside the target, so
// the closing line prints only once all inputs got through. No folder exits with 2, and folders
// without files exit with 1.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "sj_state_fuzz_corpus: no corpus folder given; usage: sj_state_fuzz_corpus DIR...\n");
        return 2;
    }
    std::size_t fed = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        // Directory iteration has no set order; sorting keeps the feeding order stable within a
        // folder.
        std::sort(files.begin(), files.end());
        for (const auto& path : files) {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            std::string bytes = text.str();
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++fed;
        }
    }
    if (fed == 0) {
        std::fprintf(stderr, "sj_state_fuzz_corpus: the corpus is empty\n");
        return 1;
    }
    std::printf("%zu passed, 0 failed\n", fed);
    return 0;
}
