#include "platform/windows/WidePath.h"

#include <windows.h>

bool ToWide(const std::string& utf8, std::wstring& wide)
{
    wide.clear();
    if (utf8.find('\0') != std::string::npos || utf8.size() > 0x7fffffff)
        return false;
    if (utf8.empty())
        return true;
    const int size = int(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0)
        return false;
    wide.resize(size_t(length));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, &wide[0], length) == length;
}

std::string ToUtf8(const std::wstring& wide)
{
    if (wide.empty() || wide.size() > 0x7fffffff)
        return std::string();
    const int size = int(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string utf8(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, &utf8[0], length, nullptr, nullptr);
    return utf8;
}
