// Pieces shared by the fuzz targets: the input as a file the reader can open,
// a check that stops the run when it fails, and the reader's guarantees.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/DrillData.h"

// Stops the process with a message: libFuzzer records the input as a finding,
// and a corpus replay fails.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                         \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

// An anonymous in-memory file that holds one input at a time. The reader opens
// it through its /proc/self/fd path like any regular file. (On Windows: a
// file in the temporary folder, removed at the end.)
class CFuzzFile
{
public:
    CFuzzFile();
    ~CFuzzFile();
    CFuzzFile(const CFuzzFile&) = delete;
    CFuzzFile& operator=(const CFuzzFile&) = delete;

    // Replaces the file's content with the bytes.
    void Write(const uint8_t* data, size_t size);
    // The file's content, read back through its path as any reader would.
    std::string ReadBack() const;
    const std::string& Path() const { return m_strPath; }

private:
    int m_nFd; // -1 on Windows
    std::string m_strPath;
};

// Writes the input to `file` and reads it into `job` as the window does,
// which reads every input: a failed read stops the run.
void ReadInput(CFuzzFile& file, const uint8_t* data, size_t size, CDrillData& job);

bool IsFinitePoint(const CDrillPoint& p);

// What a successful read guarantees: the selection is cleared, every tool has
// points, every number is finite, and the box is the tightest one around all
// points ((0, 0)-(0, 0) without tools).
void CheckReaderGuarantees(const CDrillData& job);

// Makes `target` (an empty job) hold copies of the source's tools and box.
void CopyJob(const CDrillData& source, CDrillData& target);

// The same coordinates, bit for bit.
bool SamePoint(const CDrillPoint& a, const CDrillPoint& b);

// True when every tool of `b` holds the same points as the same tool of `a`,
// in any order, with the same number and diameter.
bool SamePointSets(const CDrillData& a, const CDrillData& b);

// The same bounding box, bit for bit.
bool SameBox(const CDrillData& a, const CDrillData& b);

// Number of points over all tools.
long long PointCount(const CDrillData& job);

// Same tools, numbers, diameters and points in the same order, and the same
// box, compared bit for bit.
bool SameJob(const CDrillData& a, const CDrillData& b);
