// How many threads the process may usefully run at once.
#pragma once

#include <string>

// The processors the process may run on (its CPU affinity: taskset, cpusets,
// a container's CPUs), fewer when a CPU quota of its control group gives it
// less time than those processors; at least 1.
int UsableCores();

// The cores a cgroup v2 quota gives, from the text of its cpu.max ("QUOTA
// PERIOD" in microseconds, or "max PERIOD" for none): QUOTA / PERIOD rounded
// up. 0 for no quota, or a text that says none clearly.
int CoresOfCpuMax(const std::string& text);

// The same from cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us (a quota
// of -1 is none).
int CoresOfCfsQuota(long long quota, long long period);

// The process's control group, from the text of /proc/self/cgroup: the path
// of the cgroup v2 line ("0::PATH") when `v2`, else of the cgroup v1 line
// whose controllers include cpu. Empty when there is none.
std::string CgroupPathOf(const std::string& procCgroup, bool v2);
