#include "bench/BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

long PeakResidentKiB()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
            break;
    std::fclose(status);
    return kib;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

long long FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

ChildRun RunChild(const std::vector<std::string>& argv, bool keepOutput, bool keepError)
{
    ChildRun run;
    int fds[2] = {-1, -1};
    if (keepOutput && pipe(fds) != 0)
        return run;
    // Standard error goes to a file, read at the end: two pipes would need
    // reading side by side.
    FILE* err = keepError ? std::tmpfile() : nullptr;
    const double start = Now();
    const pid_t child = fork();
    if (child == 0) {
        const int target = keepOutput ? fds[1] : open("/dev/null", O_WRONLY);
        dup2(target, 1);
        if (err)
            dup2(fileno(err), 2);
        if (keepOutput) {
            close(fds[0]);
            close(fds[1]);
        }
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (keepOutput) {
        close(fds[1]);
        char chunk[4096];
        ssize_t got;
        while ((got = read(fds[0], chunk, sizeof chunk)) > 0)
            run.out.append(chunk, size_t(got));
        close(fds[0]);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    run.seconds = Now() - start;
    run.peakKiB = usage.ru_maxrss;
    run.ok = child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (err) {
        std::rewind(err);
        char chunk[4096];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, err)) > 0)
            run.err.append(chunk, got);
        std::fclose(err);
    }
    return run;
}
