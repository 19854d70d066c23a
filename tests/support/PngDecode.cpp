#include "tests/support/PngDecode.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef PERTOLAN_LIBPNG
#include <png.h>
#else
#include <zlib.h>
#endif

namespace {

DecodedPng Fail(const std::string& why)
{
    DecodedPng png;
    png.error = why;
    return png;
}

#ifndef PERTOLAN_LIBPNG

uint32_t U32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

int Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

#endif

} // namespace

#ifdef PERTOLAN_LIBPNG

// libpng, the reference decoder, judges wherever it is at hand.
DecodedPng DecodePng(const std::string& text)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, text.data(), text.size()))
        return Fail(std::string("libpng: ") + image.message);
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return Fail(std::string("libpng: ") + image.message);
    DecodedPng png;
    png.width = int(image.width);
    png.height = int(image.height);
    png.pixels.reserve(size_t(image.width) * image.height);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        png.pixels.push_back(RGB(rgb[i], rgb[i + 1], rgb[i + 2]));
    png.ok = true;
    return png;
}

#else

DecodedPng DecodePng(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (text.size() < 8 || std::memcmp(bytes, kSignature, 8) != 0)
        return Fail("no PNG signature");
    DecodedPng png;
    std::vector<unsigned char> packed;
    bool ended = false;
    for (size_t at = 8; !ended;) {
        if (at + 12 > text.size())
            return Fail("truncated chunk");
        const uint32_t length = U32(bytes + at);
        if (length > text.size() - at - 12)
            return Fail("chunk longer than the file");
        const std::string type(text, at + 4, 4);
        const unsigned char* data = bytes + at + 8;
        if (crc32(0L, bytes + at + 4, length + 4) != U32(data + length))
            return Fail("bad CRC in " + type);
        if (type == "IHDR") {
            png.width = static_cast<int>(U32(data));
            png.height = static_cast<int>(U32(data + 4));
            if (length != 13 || data[8] != 8 || data[9] != 2 || data[12] != 0)
                return Fail("not 8-bit RGB without interlace");
        } else if (type == "IDAT") {
            packed.insert(packed.end(), data, data + length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    if (png.width <= 0 || png.height <= 0)
        return Fail("no picture size");
    const size_t stride = size_t(png.width) * 3;
    std::vector<unsigned char> raw((stride + 1) * png.height);
    uLongf rawSize = raw.size();
    if (uncompress(raw.data(), &rawSize, packed.data(), packed.size()) != Z_OK || rawSize != raw.size())
        return Fail("bad image data");
    std::vector<unsigned char> prev(stride, 0), row(stride);
    png.pixels.reserve(size_t(png.width) * png.height);
    for (int y = 0; y < png.height; ++y) {
        const unsigned char* in = raw.data() + (stride + 1) * y;
        const int filter = in[0];
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= 3 ? row[i - 3] : 0, b = prev[i], c = i >= 3 ? prev[i - 3] : 0;
            const int predictor = filter == 0   ? 0
                                  : filter == 1 ? a
                                  : filter == 2 ? b
                                  : filter == 3 ? (a + b) / 2
                                                : Paeth(a, b, c);
            if (filter > 4)
                return Fail("unknown row filter");
            row[i] = static_cast<unsigned char>(in[1 + i] + predictor);
        }
        for (int x = 0; x < png.width; ++x)
            png.pixels.push_back(RGB(row[3 * x], row[3 * x + 1], row[3 * x + 2]));
        prev.swap(row);
    }
    png.ok = true;
    return png;
}

#endif
