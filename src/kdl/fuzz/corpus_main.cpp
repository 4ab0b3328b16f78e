// A fuzz target as a regression test: every file of the committed corpus fed to it once. Shared by the
// fuzz targets of every library; the program's own name heads its messages.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    std::string name = std::filesystem::path(argv[0]).filename().string();
    if (argc < 2) {
        std::fprintf(stderr, "%s: no corpus folder given; usage: %s DIR...\n", name.c_str(), name.c_str());
        return 2;
    }
    std::size_t fed = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(argv[i], error)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        if (error) {
            std::fprintf(stderr, "%s: cannot read the corpus folder %s: %s; check the path\n", name.c_str(), argv[i],
                         error.message().c_str());
            return 2;
        }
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
        std::fprintf(stderr, "%s: the corpus is empty; seed it with fuzz/run.sh\n", name.c_str());
        return 1;
    }
    std::printf("%zu passed, 0 failed\n", fed);
    return 0;
}
