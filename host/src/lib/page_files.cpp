/*
 * Looks up a page file by its exact path in a table and unpacks its Brotli data into a string.
 */
#include "host/src/lib/page_files.h"

#include <algorithm>

#include <brotli/decode.h>

namespace host {

// The table must be sorted by path in byte order, because the search is binary.
const PageFile* findPageFile(PageTable table, std::string_view path) {
    auto it = std::lower_bound(table.begin(), table.end(), path,
                               [](const PageFile& file, std::string_view p) { return file.path < p; });
    return it != table.end() && it->path == path ? &*it : nullptr;
}

std::optional<std::string> decompress(const PageFile& file) {
    std::string out(file.size, '\0');
    std::size_t size = out.size();
    auto result = BrotliDecoderDecompress(file.compressedSize, file.compressed, &size,
                                          reinterpret_cast<std::uint8_t*>(out.data()));
    // The size goes in as room and comes back as bytes written, so a stream shorter than the
    // recorded size is refused too.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file.size) return std::nullopt;
    return out;
}

}  // namespace host
