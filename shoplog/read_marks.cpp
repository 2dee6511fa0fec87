/*
 * Turns a log's size and last bytes into a mark, keeps marks as lines of text, and later counts
 * the sales a log gained past its mark. Saving goes through readMarksText, and loading reads the
 * file whole and hands it to parseReadMarks, so the two must agree on the line form.
 * parseReadMarks builds on parseSize and parseHex and refuses the whole text at the first bad
 * line. salesSince reads through a ShopLog of its own, so no state is shared between calls.
 */
#include "shoplog/read_marks.h"

#include <limits>
#include <stdexcept>

#include "common/error.h"
#include "common/file_save.h"
#include "common/integer.h"
#include "common/log_file.h"
#include "shoplog/shop_log.h"

namespace quorvane::shoplog {
namespace {

constexpr std::string_view kFirstLine = "Quorvane Stand 1";
constexpr std::string_view kHexDigits = "0123456789abcdef";
// More than any log the game writes; a mark's file is read whole.
constexpr std::uint64_t kMostFileBytes = 64 * 1024 * 1024;

// Accepts just the spelling std::to_string writes: "0" passes, "007" and "+7" do not. Twenty
// digits is the length of the largest 64-bit value.
std::optional<std::uint64_t> parseSize(std::string_view text) {
    if (text.empty() || text.size() > 20 || (text.size() > 1 && text.front() == '0')) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, as unsigned overflow would wrap silently. After
        // 1844674407370955161 a digit 5 still fits, giving the largest value; a 6 lowers the bound
        // to 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

// Lower-case digits only, in pairs; an empty text gives an empty tail, which is what the mark of
// an empty log has.
std::optional<std::string> parseHex(std::string_view text) {
    if (text.size() % 2 != 0 || text.size() > 2 * kMarkTailBytes) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const auto high = kHexDigits.find(text[i]);
        const auto low = kHexDigits.find(text[i + 1]);
        if (high == std::string_view::npos || low == std::string_view::npos) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

// The sales of the text read from a log.
NewSales salesOf(const ShopLog& log) {
    // total() throws once a line held a number above 2147483647, while sales() still counts that
    // line: three sales, one of them too large, give {3, 0}.
    try {
        return {log.sales(), log.total()};
    } catch (const common::ConversionError&) {
        // A total beyond what a figure holds: its sales alone count.
        return {log.sales(), 0};
    }
}

}  // namespace

std::optional<ReadMark> markOf(const std::string& path) {
    try {
        common::LogFile file(path);
        const std::uint64_t size = file.sizeHint();
        // The tail is taken before the same size that is stored, so the two match even if the log
        // grows between the calls.
        return ReadMark{size, file.bytesBefore(size, kMarkTailBytes)};
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

NewSales salesSince(const std::string& path, const std::optional<ReadMark>& mark) {
    try {
        ShopLog log;
        // On from the mark where the file still holds what stood before it; else the whole file.
        if (mark && !log.appendCompleteLines(path, mark->size, mark->tail).changed) {
            return salesOf(log);
        }
        // The log is still empty here: a changed file is reported before any line is added, so
        // nothing counts twice.
        log.appendFile(path);
        return salesOf(log);
    } catch (const std::runtime_error&) {
        // Not there, unreadable or too large: nothing to tell of it.
        return {};
    }
}

std::string readMarksText(const ReadMarks& marks) {
    std::string text(kFirstLine);
    text += '\n';
    for (const auto& [path, mark] : marks) {
        // parseReadMarks would refuse the whole file over such a line, losing every other mark.
        if (path.empty() || path.find_first_of("\r\n") != std::string::npos) {
            continue;
        }
        text += std::to_string(mark.size);
        text += ' ';
        for (const char c : mark.tail.substr(0, kMarkTailBytes)) {
            // A negative char would give a wrong index; byte 233 gives 14 and 9, "e9".
            const auto byte = static_cast<unsigned char>(c);
            text += kHexDigits[byte / 16];
            text += kHexDigits[byte % 16];
        }
        text += ' ';
        text += path;
        text += '\n';
    }
    return text;
}

std::optional<ReadMarks> parseReadMarks(std::string_view text) {
    const std::size_t firstEnd = text.find('\n');
    if (firstEnd == std::string_view::npos || text.substr(0, firstEnd) != kFirstLine) {
        return std::nullopt;
    }
    ReadMarks marks;
    std::string_view rest = text.substr(firstEnd + 1);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) {
            // Cut off in the middle of a line: not what a save leaves.
            return std::nullopt;
        }
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        // Only the first two spaces split, so a path may hold spaces: "120 6162 a b.txt" gives
        // 120, "ab" and "a b.txt".
        const std::size_t sizeEnd = line.find(' ');
        const std::size_t tailEnd =
            sizeEnd == std::string_view::npos ? sizeEnd : line.find(' ', sizeEnd + 1);
        if (tailEnd == std::string_view::npos || tailEnd + 1 >= line.size()) {
            return std::nullopt;
        }
        const auto size = parseSize(line.substr(0, sizeEnd));
        auto tail = parseHex(line.substr(sizeEnd + 1, tailEnd - sizeEnd - 1));
        // No more bytes can stand before a log's end than the log has.
        if (!size || !tail || tail->size() > *size) {
            return std::nullopt;
        }
        marks[std::string(line.substr(tailEnd + 1))] = ReadMark{*size, std::move(*tail)};
    }
    // A first line alone gives an empty map, not nullopt.
    return marks;
}

std::optional<ReadMarks> loadReadMarks(const std::string& path) {
    try {
        common::LogFile file(path);
        std::string text;
        char chunk[65536];
        while (const std::size_t got = file.read(chunk, sizeof chunk)) {
            text.append(chunk, got);
            // Checked after each chunk, so the text outgrows the limit by one chunk at most.
            if (text.size() > kMostFileBytes) {
                return std::nullopt;
            }
        }
        return parseReadMarks(text);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

void saveReadMarks(const std::string& path, const ReadMarks& marks) {
    common::saveFile(common::pathOfSystemBytes(path), readMarksText(marks));
}

}  // namespace quorvane::shoplog
