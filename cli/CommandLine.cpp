#include "cli/CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/Progress.h"
#include "platform/Terminal.h"

namespace {

const CliCommand kCommands[] = {
    {"dump", "print the tools, points, box and travel of a drill file", DeclareDump},
    {"info", "per-tool holes and travel, and the travel saved by optimising", DeclareInfo},
    {"render", "draw a drill file as a PNG picture, Y up (or the window's preview)", DeclareRender},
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

// Edits (a letter put in, left out, changed, or two swapped) that turn one
// word into the other.
size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// "; did you mean 'NAME'?" for the name nearest `word`, when it is near
// enough to be a slip (a third of the word at most), or "".
std::string DidYouMean(const std::string& word, const std::vector<std::string>& names)
{
    std::string best;
    size_t bestDistance = std::max<size_t>(1, word.size() / 3) + 1;
    for (const std::string& name : names) {
        const size_t distance = EditDistance(word, name);
        if (distance < bestDistance) {
            best = name;
            bestDistance = distance;
        }
    }
    return best.empty() ? "" : "; did you mean '" + best + "'?";
}

// The long names of a command's options, as "--name".
std::vector<std::string> OptionNames(const CLI::App& command)
{
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options())
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
    return names;
}

// The parser's own error, said as the commands say theirs: the command's
// name, the message, and where its help is. An unknown option is named as
// one, with the nearest option's name when it looks like a slip.
int ReportParseError(const CLI::App& app, const CLI::ParseError& error)
{
    const CLI::App* command = nullptr;
    for (const CLI::App* sub : app.get_subcommands())
        command = sub;
    if (!command) {
        ReportError(error.what());
        WriteAboveProgress("Try 'pertolan-cli --help'.\n");
        return kExitUsage;
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        for (const std::string& extra : command->remaining()) {
            if (extra.size() < 2 || extra[0] != '-' || (extra[1] >= '0' && extra[1] <= '9'))
                continue;
            const std::string name = extra.substr(0, extra.find('='));
            return UsageError(command->get_name(),
                              "unknown option '" + name + "'" + DidYouMean(name, OptionNames(*command)));
        }
    }
    return UsageError(command->get_name(), error.what());
}

// A first argument that is neither an option nor a command: said so, with
// the nearest command. Empty when it names a command.
std::string UnknownCommand(const std::string& word)
{
    std::vector<std::string> names;
    std::string list;
    for (const CliCommand& c : kCommands) {
        if (word == c.name)
            return "";
        names.push_back(c.name);
        list += (list.empty() ? "" : ", ") + std::string(c.name);
    }
    const std::string guess = DidYouMean(word, names);
    return "unknown command '" + word + "'" + (guess.empty() ? " (the commands: " + list + ")" : guess);
}

// An empty value is refused, in both spellings, before parsing: a script's
// unset variable ("--mirror-x $AXIS") must never read as the option left
// out, nor "--improve=" as the bare flag (no time limit). Says why, or
// returns "" when the command line gives nothing empty.
std::string FindEmptyValue(const CLI::App& command, int argc, char** argv)
{
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") { // only positional arguments follow
            for (++i; i < argc; ++i)
                if (!*argv[i])
                    return "an empty argument after --";
            return "";
        }
        const size_t equals = arg.find('=');
        if (arg.rfind("--", 0) == 0 && equals + 1 == arg.size())
            return "option " + arg.substr(0, equals) + " needs a value, not an empty one after '='";
        if (!arg.empty())
            continue;
        const std::string before = argv[i - 1];
        const CLI::Option* option = before.rfind("-", 0) == 0 ? command.get_option_no_throw(before) : nullptr;
        if (option && option->get_items_expected_max() > 0)
            return "option " + before + " needs a value, not an empty one";
        return "an empty argument after " + before;
    }
    return "";
}

} // namespace

CCommandLine::CCommandLine()
    : m_app("Reads Excellon drill files as they say themselves (or, with --as-window, as the "
            "Pertolan window does), and optimises their drilling order.",
            "pertolan-cli")
{
    m_app.formatter(std::make_shared<CHelpFormatter>());
    // On Windows CLI11 would take "/name" for an option, and so an absolute
    // path; options are "--name" on every system. Subcommands copy this.
    m_app.allow_windows_style_options(false);
    m_app.require_subcommand(1);
    m_app.set_version_flag("--version", "pertolan-cli " PERTOLAN_VERSION);
    m_app.footer("'pertolan-cli COMMAND --help' shows one command's options.\n"
                 "Exit status: 0 done, 1 failed, 2 wrong usage.");
    for (const CliCommand& c : kCommands) {
        CLI::App* sub = m_app.add_subcommand(c.name, c.summary);
        sub->footer("Exit status: 0 done, 1 failed, 2 wrong usage.");
        m_runs[sub] = c.declare(*sub);
        DeclareProgressOptions(*sub, m_progress);
    }
}

namespace {

// Runs the command parsed, its progress shown. A lack of memory anywhere in
// it is a failure like any other, said with the step it ended; OUT is
// written only when complete, so nothing was written.
int RunParsed(CCommandLine& line, const CLI::App* command)
{
    const CProgressChoice& progress = line.m_progress;
    CProgressDisplay display(ChooseProgressShow(IsTerminal(stderr), progress.m_bProgress, progress.m_bQuiet), stderr);
    SetProgressDisplay(&display);
    SilenceWarnings(progress.m_bQuiet);
    int status;
    try {
        status = line.m_runs[command]();
    } catch (const std::bad_alloc&) {
        const char* step = StepEndedByException();
        ReportError(std::string("out of memory while ") + (step ? step : ("running " + command->get_name()).c_str()));
        status = kExitFailed;
    }
    SetProgressDisplay(nullptr);
    return status;
}

int ParseAndRun(int argc, char** argv)
{
    CCommandLine line;
    CLI::App& app = line.m_app;
    if (argc < 2) {
        std::fputs(app.help().c_str(), stderr);
        return kExitUsage;
    }
    if (argv[1][0] != '-') {
        const std::string unknown = UnknownCommand(argv[1]);
        if (!unknown.empty()) {
            ReportError(unknown);
            WriteAboveProgress("Try 'pertolan-cli --help'.\n");
            return kExitUsage;
        }
    }
    const CLI::App& commands = app;
    for (const CLI::App* sub : commands.get_subcommands([&](const CLI::App* c) { return c->get_name() == argv[1]; })) {
        const std::string empty = FindEmptyValue(*sub, argc, argv);
        if (!empty.empty())
            return UsageError(argv[1], empty);
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help); // the help of the command named, on standard output
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        return ReportParseError(app, error);
    }
    for (const CLI::App* sub : app.get_subcommands())
        return RunParsed(line, sub);
    return kExitUsage; // not reached: one command is required
}

} // namespace

int RunCommandLine(int argc, char** argv)
{
    try {
        return ParseAndRun(argc, argv);
    } catch (const std::bad_alloc&) {
        // Before any command runs: too little memory to say more.
        std::fputs("pertolan-cli: out of memory\n", stderr);
        return kExitFailed;
    }
}
