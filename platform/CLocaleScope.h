// While a CCLocaleScope lives, the C library formats numbers for this thread
// in the C locale, whatever the process's locale is; the thread's previous
// locale comes back when it ends.
#pragma once

class CCLocaleScope
{
public:
    CCLocaleScope();
    ~CCLocaleScope();
    CCLocaleScope(const CCLocaleScope&) = delete;
    CCLocaleScope& operator=(const CCLocaleScope&) = delete;

private:
#ifdef _WIN32
    int m_nThreadMode;      // as _configthreadlocale gave it
    char m_strPrevious[64]; // the thread's LC_NUMERIC before, "" when unknown
#else
    void* m_pPrevious; // the thread's locale_t before
#endif
};
