// Baking the sound sheets of tools/audio/sheets.kdl: each sheet's sounds rendered with the page's own
// layer renderer at 48 kHz into one WAV file, and the index the page compiles in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "src/audio/render.h"
#include "src/audio/sheets.h"
#include "src/content/content.h"

namespace bake {

// A plan's sheets with their entries' steps and variants; offsets, lengths, gains and hashes are
// filled in by baking. Errors read "tools/audio/sheets.kdl: <where>: <what>; <hint>", all together.
audio::SheetIndex readPlan(std::string_view text, const content::Content& content);

// Renders every entry of `index` (filling in its offsets, lengths, gains and hashes) and writes
// <out>/audio/sfx-baked/<file> for each sheet and the index as C++ source to <out>/sheets_index.cpp.
// Returns the bytes of the sheets.
std::uintmax_t bakeSheets(audio::SheetIndex& index, const content::Content& content, const audio::SampleLookup& samples,
                          const std::filesystem::path& out);

// The index as the C++ source that defines audio::bakedSheets().
std::string indexSource(const audio::SheetIndex& index);

}  // namespace bake
