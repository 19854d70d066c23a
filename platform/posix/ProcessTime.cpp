#include "platform/ProcessTime.h"

#include <ctime>

double ProcessSeconds()
{
    timespec t{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0)
        return 0.0;
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}
