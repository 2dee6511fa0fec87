/*
 * Leaves every folder unknown: an empty path and an empty list.
 */
#ifndef _WIN32

#include "common/user_folders.h"

namespace quorvane::common {

UserFolders currentUserFolders() {
    return {};
}

}  // namespace quorvane::common

#endif  // _WIN32
