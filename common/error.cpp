/*
 * Composes the full message of each file error in its constructor, so what() can be shown as it
 * stands.
 */
#include "common/error.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace quorvane::common {

FileOpenError::FileOpenError(const std::string& path, const std::string& reason)
    : std::runtime_error("Cannot open file \"" + path + "\". " + reason) {}

NotAFileError::NotAFileError(const std::string& path, bool folder)
    : FileOpenError(path, folder ? std::strerror(EISDIR) : "Not a regular file") {}

// Borrows the wording from a temporary FileOpenError and keeps only its text, so handlers of
// FileOpenError do not catch this type.
FileTooLargeError::FileTooLargeError(const std::string& path)
    : std::runtime_error(FileOpenError(path, std::strerror(ENOMEM)).what()) {}

WriteError::WriteError(const std::string& path)
    : std::runtime_error("Unable to write to " + path) {}

WriteError::WriteError(const std::string& path, const std::string& reason)
    : std::runtime_error("Unable to write to " + path + ". " + reason) {}

std::string reasonOf(const std::exception& error) {
    // The cast also matches types derived from std::bad_alloc, such as std::bad_array_new_length.
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return std::strerror(ENOMEM);
    }
    return error.what();
}

}  // namespace quorvane::common
