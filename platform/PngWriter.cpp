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
bool PutChunk(const ByteSink& put, const char type[4], const unsigned char* data, size_t size)
{
    std::vector<unsigned char> head;
    PutU32(head, static_cast<uint32_t>(size));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0L, head.data() + 4, 4);
    if (size > 0)
        crc = crc32(crc, data, static_cast<uInt>(size));
    std::vector<unsigned char> tail;
    PutU32(tail, static_cast<uint32_t>(crc));
    auto bytes = [](const unsigned char* p, size_t n) { return std::string_view(reinterpret_cast<const char*>(p), n); };
    return put(bytes(head.data(), head.size())) && (size == 0 || put(bytes(data, size))) &&
           put(bytes(tail.data(), tail.size()));
}

// zlib's deflate stream, ended however the encoding ends.
class CDeflate
{
public:
    z_stream m_z{};
    bool m_bReady = false;
    // Level 1: on these pictures (a plain background, lines, squares) it is
    // 4 to 5 times faster than zlib's default 6 for files 1.7 times larger;
    // Z_RLE, which finds only runs of one byte, is no faster and larger still
    // (measured in bench/README.md). The same zlib version gives the same
    // bytes, however the rows are fed to it.
    CDeflate() { m_bReady = deflateInit(&m_z, 1) == Z_OK; }
    ~CDeflate()
    {
        if (m_bReady)
            deflateEnd(&m_z);
    }
    CDeflate(const CDeflate&) = delete;
    CDeflate& operator=(const CDeflate&) = delete;
};

} // namespace

bool WritePng(int width, int height, const uint32_t* pixels, const ByteSink& put)
{
    if (width <= 0 || height <= 0)
        return false;
    CDeflate deflater;
    if (!deflater.m_bReady)
        return false;
    z_stream& z = deflater.m_z;

    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    PutU32(header, static_cast<uint32_t>(width));
    PutU32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter set, no interlace
    if (!put(std::string_view(reinterpret_cast<const char*>(kSignature), sizeof kSignature)) ||
        !PutChunk(put, "IHDR", header.data(), header.size()))
        return false;

    std::vector<unsigned char> chunk(kPngChunkBytes);
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    // Runs deflate over what it was given; a full chunk goes out as an IDAT.
    auto pump = [&](int flush) {
        for (;;) {
            const int status = deflate(&z, flush);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                return false;
            if (z.avail_out == 0) {
                if (!PutChunk(put, "IDAT", chunk.data(), chunk.size()))
                    return false;
                z.next_out = chunk.data();
                z.avail_out = static_cast<uInt>(chunk.size());
                continue;
            }
            if (flush == Z_FINISH ? status == Z_STREAM_END : z.avail_in == 0)
                return true;
        }
    };
    // Each row: filter type 0 (none), then R, G, B per pixel.
    std::vector<unsigned char> row(1 + size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        const uint32_t* source = pixels + size_t(y) * size_t(width);
        row[0] = 0;
        for (int x = 0; x < width; ++x) {
            row[1 + 3 * size_t(x)] = static_cast<unsigned char>(source[x] >> 16);
            row[2 + 3 * size_t(x)] = static_cast<unsigned char>(source[x] >> 8);
            row[3 + 3 * size_t(x)] = static_cast<unsigned char>(source[x]);
        }
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        if (!pump(Z_NO_FLUSH))
            return false;
    }
    if (!pump(Z_FINISH))
        return false;
    const size_t left = chunk.size() - z.avail_out;
    return (left == 0 || PutChunk(put, "IDAT", chunk.data(), left)) && PutChunk(put, "IEND", nullptr, 0);
}

bool EncodePng(int width, int height, const uint32_t* pixels, std::string& png)
{
    png.clear();
    const bool written = WritePng(width, height, pixels, [&](std::string_view piece) {
        png.append(piece);
        return true;
    });
    if (!written)
        png.clear();
    return written;
}
