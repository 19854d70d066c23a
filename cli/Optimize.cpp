#include <charconv>
#include <cmath>
#include <cstdio>

#include "cli/Cli.h"
#include "model/DrillWriter.h"
#include "model/Improve.h"
#include "model/JobText.h"
#include "platform/FileIdentity.h"
#include "platform/Numbers.h"

namespace {

const char kCommand[] = "optimize";

// A positive number of seconds, written as a plain decimal.
bool ParseSeconds(const std::string& text, double& seconds)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(seconds) && seconds > 0.0;
}

// In the layout of `info`: label, millimetres, and the saving of the final
// order against the file's.
void PrintTravel(double fileOrder, double greedy, const double* improved, bool complete)
{
    std::string text = "travel in file order  " + FormatC("%16.3f", fileOrder) + " mm\n";
    text += "travel after greedy   " + FormatC("%16.3f", greedy) + " mm\n";
    double last = greedy;
    if (improved) {
        text += "travel improved       " + FormatC("%16.3f", *improved) + " mm\n";
        if (!complete)
            text += "improvement stopped when the time was up\n";
        last = *improved;
    }
    const double saving = fileOrder > 0.0 ? 100.0 * (fileOrder - last) / fileOrder : 0.0;
    text += "saving                " + FormatC("%16.1f", saving) + " %\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
}

} // namespace

int RunOptimize(const std::vector<std::string>& args)
{
    CliArgs parsed;
    if (!ParseArgs(kCommand, args, {"--improve", "--force"}, {"-o"}, parsed))
        return kExitUsage;
    if (parsed.positional.size() != 1)
        return UsageError(kCommand, "expects one input drill file");
    if (!parsed.Has("-o"))
        return UsageError(kCommand, "needs -o OUT, the file to write");
    const std::string in = parsed.positional[0];
    const std::string out = parsed.Value("-o");
    const bool force = parsed.Has("--force");
    const bool improve = parsed.Has("--improve");
    double seconds = 0.0; // no limit
    const std::string budget = parsed.Value("--improve");
    if (improve && !budget.empty() && !ParseSeconds(budget, seconds))
        return UsageError(kCommand, "--improve=SECONDS needs a positive number, not '" + budget + "'");

    CDrillData job;
    if (!LoadJob(in, job))
        return kExitFailed;
    // Refused before any work; the write itself checks again atomically.
    if (!force && IsSameFile(in, out)) {
        ReportError(out + ": is the input file; use --force to replace it");
        return kExitFailed;
    }
    if (NamesNonRegularFile(out)) {
        ReportError(out + ": is not a regular file; it is never replaced");
        return kExitFailed;
    }
    if (!force && PathExists(out)) {
        ReportError(out + ": exists; use --force to replace it");
        return kExitFailed;
    }

    const double fileOrder = JobTravel(job);
    job.OptimizeOrder();
    const double greedy = JobTravel(job);
    bool complete = true;
    if (improve)
        complete = ImproveOrder(job, seconds);
    const double improved = JobTravel(job);

    std::string problem;
    switch (WriteDrillFile(job, out, force, problem)) {
    case WriteResult::Written:
        break;
    case WriteResult::Exists:
        ReportError(out + ": exists; use --force to replace it");
        return kExitFailed;
    case WriteResult::NotRepresentable:
        ReportError(out + ": not written: " + problem);
        return kExitFailed;
    case WriteResult::WriteFailed:
        ReportError(out + ": " + problem);
        return kExitFailed;
    }
    PrintTravel(fileOrder, greedy, improve ? &improved : nullptr, complete);
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}
