// What paths name, so that a command can refuse a write before any work.
// The write itself (WriteFileAtomically) checks again.
#pragma once

#include <string>

// True when both paths name one existing file, links followed: the same
// device and inode, on Windows the same volume serial number and file index.
// Hard links, symbolic links and other spellings of one file are one file.
bool IsSameFile(const std::string& a, const std::string& b);

// True when anything stands at `path` itself, a symbolic link included (even
// one whose target is missing).
bool PathExists(const std::string& path);

// True when `path`, links followed, names something a write never replaces:
// a directory, a FIFO, a device or a socket.
bool NamesNonRegularFile(const std::string& path);

// Why a file that could not be opened for reading was not, in a few words
// for a message: "no such file", "is a directory", "is not a regular file",
// "cannot open file: permission denied", or "cannot open file".
std::string WhyCannotOpen(const std::string& path);
