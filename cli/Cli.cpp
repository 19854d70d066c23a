#include "cli/Cli.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/DrillReader.h"
#include "platform/FileIdentity.h"
#include "platform/Numbers.h"

void ReportError(const std::string& message)
{
    std::fprintf(stderr, "pertolan-cli: %s\n", message.c_str());
}

int UsageError(const std::string& command, const std::string& message)
{
    ReportError(command + ": " + message);
    std::fprintf(stderr, "Try 'pertolan-cli %s --help'.\n", command.c_str());
    return kExitUsage;
}

bool LoadJob(const std::string& path, CDrillData& job)
{
    switch (ReadDrillFile(job, path)) {
    case ReadResult::Read:
        return true;
    case ReadResult::CannotOpen:
        ReportError(path + ": cannot open file");
        return false;
    case ReadResult::ReadFailed:
        ReportError(path + ": cannot read file");
        return false;
    }
    return false;
}

bool OutputAllowed(const std::string& in, const std::string& out, bool force, bool inputReplaceable)
{
    if (IsSameFile(in, out) && !(force && inputReplaceable)) {
        ReportError(out + (inputReplaceable ? ": is the input file; use --force to replace it"
                                            : ": is the input file; it is never replaced"));
        return false;
    }
    if (NamesNonRegularFile(out)) {
        ReportError(out + ": is not a regular file; it is never replaced");
        return false;
    }
    if (!force && PathExists(out)) {
        ReportError(out + ": exists; use --force to replace it");
        return false;
    }
    return true;
}

std::string FormatSaving(double fileOrder, double last)
{
    if (!std::isfinite(fileOrder) || !std::isfinite(last))
        return "";
    const double saving = fileOrder > 0.0 ? 100.0 * (fileOrder - last) / fileOrder : 0.0;
    return "saving                " + FormatC("%16.1f", saving) + " %\n";
}

void CStandardOutput::Write(std::string_view text)
{
    if (m_nError != 0 || text.empty())
        return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        m_nError = errno != 0 ? errno : EIO;
}

bool CStandardOutput::Close(const std::string& done)
{
    errno = 0;
    if (std::fflush(stdout) != 0 && m_nError == 0)
        m_nError = errno != 0 ? errno : EIO;
    errno = 0;
    if (std::fclose(stdout) != 0 && m_nError == 0)
        m_nError = errno != 0 ? errno : EIO;
    if (m_nError == 0)
        return true;
    const std::string failure = std::string("cannot write standard output: ") + std::strerror(m_nError);
    ReportError(done.empty() ? failure : done + ": " + failure);
    return false;
}
