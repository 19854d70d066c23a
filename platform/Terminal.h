// What a program may learn of the terminal a stream is written to, for
// output that is meant for a person at the terminal and no one else.
#pragma once

#include <cstdio>

// True when the stream is a terminal (a console, or a pseudo-terminal such
// as a terminal window's or ssh's); false for files, pipes and /dev/null.
bool IsTerminal(std::FILE* stream);

// The width of the stream's terminal in columns, or 0 when it has none or
// does not say (a pseudo-terminal that was never given a size).
int TerminalColumns(std::FILE* stream);

// False while the process runs in the background of the terminal that the
// stream is (a shell job started with '&' or sent there with 'bg'), where
// what it writes lands among the person's typing; true otherwise, also for
// a terminal that is not the process's controlling one.
bool IsForegroundOf(std::FILE* stream);
