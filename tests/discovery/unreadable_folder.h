#pragma once

#include <filesystem>

#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#endif

namespace quorvane::testing {

#ifdef _WIN32
// Keeps a folder from being listed while it lives: held open without sharing, as another
// program may hold it.
class UnreadableFolder {
  public:
    explicit UnreadableFolder(const std::filesystem::path& folder)
        : held_(folder, GENERIC_READ, 0, FILE_FLAG_BACKUP_SEMANTICS) {}

    bool ok() const { return held_.ok(); }

  private:
    HeldFile held_;
};
#else
// Keeps a folder from being listed while it lives: the permissions given (none, or some without
// the right to read it), and root's right to read it anyway set aside. ok() is false where this
// user still reads it.
class UnreadableFolder {
  public:
    explicit UnreadableFolder(const std::filesystem::path& folder,
                              std::filesystem::perms mode = std::filesystem::perms::none)
        : folder_(folder) {
        std::filesystem::permissions(folder_, mode);
    }
    bool ok() const {
        DIR* listing = ::opendir(folder_.c_str());
        if (listing != nullptr) {
            ::closedir(listing);
        }
        return listing == nullptr;
    }

  private:
    std::filesystem::path folder_;
    WithoutFileOverrides asUser_;
};
#endif

}  // namespace quorvane::testing
