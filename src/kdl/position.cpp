#include "src/kdl/reader.h"

namespace kdl::detail {

namespace {
// A leading byte order mark is not part of the first line's text.
std::size_t afterBom(std::string_view text) { return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0; }
}  // namespace

LineCounter::LineCounter(std::string_view text) : text_(text), start_(afterBom(text)), offset_(start_) {}

std::pair<int, int> LineCounter::at(std::size_t offset) {
    if (offset > text_.size()) offset = text_.size();
    if (offset < offset_) {
        offset_ = start_;
        line_ = 1;
        column_ = 1;
    }
    std::size_t i = offset_;
    while (i < offset) {
        auto b = static_cast<unsigned char>(text_[i]);
        if (b > '\r' && b != 0xC2 && b != 0xE2) {
            // Plain text: every byte but a UTF-8 continuation starts a code point.
            column_ += (b & 0xC0) != 0x80;
            ++i;
            continue;
        }
        // A CRLF counts as one line break, even when an earlier offset fell between its two bytes.
        if (b == '\n' && i > 0 && text_[i - 1] == '\r') {
            ++i;
            continue;
        }
        if (std::size_t nl = newlineSize(text_, i)) {
            i += nl;
            if (i > offset) i = offset;
            ++line_;
            column_ = 1;
            continue;
        }
        ++column_;
        ++i;
    }
    offset_ = i;
    return {line_, column_};
}

}  // namespace kdl::detail
