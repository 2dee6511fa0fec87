/*
 * Reads one file through a C stream and turns failed calls into exceptions. All reads share the
 * stream's single position, so bytesAt() and bytesBefore() also move the place where the next
 * read() starts. errno is cleared before opening, reading and seeking, so that fail() cannot
 * report a stale reason.
 */
#include "common/log_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/error.h"

namespace quorvane::common {

LogFile::LogFile(const std::string& path) : path_(path) {
    errno = 0;
    const OpenedFile opened = openToRead(resolvePath(path));
    if (opened.notAFile) {
        throw NotAFileError(path_, opened.folder);
    }
    file_ = opened.file;
    if (file_ == nullptr) {
        fail();
    }
    // The size of the file opened, not of whatever the path names by now.
    size_ = stamp().size;
    sizeHint_ = size_;
}

LogFile::~LogFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void LogFile::skip(std::uint64_t offset) {
    seek(offset);
    // Counted from the full size, so repeated skips do not add up; of 100 bytes, skip(30) leaves
    // 70 and skip(150) leaves 0 instead of wrapping round.
    sizeHint_ = size_ > offset ? size_ - offset : 0;
}

std::string LogFile::bytesBefore(std::uint64_t offset, std::size_t most) {
    // Near the start there are fewer bytes to give: offset 10 with most 64 reads the 10 bytes from
    // 0.
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(offset, most));
    return bytesAt(offset - length, length);
}

std::string LogFile::bytesAt(std::uint64_t offset, std::size_t length) {
    std::string bytes(length, '\0');
    seek(offset);
    bytes.resize(read(bytes.data(), length));
    return bytes;
}

std::size_t LogFile::read(char* to, std::size_t wanted) {
    errno = 0;
    const std::size_t got = std::fread(to, 1, wanted, file_);
    if (got < wanted && std::ferror(file_) != 0) {
        fail();
    }
    return got;
}

FileStamp LogFile::stamp() const {
    return fileStampOf(file_);
}

void LogFile::fail() const {
    // EIO stands in where the failed call left errno at zero.
    throw FileOpenError(path_, std::strerror(errno != 0 ? errno : EIO));
}

void LogFile::seek(std::uint64_t offset) {
    errno = 0;
    if (!seekTo(file_, offset)) {
        fail();
    }
}

}  // namespace quorvane::common
