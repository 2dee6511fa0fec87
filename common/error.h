#pragma once

#include <stdexcept>
#include <string>

namespace quorvane::common {

// A file that could not be opened; what() is "Cannot open file \"<path>\". <system reason>".
class FileOpenError : public std::runtime_error {
  public:
    FileOpenError(const std::string& path, const std::string& reason);
};

// A file that could not be written; what() is "Unable to write to <path>".
class WriteError : public std::runtime_error {
  public:
    explicit WriteError(const std::string& path);
    // what() is "Unable to write to <path>. <system reason>", as the file-open error gives it.
    WriteError(const std::string& path, const std::string& reason);
};

}  // namespace quorvane::common
