// pertolan-cli-docs: what the build makes of pertolan-cli's own command
// line, so that it never goes out of step with it:
//
//   pertolan-cli-docs man-include OUT       the commands' sections of the
//                                           manual page, for help2man
//   pertolan-cli-docs bash-completion OUT   the completion for bash
//
// Run at build time on the build machine; not installed.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"

namespace {

std::vector<const CLI::App*> Commands(const CLI::App& app)
{
    return app.get_subcommands([](const CLI::App*) { return true; });
}

// Everything but the help flag that every command has.
std::vector<const CLI::Option*> OptionsOf(const CLI::App& command)
{
    return command.get_options(
        [](const CLI::Option* o) { return o->get_lnames() != std::vector<std::string>{"help"}; });
}

// An option that takes a value of its own (--units mm), not a flag, nor a
// flag with a value after '=' alone (--improve=SECONDS).
bool TakesValue(const CLI::Option& option)
{
    return option.get_items_expected_max() > 0;
}

std::string NameOf(const CLI::Option& option)
{
    if (option.get_positional())
        return option.get_name(true);
    return option.get_lnames().empty() ? "-" + option.get_snames().front() : "--" + option.get_lnames().front();
}

// Text for roff: backslashes escaped, dashes as minus signs (so that
// options can be searched for and copied), no line that starts a request.
std::string Roff(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out = "\\&" + out;
    return out;
}

std::string ManInclude(const CLI::App& app)
{
    std::string out = "[COMMANDS]\n";
    for (const CLI::App* command : Commands(app)) {
        std::string synopsis = "pertolan-cli " + command->get_name();
        for (const CLI::Option* option : OptionsOf(*command))
            if (option->get_positional())
                synopsis += " " + option->get_name(true);
        out += ".SS \"" + Roff(synopsis) + " [OPTIONS]\"\n" + Roff(command->get_description()) + "\n";
        for (const CLI::Option* option : OptionsOf(*command)) {
            std::string head = "\\fB" + Roff(NameOf(*option)) + "\\fR";
            if (!option->get_positional() && TakesValue(*option))
                head += " \\fI" + Roff(option->get_type_name()) + "\\fR";
            else if (!option->get_option_text().empty() && option->get_option_text().rfind("[=", 0) == 0)
                head += "[=\\fI" + Roff(option->get_option_text().substr(2, option->get_option_text().size() - 3)) +
                        "\\fR]";
            out += ".TP\n" + head + "\n" + Roff(option->get_description()) + "\n";
        }
    }
    out += "[EXAMPLES]\n"
           ".nf\n"
           "pertolan\\-cli info board.drl\n"
           "pertolan\\-cli optimize board.drl \\-o board\\-short.drl\n"
           "pertolan\\-cli render board.drl \\-o board.png \\-\\-optimize\n"
           "pertolan\\-cli gcode board.drl \\-o board.ngc \\-\\-spindle 24000 \\-\\-peck 0.6\n"
           ".fi\n"
           "[SEE ALSO]\n"
           ".BR pertolan (1)\n";
    return out;
}

// The words of a list, for a shell string.
std::string Words(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

std::string BashCompletion(const CLI::App& app)
{
    std::vector<std::string> names;
    std::string options, values;
    for (const CLI::App* command : Commands(app)) {
        const std::string name = command->get_name();
        names.push_back(name);
        std::vector<std::string> all;
        for (const CLI::Option* option : OptionsOf(*command)) {
            if (option->get_positional())
                continue;
            const std::string flag = NameOf(*option);
            all.push_back(flag);
            if (!TakesValue(*option))
                continue;
            // A value of a few fixed words ("mm|inch") is offered; a file
            // (-o) is completed as a file; any other value is typed.
            const std::string type = option->get_type_name();
            if (type.find('|') != std::string::npos) {
                std::string choices = type;
                for (char& c : choices)
                    c = c == '|' ? ' ' : c;
                values += "        \"" + name + " " + flag + "\") COMPREPLY=($(compgen -W \"" + choices +
                          "\" -- \"$cur\")); return ;;\n";
            } else if (flag == "-o") {
                values += "        \"" + name + " -o\") _filedir; return ;;\n";
            } else {
                values += "        \"" + name + " " + flag + "\") return ;;\n";
            }
        }
        options += "        " + name + ") options=\"" + Words(all) + " --help\" ;;\n";
    }
    return "# bash completion for pertolan-cli, made from its own command line by the build\n"
           "_pertolan_cli()\n"
           "{\n"
           "    local cur prev words cword split\n"
           "    _init_completion -s || return\n"
           "    if ((cword == 1)); then\n"
           "        COMPREPLY=($(compgen -W \"" +
           Words(names) +
           " --help --version\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    local command=${words[1]} options\n"
           "    case \"$command $prev\" in\n" +
           values +
           "    esac\n"
           "    case $command in\n" +
           options +
           "        *) return ;;\n"
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    _filedir\n"
           "}\n"
           "complete -F _pertolan_cli pertolan-cli\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: pertolan-cli-docs man-include|bash-completion OUT\n", stderr);
        return 2;
    }
    const CCommandLine line;
    const std::string what = argv[1];
    const std::string text = what == "man-include"       ? ManInclude(line.m_app)
                             : what == "bash-completion" ? BashCompletion(line.m_app)
                                                         : std::string();
    if (text.empty()) {
        std::fprintf(stderr, "pertolan-cli-docs: unknown '%s'\n", argv[1]);
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "pertolan-cli-docs: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
