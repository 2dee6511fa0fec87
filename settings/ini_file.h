#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An INI file read and written as Windows' profile functions read and write it (names ignoring
// case, blanks and quotes trimmed, values cut to what their buffer holds), so that a settings
// file means the same to both. Texts are bytes as they stand.
namespace quorvane::settings {

// One key to write: section, key, value.
struct IniWrite {
    std::string section;
    std::string key;
    std::string value;
};

// The parsed lines of one INI file, kept byte for byte so that a write changes only the
// lines it must.
class IniDocument {
  public:
    IniDocument() = default;
    // Parses any bytes; never fails.
    explicit IniDocument(std::string_view bytes);

    // The value of key in section (names matched ignoring case, the first occurrence wins), with
    // spaces and tabs trimmed and one pair of matching quotes removed, cut to 2047 bytes;
    // fallback when the section or the key is missing.
    std::string read(std::string_view section, std::string_view key,
                     std::string_view fallback) const;

    // The value as read() gives it, or nullopt when the section or the key is missing.
    std::optional<std::string> find(std::string_view section, std::string_view key) const;

    // The names of the sections as they stand in the file, in file order; a name that stands
    // twice (ignoring case) is listed once, where it first stands.
    std::vector<std::string> sectionNames() const;

    // Replaces the value of an existing key where it stands, or adds the key after the last
    // entry of its section, or adds the section at the end.
    void write(std::string_view section, std::string_view key, std::string_view value);

    // The file's bytes: untouched lines as they were read, written lines ending in CR LF.
    std::string bytes() const;

  private:
    struct Impl;
    Impl& mutableImpl();
    std::shared_ptr<Impl> impl_;
};

// Reads the whole file; an empty document when it does not exist. Throws common::FileOpenError
// ("Cannot open file \"<path>\". <system reason>") when it exists but cannot be opened or read.
IniDocument loadIniFile(const std::string& path);

// Replaces the file atomically with the document through common::saveFile (a link at path stays
// a link, its target replaced, where that save follows it; Windows' hidden and system
// attributes kept). Throws common::WriteError ("Unable to write to <path>") and leaves the old
// file as it was when any step fails or the save refuses (a planted link, a read-only file).
void saveIniFile(const std::string& path, const IniDocument& document);

// Throws common::WriteError for path when a section, key or value of writes holds a line break
// (common::holdsLineBreak), which would end its line early in the file.
void refuseLineBreaks(const std::string& path, const std::vector<IniWrite>& writes);

// Reads the file, applies the writes in order, and replaces it once. Throws as loadIniFile and
// saveIniFile, and as refuseLineBreaks, the file then left as it was.
void writeIniFile(const std::string& path, const std::vector<IniWrite>& writes);

}  // namespace quorvane::settings
