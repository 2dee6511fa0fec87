#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/file_system.h"
#include "shoplog/line_filter.h"
#include "shoplog/log_sequence.h"
#include "shoplog/shop_log.h"

namespace quorvane::shoplog {

// One log file followed while it grows: its lines as a read of the whole file gives them, kept
// so by reading only what was appended since, and those of them a filter shows. The file is
// only read, and open only during a read.
class FollowedLog {
  public:
    // What an update did to the shown lines.
    struct Update {
        // Where the shown lines changed; none when they did not.
        std::optional<LinesChange> change;
        // The file could not be read; the lines are as before, or none when it was to be read
        // whole. A later update tries again.
        bool failed = false;
    };

    explicit FollowedLog(std::string path);

    // The path as given; the file is found ignoring case.
    const std::string& path() const { return path_; }
    // Whether the file was there at the last load or update.
    bool exists() const { return exists_; }
    // Whether load was called.
    bool loaded() const { return loaded_; }
    // Whether the last load or update could not read the file.
    bool failed() const { return failed_; }
    // Counts the times the lines were begun anew: by each load, each read of the whole file
    // (shrunk, replaced, rewritten, come back) that changed them, and each vanishing. While it
    // stays the same, the lines only grew at the end (an open last line may change).
    std::uint64_t generation() const { return generation_; }
    // Every line of the file, as ShopLog::appendFile reads it. The window shows shown(); kept so
    // that the lines a filter picks from can be checked against a whole read.
    const ShopLog& lines() const { return *all_; }
    // The lines the filter shows: all of them while it is empty. The pointer changes only in
    // setFilter; the lines behind it change in load and update.
    std::shared_ptr<const ShopLog> shown() const;

    // Reads the file whole, as a click does, and shows what filter shows; a missing file gives
    // no lines. Throws common::FileOpenError when the file is there but cannot be read, and
    // common::FileTooLargeError when it needs more memory than there is; the log then has no
    // lines, and the next update reads it whole.
    void load(const LineFilter& filter);

    // Brings the lines up to date with the file: reads only what was appended since the last
    // read, and the whole file when it shrank, was replaced, was rewritten or came back. A last
    // line without a break is shown as a whole read shows it, and replaced when it grows, by
    // reading only what was added to it. A file of the same size whose change time is not that
    // of the last read (rewritten), or is, but so near it that a rewrite may have kept it (within
    // 2 s of a change time of whole seconds, as FAT keeps them, or 50 ms of a finer one), is read
    // whole again, and the change is none where it holds the same lines. filter must be
    // the one last given to load, setFilter or update. A file that cannot be read is told in the
    // update's failed; one whose lines need more memory than there is throws
    // common::FileTooLargeError, as std::bad_alloc may.
    Update update(const LineFilter& filter);

    // Shows what filter shows of the lines read.
    void setFilter(const LineFilter& filter);

  private:
    struct Shape {
        std::size_t lines;
        std::size_t bytes;
    };

    const ShopLog& shownLog() const;
    Shape shownShape() const;
    // The shown lines but an open last line, which the next read may change.
    Shape keptShape() const;
    // Reads the file whole, as load does, and tells what that did to the lines shown before.
    Update reload(const LineFilter& filter, Shape before);
    // Shows no lines, as for a file that is not there, and tells what that did.
    Update vanish(Shape before);
    // Compares the file, as looked found it, with the lines as it reads it, and reads it whole
    // only when it differs from them; tells what that did, no change for the same lines.
    Update recheck(const LineFilter& filter, Shape before, const common::FileStamp& looked);
    // Takes in where a read of the file that began at readStart left off.
    void noteRead(FileTail tail, std::int64_t readStart);
    void clearLines();
    // Reads on from readEnd_, into the open last line and behind it; false, reading nothing,
    // when the bytes just before readEnd_ are no longer those read. Throws
    // common::FileOpenError or common::FileTooLargeError with the lines as they were.
    bool readOn(const LineFilter& filter);
    // Shows what filter shows of the lines of all_ from firstLine on: the line open before this
    // read when wasOpen, then those it added.
    void filterFrom(const LineFilter& filter, std::size_t firstLine, bool wasOpen);
    // Whether filter shows the line open before this read, looking only where it grew.
    bool openLineShows(const LineFilter& filter, std::size_t line);
    static std::optional<LinesChange> changeBetween(Shape before, Shape kept, Shape after);

    std::string path_;
    std::shared_ptr<ShopLog> all_;
    // The filtered lines; the same room serves each filter in turn.
    std::shared_ptr<ShopLog> filtered_;
    bool filtering_ = false;

    bool exists_ = false;
    bool loaded_ = false;
    bool failed_ = false;
    std::uint64_t generation_ = 0;
    // The next update reads the whole file.
    bool readWhole_ = true;
    // The file read last, as it stood right after that read.
    common::FileStamp stamp_;
    // How far the file was read.
    std::uint64_t readEnd_ = 0;
    // The raw bytes just before readEnd_, as the last read found them.
    std::string before_;
    // A NUL byte ended the text.
    bool ended_ = false;
    // The file last changed so shortly before the last read that a rewrite of the same size in
    // the same tick of its change time would leave its stamp as it is: the next look reads it
    // again.
    bool tooRecent_ = false;
    // How much of the open last line's settled text the filter found no hit in, or that it found
    // one there, which no later byte takes away.
    std::size_t openSearched_ = 0;
    bool openHit_ = false;
};

}  // namespace quorvane::shoplog
