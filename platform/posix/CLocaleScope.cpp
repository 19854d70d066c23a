#include "platform/CLocaleScope.h"

#include <locale.h>

namespace {
locale_t CLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}
} // namespace

CCLocaleScope::CCLocaleScope() : m_pPrevious(uselocale(CLocale())) {}

CCLocaleScope::~CCLocaleScope()
{
    uselocale(static_cast<locale_t>(m_pPrevious));
}
