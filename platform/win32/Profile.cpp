// The settings in the registry, under HKEY_CURRENT_USER\Software.
#include "platform/win32/Win32.h"

#include "platform/window/Profile.h"

namespace {

std::wstring KeyPath(const CString& strCompany, const CString& strApplication, const CString& strSection)
{
    return L"Software\\" + Widen(strCompany) + L"\\" + Widen(strApplication) + L"\\" + Widen(strSection);
}

} // namespace

int CProfile::GetInt(const CString& strSection, const CString& strEntry, int nDefault) const
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath(m_strCompany, m_strApplication, strSection).c_str(), 0,
                      KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return nDefault;
    DWORD dwType = 0;
    DWORD dwValue = 0;
    DWORD cbValue = sizeof(dwValue);
    const LSTATUS status =
        RegQueryValueExW(hKey, Widen(strEntry).c_str(), nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cbValue);
    RegCloseKey(hKey);
    return status == ERROR_SUCCESS && dwType == REG_DWORD && cbValue == sizeof(dwValue) ? int(dwValue) : nDefault;
}

bool CProfile::WriteInt(const CString& strSection, const CString& strEntry, int nValue) const
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, KeyPath(m_strCompany, m_strApplication, strSection).c_str(), 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &hKey, nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD dwValue = DWORD(nValue);
    const LSTATUS status = RegSetValueExW(hKey, Widen(strEntry).c_str(), 0, REG_DWORD,
                                          reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue));
    // Written through, as Qt's settings are synced: the next run reads it.
    const bool bFlushed = status == ERROR_SUCCESS && RegFlushKey(hKey) == ERROR_SUCCESS;
    RegCloseKey(hKey);
    return bFlushed;
}
