// The settings in Qt's native format: an INI file on Linux.
#include <QSettings>

#include "platform/window/Profile.h"

namespace {

QString Key(const CString& strSection, const CString& strEntry)
{
    return QString::fromStdString(strSection) + QLatin1Char('/') + QString::fromStdString(strEntry);
}

} // namespace

int CProfile::GetInt(const CString& strSection, const CString& strEntry, int nDefault) const
{
    const QSettings settings(QString::fromStdString(m_strCompany), QString::fromStdString(m_strApplication));
    bool bNumber = false;
    const int nValue = settings.value(Key(strSection, strEntry)).toInt(&bNumber);
    return bNumber ? nValue : nDefault;
}

bool CProfile::WriteInt(const CString& strSection, const CString& strEntry, int nValue) const
{
    QSettings settings(QString::fromStdString(m_strCompany), QString::fromStdString(m_strApplication));
    settings.setValue(Key(strSection, strEntry), nValue);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
