#include "cli/CommandLine.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "cli/Cli.h"
#include "cli/Progress.h"
#include "platform/Terminal.h"

namespace {

const CliCommand kCommands[] = {
    {"dump", "print the tools, points, box and travel of a drill file", DeclareDump},
    {"info", "per-tool holes and travel, and the travel saved by optimising", DeclareInfo},
    {"render", "draw the layout preview of a drill file as a PNG picture", DeclareRender},
    {"optimize", "write IN to OUT with its holes in a shorter drilling order", DeclareOptimize},
    {"gcode", "write IN's holes, optimised, as a G-code program for a CNC", DeclareGCode},
};

// CLI11's help layout, but a flag that takes an optional value reads as
// "--improve[=SECONDS]": its default (the "{unlimited}" in its declared name)
// is for the parser, and its option text is written right after the name.
class CHelpFormatter : public CLI::Formatter
{
public:
    std::string make_option_name(const CLI::Option* option, bool positional) const override
    {
        std::string name = CLI::Formatter::make_option_name(option, positional);
        for (size_t brace; (brace = name.find('{')) != std::string::npos;)
            name.erase(brace, name.find('}', brace) - brace + 1);
        return name;
    }
    std::string make_option_opts(const CLI::Option* option) const override
    {
        const std::string& text = option->get_option_text();
        if (text.rfind("[=", 0) == 0)
            return text;
        return CLI::Formatter::make_option_opts(option);
    }
};

// The parser's own error, said as the commands say theirs: the command's
// name, the message, and where its help is.
int ReportParseError(const CLI::App& app, const CLI::ParseError& error)
{
    std::string command;
    for (const CLI::App* sub : app.get_subcommands())
        command = sub->get_name();
    if (command.empty()) {
        ReportError(error.what());
        WriteAboveProgress("Try 'pertolan-cli --help'.\n");
        return kExitUsage;
    }
    return UsageError(command, error.what());
}

// "--improve=" names a value and gives none. The parser would take it as the
// bare flag (for --improve: no time limit), so it is refused before parsing.
bool FindEmptyValue(int argc, char** argv, std::string& option)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--")
            return false;
        if (arg.size() > 3 && arg.rfind("--", 0) == 0 && arg.back() == '=') {
            option = arg;
            return true;
        }
    }
    return false;
}

} // namespace

int RunCommandLine(int argc, char** argv)
{
    CLI::App app("Reads Excellon drill files as they say themselves (or, with --as-window, as the "
                 "Pertolan window does), and optimises their drilling order.",
                 "pertolan-cli");
    app.formatter(std::make_shared<CHelpFormatter>());
    // On Windows CLI11 would take "/name" for an option, and so an absolute
    // path; options are "--name" on every system. Subcommands copy this.
    app.allow_windows_style_options(false);
    app.require_subcommand(1);
    app.footer("'pertolan-cli COMMAND --help' shows one command's options.\n"
               "Exit status: 0 done, 1 failed, 2 wrong usage.");
    std::map<const CLI::App*, CommandRun> runs;
    CProgressChoice progress;
    for (const CliCommand& c : kCommands) {
        CLI::App* sub = app.add_subcommand(c.name, c.summary);
        sub->footer("Exit status: 0 done, 1 failed, 2 wrong usage.");
        runs[sub] = c.declare(*sub);
        DeclareProgressOptions(*sub, progress);
    }
    if (argc < 2) {
        std::fputs(app.help().c_str(), stderr);
        return kExitUsage;
    }
    std::string empty;
    if (FindEmptyValue(argc, argv, empty))
        return UsageError(argv[1], "option " + empty + " needs a value after '='");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help); // the help of the command named, on standard output
    } catch (const CLI::ParseError& error) {
        return ReportParseError(app, error);
    }
    for (const CLI::App* sub : app.get_subcommands()) {
        CProgressDisplay display(ChooseProgressShow(IsTerminal(stderr), progress.m_bProgress, progress.m_bQuiet),
                                 stderr);
        SetProgressDisplay(&display);
        SilenceWarnings(progress.m_bQuiet);
        const int status = runs[sub]();
        SetProgressDisplay(nullptr);
        return status;
    }
    return kExitUsage; // not reached: one command is required
}
