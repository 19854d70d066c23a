#include "platform/PngWriter.h"

#include <vector>

#include <zlib.h>

namespace {

void PutU32(std::vector<unsigned char>& out, uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

// A chunk: length, type, data, CRC-32 of type and data.
void PutChunk(std::vector<unsigned char>& out, const char type[4], const unsigned char* data, size_t size)
{
    PutU32(out, static_cast<uint32_t>(size));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(size + 4));
    PutU32(out, static_cast<uint32_t>(crc));
}

} // namespace

bool EncodePng(int width, int height, const uint32_t* pixels, std::string& png)
{
    png.clear();
    if (width <= 0 || height <= 0)
        return false;
    // Each row: filter type 0 (none), then R, G, B per pixel.
    const size_t rowBytes = 1 + size_t(width) * 3;
    std::vector<unsigned char> raw(rowBytes * height);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = raw.data() + rowBytes * y;
        row[0] = 0;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * width + x];
            row[1 + 3 * x] = static_cast<unsigned char>(p >> 16);
            row[2 + 3 * x] = static_cast<unsigned char>(p >> 8);
            row[3 + 3 * x] = static_cast<unsigned char>(p);
        }
    }
    // Level 1: on these pictures (a plain background, lines, squares) it is
    // 4 to 5 times faster than zlib's default 6 for files 1.7 times larger;
    // Z_RLE, which finds only runs of one byte, is no faster and larger still
    // (measured in bench/README.md). The same zlib version gives the same bytes.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 1) != Z_OK)
        return false;

    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    PutU32(header, static_cast<uint32_t>(width));
    PutU32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter set, no interlace
    PutChunk(out, "IHDR", header.data(), header.size());
    PutChunk(out, "IDAT", packed.data(), packedSize);
    PutChunk(out, "IEND", nullptr, 0);
    png.assign(reinterpret_cast<const char*>(out.data()), out.size());
    return true;
}
