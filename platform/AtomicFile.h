// Writing a whole file so that it is never seen half written.
#pragma once

#include <functional>
#include <string>
#include <string_view>

enum class FileWriteResult {
    Written, // the file now holds exactly the new content
    Exists,  // `path` existed and replacing it was not allowed; nothing changed
    Failed,  // nothing changed; the error text says what failed
};

// Writes `content` as the whole file `path`: into a new file in the same
// folder, flushed to the disk, which then takes the file's name in one step.
// So the file holds either its old content or all of the new one; a failure
// at any step, or the end of the process at any moment, leaves it untouched
// and leaves no other file behind. On Linux the new file has no name until
// it is complete (O_TMPFILE); where the file system has no unnamed files it
// has a hidden name meanwhile and is removed on failure. On Windows it has a
// hidden name, marked to be deleted when its handle closes until it is
// complete, and takes the file's name with ReplaceFileW (which keeps the
// replaced file's attributes and permissions) or MoveFileExW.
//
// Without `replace`, nothing that stands at `path`, a symbolic link
// included, is replaced; the check is part of the naming step, so a file
// that appears meanwhile is safe too. With `replace`, a symbolic link at
// `path` is followed to the file it names, which is replaced (or created)
// while the link stays. Only a regular file is ever replaced: a directory, a
// FIFO, a device or a socket is refused (Failed). A new file gets the
// permissions the process's umask gives (on Windows: its folder's); a
// replaced file keeps its own.
// `path` is UTF-8 on Windows, bytes as they are elsewhere.
FileWriteResult WriteFileAtomically(const std::string& path, std::string_view content, bool replace,
                                    std::string& error);

// Content made in pieces, so that a long output never has to be held whole:
// `produce` hands each piece in turn to `append`, which returns false once a
// write has failed (produce should then stop). produce returns false to
// abandon the file for a reason of its own: nothing is written then, the
// result is Failed and `error` stays empty. It may be called a second time,
// from the start, when the first way of writing fails before the file is
// named: it must make the same content each time.
using FilePieces = std::function<bool(const std::function<bool(std::string_view)>& append)>;
FileWriteResult WriteFileAtomically(const std::string& path, const FilePieces& produce, bool replace,
                                    std::string& error);

// As WriteFileAtomically, always through a file with a hidden name (on
// Windows: without the mark that deletes it if the process ends first): the
// way taken where the file system has no unnamed files. For tests, which
// cannot choose the file system.
FileWriteResult WriteFileAtomicallyNamed(const std::string& path, std::string_view content, bool replace,
                                         std::string& error);
