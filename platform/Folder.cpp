#include "platform/Folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// std::filesystem takes the system's own spelling: UTF-16 on Windows.
fs::path FromUtf8(const std::string& utf8)
{
#ifdef _WIN32
    return fs::u8path(utf8);
#else
    return fs::path(utf8);
#endif
}

std::string ToUtf8(const fs::path& path)
{
#ifdef _WIN32
    return path.generic_u8string();
#else
    return path.string();
#endif
}

} // namespace

std::vector<std::string> FolderAndParent(const std::string& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(FromUtf8(path), error);
    if (error || absolute.empty())
        return {};
    const fs::path folder = absolute.lexically_normal().parent_path();
    std::vector<std::string> folders{ToUtf8(folder)};
    const fs::path above = folder.parent_path();
    if (!above.empty() && above != folder)
        folders.push_back(ToUtf8(above));
    return folders;
}

std::vector<CFolderFile> ListFolderFiles(const std::string& folder, size_t limit)
{
    std::vector<CFolderFile> files;
    std::error_code error;
    fs::directory_iterator it(FromUtf8(folder), fs::directory_options::skip_permission_denied, error);
    size_t looked = 0;
    for (; !error && it != fs::directory_iterator() && looked < limit; it.increment(error), ++looked) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || entryError)
            continue;
        const uint64_t size = it->file_size(entryError);
        if (entryError)
            continue;
        files.push_back({ToUtf8(it->path()), ToUtf8(it->path().filename()), size});
    }
    // Systems list a folder in orders of their own; callers see one.
    std::sort(files.begin(), files.end(),
              [](const CFolderFile& a, const CFolderFile& b) { return a.m_strName < b.m_strName; });
    return files;
}
