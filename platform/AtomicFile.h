// Writing a whole file so that it is never seen half written.
#pragma once

#include <string>
#include <string_view>

enum class FileWriteResult {
    Written, // `path` now holds exactly the new content
    Exists,  // `path` existed and replacing it was not allowed; nothing changed
    Failed,  // nothing changed; the error text says what failed
};

// Writes `content` as the whole file `path`: first into a new temporary file
// in the same folder, flushed to the disk, then renamed over `path`. So
// `path` holds either its old content or all of the new one, and a failure at
// any step leaves it untouched and removes the temporary file. Without
// `replace`, an existing `path` is never replaced; the check is part of the
// rename itself, so a file that appears meanwhile is safe too. A new file gets
// the permissions the process's umask gives; a replaced file keeps its own.
// A symbolic link at `path` is itself replaced, its target is left alone.
FileWriteResult WriteFileAtomically(const std::string& path, std::string_view content, bool replace,
                                    std::string& error);
