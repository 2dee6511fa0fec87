#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shoplog/shop_log.h"

// The lines a view shows: the shown lines of one or more logs, one after the other.
namespace quorvane::shoplog {

// How shown lines changed in place: lines [firstLine, firstLine + removedLines) became
// [firstLine, firstLine + insertedLines); in the text, where each line is followed by '\n', the
// bytes [firstByte, firstByte + removedBytes) became [firstByte, firstByte + insertedBytes).
struct LinesChange {
    std::size_t firstLine = 0;
    std::size_t removedLines = 0;
    std::size_t insertedLines = 0;
    std::size_t firstByte = 0;
    std::size_t removedBytes = 0;
    std::size_t insertedBytes = 0;

    bool empty() const { return removedLines == 0 && insertedLines == 0; }
    friend bool operator==(const LinesChange&, const LinesChange&) = default;
};

// Logs shown one after the other as one text of lines, each followed by '\n'. Holds the logs,
// but they may change in place: recount() takes their new sizes in.
class LogSequence {
  public:
    using Part = std::shared_ptr<const ShopLog>;

    // No lines.
    LogSequence();
    // Shows these logs, as assign does. The window assigns the parts of its one sequence; kept
    // for views of a fixed set of logs, as the tests show them.
    explicit LogSequence(std::vector<Part> parts);

    // Shows these logs instead, in order; a null part counts as empty.
    void assign(std::vector<Part> parts);
    // Takes in the sizes the parts have now.
    void recount();

    const std::vector<Part>& parts() const { return parts_; }
    // Where part p's lines begin, in lines and in bytes of the text (p <= parts().size()).
    std::size_t firstLineOf(std::size_t p) const { return lineStarts_[p]; }
    std::size_t firstByteOf(std::size_t p) const { return byteStarts_[p]; }

    std::size_t lineCount() const { return lineStarts_.back(); }
    // The bytes of the text: every line and its '\n'.
    std::size_t byteCount() const { return byteStarts_.back(); }
    // Line i (< lineCount()) without its '\n'; valid until a part changes.
    std::string_view line(std::size_t i) const;
    // Where line i (<= lineCount()) starts in the text.
    std::size_t lineStart(std::size_t i) const;
    // The line that holds byte offset of the text: the last one starting at or before it; 0 when
    // there are no lines.
    std::size_t lineAt(std::size_t offset) const;
    // The bytes [start, end) of the text (end <= byteCount()).
    std::string text(std::size_t start, std::size_t end) const;

    // The sum of the parts' totals. Throws common::ConversionError for the first number too
    // large, in line order.
    std::int64_t total() const;

  private:
    std::size_t partOfLine(std::size_t i) const;

    std::vector<Part> parts_;
    std::vector<std::size_t> lineStarts_;
    std::vector<std::size_t> byteStarts_;
};

}  // namespace quorvane::shoplog
