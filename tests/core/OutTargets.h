// What an OUT argument can name, for the one table of what the commands that
// write a file (optimize, render, gcode) replace and what they refuse. Each maker
// takes the scratch folder and the input's path, creates what it needs in
// the folder and returns the OUT to give; or returns "" and says in `skip`
// why the system cannot make it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "tests/support/TestCases.h"

namespace out_target {

// A regular file out.drl with a small drill job.
std::string Existing(const CScratchDir& dir, const std::string& in, std::string& skip);
// The input, as given, as dir/./in.drl, and as a hard link to it.
std::string SameName(const CScratchDir& dir, const std::string& in, std::string& skip);
std::string OtherSpelling(const CScratchDir& dir, const std::string& in, std::string& skip);
std::string HardLink(const CScratchDir& dir, const std::string& in, std::string& skip);
// A symbolic link link.drl to `target`.
std::string Symlink(const CScratchDir& dir, const std::string& target, std::string& skip);
// Symbolic links: to the input (relative), to an existing file in the
// folder elsewhere/, to a missing file there.
std::string LinkToIn(const CScratchDir& dir, const std::string& in, std::string& skip);
std::string LinkElsewhere(const CScratchDir& dir, const std::string& in, std::string& skip);
std::string DanglingLink(const CScratchDir& dir, const std::string& in, std::string& skip);
// In a folder shared/ that is sticky and writable by all, as /tmp is, a link
// shared/link.drl to a 0600 file elsewhere/out.drl: owned by another user
// (uid 65534), the same missing its file, and the folder and the link both
// owned by that user. Making them needs root (POSIX only).
std::string OtherUsersLinkInSharedFolder(const CScratchDir& dir, const std::string& in, std::string& skip);
std::string OtherUsersDanglingLinkInSharedFolder(const CScratchDir& dir, const std::string& in, std::string& skip);
std::string FolderOwnersLinkInSharedFolder(const CScratchDir& dir, const std::string& in, std::string& skip);
// A FIFO, and a symbolic link to one (POSIX only).
std::string Fifo(const CScratchDir& dir, const std::string& in, std::string& skip);
std::string LinkToFifo(const CScratchDir& dir, const std::string& in, std::string& skip);
// A device in the test's own folder, so that the system's devices are never
// at stake: on POSIX a node with /dev/null's numbers (needs root), on
// Windows the null device, which every folder names.
std::string Device(const CScratchDir& dir, const std::string& in, std::string& skip);
std::string Directory(const CScratchDir& dir, const std::string& in, std::string& skip);
// A file in a folder that does not exist, and in a "folder" that is a file.
std::string MissingFolder(const CScratchDir& dir, const std::string& in, std::string& skip);
std::string FolderIsAFile(const CScratchDir& dir, const std::string& in, std::string& skip);

// Every entry under the folder, with its type and, for a link, its target.
std::vector<std::string> Tree(const std::string& folder);

// A row of such a table: the command's flags, how OUT is made, and whether
// the file OUT names (links followed) must end up replaced or everything
// exactly as it was. A symbolic link at OUT always stays, and so does a
// special file.
struct RefusalCase : NamedCase {
    std::vector<std::string> flags;
    // Returns OUT; may create it, and what it names. "" with the reason in
    // `skip` where the system cannot make it.
    std::function<std::string(const CScratchDir&, const std::string& in, std::string& skip)> prepare;
    int status;
    bool replaced;         // what OUT names holds the new content afterwards
    const char* errorText; // part of the message on standard error
    const char* created;   // a file the write creates, relative to the folder
};

// Whether a command replaces its own input when told to with --force:
// optimize may (the drill file in its new order), render and gcode never (a
// picture or a program in place of a drill file is never what was meant).
enum class EInputOut { ReplacedWhenForced, NeverReplaced };

// Every OUT a command may be given, plain and with --force, with what must
// come of it.
std::vector<RefusalCase> OutTargetCases(EInputOut input);

// Runs `command` (ending in the input, which must be in `dir`) with "-o OUT"
// and the row's flags, and checks the status and the message; then either
// `checkReplaced` on what OUT names, or that OUT and the input hold what
// they held and nothing was printed; and that no entry of the folder was
// left behind, removed or changed in kind. Skips the test where OUT cannot
// be made (a device node without root, a FIFO or a symbolic link on
// Windows).
void CheckRefusalCase(const RefusalCase& c, const CScratchDir& dir, std::vector<std::string> command,
                      const std::function<void(const std::string& out)>& checkReplaced);

} // namespace out_target
