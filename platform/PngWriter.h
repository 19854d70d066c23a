// Pictures as PNG files: 8-bit RGB, no interlace, zlib-compressed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Receives the bytes of a file piece by piece; false stops the writing.
using ByteSink = std::function<bool(std::string_view)>;

// The PNG file of width x height pixels, each 0x..RRGGBB (the top byte is
// ignored), rows top to bottom, handed to `put` in pieces as it is made:
// the rows are compressed one at a time and the compressed data goes out in
// IDAT chunks of at most kPngChunkBytes, so that beyond the pixels the
// encoder holds a row and a chunk. False when a side is not positive, zlib
// fails or `put` returns false.
constexpr size_t kPngChunkBytes = size_t(1) << 20;
bool WritePng(int width, int height, const uint32_t* pixels, const ByteSink& put);

// The same into `png` (empty on failure), for pictures small enough to hold.
bool EncodePng(int width, int height, const uint32_t* pixels, std::string& png);
