#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/file_system.h"

namespace quorvane::common {

// A log file open for reading while the game may go on writing, renaming or deleting it
// (openToRead). Every error is a FileOpenError that names the path as given and the system's
// reason.
class LogFile {
  public:
    // Opens the file at path, found ignoring case (resolvePath), without waiting for anything.
    // Throws NotAFileError when what stands there is no regular file, FileOpenError when it
    // cannot be opened.
    explicit LogFile(const std::string& path);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // The file's size as the file system gave it at opening, less what skip() passed over; the
    // file may turn out longer or shorter.
    std::uint64_t sizeHint() const { return sizeHint_; }

    // Goes to byte offset, so that the next read starts there. Throws FileOpenError.
    void skip(std::uint64_t offset);

    // Up to `most` bytes that end at byte offset, read from there. Throws FileOpenError.
    std::string bytesBefore(std::uint64_t offset, std::size_t most);

    // Up to `length` bytes from byte offset on; fewer only where the file ends. Throws
    // FileOpenError.
    std::string bytesAt(std::uint64_t offset, std::size_t length);

    // Reads up to `wanted` bytes to `to`; fewer only at the end of the file. Throws
    // FileOpenError.
    std::size_t read(char* to, std::size_t wanted);

    // The stamp of the file as it stands now: of the file open here, whatever the path names.
    FileStamp stamp() const;

  private:
    [[noreturn]] void fail() const;
    void seek(std::uint64_t offset);

    std::string path_;
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t sizeHint_ = 0;
};

}  // namespace quorvane::common
