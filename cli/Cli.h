// Shared pieces of pertolan-cli's commands.
#pragma once

#include <string>
#include <vector>

#include "model/DrillData.h"

// Exit statuses, as any Unix tool: 0 done, 1 failed, 2 wrong usage.
enum { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

struct CliCommand {
    const char* name;
    const char* synopsis; // the arguments, for the usage text
    const char* summary;  // one line of what it does
    int (*run)(const std::vector<std::string>& args);
};

// Prints "pertolan-cli: <message>" on standard error.
void ReportError(const std::string& message);

// Prints the usage of one command on standard error and returns kExitUsage.
int UsageError(const char* command, const std::string& message);

// Reads a drill file into the job; on failure reports it, naming the file.
bool LoadJob(const std::string& path, CDrillData& job);

// Splits arguments into positional ones and flags; a flag's value follows it
// (`-o OUT`) or is joined to it (`--improve=10`). Returns false, after
// reporting, on an unknown flag or a missing value.
struct CliArgs {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> flags; // name, value ("" when none)
    bool Has(const std::string& name) const;
    std::string Value(const std::string& name) const;
};
bool ParseArgs(const char* command, const std::vector<std::string>& args,
               const std::vector<std::string>& switches, const std::vector<std::string>& withValue,
               CliArgs& out);

int RunDump(const std::vector<std::string>& args);
int RunInfo(const std::vector<std::string>& args);
int RunRender(const std::vector<std::string>& args);
int RunOptimize(const std::vector<std::string>& args);
