// embed-page: the build step that carries the page inside the desktop host.
//
//   embed-page page <page folder> <out.cpp> <out.bin>
//     compresses every file of the folder with brotli into out.bin and writes the table of paths and
//     offsets to out.cpp, which pulls out.bin in with .incbin. Files already compressed by the last run
//     (same content) are reused, and outputs are rewritten only when they change, so an unchanged page
//     costs no rebuild.
//   embed-page script <function> <file.js> <out.cpp>
//     writes host::<function>() returning the script's text and its base64 SHA-256 digest.
#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

// Carries a message meant for the user. It is not a std::exception, so main catches it on its own.
struct Failure {
    std::string message;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure{fmt::format("cannot read {}", path.string())};
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

// Only a missing file gives nullopt; one that is there but cannot be read still throws.
std::optional<std::string> readIfPresent(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    return readFile(path);
}

// Writes only when the content differs, so the build sees an unchanged output as up to date.
void writeIfChanged(const fs::path& path, const std::string& content) {
    // A missing file gives nullopt, which equals no string, so even empty content is written the
    // first time.
    if (readIfPresent(path) == content) return;
    // The content goes to a temporary file beside the target, which is renamed once it is closed,
    // so a write that stops halfway leaves no half-written output under the final name.
    auto temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out) throw Failure{fmt::format("cannot write {}", temp.string())};
    }
    fs::rename(temp, path);
}

std::string sha256Hex(const std::string& data) {
    // GLib allocates the string, so it is copied and then freed with g_free.
    gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(data.data()), data.size());
    std::string out(hex);
    g_free(hex);
    return out;
}

std::string sha256Base64(const std::string& data) {
    GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(sum, reinterpret_cast<const guchar*>(data.data()), static_cast<gssize>(data.size()));
    guint8 digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(sum, digest, &length);
    g_checksum_free(sum);
    // Encodes the 32 raw digest bytes, not their hex form, which gives 44 characters.
    gchar* text = g_base64_encode(digest, length);
    std::string out(text);
    g_free(text);
    return out;
}

// A C++ string literal holding exactly these bytes.
std::string literal(std::string_view bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            // Ends the line of source and opens a new literal; the compiler joins neighbours into
            // one.
            out += "\\n\"\n    \"";
        } else if (c >= 0x20 && c < 0x7f && c != '?') {
            out += static_cast<char>(c);
        } else {
            // Always three octal digits, the most such an escape can hold, so a digit that follows
            // is not taken into it: byte E9 and then "1" give \3511. A question mark comes here
            // too, since two of them could begin a trigraph.
            out += fmt::format("\\{:03o}", c);
        }
    }
    return out + "\"";
}

std::string compress(const std::string& data) {
    // The best ratio for what is small; big media files are already dense and would only cost time.
    int quality = data.size() < (1u << 20) ? BROTLI_MAX_QUALITY : 9;
    std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 64, '\0');
    // Goes in as the room in the buffer and comes back as the length of the stream, to which the
    // string is then cut.
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(quality, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, data.size(),
                               reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data()))) {
        throw Failure{"brotli could not compress a page file"};
    }
    out.resize(size);
    return out;
}

struct Entry {
    std::string path;  // "/index.html"
    // Taken of the uncompressed file, as is `size`.
    std::string digest;
    std::size_t size = 0;
    std::string compressed;
};

// The last run's compressed streams by content digest: "<digest> <offset> <length> <size>" lines beside
// the blob.
std::map<std::string, std::string> previousStreams(const fs::path& blobPath) {
    std::map<std::string, std::string> streams;
    auto cachePath = blobPath;
    cachePath += ".index";
    auto index = readIfPresent(cachePath);
    auto blob = readIfPresent(blobPath);
    // Without both files nothing can be reused, and every page file is compressed.
    if (!index || !blob) return streams;
    std::istringstream lines(*index);
    std::string digest;
    std::size_t offset, length, size;
    while (lines >> digest >> offset >> length >> size) {
        // A line that points past the end of the blob is skipped, so its file is compressed again.
        // The key is the content alone, so a renamed file still finds its stream.
        if (offset + length <= blob->size()) streams[digest] = blob->substr(offset, length);
    }
    return streams;
}

// Lists the files, compresses them in parallel, lays the streams out in one blob and writes the
// outputs. A page file that cannot be read or compressed stops the run before anything is written.
int embedPage(const fs::path& pageDir, const fs::path& outCpp, const fs::path& outBin) {
    std::error_code ec;
    if (!fs::is_directory(pageDir, ec)) {
        throw Failure{fmt::format("the page folder {} is missing; build the page first (scripts/build.sh web)",
                                  pageDir.string())};
    }
    if (!fs::is_regular_file(pageDir / "index.html", ec)) {
        throw Failure{fmt::format("the page folder {} has no index.html; build the page first (scripts/build.sh web)",
                                  pageDir.string())};
    }
    std::vector<Entry> entries;
    for (const auto& item : fs::recursive_directory_iterator(pageDir)) {
        if (!item.is_regular_file()) continue;
        auto relative = fs::relative(item.path(), pageDir).generic_string();
        entries.push_back({"/" + relative, "", 0, ""});
    }
    // Directory order can differ between runs; a fixed order keeps the outputs the same when the
    // page is.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });

    auto previous = previousStreams(outBin);
    std::atomic<std::size_t> next{0};
    std::vector<std::string> errors(entries.size());
    // Each thread takes the next free index from the atomic counter, so an entry and its error
    // slot belong to one thread and need no lock; `previous` is only read.
    auto work = [&] {
        for (std::size_t i; (i = next++) < entries.size();) {
            try {
                auto data = readFile(pageDir / entries[i].path.substr(1));
                auto& e = entries[i];
                e.size = data.size();
                e.digest = sha256Hex(data);
                auto found = previous.find(e.digest);
                e.compressed = found != previous.end() ? found->second : compress(data);
            } catch (const Failure& f) {
                // Kept until the threads are joined, because an exception that leaves a
                // std::thread ends the program.
                errors[i] = f.message;
            }
        }
    };
    std::vector<std::thread> workers;
    // hardware_concurrency may return 0 when it does not know; the clamp then gives one thread.
    unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    for (unsigned t = 0; t < count; ++t) workers.emplace_back(work);
    for (auto& w : workers) w.join();
    for (const auto& error : errors) {
        if (!error.empty()) throw Failure{error};
    }

    std::string blob, index, table;
    for (const auto& e : entries) {
        // Each stream starts on an 8-byte boundary; the padding is never read.
        blob.resize((blob.size() + 7) / 8 * 8, '\0');
        // blob.size() is this stream's offset, so both lines come before the append. After 13
        // bytes, for example, the padding above has moved it to 16.
        index += fmt::format("{} {} {} {}\n", e.digest, blob.size(), e.compressed.size(), e.size);
        table += fmt::format("    {{{}, sj_page_blob + {}, {}, {}}},\n", literal(e.path), blob.size(), e.compressed.size(), e.size);
        blob += e.compressed;
    }
    // An absolute path, so that .incbin finds the blob whatever folder the compiler runs in.
    std::string binName = fs::absolute(outBin).string();
    std::string escaped;
    for (char c : binName) {
        if (c == '"' || c == '\\') escaped += '\\';
        escaped += c;
    }
    // The blob's digest in the text makes out.cpp change whenever the blob does; otherwise new
    // bytes with the same sizes would leave it untouched and the build would not take them in.
    // Doubled braces come out single.
    auto cpp = fmt::format(
        "// Generated by tools/embed-page from the page's files; edits are lost on the next build.\n"
        "// {} files, {} bytes compressed; blob digest {}\n"
        "#include \"host/src/lib/page_files.h\"\n\n"
        "__asm__(\".section .rodata.sj_page,\\\"a\\\",@progbits\\n\"\n"
        "        \".balign 16\\n\"\n"
        "        \".hidden sj_page_blob\\n\"\n"
        "        \".global sj_page_blob\\n\"\n"
        "        \"sj_page_blob:\\n\"\n"
        "        \".incbin \\\"{}\\\"\\n\"\n"
        "        \".byte 0\\n\"\n"
        "        \".previous\\n\");\n\n"
        "extern \"C\" const std::uint8_t sj_page_blob[];\n\n"
        "namespace host {{\n\nnamespace {{\n\nconst PageFile FILES[] = {{\n{}}};\n\n}}  // namespace\n\n"
        "PageTable builtInPage() {{ return FILES; }}\n\n}}  // namespace host\n",
        entries.size(), blob.size(), sha256Hex(blob), escaped, table);
    // The blob goes first, so that it is in place when a changed out.cpp is compiled.
    writeIfChanged(outBin, blob);
    auto cachePath = outBin;
    cachePath += ".index";
    writeIfChanged(cachePath, index);
    writeIfChanged(outCpp, cpp);
    return 0;
}

// The digest is taken of the same bytes the literal holds, and sizeof SOURCE - 1 leaves out only
// the closing zero, so text and digest match even if the script contains zero bytes.
int embedScript(const std::string& function, const fs::path& script, const fs::path& outCpp) {
    auto source = readFile(script);
    auto cpp = fmt::format(
        "// Generated by tools/embed-page from {}; edits are lost on the next build.\n"
        "#include \"host/src/lib/bridge.h\"\n\n"
        "namespace host {{\n\n"
        "InjectedScript {}() {{\n"
        "    static constexpr char SOURCE[] =\n    {};\n"
        "    return {{std::string_view(SOURCE, sizeof SOURCE - 1), \"{}\"}};\n"
        "}}\n\n}}  // namespace host\n",
        script.filename().string(), function, literal(source), sha256Base64(source));
    writeIfChanged(outCpp, cpp);
    return 0;
}

}  // namespace

// Exit code 2 means wrong usage; both kinds of exception print their message and end in 1.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 4 && args[0] == "page") return embedPage(args[1], args[2], args[3]);
        if (args.size() == 4 && args[0] == "script") return embedScript(args[1], args[2], args[3]);
        std::fprintf(stderr,
                     "embed-page: usage: embed-page page <page folder> <out.cpp> <out.bin> | "
                     "embed-page script <function> <file.js> <out.cpp>\n");
        return 2;
    } catch (const Failure& f) {
        std::fprintf(stderr, "embed-page: %s\n", f.message.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "embed-page: %s\n", e.what());
    }
    return 1;
}
