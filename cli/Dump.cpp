#include <memory>

#include "cli/Cli.h"
#include "cli/Progress.h"
#include "excellon/ReadingText.h"
#include "model/JobText.h"

namespace {

struct DumpOptions {
    std::string strFile;
    bool bOptimize = false;
    CReadingChoice reading;
};

int RunDump(const DumpOptions& options)
{
    CDrillData job;
    CExcellonReading reading;
    if (!LoadChosen(options.strFile, options.reading, job, reading))
        return kExitFailed;
    if (options.bOptimize)
        OptimizeShown(job);
    CStandardOutput out;
    const TextSink write = [&out](std::string_view text) { out.Write(text); };
    if (options.reading.m_bAsWindow)
        WriteJobDump(job, write);
    else
        WriteReadingDump(reading, job, write);
    return out.Close() ? kExitOk : kExitFailed;
}

} // namespace

CommandRun DeclareDump(CLI::App& command)
{
    auto options = std::make_shared<DumpOptions>();
    command.add_option("FILE", options->strFile, "the drill file")->required();
    command.add_flag("--optimize", options->bOptimize, "print the points in the greedy drilling order");
    DeclareReadingOptions(command, options->reading);
    return [options] { return RunDump(*options); };
}
