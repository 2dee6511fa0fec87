#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "shoplog/byte_buffer.h"
#include "shoplog/sale_lines.h"

namespace quorvane::common {
class FileOpenError;
class FileTooLargeError;
class LogFile;
}  // namespace quorvane::common

// Shop logs as the window shows them: the cleaned lines, packed into one buffer, and their total.
namespace quorvane::shoplog {

class ReadAhead;

// What a read of a growing file leaves for the next: how far it read, and what it found there.
struct FileTail {
    // The bytes of the file read: where the next read goes on.
    std::uint64_t end = 0;
    // A NUL byte ended the text: nothing after it is read.
    bool ended = false;
    // The last raw bytes before end (a few dozen), for the next read to compare.
    std::string before;
    // The file did not hold the bytes known before the offset: it was rewritten, and nothing was
    // read.
    bool changed = false;
    // The file read, as it stood right after the read.
    common::FileStamp stamp;
};

// What reading a file beside a log's lines found.
struct FileComparison {
    // The file holds these very lines.
    bool same = false;
    // Where a read of the whole file leaves off, as appendCompleteLines tells it; only when same.
    FileTail tail;
};

// Cleaned log lines, packed: every line is followed by '\n' in bytes, and line i spans
// [starts[i], starts[i + 1] - 1). starts holds lineCount() + 1 offsets.
class ShopLog {
  public:
    // Where the log stood at one moment, to go back to.
    struct Mark {
        std::size_t bytes = 0;
        std::size_t starts = 1;
        std::size_t notices = 0;
        std::int64_t total = 0;
        std::size_t sales = 0;
        bool hadBadNumber = false;
    };

    // An empty log: no lines, a total of 0.
    ShopLog();
    ~ShopLog();
    ShopLog(const ShopLog&) = delete;
    ShopLog& operator=(const ShopLog&) = delete;

    // Empties the log but keeps its buffers, so the next log read into it needs no fresh memory.
    void clear();

    // At most this many bytes of room for the lines, as if the system had no more to give: a
    // read that needs more fails as one the system refuses. For the tests of logs larger than
    // the memory; otherwise only the system's own limit holds.
    void setByteLimit(std::size_t bytes) { bytes_.setLimit(bytes); }

    // The number of lines shown.
    std::size_t lineCount() const { return starts_.size() - 1; }
    // Where line i starts in bytes() (i <= lineCount(); the end of bytes() for lineCount()).
    std::size_t lineStart(std::size_t i) const { return starts_[i]; }
    // Line i (i < lineCount()) without its '\n'; valid until the next append.
    std::string_view line(std::size_t i) const;
    // The line that holds byte offset of bytes(): the last one starting at or before it, looked
    // for from line `from` on (which starts at or before offset), nearest first; the last line
    // for an offset beyond the end. 0 when there are no lines.
    std::size_t lineAt(std::size_t offset, std::size_t from = 0) const;
    // Every line, each followed by '\n'; valid until the next append.
    std::string_view bytes() const { return {bytes_.data(), bytes_.size()}; }

    // Appends the lines of the file at path (found ignoring case), cleaned of the markup.
    // Throws common::NotAFileError when what stands there is no regular file (a folder, a FIFO, a
    // device), common::FileOpenError when the file cannot be opened or read, and
    // common::FileTooLargeError when its lines need more memory than there is; the log is then as
    // it was before the
    // call, and the room the read took is given back. The window reads through appendCompleteLines;
    // this whole read is kept as what that reading, and a log followed as it grows, must give, and
    // is what the benchmarks time.
    void appendFile(const std::string& path);

    // Appends the lines of raw file bytes, cleaned: the text ends at its first NUL byte; CR LF,
    // LF and CR each end a line (LF CR is two breaks); a final break adds no empty line. The
    // window reads files only; kept for the tests and fuzzers, which give bytes without a file
    // and hold a file's read against this cleaning of the same bytes in one piece.
    void appendText(std::string_view raw);

    // Appends one line as it stands, which the total does not count (a notice, not a sale).
    // A line break inside the text starts another such line.
    void appendNotice(std::string_view text);
    // True when line i was appended as a notice. The window does not ask; kept so that the
    // tests can tell that notices stay notices through appendLines and the filter, which the
    // total cannot tell from a sale line without a number.
    bool isNotice(std::size_t i) const;

    // Appends the lines [first, last) of source as they stand there; notices stay notices, and
    // the other lines count as if read from a file. An open last line of source stays open here
    // too, for followLastLine. source must not be this log.
    void appendLines(const ShopLog& source, std::size_t first, std::size_t last);

    // Appends the lines of the file at path from byte offset on, cleaned, as appendFile reads
    // them; a last line without a break yet stays open: the next call, from where this one
    // stopped (the tail's end), adds what follows to it, reading only the bytes after offset, so
    // that the lines are always those of a read of the whole file. When the file does not hold
    // `known` (the tail's before) from offset - known.size() on, reads nothing and says so. Throws
    // common::NotAFileError when what stands at path is no regular file, common::FileOpenError
    // when it cannot be read, common::FileTooLargeError when it needs more memory than there is,
    // as appendFile does; the log is then as it was before.
    FileTail appendCompleteLines(const std::string& path, std::uint64_t offset,
                                 std::string_view known = {});

    // True when the last line is open: appendCompleteLines found no break after it yet, or only
    // a CR that an LF may follow. Any other append takes it for complete, as it shows.
    bool lastLineOpen() const { return open_.has_value(); }
    // How many bytes of line i no later read changes: all of them but for an open last line,
    // where a markup begun at the end may still be completed and taken out.
    std::size_t settledSize(std::size_t i) const;
    // Makes the last line, a copy of source's line `line` (appendLines) as it was open, what
    // that line is now, copying only what was added to it; it stays open while that one does.
    void followLastLine(const ShopLog& source, std::size_t line);
    // Drops an open last line, as if it had never been appended.
    void dropOpenLine() noexcept;

    // Reads the file at path (found ignoring case) whole, as appendCompleteLines from offset 0
    // reads it into an empty log, and tells whether that gives these very lines, an open last
    // line standing alike, so that the same bytes read on give both the same lines. Keeps none of
    // what it reads: a piece of the file at a time is held, however long its lines, and the
    // reading stops at the first byte that differs. Throws as appendCompleteLines does.
    FileComparison compareWithFile(const std::string& path) const;
    // Exchanges the lines, the buffers and all, with other.
    void swap(ShopLog& other) noexcept;

    // The log as it stands, and a return to such a moment: lines appended since are dropped,
    // and the total and the sales are those of that moment. A line open at the mark is given
    // back only by the appends themselves, should they fail.
    Mark mark() const;
    void rollBack(const Mark& mark) noexcept;

    // The sum of the first digit run of every counted line. Throws common::ConversionError for
    // the first such run above 2147483647, in line order.
    std::int64_t total() const;
    // How many counted lines hold a digit run: the sales, as the total sees them.
    std::size_t sales() const { return sales_; }

  private:
    class PendingAppend;

    // The open last line: its text [start, settled) in bytes_ stays as it is, and is followed there
    // by the bytes unsettled yet, then '\n'.
    struct OpenLine {
        OpenLine();

        // The log as it stood before the line.
        Mark before;
        std::size_t start = 0;
        std::size_t settled = 0;
        // The cleaning of its raw bytes, with the start of a markup they may end in; none for a
        // copy of another log's line, which that log cleans.
        LineCleaner cleaner;
        // The first digit run of the settled text, [runStart, runEnd) in bytes_, once found.
        bool runFound = false;
        std::size_t runStart = 0;
        std::size_t runEnd = 0;
        // The line ended in a CR that was the last byte read: its text is whole, and an LF next
        // is part of its break.
        bool endsInCr = false;
    };
    // What appendCompleteLines' going on with an open last line did.
    struct LineGoesOn {
        // The bytes read, the break that ended the line included.
        std::uint64_t read = 0;
        // The line ended: what follows is read as lines of their own.
        bool ended = false;
        // A NUL ended the text with it.
        bool textEnded = false;
    };

    // Gives back the buffers of an empty log when they are far larger than the next log needs.
    void releaseSpareRoom(std::size_t expectedBytes);
    // Reads the open file to its end or first NUL, cleaned, behind the lines there are. With a
    // tail, a last line without a break is left open, and what was read added to its end.
    void readFile(common::LogFile& file, FileTail* tail);
    // Reads as readFile does, with a second thread copying the file while this one packs what
    // it copied; false, with nothing read, when no thread can be had.
    bool readOnSecondThread(common::LogFile& file, FileTail* tail);
    // Reads as readFile does, on this thread: the file in chunks right behind the packed lines,
    // each packed over itself.
    void readInPlace(common::LogFile& file, FileTail* tail);
    // Reads the chunks of a file read ahead to its end or first NUL, cleaned, behind the lines
    // there are; the tail as in readFile.
    void packChunks(ReadAhead& ahead, FileTail* tail);
    // Packs the raw sale lines [read, limit) into bytes_ from *write on, as packSaleLines does,
    // and counts them; in place (over themselves, *write <= read) or from another buffer into
    // bytes_'s room.
    PackedSales packSales(char** write, const char* read, const char* limit, bool inPlace);
    // The error of a read that ran out of memory, after giving back the room it took beyond
    // what the lines kept need.
    common::FileTooLargeError outOfMemory(const std::string& path);
    // Ends a read that consumed `consumed` bytes and packed up to result, the packed lines ending
    // at write: with tail, notes how far it read and whether a NUL ended the text, and opens a last
    // line of the bytes [result.next, end) left unpacked, which lie in bytes_ when inPlace.
    void endRead(FileTail* tail, std::uint64_t consumed, const PackedSales& result, char* write,
                 const char* end, bool inPlace);

    // Starts an open last line at the end of bytes_ with the raw bytes [begin, end), its start as
    // read (no break but perhaps a final CR, which ends its text); in place, they lie in bytes_
    // from its end on, with a byte of room after them.
    void openLine(const char* begin, const char* end, bool inPlace);
    // Takes the file on from where it stands into the open last line, up to its end.
    LineGoesOn goOnWithLine(common::LogFile& file);
    // Takes the raw bytes [begin, end) (no break, no NUL) into the open line, with room for
    // their cleaned text at the end of bytes_, where its settled text ends.
    void takeIntoLine(const char* begin, const char* end);
    // Settles the open line's unsettled bytes, as its text has ended.
    void settleOpenLine();
    // Shows the open line: the unsettled bytes and '\n' after its settled text, and its count;
    // and the reverse, leaving its settled text at the end of bytes_ for more.
    void showOwnOpenLine();
    void showOpenLine(std::string_view unsettled);
    void unshowOpenLine() noexcept;
    // Ends the open line, unshown, at its break: a line as any other then.
    void closeOpenLine();
    // Follows the first digit run of the open line's settled text into the bytes settled from
    // `from` on.
    void followRun(std::size_t from);
    // The open line's value, its first digit run's, and the text of that run when too large.
    Number openLineValue(std::optional<std::string>& badNumber) const;

    // Kept across clear().
    ByteBuffer bytes_;
    std::vector<std::size_t> starts_;
    // The indices of notice lines, ascending; almost always none.
    std::vector<std::size_t> notices_;
    std::int64_t total_ = 0;
    std::size_t sales_ = 0;
    std::optional<std::string> badNumber_;
    std::optional<OpenLine> open_;
};

}  // namespace quorvane::shoplog
