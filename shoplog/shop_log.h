#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shoplog/byte_buffer.h"

// Shop logs as the window shows them: the cleaned lines, packed into one buffer, and their total.
namespace quorvane::shoplog {

class ReadAhead;
struct ReadAheadRoom;

inline constexpr std::string_view kOpenMarkup = "<div indent=wrapped>";
inline constexpr std::string_view kCloseMarkup = "</div>";

// Cleaned log lines, packed: every line is followed by '\n' in bytes, and line i spans
// [starts[i], starts[i + 1] - 1). starts holds lineCount() + 1 offsets.
class ShopLog {
  public:
    // An empty log: no lines, a total of 0.
    ShopLog();
    ~ShopLog();
    ShopLog(const ShopLog&) = delete;
    ShopLog& operator=(const ShopLog&) = delete;

    // Empties the log but keeps its buffers, so the next log read into it needs no fresh memory.
    void clear();

    // The number of lines shown.
    std::size_t lineCount() const { return starts_.size() - 1; }
    // Line i (i < lineCount()) without its '\n'; valid until the next append.
    std::string_view line(std::size_t i) const;
    // Every line, each followed by '\n'; valid until the next append.
    std::string_view bytes() const { return {bytes_.data(), bytes_.size()}; }

    // Appends the lines of the file at path (found ignoring case), cleaned of the markup.
    // Throws common::FileOpenError when the file cannot be opened or read; the log is then as
    // it was before the call.
    void appendFile(const std::string& path);

    // Appends the files in order, as appendFile does, with room for all of them taken at once.
    // Throws common::FileOpenError for the first that fails; the log is then as it was before.
    void appendFiles(const std::vector<std::string>& paths);

    // Appends the lines of raw file bytes, cleaned: the text ends at its first NUL byte; CR LF,
    // LF and CR each end a line (LF CR is two breaks); a final break adds no empty line.
    void appendText(std::string_view raw);

    // Appends one line as it stands, which the total does not count (a notice, not a sale).
    // A line break inside the text starts another such line.
    void appendNotice(std::string_view text);

    // The sum of the first digit run of every counted line. Throws common::ConversionError for
    // the first such run above 2147483647, in line order.
    std::int64_t total() const;

  private:
    // Where the log stood before an append, to return to when the append fails.
    struct Mark {
        std::size_t bytes;
        std::size_t starts;
        std::int64_t total;
        bool hadBadNumber;
    };

    // Where a packing pass stopped: the first raw byte not consumed, and whether a NUL byte
    // ended the text there.
    struct Packed {
        const char* next;
        bool ended;
    };

    class LogFile;

    Mark markNow() const;
    // Gives back the buffers of an empty log when they are far larger than the next log needs.
    void releaseSpareRoom(std::size_t expectedBytes);
    void restore(const Mark& mark) noexcept;
    // Reads the open file to its end or first NUL, cleaned, behind the lines there are.
    void readFile(LogFile& file);
    // Reads as readFile does, with a second thread copying the file while this one packs what
    // it copied; false, with nothing read, when no thread can be had.
    bool readOnSecondThread(LogFile& file);
    // Reads as readFile does, on this thread: the file in chunks right behind the packed lines,
    // each packed over itself.
    void readInPlace(LogFile& file);
    // Reads the chunks of a file read ahead to its end or first NUL, cleaned, behind the lines
    // there are.
    void packChunks(ReadAhead& ahead);
    // Packs the raw sale lines [read, limit), cleaned and counted, into bytes_ from *write on:
    // in place, over themselves (*write <= read), or from another buffer into bytes_'s room.
    // Every line but a last one at limit ends in a break inside [read, limit); a NUL byte ends
    // the text.
    Packed packSales(char** write, const char* read, const char* limit, bool inPlace);

    // Kept across clear().
    ByteBuffer bytes_;
    std::vector<std::size_t> starts_;
    std::int64_t total_ = 0;
    std::optional<std::string> badNumber_;
    // Made for the first log read ahead, kept with the buffers.
    std::unique_ptr<ReadAheadRoom> readAheadRoom_;
};

}  // namespace quorvane::shoplog
