// A file name chosen in the window, as the display-free file layer
// (platform/) takes it.
#pragma once

#include <QFile>
#include <QString>
#include <string>

// UTF-8 on Windows, which the file layer turns into the system's wide names
// (QFile::encodeName would give the ANSI code page there, which cannot spell
// every name); the system's own bytes for the name elsewhere.
inline std::string FileLayerPath(const QString& path)
{
#ifdef Q_OS_WIN
    return path.toUtf8().toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}
