#include "platform/Cores.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <thread>

namespace {

bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream in(path);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

long long ReadNumber(const std::string& path)
{
    std::ifstream in(path);
    long long value = 0;
    return in >> value ? value : 0;
}

// The smallest quota of the process's control group and the groups above
// it, in cores; 0 for none. A container often sees its own group as the
// root of the mount, so a group missing under the mount is taken as its root.
int CgroupQuotaCores()
{
    std::string groups;
    if (!ReadText("/proc/self/cgroup", groups))
        return 0;
    int quota = 0;
    auto keep = [&quota](int cores) {
        if (cores > 0 && (quota == 0 || cores < quota))
            quota = cores;
    };
    const std::string v2 = CgroupPathOf(groups, true);
    if (!v2.empty()) {
        const std::string root = "/sys/fs/cgroup";
        std::string text, path = v2;
        if (!ReadText(root + path + "/cpu.max", text) && !std::ifstream(root + path + "/cgroup.procs"))
            path = "/";
        for (;; path = path.substr(0, path.rfind('/'))) {
            if (ReadText(root + path + "/cpu.max", text))
                keep(CoresOfCpuMax(text));
            if (path.empty() || path == "/")
                break;
        }
    }
    const std::string v1 = CgroupPathOf(groups, false);
    if (!v1.empty())
        for (const char* mount : {"/sys/fs/cgroup/cpu,cpuacct", "/sys/fs/cgroup/cpu"})
            for (const std::string& path : {std::string(mount) + v1, std::string(mount)}) {
                const long long period = ReadNumber(path + "/cpu.cfs_period_us");
                if (period > 0) {
                    keep(CoresOfCfsQuota(ReadNumber(path + "/cpu.cfs_quota_us"), period));
                    return quota;
                }
            }
    return quota;
}

} // namespace

int UsableCores()
{
    int cores = 0;
#ifdef CPU_COUNT
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cores = CPU_COUNT(&set);
#endif
    if (cores <= 0)
        cores = int(std::thread::hardware_concurrency());
    const int quota = CgroupQuotaCores();
    if (quota > 0)
        cores = std::min(cores, quota);
    return std::max(1, cores);
}
