/*
 * Joins several logs into one text through two tables of running sums, lines and bytes, each with
 * one entry more than there are parts. A lookup binary-searches a table for the part, subtracts
 * that part's start and leaves the rest to the log. The tables are only as fresh as the last
 * recount(), which has to run between a log's change in place and the next lookup.
 */
#include "shoplog/log_sequence.h"

#include <algorithm>
#include <utility>

namespace quorvane::shoplog {

LogSequence::LogSequence() : lineStarts_{0}, byteStarts_{0} {}

LogSequence::LogSequence(std::vector<Part> parts) {
    assign(std::move(parts));
}

void LogSequence::assign(std::vector<Part> parts) {
    parts_ = std::move(parts);
    recount();
}

void LogSequence::recount() {
    lineStarts_.resize(parts_.size() + 1);
    byteStarts_.resize(parts_.size() + 1);
    lineStarts_[0] = 0;
    byteStarts_[0] = 0;
    for (std::size_t p = 0; p < parts_.size(); ++p) {
        const ShopLog* log = parts_[p].get();
        lineStarts_[p + 1] = lineStarts_[p] + (log != nullptr ? log->lineCount() : 0);
        byteStarts_[p + 1] = byteStarts_[p] + (log != nullptr ? log->bytes().size() : 0);
    }
}

std::size_t LogSequence::partOfLine(std::size_t i) const {
    // The last part that begins at or before line i and holds lines.
    const auto after = std::upper_bound(lineStarts_.begin() + 1, lineStarts_.end() - 1, i);
    return static_cast<std::size_t>(after - lineStarts_.begin()) - 1;
}

std::string_view LogSequence::line(std::size_t i) const {
    const std::size_t p = partOfLine(i);
    return parts_[p]->line(i - lineStarts_[p]);
}

std::size_t LogSequence::lineStart(std::size_t i) const {
    if (i >= lineCount()) {
        return byteCount();
    }
    const std::size_t p = partOfLine(i);
    return byteStarts_[p] + parts_[p]->lineStart(i - lineStarts_[p]);
}

std::size_t LogSequence::lineAt(std::size_t offset) const {
    if (lineCount() == 0) {
        return 0;
    }
    // With the final sum left out of the search, an offset at or past the end falls into the last
    // part.
    const auto after = std::upper_bound(byteStarts_.begin() + 1, byteStarts_.end() - 1, offset);
    std::size_t p = static_cast<std::size_t>(after - byteStarts_.begin()) - 1;
    // Parts without lines hold no offset; the line belongs to the part before.
    while (parts_[p] == nullptr || parts_[p]->lineCount() == 0) {
        if (p == 0) {
            return 0;
        }
        --p;
    }
    return lineStarts_[p] + parts_[p]->lineAt(offset - byteStarts_[p]);
}

std::string LogSequence::text(std::size_t start, std::size_t end) const {
    std::string joined;
    if (start >= end) {
        return joined;
    }
    joined.reserve(end - start);
    auto after = std::upper_bound(byteStarts_.begin() + 1, byteStarts_.end() - 1, start);
    for (std::size_t p = static_cast<std::size_t>(after - byteStarts_.begin()) - 1;
         p < parts_.size() && byteStarts_[p] < end; ++p) {
        if (parts_[p] == nullptr) {
            continue;
        }
        const std::string_view bytes = parts_[p]->bytes();
        // Clips the range to this part: with parts of 10 and 20 bytes, [5, 15) takes [5, 10) of
        // the first and [0, 5) of the second.
        const std::size_t from = std::max(start, byteStarts_[p]) - byteStarts_[p];
        const std::size_t to = std::min(end, byteStarts_[p + 1]) - byteStarts_[p];
        if (from < to) {
            joined.append(bytes.substr(from, to - from));
        }
    }
    return joined;
}

std::int64_t LogSequence::total() const {
    std::int64_t sum = 0;
    for (const Part& part : parts_) {
        if (part != nullptr) {
            sum += part->total();
        }
    }
    return sum;
}

}  // namespace quorvane::shoplog
