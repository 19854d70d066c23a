#include "excellon/FileText.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The bytes looked at to tell UTF-16 without a byte-order mark.
const size_t kSampleBytes = 4096;

uint32_t Unit(const unsigned char* p, bool bigEndian)
{
    return bigEndian ? uint32_t(p[0]) << 8 | p[1] : uint32_t(p[1]) << 8 | p[0];
}

void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::string& out, uint32_t c, bool bigEndian)
{
    auto unit = [&](uint32_t u) {
        const char high = char(u >> 8), low = char(u & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    if (c < 0x10000) {
        unit(c);
    } else {
        c -= 0x10000;
        unit(0xD800 | c >> 10);
        unit(0xDC00 | (c & 0x3FF));
    }
}

// The UTF-8 of UTF-16 text; false for an odd length or unpaired surrogates.
bool FromUtf16(const unsigned char* p, size_t size, bool bigEndian, std::string& out)
{
    if (size % 2 != 0)
        return false;
    out.reserve(size / 2 + size / 8);
    for (size_t i = 0; i < size; i += 2) {
        uint32_t c = Unit(p + i, bigEndian);
        if (c >= 0xDC00 && c < 0xE000)
            return false;
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 2 >= size)
                return false;
            const uint32_t low = Unit(p + i + 2, bigEndian);
            if (low < 0xDC00 || low >= 0xE000)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        AppendUtf8(out, c);
    }
    return true;
}

// UTF-16 without a byte-order mark: in the sample, no NUL where the
// characters' low bytes are and NULs in three quarters or more of the high
// bytes' places, as ASCII text gives.
bool LooksLikeUtf16(const unsigned char* p, size_t size, bool bigEndian)
{
    const size_t pairs = std::min(size, kSampleBytes) / 2;
    if (pairs < 2)
        return false;
    size_t highZeros = 0;
    for (size_t i = 0; i < pairs; ++i) {
        const unsigned char high = p[2 * i + (bigEndian ? 0 : 1)], low = p[2 * i + (bigEndian ? 1 : 0)];
        if (low == 0)
            return false;
        highZeros += high == 0;
    }
    return highZeros * 4 >= pairs * 3;
}

bool Contains(std::string_view text, const char* what)
{
    return text.find(what) != std::string_view::npos;
}

} // namespace

ETextEncoding DecodeFileText(CFileBytes& bytes)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.Data());
    const size_t size = bytes.Size();
    ETextEncoding encoding = ETextEncoding::Utf8;
    if (size >= 2 && p[0] == 0xFF && p[1] == 0xFE)
        encoding = ETextEncoding::Utf16LE;
    else if (size >= 2 && p[0] == 0xFE && p[1] == 0xFF)
        encoding = ETextEncoding::Utf16BE;
    else if (LooksLikeUtf16(p, size, false))
        encoding = ETextEncoding::Utf16LE;
    else if (LooksLikeUtf16(p, size, true))
        encoding = ETextEncoding::Utf16BE;
    if (encoding == ETextEncoding::Utf8)
        return encoding;
    std::string text;
    if (!FromUtf16(p, size, encoding == ETextEncoding::Utf16BE, text))
        return ETextEncoding::Utf8;
    bytes.Assign(text.data(), text.size());
    return encoding;
}

std::string EncodeFileText(ETextEncoding encoding, std::string text)
{
    if (encoding == ETextEncoding::Utf8)
        return text;
    const bool bigEndian = encoding == ETextEncoding::Utf16BE;
    std::string out;
    out.reserve(text.size() * 2);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        // Decoded from UTF-16, the text is well-formed UTF-8.
        const unsigned char b = p[i];
        const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        uint32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        for (int k = 1; k < length && i + size_t(k) < text.size(); ++k)
            c = c << 6 | (p[i + size_t(k)] & 0x3F);
        AppendUtf16(out, c, bigEndian);
        i += size_t(length);
    }
    return out;
}

const char* EncodingName(ETextEncoding encoding)
{
    switch (encoding) {
    case ETextEncoding::Utf16LE:
        return "UTF-16 text (little-endian)";
    case ETextEncoding::Utf16BE:
        return "UTF-16 text (big-endian)";
    case ETextEncoding::Utf8:
        break;
    }
    return "UTF-8 text";
}

size_t Utf8BomLength(const char* data, size_t size)
{
    return size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

bool LooksLikeGerber(const char* data, size_t size)
{
    const std::string_view text(data, std::min(size, size_t(1) << 16));
    return Contains(text, "%FSLA") || Contains(text, "%FSTA") || Contains(text, "%FSLI") || Contains(text, "%FSTI") ||
           Contains(text, "%MOMM*%") || Contains(text, "%MOIN*%") || Contains(text, "%ADD");
}

bool HasLoneCarriageReturns(const char* data, size_t size)
{
    return std::memchr(data, '\r', size) && !std::memchr(data, '\n', size);
}
