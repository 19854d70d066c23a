// Settings kept between runs for the user who runs the program: whole
// numbers by section and entry under the application's own key. On Windows
// the registry's HKEY_CURRENT_USER\Software\<company>\<application>\<section>,
// each entry a DWORD value; elsewhere Qt's settings of <company> and
// <application> (on Linux $XDG_CONFIG_HOME, else ~/.config, then
// <company>/<application>.conf, "[section]" and "entry=value").
#pragma once

#include "platform/window/Wnd.h"

class CProfile
{
public:
    CProfile(const CString& strCompany, const CString& strApplication)
        : m_strCompany(strCompany), m_strApplication(strApplication)
    {}

    // The entry's value; nDefault when it was never written or holds no
    // whole number.
    int GetInt(const CString& strSection, const CString& strEntry, int nDefault) const;
    // Stores the value, on the disk before it returns; false when it could
    // not be stored.
    bool WriteInt(const CString& strSection, const CString& strEntry, int nValue) const;

private:
    CString m_strCompany;
    CString m_strApplication;
};
