#include "platform/ProgramStart.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void WriteStandardStreamsAsBytes() {}

void UseStartingConsole() {}

void ReturnFreedMemory()
{
#ifdef __GLIBC__
    // A fixed threshold ends the raising.
    mallopt(M_MMAP_THRESHOLD, 1 << 17);
    // One arena for all threads: each further one reserves 64 MiB of
    // address space, so that on many cores the local search failed under an
    // address-space limit (ulimit -v) far above what it holds. The search's
    // threads allocate little: one arena costs it no measurable time.
    mallopt(M_ARENA_MAX, 1);
#endif
}
