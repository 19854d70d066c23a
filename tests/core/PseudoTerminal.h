// Running a program with its output on a pseudo-terminal, as a person at a
// terminal window sees it, for the tests of what is meant for such a person.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/PosixOnly.h"

struct TerminalRun {
    int status = -1;    // exit status, or -1 when the process did not exit normally
    std::string bytes;  // everything the terminal showed, as written
    std::string out;    // standard output, when it went to a pipe instead
    double seconds = 0; // wall time of the run
};

struct TerminalSetup {
    bool stdoutToo = true; // standard output on the terminal too, else to a pipe
    int columns = 80;
    // The program as a background job of the terminal (a shell's '&'):
    // its process group is not the terminal's foreground group.
    bool background = false;
    // Called with all the terminal showed so far, each time more came;
    // what it returns is typed at the terminal (a "\x03" is a Ctrl-C).
    std::function<std::string(const std::string&)> typist;
};

// What a test that runs a program on a pseudo-terminal starts with: such a
// terminal, sessions and process groups are POSIX.
#ifdef _WIN32
#define PERTOLAN_NEEDS_PSEUDO_TERMINAL() PERTOLAN_POSIX_ONLY("a pseudo-terminal with sessions and process groups")
#else
#define PERTOLAN_NEEDS_PSEUDO_TERMINAL() (void)0
#endif

// Runs the program (no shell) in a session of its own whose controlling
// terminal is a new pseudo-terminal, with standard error on it. Output is
// not translated, so that `bytes` holds exactly what was written (and what
// the terminal echoed of the typing); input is as a shell leaves it, so
// Ctrl-C interrupts. Standard input is /dev/null.
TerminalRun RunOnTerminal(const std::vector<std::string>& argv, const TerminalSetup& setup = TerminalSetup());

// The screen those bytes leave, for a terminal that moves to the next row's
// start at a newline: carriage return, backspace and newline move the
// cursor, every other byte is put where it stands and moves it on.
class CScreen
{
public:
    explicit CScreen(int columns) : m_nColumns(columns) {}
    void Feed(const std::string& bytes);
    // The rows with their trailing spaces cut, without empty rows at the end.
    std::vector<std::string> Rows() const;
    // True when something was put in the last column or past it, where a
    // terminal wraps and a line can no longer be erased in place.
    bool ReachedLastColumn() const { return m_bLastColumn; }

private:
    int m_nColumns;
    std::vector<std::string> m_rows{1};
    size_t m_nColumn = 0;
    bool m_bLastColumn = false;
};

// The rows of a text that ends in a newline: what a terminal shows of it.
std::vector<std::string> TextRows(const std::string& text);
