// Writes pictures as PNG files: 8-bit RGB, no interlace, zlib-compressed.
#pragma once

#include <cstdint>
#include <string>

// Writes width x height pixels, each 0x..RRGGBB (the top byte is ignored),
// rows top to bottom, to path. False if the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels);
