#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#ifdef __linux__
#include <linux/capability.h>
#endif

namespace quorvane::testing {

// A fresh folder below the system's temporary folder, removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder as text, ending in the separator, as the program keeps folders.
    std::string folder() const;

    // Writes bytes to the file at the relative path, creating its folders.
    std::filesystem::path writeFile(std::string_view relative, std::string_view bytes) const;
    // Appends bytes to the file at the relative path, as the game adds to its log in place.
    std::filesystem::path appendFile(std::string_view relative, std::string_view bytes) const;
    // Creates the folder at the relative path and its parents.
    std::filesystem::path makeFolder(std::string_view relative) const;

  private:
    std::filesystem::path path_;
};

// The whole content of a file; empty when it cannot be read.
std::string readFileBytes(const std::filesystem::path& path);

// The relative path with each "/" turned into the platform's separator, as the program writes
// paths ("\" on Windows).
std::string nativePath(std::string_view relative);

}  // namespace quorvane::testing

namespace quorvane::testing {

#ifndef _WIN32
// Sets or clears the immutable flag of a file or folder, which binds root too. False where the
// file system or the user's rights do not allow it.
bool setImmutable(const std::filesystem::path& entry, bool on);
#endif

// Makes a folder refuse new files and renames for as long as it lives: the immutable flag when
// running as root (which ignores permissions), otherwise the permissions. ok() is false where
// neither can be set, and always on Windows, which ignores the read-only attribute of folders.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(std::filesystem::path folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool ok() const { return ok_; }

  private:
    std::filesystem::path folder_;
    bool immutable_ = false;
    bool ok_ = false;
};

#ifdef _WIN32
// Holds a file open while it lives, as another program may: with the given access, sharing and
// flags (FILE_FLAG_BACKUP_SEMANTICS opens a folder). The values are those of CreateFileW, whose
// header this one leaves out. ok() is false where the file cannot be opened so.
class HeldFile {
  public:
    HeldFile(const std::filesystem::path& path, unsigned long access, unsigned long sharing,
             unsigned long flags = 0);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool ok() const;
    // Writes the bytes through the handle, at its end for one opened to append; false unless
    // all of them are written.
    bool append(std::string_view bytes) const;

  private:
    void* handle_;
};
#endif

// Makes the file at path one that cannot be read, for any user, while this lives or until
// release(). On Windows another handle holds it without sharing, so it does not open (a missing
// file is made empty first); elsewhere a link to /proc/self/mem takes its place, which opens but
// fails every read, so nothing may be at path yet. ok() is false where it cannot be made.
class UnreadableFile {
  public:
    explicit UnreadableFile(std::filesystem::path path);
    ~UnreadableFile();
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

    bool ok() const;
    // Makes the file readable again: lets go of it on Windows, removes the link elsewhere.
    void release();

  private:
    std::filesystem::path path_;
#ifdef _WIN32
    std::optional<HeldFile> holder_;
#else
    bool linked_ = false;
#endif
};

// Takes from this thread, while it lives, root's rights to read, write and search any file or
// folder regardless of its permissions (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so that
// permission bits bind root as they bind everyone else. Does nothing outside Linux.
class WithoutFileOverrides {
  public:
    WithoutFileOverrides();
    ~WithoutFileOverrides();
    WithoutFileOverrides(const WithoutFileOverrides&) = delete;
    WithoutFileOverrides& operator=(const WithoutFileOverrides&) = delete;

  private:
#ifdef __linux__
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
#endif
};

}  // namespace quorvane::testing
