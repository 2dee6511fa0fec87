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
class LogFile;
}  // namespace quorvane::common

// Shop logs as the window shows them: the cleaned lines, packed into one buffer, and their total.
namespace quorvane::shoplog {

class ReadAhead;
struct ReadAheadRoom;

// What a read of a growing file leaves for the next: where its complete lines end, and the
// last line, which may still grow.
struct FileTail {
    // The bytes of the file up to the end of its last complete line.
    std::uint64_t completeEnd = 0;
    // The raw bytes after completeEnd: a last line without a break, or one ending in a CR that
    // an LF may still follow. Empty when the file ends in LF or the text ended.
    std::string rest;
    // A NUL byte ended the text: nothing after it is read.
    bool ended = false;
    // The last raw bytes before completeEnd (a few dozen), for the next read to compare.
    std::string before;
    // The file did not hold the bytes known around the offset: it was rewritten, and nothing was
    // read.
    bool changed = false;
    // The file read, as it stood right after the read.
    common::FileStamp stamp;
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
    // device), common::FileOpenError when the file cannot be opened or read, or its lines need
    // more memory than there is ("Cannot allocate memory"); the log is then as it was before the
    // call, and the room the read took is given back. The window reads through appendCompleteLines;
    // this whole read is kept as what that reading, and a log followed as it grows, must give, and
    // is what the benchmarks time.
    void appendFile(const std::string& path);

    // Appends the lines of raw file bytes, cleaned: the text ends at its first NUL byte; CR LF,
    // LF and CR each end a line (LF CR is two breaks); a final break adds no empty line.
    void appendText(std::string_view raw);

    // Appends one line as it stands, which the total does not count (a notice, not a sale).
    // A line break inside the text starts another such line.
    void appendNotice(std::string_view text);
    // True when line i was appended as a notice. The window does not ask; kept so that the
    // tests can tell that notices stay notices through appendLines and the filter, which the
    // total cannot tell from a sale line without a number.
    bool isNotice(std::size_t i) const;

    // Appends the lines [first, last) of source as they stand there; notices stay notices, and
    // the other lines count as if read from a file. source must not be this log.
    void appendLines(const ShopLog& source, std::size_t first, std::size_t last);

    // Appends the complete lines of the file at path from byte offset on, cleaned, as appendFile
    // reads them; a last line that may still grow is returned rather than appended, so that
    // reading on from completeEnd later gives the lines a read of the whole file gives. When the
    // file does not hold `known` from offset - knownBefore on (what the last read found around
    // offset: its tail's before and rest), reads nothing and says so. Throws
    // common::NotAFileError when what stands at path is no regular file, common::FileOpenError
    // when it cannot be read or needs more memory than there is, as appendFile does; the log is
    // then as it was before.
    FileTail appendCompleteLines(const std::string& path, std::uint64_t offset,
                                 std::string_view known = {}, std::size_t knownBefore = 0);

    // The log as it stands, and a return to such a moment: lines appended since are dropped,
    // and the total and the sales are those of that moment.
    Mark mark() const;
    void rollBack(const Mark& mark) noexcept;

    // The sum of the first digit run of every counted line. Throws common::ConversionError for
    // the first such run above 2147483647, in line order.
    std::int64_t total() const;
    // How many counted lines hold a digit run: the sales, as the total sees them.
    std::size_t sales() const { return sales_; }

  private:
    class PendingAppend;

    // Gives back the buffers of an empty log when they are far larger than the next log needs.
    void releaseSpareRoom(std::size_t expectedBytes);
    // Reads the open file to its end or first NUL, cleaned, behind the lines there are. With a
    // tail, a last line that may still grow is left out and put there with where it starts.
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
    common::FileOpenError outOfMemory(const std::string& path);
    // Puts into tail what a read that consumed `consumed` bytes of the file left unpacked:
    // [result.next, end), unless a NUL byte ended the text.
    static void keepTail(FileTail* tail, std::uint64_t consumed, const PackedSales& result,
                         const char* end);

    // Kept across clear().
    ByteBuffer bytes_;
    std::vector<std::size_t> starts_;
    // The indices of notice lines, ascending; almost always none.
    std::vector<std::size_t> notices_;
    std::int64_t total_ = 0;
    std::size_t sales_ = 0;
    std::optional<std::string> badNumber_;
    // Made for the first log read ahead, kept with the buffers.
    std::unique_ptr<ReadAheadRoom> readAheadRoom_;
};

}  // namespace quorvane::shoplog
