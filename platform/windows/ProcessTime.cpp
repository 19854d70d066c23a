#include "platform/ProcessTime.h"

#include <cstdint>
#include <windows.h>

double ProcessSeconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0.0;
    auto seconds = [](const FILETIME& f) {
        return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) * 1e-7; // 100 ns units
    };
    return seconds(kernel) + seconds(user);
}
