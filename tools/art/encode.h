// Encoding atlas pages as WebP, content hashes for page names and the raster cache.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/art/raster.h"

namespace art {

// Lossy WebP with alpha at the given quality (0..100). Throws std::runtime_error when libwebp fails.
std::vector<uint8_t> encodeWebp(const Image& img, float quality);

// Decodes a WebP back into premultiplied ARGB (for tests and the contact sheet's check).
bool decodeWebp(const std::vector<uint8_t>& data, Image& out);

// SHA-256 in hex of some bytes.
std::string sha256(const void* data, size_t size);
inline std::string sha256(const std::string& s) { return sha256(s.data(), s.size()); }

// The raster cache: raw pixels by key. False when absent or unreadable.
bool loadRaw(const std::string& path, Image& out);
bool saveRaw(const std::string& path, const Image& img);

bool readBytes(const std::string& path, std::vector<uint8_t>& out);
bool writeBytes(const std::string& path, const void* data, size_t size);

}  // namespace art
