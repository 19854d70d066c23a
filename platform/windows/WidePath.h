// UTF-8 text as the wide strings of the Windows API, and back.
#pragma once

#include <string>

// False for text that is not UTF-8, or holds a NUL (the system would read
// the name only up to it and name another file).
bool ToWide(const std::string& utf8, std::wstring& wide);
std::string ToUtf8(const std::wstring& wide);
