// The C library's strtod in the C locale, whatever locale the process runs
// under: the reference that the number tests and the plain reader hold the
// program's own reading against.
#pragma once

#include <clocale>
#include <cstdlib>
#include <locale.h>

inline double StrtodInC(const char* text, char** end)
{
#ifdef _WIN32
    static const _locale_t c = _create_locale(LC_ALL, "C");
    return _strtod_l(text, end, c);
#else
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(text, end, c);
#endif
}
