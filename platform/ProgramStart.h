// What a command-line program needs of the system at its start.
#pragma once

#include <string>
#include <vector>

// The program's arguments, its name first: on Windows as UTF-8, taken from
// the wide command line (argv holds them in the ANSI code page, which
// cannot spell every name); elsewhere as they are.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Makes standard output and error write bytes as they are: on Windows "\n"
// stays "\n" (no "\r\n"), and a console shows UTF-8. Nothing to do elsewhere.
void WriteStandardStreamsAsBytes();

// For a window program, which Windows starts without standard output and
// error: those it was not given go to the console of the program that
// started it, if that has one (cmd, PowerShell). Nothing to do elsewhere.
void UseStartingConsole();

// Makes memory that the program frees go back to the system, so that its
// peak follows what it holds. glibc otherwise raises the size above which
// a block gets pages of its own each time such a block is freed, up to
// 32 MiB, and then keeps what threads free in their arenas: on all cores
// the local search held a third more than it used. The threads share one
// arena, so that the address space follows what is held too. Nothing to do
// elsewhere.
void ReturnFreedMemory();
