/*
 * Turns pixel images into WebP and back, hashes bytes, and stores raw pixels in files. Images are
 * held as premultiplied ARGB while WebP carries straight alpha, so the encoder converts on the way
 * in and the decoder multiplies again on the way out. saveRaw() and loadRaw() share one layout,
 * width, height and then pixels, and go through writeBytes() and readBytes().
 */
#include "tools/art/encode.h"

#include <glib.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace art {

std::vector<uint8_t> encodeWebp(const Image& img, float quality) {
    WebPConfig config;
    if (!WebPConfigInit(&config)) throw std::runtime_error("webp: the library does not match its headers");
    config.quality = quality;
    config.method = 4;
    config.alpha_quality = 90;
    // Transparent pixels keep no colour: smaller pages, and the pictures' edges are premultiplied on upload.
    config.exact = 0;
    config.use_sharp_yuv = 1;
    WebPPicture pic;
    if (!WebPPictureInit(&pic)) throw std::runtime_error("webp: picture init failed");
    // Set before the import so that the picture stays ARGB; the sharp YUV conversion asked for
    // above then happens inside WebPEncode.
    pic.use_argb = 1;
    pic.width = img.w;
    pic.height = img.h;
    std::vector<uint8_t> rgba = straightRgba(img);
    if (!WebPPictureImportRGBA(&pic, rgba.data(), img.w * 4)) {
        WebPPictureFree(&pic);
        throw std::runtime_error("webp: out of memory importing a page");
    }
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    pic.writer = WebPMemoryWrite;
    pic.custom_ptr = &writer;
    bool ok = WebPEncode(&config, &pic);
    int code = pic.error_code;
    WebPPictureFree(&pic);
    if (!ok) {
        WebPMemoryWriterClear(&writer);
        throw std::runtime_error("webp: encoding a " + std::to_string(img.w) + " x " + std::to_string(img.h) +
                                 " page failed (error " + std::to_string(code) + ")");
    }
    // The writer owns its memory, so the bytes are copied out before it is cleared.
    std::vector<uint8_t> out(writer.mem, writer.mem + writer.size);
    WebPMemoryWriterClear(&writer);
    return out;
}

bool decodeWebp(const std::vector<uint8_t>& data, Image& out) {
    int w = 0, h = 0;
    uint8_t* rgba = WebPDecodeRGBA(data.data(), data.size(), &w, &h);
    if (!rgba) return false;
    out.w = w;
    out.h = h;
    out.px.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < out.px.size(); ++i) {
        uint32_t r = rgba[i * 4], g = rgba[i * 4 + 1], b = rgba[i * 4 + 2], a = rgba[i * 4 + 3];
        // Adding 127 rounds to the nearest value: 201 at alpha 100 is 78.82 and gives 79. A full
        // 255 gives exactly the alpha, so no channel exceeds it.
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
        out.px[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    WebPFree(rgba);
    return true;
}

std::string sha256(const void* data, size_t size) {
    GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(sum, static_cast<const guchar*>(data), static_cast<gssize>(size));
    // The string belongs to the checksum and must be copied before the free.
    std::string out = g_checksum_get_string(sum);
    g_checksum_free(sum);
    return out;
}

bool readBytes(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool writeBytes(const std::string& path, const void* data, size_t size) {
    // Written aside and renamed, so an interrupted build never leaves half a file under the real name.
    std::string tmp = path + ".part";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

bool loadRaw(const std::string& path, Image& out) {
    std::vector<uint8_t> bytes;
    if (!readBytes(path, bytes) || bytes.size() < 8) return false;
    int32_t w, h;
    std::memcpy(&w, bytes.data(), 4);
    std::memcpy(&h, bytes.data() + 4, 4);
    // The size must match exactly: 2 x 3 pixels need 8 + 24 = 32 bytes. Widening w before
    // multiplying avoids int overflow, and out is untouched when the check fails.
    if (w <= 0 || h <= 0 || bytes.size() != 8 + static_cast<size_t>(w) * h * 4) return false;
    out.w = w;
    out.h = h;
    out.px.resize(static_cast<size_t>(w) * h);
    std::memcpy(out.px.data(), bytes.data() + 8, out.px.size() * 4);
    return true;
}

bool saveRaw(const std::string& path, const Image& img) {
    // px must hold w * h pixels, or loadRaw() will refuse the file.
    std::vector<uint8_t> bytes(8 + img.px.size() * 4);
    int32_t w = img.w, h = img.h;
    std::memcpy(bytes.data(), &w, 4);
    std::memcpy(bytes.data() + 4, &h, 4);
    std::memcpy(bytes.data() + 8, img.px.data(), img.px.size() * 4);
    return writeBytes(path, bytes.data(), bytes.size());
}

}  // namespace art
