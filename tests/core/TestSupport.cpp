#include "TestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/Numbers.h"

std::filesystem::path FsPath(const std::string& utf8)
{
#ifdef _WIN32
    return std::filesystem::u8path(utf8);
#else
    return std::filesystem::path(utf8);
#endif
}

std::string Utf8(const std::filesystem::path& path)
{
#ifdef _WIN32
    return path.generic_u8string(); // '/' between names, as on POSIX
#else
    return path.string();
#endif
}

CScratchDir::CScratchDir()
{
    // A fresh name; create_directory fails on one that exists.
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("pertolan-test-" + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(folder, error)) {
            m_strPath = Utf8(folder);
            return;
        }
    }
    throw std::runtime_error("cannot make a scratch folder");
}

CScratchDir::~CScratchDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(FsPath(m_strPath), ignored);
}

std::string CScratchDir::Write(const std::string& name, const std::string& bytes) const
{
    const std::string path = m_strPath + "/" + name;
    std::ofstream out(FsPath(path), std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::vector<ToolSummary> SummarizeTools(const CDrillData& job)
{
    std::vector<ToolSummary> tools;
    for (int t = 0; t < job.GetSize(); ++t) {
        const CDrillTool& tool = *job.GetTool(t);
        ToolSummary s{tool.m_nNumber, tool.m_dDiameter, {}};
        for (int j = 0; j < tool.GetSize(); ++j)
            s.points.push_back(tool.GetAt(j));
        tools.push_back(s);
    }
    return tools;
}

bool SameTools(const std::vector<ToolSummary>& a, const std::vector<ToolSummary>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t t = 0; t < a.size(); ++t) {
        if (a[t].number != b[t].number || a[t].diameter != b[t].diameter || a[t].points.size() != b[t].points.size())
            return false;
        for (size_t j = 0; j < a[t].points.size(); ++j)
            if (a[t].points[j].x != b[t].points[j].x || a[t].points[j].y != b[t].points[j].y)
                return false;
    }
    return true;
}

std::string DescribeTools(const std::vector<ToolSummary>& tools)
{
    std::string out;
    for (const ToolSummary& t : tools) {
        out += "T" + std::to_string(t.number) + " D" + FormatC("%.17g", t.diameter) + ":";
        for (const CDrillPoint& p : t.points)
            out += " (" + FormatC("%.17g", p.x) + ", " + FormatC("%.17g", p.y) + ")";
        out += "\n";
    }
    return out.empty() ? "no tools\n" : out;
}

void FillKnownJob(CDrillData& job)
{
    CDrillTool a(7, 0.7);
    a.Add(CDrillPoint(1.5, -2.5));
    a.Add(CDrillPoint(3.0, 4.0));
    CDrillTool b(9, 0.9);
    b.Add(CDrillPoint(-6.0, 8.0));
    job.AddTool(a);
    job.AddTool(b);
    job.m_nSelTool = 1;
    job.m_nSelPoint = 0;
    job.m_ptMin = CDrillPoint(-11.0, -12.0);
    job.m_ptMax = CDrillPoint(13.0, 14.0);
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(FsPath(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

#ifndef _WIN32

namespace {

// The offset of the first descriptor of `pid` open on the file, -1 when
// there is none, -2 when the process is gone.
long long ReadOffset(pid_t pid, const std::string& file)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    std::filesystem::directory_iterator descriptors(proc + "/fd", error);
    if (error)
        return -2;
    for (const auto& entry : descriptors) {
        std::error_code ignored;
        if (std::filesystem::read_symlink(entry.path(), ignored).string() != file)
            continue;
        const std::string info = ReadWholeFile(proc + "/fdinfo/" + entry.path().filename().string());
        const size_t at = info.find("pos:");
        if (at != std::string::npos)
            return std::stoll(info.substr(at + 4));
    }
    return -1;
}

} // namespace

bool ChangeWhileRead(pid_t pid, const std::string& path, const std::function<void()>& change)
{
    const std::string file = std::filesystem::canonical(path).string();
    const long long half = (long long)std::filesystem::file_size(file) / 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const long long offset = ReadOffset(pid, file);
        if (offset >= half || offset == -2)
            return false;
        if (offset > 0) {
            change();
            return true;
        }
    }
    return false;
}

#endif

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FsPath(folder)))
        names.push_back(Utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(CORPUS_DIR))
        if (entry.is_regular_file() && entry.path().extension() != ".md")
            files.push_back(Utf8(entry.path()));
    std::sort(files.begin(), files.end());
    return files;
}

bool MakeSymlink(const std::string& target, const std::string& link)
{
#ifdef _WIN32
    // libstdc++ has no create_symlink for Windows. Wine reports success
    // without making the link, so the link is looked for afterwards.
    std::wstring to = FsPath(target).wstring();
    for (wchar_t& c : to)
        if (c == L'/')
            c = L'\\';
    const std::wstring at = FsPath(link).wstring();
    return CreateSymbolicLinkW(at.c_str(), to.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
           GetFileAttributesW(at.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    return symlink(target.c_str(), link.c_str()) == 0;
#endif
}

bool TruncateFile(const std::string& path, long long size)
{
    std::error_code error;
    std::filesystem::resize_file(FsPath(path), std::uintmax_t(size), error);
    return !error;
}

bool AppendToFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::app);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out.flush());
}

bool RewriteInPlace(const std::string& path)
{
    const std::filesystem::path file = FsPath(path);
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(file, error);
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    if (error || !stream.seekp(40) || !stream.write("Y9", 2) || !stream.flush())
        return false;
    stream.close();
    std::filesystem::last_write_time(file, modified + std::chrono::seconds(1), error);
    return !error;
}

#ifdef _WIN32

namespace {

// One argument as CommandLineToArgvW and the C runtime split it again:
// quoted, with backslashes doubled where a quote follows them.
std::wstring Quote(const std::wstring& arg)
{
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

std::string Drain(HANDLE pipe)
{
    std::string text;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0)
        text.append(chunk, got);
    return text;
}

} // namespace

ProcessResult RunProgram(const std::vector<std::string>& argv, const std::function<void(pid_t)>& whileRunning,
                         const std::function<void()>& inChild)
{
    (void)inChild; // POSIX only
    // Standard error goes to a file so that neither pipe can fill up and
    // stall the child while the other is read.
    CScratchDir scratch;
    const std::filesystem::path errPath = FsPath(scratch.Path() + "/stderr");
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE outRead, outWrite;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0))
        throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    const HANDLE errFile = CreateFileW(errPath.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::wstring commandLine;
    for (const std::string& a : argv)
        commandLine += (commandLine.empty() ? L"" : L" ") + Quote(FsPath(a).wstring());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = errFile;
    PROCESS_INFORMATION process = {};
    // Under wine a start fails now and then with ERROR_INTERNAL_ERROR (about
    // one in a few thousand); it is tried again.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        started =
            CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
        if (!started && GetLastError() != ERROR_INTERNAL_ERROR)
            break;
    }
    CloseHandle(outWrite);
    CloseHandle(errFile);
    ProcessResult result;
    if (!started) {
        CloseHandle(outRead);
        result.status = 127;
        result.err = "CreateProcessW failed with error " + std::to_string(GetLastError()) + "\n";
        return result;
    }
    if (whileRunning)
        whileRunning(pid_t(process.dwProcessId));
    result.out = Drain(outRead);
    CloseHandle(outRead);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    result.status = int(code);
    result.err = ReadWholeFile(scratch.Path() + "/stderr");
    return result;
}

#else

namespace {

std::string Drain(int fd)
{
    std::string text;
    char chunk[65536];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0)
        text.append(chunk, size_t(got));
    return text;
}

} // namespace

void ExecProgram(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

ProcessResult RunProgram(const std::vector<std::string>& argv, const std::function<void(pid_t)>& whileRunning,
                         const std::function<void()>& inChild)
{
    // Standard error goes to a file so that neither pipe can fill up and
    // stall the child while the other is read.
    CScratchDir scratch;
    const std::string errPath = scratch.Path() + "/stderr";
    int outPipe[2];
    if (pipe(outPipe) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child == 0) {
        dup2(outPipe[1], 1);
        close(outPipe[0]);
        close(outPipe[1]);
        if (!freopen(errPath.c_str(), "w", stderr))
            _exit(127);
        if (inChild)
            inChild();
        ExecProgram(argv);
    }
    close(outPipe[1]);
    if (whileRunning)
        whileRunning(child);
    ProcessResult result;
    result.out = Drain(outPipe[0]);
    close(outPipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.err = ReadWholeFile(errPath);
    return result;
}

#endif
