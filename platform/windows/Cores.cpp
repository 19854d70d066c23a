#include "platform/Cores.h"

#include <algorithm>
#include <bitset>
#include <thread>
#include <windows.h>

int UsableCores()
{
    // The processors of the process's affinity (in its processor group).
    DWORD_PTR process = 0, system = 0;
    int cores = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        cores = int(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
    if (cores <= 0)
        cores = int(std::thread::hardware_concurrency());
    return std::max(1, cores);
}
