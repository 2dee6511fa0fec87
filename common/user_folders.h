#pragma once

#include <string>
#include <vector>

namespace quorvane::common {

// The user's folders where the system has programs keep what they keep per user. Each folder ends
// in the separator; an empty one is not known.
struct UserFolders {
    // The user's local application data (%LOCALAPPDATA% on Windows).
    std::string localAppData;
    // The folders whose writes by old programs Windows redirects into the VirtualStore below
    // localAppData: Program Files, Program Files (x86) and the Windows folder.
    std::vector<std::string> redirectedFolders;

    friend bool operator==(const UserFolders&, const UserFolders&) = default;
};

// This user's folders. On Windows from the known-folder API, each from the environment
// (LOCALAPPDATA, ProgramFiles, ProgramFiles(x86), SystemRoot) where the API fails, as the paths
// the program takes (the ANSI code page); elsewhere none, since a game run under Wine keeps them
// in the Wine prefix beside the game. Throws nothing but std::bad_alloc.
UserFolders currentUserFolders();

}  // namespace quorvane::common
