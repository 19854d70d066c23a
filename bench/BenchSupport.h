// What the benchmarks share: a clock, the process's peak memory, medians,
// file sizes and timed child processes. Benchmarks print figures of one run; they are never tests.
#pragma once

#include <string>
#include <vector>

// Seconds on a steady clock, from an arbitrary start.
double Now();

// The process's peak resident memory (VmHWM) in KiB; -1 where unknown.
long PeakResidentKiB();

// The median: the middle value, or the mean of the two middle ones.
double Median(std::vector<double> values);

bool Exists(const std::string& path);

// The file's size in bytes; -1 when it cannot be had.
long long FileSize(const std::string& path);

// A program run to its end in a child process.
struct ChildRun {
    bool ok = false;      // it exited with status 0
    double seconds = 0.0; // wall time from its start to its end
    long peakKiB = -1;    // its peak resident memory
    std::string out;      // its standard output, when kept
    std::string err;      // its standard error, when kept
};

// Runs argv (looked up on PATH unless argv[0] holds a slash), its standard
// output kept in `out` or sent to /dev/null, its standard error kept in
// `err` or left to ours.
ChildRun RunChild(const std::vector<std::string>& argv, bool keepOutput, bool keepError = false);
