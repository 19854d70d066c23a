#include "platform/AtomicFile.h"

#include <atomic>
#include <string>
#include <windows.h>

#include "platform/Interrupt.h"
#include "platform/windows/WidePath.h"

namespace {

// The folder of a full path ("C:\\" for a file at a drive's root).
std::wstring FolderOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return L".";
    if (slash == 0 || (slash == 2 && path[1] == L':'))
        return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

// "what: the system's message (number)".
std::string Describe(const char* what, DWORD error)
{
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = text ? ToUtf8(text) : std::string();
    if (text)
        LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return std::string(what) + ": " + message + " (" + std::to_string(error) + ")";
}

// The full path: ReplaceFileW fails on relative ones under wine, and the
// folder of a bare name is then plain.
std::wstring FullPath(const std::wstring& path)
{
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return path;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), length, &full[0], nullptr);
    if (written == 0 || written >= length)
        return path;
    full.resize(written);
    return full;
}

bool IsMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Where a replacing write goes: a symbolic link (or junction) at `path` is
// followed to the file it names. Then only a regular file, or nothing, may
// be replaced.
bool FindTarget(const std::wstring& path, std::wstring& target, std::string& error)
{
    target = path;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true; // nothing there, or what is wrong shows when it is named
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = Describe("cannot follow the symbolic link", GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool regular = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                         !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    bool found = true;
    if (!regular) {
        error = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? "is a directory" : "is not a regular file";
        found = false;
    } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        std::wstring final(MAX_PATH, L'\0');
        DWORD length = GetFinalPathNameByHandleW(file, &final[0], DWORD(final.size()), FILE_NAME_NORMALIZED);
        if (length >= final.size()) {
            final.resize(length + 1);
            length = GetFinalPathNameByHandleW(file, &final[0], DWORD(final.size()), FILE_NAME_NORMALIZED);
        }
        if (length == 0 || length >= final.size()) {
            error = Describe("cannot follow the symbolic link", GetLastError());
            found = false;
        } else {
            final.resize(length);
            target = final;
        }
    }
    CloseHandle(file);
    return found;
}

// A name in the folder that no file has yet.
std::wstring HiddenName(const std::wstring& folder, int attempt)
{
    static std::atomic<unsigned> counter{0};
    const std::wstring separator = folder.back() == L'\\' || folder.back() == L'/' ? L"" : L"\\";
    return folder + separator + L".pertolan-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter++) + L"-" + std::to_wstring(attempt);
}

// Marks the open file for deletion when its last handle closes, or takes
// the mark back. While marked, a process that ends for any reason leaves
// nothing behind.
bool MarkForDeletion(HANDLE file, bool mark)
{
    FILE_DISPOSITION_INFO disposition;
    disposition.DeleteFile = mark ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool WriteAll(HANDLE file, std::string_view content)
{
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        const DWORD chunk = left > 0x40000000 ? 0x40000000 : DWORD(left);
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// Writes the new file under a hidden name beside the target, flushed to the
// disk; false, with the reason, on failure (the file then is gone).
bool WriteHidden(const std::wstring& folder, const FilePieces& produce, bool unnamed, std::wstring& hidden,
                 std::string& error)
{
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        hidden = HiddenName(folder, attempt);
        file =
            CreateFileW(hidden.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        error = Describe("cannot create a file in the folder", GetLastError());
        return false;
    }
    const bool marked = unnamed && MarkForDeletion(file, true);
    const char* failedStep = nullptr;
    bool written = true;
    bool produced;
    try {
        produced = produce([&](std::string_view piece) { return written = written && WriteAll(file, piece); });
    } catch (...) { // the producer's, a lack of memory: the hidden file goes
        CloseHandle(file);
        DeleteFileW(hidden.c_str());
        throw;
    }
    const bool abandoned = written && !produced; // the producer gave up: no system error to tell
    if (!written)
        failedStep = "cannot write";
    else if (abandoned)
        failedStep = "abandoned";
    else if (!FlushFileBuffers(file))
        failedStep = "cannot flush to disk";
    else if (marked && !MarkForDeletion(file, false))
        failedStep = "cannot keep the file";
    const DWORD failedError = GetLastError();
    CloseHandle(file);
    if (failedStep) {
        DeleteFileW(hidden.c_str());
        error = abandoned ? std::string() : Describe(failedStep, failedError);
        return false;
    }
    return true;
}

FileWriteResult Write(const std::string& path, const FilePieces& content, bool replace, bool unnamed,
                      std::string& error)
{
    std::wstring wide;
    if (!ToWide(path, wide) || wide.empty()) {
        error = "the name is not UTF-8, or holds a NUL byte";
        return FileWriteResult::Failed;
    }
    wide = FullPath(wide);
    std::wstring target = wide;
    if (replace && !FindTarget(wide, target, error))
        return FileWriteResult::Failed;
    std::wstring hidden;
    if (!WriteHidden(FolderOf(target), content, unnamed, hidden, error))
        return FileWriteResult::Failed;
    // Without replace, the move fails on any existing name. Over an existing
    // file, ReplaceFileW keeps the file's attributes and permissions.
    BOOL named = FALSE;
    DWORD namedError = ERROR_OPERATION_ABORTED; // an interrupt is ending the process
    if (BeginOutputNaming()) {
        if (!replace)
            named = MoveFileExW(hidden.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
        else if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
            named = ReplaceFileW(target.c_str(), hidden.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                 nullptr);
        else
            named = MoveFileExW(hidden.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        namedError = GetLastError();
        EndOutputNaming(named != FALSE);
    }
    if (named)
        return FileWriteResult::Written;
    DeleteFileW(hidden.c_str());
    if (!replace && (namedError == ERROR_ALREADY_EXISTS || namedError == ERROR_FILE_EXISTS))
        return FileWriteResult::Exists;
    error =
        Describe(IsMissing(namedError) ? "cannot create a file in the folder" : "cannot replace the file", namedError);
    return FileWriteResult::Failed;
}

FilePieces WholeContent(std::string_view content)
{
    return [content](const std::function<bool(std::string_view)>& append) { return append(content); };
}

} // namespace

FileWriteResult WriteFileAtomically(const std::string& path, std::string_view content, bool replace, std::string& error)
{
    return Write(path, WholeContent(content), replace, true, error);
}

FileWriteResult WriteFileAtomically(const std::string& path, const FilePieces& produce, bool replace,
                                    std::string& error)
{
    return Write(path, produce, replace, true, error);
}

FileWriteResult WriteFileAtomicallyNamed(const std::string& path, std::string_view content, bool replace,
                                         std::string& error)
{
    return Write(path, WholeContent(content), replace, false, error);
}
