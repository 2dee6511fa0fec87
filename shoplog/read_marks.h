#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// How far each shop log had been read when the program last closed, kept in a file of its own
// beside the settings file, and what the logs gained since.
namespace quorvane::shoplog {

inline constexpr const char* kReadMarksFileName = "QuorvaneStand.txt";
// The bytes before a mark's end that are kept, by which a log grown since tells from one
// rewritten or replaced.
inline constexpr std::size_t kMarkTailBytes = 64;

// A log's size and the raw bytes just before that end.
struct ReadMark {
    std::uint64_t size = 0;
    std::string tail;

    friend bool operator==(const ReadMark&, const ReadMark&) = default;
};

// Each log's mark, by its path as a walk of the tree finds it.
using ReadMarks = std::map<std::string, ReadMark>;

// The mark of the log at path as the file stands now; nullopt when it is not there or cannot be
// read. Throws nothing but std::bad_alloc.
std::optional<ReadMark> markOf(const std::string& path);

// The sales a log gained, and their credits.
struct NewSales {
    std::size_t sales = 0;
    std::int64_t credits = 0;
};

// The sales of the log at path since mark: those after mark->size while the file is at least
// that long and the bytes before that end are still mark->tail; every sale of the file when it
// shrank or was rewritten since, and when there is no mark (a log new since). None for a log
// that is not there or cannot be read. Throws nothing but std::bad_alloc.
NewSales salesSince(const std::string& path, const std::optional<ReadMark>& mark);

// The file's text: a first line that names the form, then one line per mark, "size tail path",
// the tail in hexadecimal. Paths holding a line break are left out, as no log of the game has one.
std::string readMarksText(const ReadMarks& marks);
// The marks the text holds; nullopt for a text of another form or with any line damaged, which
// is taken as no file at all. Throws nothing but std::bad_alloc.
std::optional<ReadMarks> parseReadMarks(std::string_view text);

// The marks of the file at path; nullopt when it is missing, cannot be read, is damaged or is
// no such file. Throws nothing but std::bad_alloc.
std::optional<ReadMarks> loadReadMarks(const std::string& path);
// Saves the marks to path as safely as the settings file (common::saveFile); throws its errors.
void saveReadMarks(const std::string& path, const ReadMarks& marks);

}  // namespace quorvane::shoplog
