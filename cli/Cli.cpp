#include "cli/Cli.h"

#include <algorithm>
#include <cstdio>

#include "model/DrillReader.h"

void ReportError(const std::string& message)
{
    std::fprintf(stderr, "pertolan-cli: %s\n", message.c_str());
}

int UsageError(const char* command, const std::string& message)
{
    ReportError(std::string(command) + ": " + message);
    std::fprintf(stderr, "Try 'pertolan-cli %s --help'.\n", command);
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

bool CliArgs::Has(const std::string& name) const
{
    return std::any_of(flags.begin(), flags.end(), [&](const auto& f) { return f.first == name; });
}

std::string CliArgs::Value(const std::string& name) const
{
    for (const auto& f : flags)
        if (f.first == name)
            return f.second;
    return {};
}

bool ParseArgs(const char* command, const std::vector<std::string>& args,
               const std::vector<std::string>& switches, const std::vector<std::string>& withValue,
               CliArgs& out)
{
    auto listed = [](const std::vector<std::string>& names, const std::string& n) {
        return std::find(names.begin(), names.end(), n) != names.end();
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() < 2 || a[0] != '-') {
            out.positional.push_back(a);
            continue;
        }
        const size_t eq = a.find('=');
        const std::string name = a.substr(0, eq);
        if (eq != std::string::npos && (listed(switches, name) || listed(withValue, name))) {
            out.flags.emplace_back(name, a.substr(eq + 1));
        } else if (listed(switches, a)) {
            out.flags.emplace_back(a, "");
        } else if (listed(withValue, a)) {
            if (i + 1 >= args.size()) {
                UsageError(command, "option " + a + " needs a value");
                return false;
            }
            out.flags.emplace_back(a, args[++i]);
        } else {
            UsageError(command, "unknown option " + a);
            return false;
        }
    }
    return true;
}
