#include "platform/CLocaleScope.h"

#include <clocale>
#include <cstring>
#include <locale.h>

// The C library's printf (mingw's own, correctly rounded) takes its decimal
// point from the locale of the calling thread once the thread has a locale
// of its own.
CCLocaleScope::CCLocaleScope() : m_nThreadMode(_configthreadlocale(_ENABLE_PER_THREAD_LOCALE)), m_strPrevious()
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    if (previous && std::strlen(previous) < sizeof m_strPrevious)
        std::strcpy(m_strPrevious, previous);
    std::setlocale(LC_NUMERIC, "C");
}

CCLocaleScope::~CCLocaleScope()
{
    if (m_strPrevious[0])
        std::setlocale(LC_NUMERIC, m_strPrevious);
    _configthreadlocale(m_nThreadMode);
}
