#include "common/error.h"

#include <cerrno>
#include <cstring>

namespace quorvane::common {

FileOpenError::FileOpenError(const std::string& path, const std::string& reason)
    : std::runtime_error("Cannot open file \"" + path + "\". " + reason) {}

NotAFileError::NotAFileError(const std::string& path, bool folder)
    : FileOpenError(path, folder ? std::strerror(EISDIR) : "Not a regular file") {}

FileTooLargeError::FileTooLargeError(const std::string& path)
    : std::runtime_error(FileOpenError(path, std::strerror(ENOMEM)).what()) {}

WriteError::WriteError(const std::string& path)
    : std::runtime_error("Unable to write to " + path) {}

WriteError::WriteError(const std::string& path, const std::string& reason)
    : std::runtime_error("Unable to write to " + path + ". " + reason) {}

}  // namespace quorvane::common
