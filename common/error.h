#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace quorvane::common {

// A file that could not be opened; what() is "Cannot open file \"<path>\". <system reason>".
class FileOpenError : public std::runtime_error {
  public:
    FileOpenError(const std::string& path, const std::string& reason);
};

// What stands at a log's path is no regular file but a folder, a FIFO, a device or the like:
// there is no log. what() as FileOpenError's, the reason the system's for a folder ("Is a
// directory") and "Not a regular file" for the others.
class NotAFileError : public FileOpenError {
  public:
    NotAFileError(const std::string& path, bool folder);
};

// A file too large for the memory there is to read it into; what() as FileOpenError's, with the
// system's reason for no memory. No FileOpenError: those who pass over a file they cannot open
// for now must not pass over this one, which will not read later either without a change.
class FileTooLargeError : public std::runtime_error {
  public:
    explicit FileTooLargeError(const std::string& path);
};

// A file that could not be written; what() is "Unable to write to <path>".
class WriteError : public std::runtime_error {
  public:
    explicit WriteError(const std::string& path);
    // what() is "Unable to write to <path>. <system reason>", as the file-open error gives it.
    WriteError(const std::string& path, const std::string& reason);
};

// The reason error gives, as an error box tells it: the system's text for no memory where it is
// std::bad_alloc (whose own text is a C++ type's name), else its what().
std::string reasonOf(const std::exception& error);

}  // namespace quorvane::common
