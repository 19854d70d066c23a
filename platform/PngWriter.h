// Pictures as PNG files: 8-bit RGB, no interlace, zlib-compressed.
#pragma once

#include <cstdint>
#include <string>

// The bytes of a PNG file of width x height pixels, each 0x..RRGGBB (the top
// byte is ignored), rows top to bottom. Made in memory, so that the file can
// be written in one step (WriteFileAtomically). False, with `png` empty,
// when a side is not positive or zlib fails.
bool EncodePng(int width, int height, const uint32_t* pixels, std::string& png);
