#pragma once

#ifdef __linux__

#include <filesystem>
#include <string>

// Mounts of a test's own, for faults that only a file system shows (a full disk, a folder that
// hangs). Each works in a mount namespace of the calling process's own, so that the mounts end
// with it and no other process sees them; it needs root, as CI has.
namespace quorvane::testing {

// Gives this process a mount namespace of its own, in which its mounts stay; false where the
// system refuses.
bool ownMountNamespace();

// Gives this process a mount namespace of its own and mounts a 64 KiB file system on folder.
bool mountSmallFileSystem(const std::filesystem::path& folder);
// mountSmallFileSystem works here: tried in a child process, so that this one keeps its mounts.
bool canMountSmallFileSystem();

// Writes to path until the file system is full; true when it ended full.
bool fillUp(const std::filesystem::path& path);

// Exit codes of a child process that runs a test on a small file system of its own.
inline constexpr int kAsExpected = 0;
inline constexpr int kNotAsExpected = 1;
inline constexpr int kNoSmallFileSystem = 2;

// What such a child found: each difference from the expected is told on stderr, a line each,
// and makes the exit code kNotAsExpected.
class ChildExpectations {
  public:
    void operator()(bool ok, const std::string& what);
    int exitCode() const { return exitCode_; }

  private:
    int exitCode_ = kAsExpected;
};

}  // namespace quorvane::testing

#endif  // __linux__
