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
#endif
}
