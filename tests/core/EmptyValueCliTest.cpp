// An empty value is never taken for an option left out: every option of
// every command, as the parser declares them (so an option added later is
// covered too), refuses "--name ''" and "--name=" with a usage error naming
// it, and nothing is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "cli/CommandLine.h"

namespace {

const char kInput[] = "M48\nMETRIC,TZ\nT1C0.800\n%\nT1\nX10.0Y10.0\nX20.0Y5.0\nM30\n";

// One command's arguments that run to success: its positional files the
// input, a required -o a new file.
std::vector<std::string> WorkingArguments(const CLI::App& command, const std::string& in, const std::string& out)
{
    std::vector<std::string> args = {CLI_PATH, command.get_name()};
    for (const CLI::Option* option : command.get_options()) {
        if (!option->nonpositional())
            args.push_back(in);
        else if (option->get_required())
            args.insert(args.end(), {option->get_name(), out});
    }
    return args;
}

struct EmptyCase {
    std::string command, option;
    std::vector<std::string> args;
};

// For every option of every command: the option given an empty value in
// each spelling (and in the one a flag has, "--name="), after arguments
// that otherwise work.
std::vector<EmptyCase> EmptyCases(const std::string& in, const std::string& out)
{
    CCommandLine line;
    const CLI::App& app = line.m_app;
    std::vector<EmptyCase> cases;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        const std::vector<std::string> working = WorkingArguments(*command, in, out);
        for (const CLI::Option* option : command->get_options()) {
            if (!option->nonpositional() || option->get_name() == "--help")
                continue;
            std::vector<std::string> names = option->get_snames();
            for (std::string& name : names)
                name = "-" + name;
            for (const std::string& name : option->get_lnames()) {
                names.push_back("--" + name);
                std::vector<std::string> args = working;
                args.push_back("--" + name + "=");
                cases.push_back({command->get_name(), "--" + name, args});
            }
            if (option->get_items_expected_max() == 0)
                continue; // a flag: "--force ''" is an empty argument, tested below
            for (const std::string& name : names) {
                std::vector<std::string> args = working;
                // A required option given twice is taken at its last.
                args.insert(args.end(), {name, ""});
                cases.push_back({command->get_name(), name, args});
            }
        }
    }
    return cases;
}

} // namespace

TEST(EmptyValueCli, EveryOptionRefusesAnEmptyValueInBothSpellings)
{
    CScratchDir dir;
    const std::string in = dir.Write("in.drl", kInput);
    const std::string out = dir.Path() + "/out";
    const std::vector<EmptyCase> cases = EmptyCases(in, out);
    // Every command has its reading options, --progress and --quiet; gcode
    // has a dozen of its own.
    ASSERT_GT(cases.size(), 50u);
    for (const EmptyCase& c : cases) {
        std::string shown;
        for (size_t i = 1; i < c.args.size(); ++i)
            shown += " '" + c.args[i] + "'";
        const ProcessResult run = RunProgram(c.args);
        EXPECT_EQ(run.status, 2) << shown << "\n" << run.err;
        EXPECT_NE(run.err.find("pertolan-cli: " + c.command + ": option " + c.option + " needs a value"),
                  std::string::npos)
            << shown << "\n"
            << run.err;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"in.drl"}) << shown;
    }
}

// The arguments the cases build on work, so each refusal above is the
// empty value's.
TEST(EmptyValueCli, TheArgumentsAroundTheEmptyValuesWork)
{
    CCommandLine line;
    const CLI::App& app = line.m_app;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        CScratchDir dir;
        const std::string in = dir.Write("in.drl", kInput);
        const ProcessResult run = RunProgram(WorkingArguments(*command, in, dir.Path() + "/out"));
        EXPECT_EQ(run.status, 0) << command->get_name() << ": " << run.err;
    }
}

// An empty file name, or an empty argument after a flag, is a usage error
// too, not a file that cannot be opened.
TEST(EmptyValueCli, EmptyArgumentsAreUsageErrors)
{
    CScratchDir dir;
    const std::string in = dir.Write("in.drl", kInput);
    const std::string out = dir.Path() + "/out.ngc";
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"info", ""}, "an empty argument after info"},
        {{"gcode", "", "-o", out}, "an empty argument after gcode"},
        {{"gcode", in, "-o", out, "--force", ""}, "an empty argument after --force"},
        {{"optimize", in, "-o", out, "--improve", ""}, "an empty argument after --improve"},
        {{"gcode", "-o", out, "--", ""}, "an empty argument after --"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {CLI_PATH};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult run = RunProgram(args);
        EXPECT_EQ(run.status, 2) << c.message << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"in.drl"}) << c.message;
    }
}
