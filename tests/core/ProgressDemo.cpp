// A step of a known length on the progress display, for the tests of what
// a terminal shows (tests/core/ProgressDisplayTest.cpp): counts 1000 items
// over the milliseconds given, then prints "counted 1000" on standard output.
//
//   progress_demo [--progress] [--quiet] [--message] MILLISECONDS
//
// --progress and --quiet are the command line's; --message writes
// "pertolan-cli: halfway" to standard error in the middle of the step.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "cli/Progress.h"
#include "platform/ProgramStart.h"
#include "platform/Terminal.h"

int main(int argc, char** argv)
{
    WriteStandardStreamsAsBytes(); // as pertolan-cli's main does
    bool progress = false, quiet = false, message = false;
    long milliseconds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--progress") == 0)
            progress = true;
        else if (std::strcmp(argv[i], "--quiet") == 0)
            quiet = true;
        else if (std::strcmp(argv[i], "--message") == 0)
            message = true;
        else
            milliseconds = std::atol(argv[i]);
    }
    const int kItems = 1000;
    CProgressDisplay display(ChooseProgressShow(IsTerminal(stderr), progress, quiet), stderr);
    SetProgressDisplay(&display);
    std::atomic<int64_t> counted{0};
    {
        const CShownStep shown(CProgressStep::Count("counting", counted, kItems, "items"));
        const auto start = std::chrono::steady_clock::now();
        for (int i = 1; i <= kItems; ++i) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(milliseconds * i / kItems));
            counted.store(i, std::memory_order_relaxed);
            if (message && i == kItems / 2)
                WriteAboveProgress("pertolan-cli: halfway\n");
        }
    }
    std::printf("counted %d\n", kItems);
    std::fflush(stdout);
    SetProgressDisplay(nullptr);
    return 0;
}
