#include <cstdio>

#include "cli/Cli.h"
#include "model/JobText.h"

int RunDump(const std::vector<std::string>& args)
{
    CliArgs parsed;
    if (!ParseArgs("dump", args, {"--optimize"}, {}, parsed))
        return kExitUsage;
    if (parsed.positional.size() != 1)
        return UsageError("dump", "expects one drill file");
    CDrillData job;
    if (!LoadJob(parsed.positional[0], job))
        return kExitFailed;
    if (parsed.Has("--optimize"))
        job.OptimizeOrder();
    const std::string text = FormatJobDump(job);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}
