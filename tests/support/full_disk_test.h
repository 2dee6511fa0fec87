#pragma once

#ifdef __linux__

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/mounts.h"

namespace quorvane::testing {

// Runs child, which sets up a small full disk of its own and returns one of the exit codes of
// mounts.h, in a child process started afresh (not a copy of a process that runs Qt), and
// expects kAsExpected; skips the test where no small file system can be mounted.
inline void expectAsExpectedOnAFullDisk(int (*child)()) {
    if (!canMountSmallFileSystem()) {
        GTEST_SKIP() << "no rights to mount a small file system here (needs root)";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(child()), ::testing::ExitedWithCode(kAsExpected), "");
}

}  // namespace quorvane::testing

#endif  // __linux__
