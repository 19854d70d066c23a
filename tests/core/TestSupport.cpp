#include "TestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/Numbers.h"

CScratchDir::CScratchDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "pertolan-test-XXXXXX").string();
    if (!mkdtemp(&pattern[0]))
        throw std::runtime_error("mkdtemp failed");
    m_strPath = pattern;
}

CScratchDir::~CScratchDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_strPath, ignored);
}

std::string CScratchDir::Write(const std::string& name, const std::string& bytes) const
{
    const std::string path = m_strPath + "/" + name;
    std::ofstream out(path, std::ios::binary);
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
        if (a[t].number != b[t].number || a[t].diameter != b[t].diameter ||
            a[t].points.size() != b[t].points.size())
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
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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

void TruncateFile(const std::string& path, off_t size)
{
    if (truncate(path.c_str(), size) != 0)
        throw std::runtime_error("cannot truncate " + path);
}

void AppendToFile(const std::string& path, const std::string& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    const bool written = fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    if (fd >= 0)
        close(fd);
    if (!written)
        throw std::runtime_error("cannot append to " + path);
}

void RewriteInPlace(const std::string& path)
{
    struct stat st;
    const int fd = open(path.c_str(), O_WRONLY);
    bool done = fd >= 0 && fstat(fd, &st) == 0 && pwrite(fd, "Y9", 2, 40) == 2;
    if (done) {
        timespec times[2] = {st.st_atim, st.st_mtim};
        times[1].tv_sec += 1;
        done = futimens(fd, times) == 0;
    }
    if (fd >= 0)
        close(fd);
    if (!done)
        throw std::runtime_error("cannot rewrite " + path);
}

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

ProcessResult RunProgram(const std::vector<std::string>& argv, const std::function<void(pid_t)>& whileRunning)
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

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(CORPUS_DIR))
        if (entry.is_regular_file() && entry.path().extension() != ".md")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}
