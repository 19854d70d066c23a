// The window program's command line: help, version and usage errors answered
// before any window, and a file to open, also one whose name starts with '-'.
#include <gtest/gtest.h>

#include <cstring>

#include <QProcess>
#include <QProcessEnvironment>

#include "app/CommandLine.h"
#include "tests/support/TestCases.h"

namespace {

using Action = CommandLine::Action;

struct ParseCase : NamedCase {
    std::vector<std::string> args;
    Action action;
    const char* szFile;    // OpenWindow's file
    const char* szMessage; // part of UsageError's message
};

// clang-format off
const std::vector<ParseCase> kParseCases = {
    {"Nothing",              {},                      Action::OpenWindow, "",       ""},
    {"File",                 {"board.drl"},           Action::OpenWindow, "board.drl", ""},
    {"Help",                 {"--help"},              Action::Help,       "",       ""},
    {"Version",              {"--version"},           Action::Version,    "",       ""},
    {"HelpAfterFile",        {"board.drl", "--help"}, Action::Help,       "",       ""},
    // The first option decides.
    {"HelpBeforeUnknown",    {"--help", "-x"},        Action::Help,       "",       ""},
    {"UnknownBeforeHelp",    {"-x", "--help"},        Action::UsageError, "",       "'-x'"},
    {"UnknownLong",          {"--bogus"},             Action::UsageError, "",       "'--bogus'"},
    {"HelpWithValue",        {"--help=all"},          Action::UsageError, "",       "'--help=all'"},
    {"QtOption",             {"-style", "fusion"},    Action::UsageError, "",       "'-style'"},
    {"NegativeNumber",       {"-5"},                  Action::UsageError, "",       "'-5'"},
    {"LoneDash",             {"-"},                   Action::UsageError, "",       "'-'"},
    // After "--" every argument is a file.
    {"DashFileAfterEnd",     {"--", "-board.drl"},    Action::OpenWindow, "-board.drl", ""},
    {"HelpAfterEnd",         {"--", "--help"},        Action::OpenWindow, "--help", ""},
    {"SecondEnd",            {"--", "--"},            Action::OpenWindow, "--",     ""},
    {"EndAfterFile",         {"board.drl", "--"},     Action::OpenWindow, "board.drl", ""},
    {"TwoFiles",             {"a.drl", "b.drl"},      Action::UsageError, "",       "'b.drl'"},
    {"TwoFilesAfterEnd",     {"--", "a.drl", "-b"},   Action::UsageError, "",       "'-b'"},
    {"Utf8Name",             {"плата.drl"},           Action::OpenWindow, "плата.drl", ""},
};
// clang-format on

class CommandLineParse : public testing::TestWithParam<ParseCase>
{};

TEST_P(CommandLineParse, ReadsOptionsUntilTheEndMarker)
{
    const ParseCase& c = GetParam();
    const CommandLine cmd = ParseCommandLine(c.args);
    EXPECT_EQ(cmd.action, c.action);
    EXPECT_EQ(cmd.strFile, c.szFile);
    if (c.action == Action::UsageError) {
        EXPECT_NE(cmd.strMessage.find(c.szMessage), std::string::npos) << cmd.strMessage;
    }
}

INSTANTIATE_TEST_SUITE_P(App, CommandLineParse, testing::ValuesIn(kParseCases), CaseName());

struct RunCase : NamedCase {
    QStringList args;
    const char* szOutputFile; // standard output goes there; empty: a pipe
    int nExitCode;
    const char* szOut; // what standard output starts with
    const char* szErr; // what standard error starts with
};

// clang-format off
const std::vector<RunCase> kRunCases = {
    {"Help",           {"--help"},    "", 0, "Usage: pertolan [FILE]\n", ""},
    {"Version",        {"--version"}, "", 0, "pertolan 1.0\n", ""},
    {"UnknownOption",  {"-x"},        "", 2, "", "pertolan: unknown option '-x'\nTry 'pertolan --help'.\n"},
    {"TwoFiles",       {"a", "b"},    "", 2, "", "pertolan: one FILE at most; 'b' is a second\n"},
    // A full disk is a failure, not help shown.
    {"HelpToFullDisk", {"--help"},    "/dev/full", 1, "", "pertolan: cannot write standard output: "},
};
// clang-format on

class CommandLineRun : public testing::TestWithParam<RunCase>
{};

// The program itself, with no display of any kind: it answers and exits
// before Qt would look for one (and abort without it).
TEST_P(CommandLineRun, AnswersWithoutADisplay)
{
    const RunCase& c = GetParam();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* szName : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(szName));
    QProcess program;
    program.setProcessEnvironment(env);
    if (*c.szOutputFile)
        program.setStandardOutputFile(QString::fromLatin1(c.szOutputFile));
    program.start(QStringLiteral(PERTOLAN_PATH), c.args);
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.nExitCode);
    const std::string out = program.readAllStandardOutput().toStdString();
    const std::string err = program.readAllStandardError().toStdString();
    EXPECT_EQ(out.substr(0, std::strlen(c.szOut)), c.szOut);
    EXPECT_EQ(err.substr(0, std::strlen(c.szErr)), c.szErr);
    if (!*c.szOut) {
        EXPECT_EQ(out, "");
    }
    if (!*c.szErr) {
        EXPECT_EQ(err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(App, CommandLineRun, testing::ValuesIn(kRunCases), CaseName());

} // namespace
