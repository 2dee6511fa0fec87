#include "common/error.h"

namespace quorvane::common {

FileOpenError::FileOpenError(const std::string& path, const std::string& reason)
    : std::runtime_error("Cannot open file \"" + path + "\". " + reason) {}

WriteError::WriteError(const std::string& path)
    : std::runtime_error("Unable to write to " + path) {}

WriteError::WriteError(const std::string& path, const std::string& reason)
    : std::runtime_error("Unable to write to " + path + ". " + reason) {}

}  // namespace quorvane::common
