#include "tests/win32/ScreenCapture.h"

#include <cstdio>

#include "platform/PngWriter.h"

namespace {

// Copies w x h pixels at (x, y) of the device context into a 32-bit DIB.
Capture CopyFrom(HDC hSource, int x, int y, int w, int h)
{
    Capture capture;
    if (w <= 0 || h <= 0)
        return capture;
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    const HDC hMemory = CreateCompatibleDC(hSource);
    const HBITMAP hBitmap = CreateDIBSection(hMemory, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    const HGDIOBJ hOld = SelectObject(hMemory, hBitmap);
    BitBlt(hMemory, 0, 0, w, h, hSource, x, y, SRCCOPY);
    GdiFlush();
    capture.nWidth = w;
    capture.nHeight = h;
    const auto* pPixels = static_cast<const uint32_t*>(pBits);
    capture.pixels.assign(pPixels, pPixels + size_t(w) * size_t(h));
    for (uint32_t& p : capture.pixels)
        p &= 0x00FFFFFF;
    SelectObject(hMemory, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hMemory);
    return capture;
}

} // namespace

Capture CaptureClient(HWND hWnd)
{
    RECT rc;
    GetClientRect(hWnd, &rc);
    const HDC hDC = GetDC(hWnd);
    Capture capture = CopyFrom(hDC, 0, 0, rc.right, rc.bottom);
    ReleaseDC(hWnd, hDC);
    return capture;
}

Capture CaptureScreen(HWND hWnd)
{
    RECT rc;
    GetWindowRect(hWnd, &rc);
    const HDC hScreen = GetDC(nullptr);
    Capture capture = CopyFrom(hScreen, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    ReleaseDC(nullptr, hScreen);
    return capture;
}

bool SavePng(const Capture& capture, const std::wstring& path)
{
    std::string png;
    if (!EncodePng(capture.nWidth, capture.nHeight, capture.pixels.data(), png))
        return false;
    FILE* pFile = _wfopen(path.c_str(), L"wb");
    if (!pFile)
        return false;
    const bool bWritten = std::fwrite(png.data(), 1, png.size(), pFile) == png.size();
    return std::fclose(pFile) == 0 && bWritten;
}
