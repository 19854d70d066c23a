// The files of a folder, for readers that look beside the file they were
// given (the companion files a CAD export writes beside its drill files).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CFolderFile {
    std::string m_strPath; // the folder's path joined with the name (UTF-8 on Windows)
    std::string m_strName;
    uint64_t m_nSize = 0; // bytes
};

// The folder that holds `path` and the one above it, as paths that name
// them (absolute; the same folder once where there is none above, at a
// root). Empty when the path cannot be made absolute.
std::vector<std::string> FolderAndParent(const std::string& path);

// The regular files of a folder (links followed) among its first `limit`
// entries, sorted by name (byte by byte, on every system); empty when the
// folder cannot be listed. Never throws: an entry that cannot be looked at
// is left out.
std::vector<CFolderFile> ListFolderFiles(const std::string& folder, size_t limit);
