// Reads PNG files: with libpng, the reference decoder, where the build found
// it; elsewhere (the cross builds) with a reader of our own that takes 8-bit
// RGB without interlace (what our writer makes, and what most tools make of
// an opaque picture), checking every chunk's CRC.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Raster.h"

struct DecodedPng {
    bool ok = false;
    std::string error;
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels; // rows top to bottom
    COLORREF At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

DecodedPng DecodePng(const std::string& bytes);
