// What the benchmarks share: a clock, the process's peak memory, medians and
// file sizes. Benchmarks print figures of one run; they are never tests.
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
