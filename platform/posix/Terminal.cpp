#include "platform/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

bool IsTerminal(std::FILE* stream)
{
    return isatty(fileno(stream)) == 1;
}

bool IsForegroundOf(std::FILE* stream)
{
    const pid_t group = tcgetpgrp(fileno(stream));
    return group < 0 || group == getpgrp();
}

int TerminalColumns(std::FILE* stream)
{
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}
