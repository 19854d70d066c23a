// Pixels as the window system shows them, for the window tests: a window's
// client area read back from its own device context, or a rectangle of the
// screen, and such a picture saved as a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

struct Capture {
    int nWidth = 0;
    int nHeight = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, rows top to bottom
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(nWidth) + size_t(x)]; }
};

// The client area of a window as its device context holds it.
Capture CaptureClient(HWND hWnd);

// The window's rectangle on the screen, its frame included: what a user
// sees of it.
Capture CaptureScreen(HWND hWnd);

// Writes the picture as a PNG file; false if it cannot.
bool SavePng(const Capture& capture, const std::wstring& path);
