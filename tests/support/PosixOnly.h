// Tests that have no meaning on Windows (fork, signals, FIFOs, /proc, user
// ids, permission bits) skip there, saying why:
//
//   #ifdef _WIN32
//       PERTOLAN_POSIX_ONLY("a FIFO is a POSIX file");
//   #else
//       ... the test ...
//   #endif
//
// Their Windows meaning, where they have one, is tested beside them.
#pragma once

#include <gtest/gtest.h>

#define PERTOLAN_POSIX_ONLY(reason) GTEST_SKIP() << "POSIX only: " << reason
