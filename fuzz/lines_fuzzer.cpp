// Reading a shop log as lines, from memory and from a file: the lines joined with their breaks
// give back the text up to its first NUL byte; the shown lines are those lines cleaned of the
// markup; the total is the sum of their first digit runs, or the conversion error of the first
// run that does not fit.
//
// Input: a mode byte, an offset byte, two bytes that say where the text is cut (for two appends,
// and for lines already in the log when the file is read), then the text. Modes from 0xF0 on put a
// filler of 256 KiB less the offset in front of the text, so that the ends of the reader's chunks
// fall inside the text: one long line, or lines ending in LF, CR or CR LF. An odd offset also tries
// a failed append of two files.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "common/integer.h"
#include "fuzz/check.h"
#include "fuzz/shop_log_check.h"
#include "shoplog/shop_log.h"
#include "tests/support/log_files.h"

namespace {

using namespace quorvane;
using shoplog::ShopLog;

constexpr std::size_t kFillerSize = 256 * 1024;

struct RawLine {
    std::string text;
    std::string_view lineBreak;  // "\r\n", "\n", "\r", or empty for a last line without one
};

// CR LF, LF and CR each end a line; a last line without a break is a line too.
std::vector<RawLine> referenceLines(std::string_view raw) {
    raw = raw.substr(0, raw.find('\0'));
    std::vector<RawLine> lines;
    std::size_t start = 0;
    while (start < raw.size()) {
        const std::size_t end = raw.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back({std::string(raw.substr(start)), {}});
            break;
        }
        const std::size_t breakLength = raw.substr(end, 2) == "\r\n" ? 2 : 1;
        lines.push_back(
            {std::string(raw.substr(start, end - start)), raw.substr(end, breakLength)});
        start = end + breakLength;
    }
    return lines;
}

std::string referenceRemove(std::string_view text, std::string_view pattern) {
    std::string result;
    std::size_t start = 0;
    for (std::size_t match = text.find(pattern); match != std::string_view::npos;
         match = text.find(pattern, start)) {
        result += text.substr(start, match - start);
        start = match + pattern.size();
    }
    result += text.substr(start);
    return result;
}

std::string referenceClean(std::string_view line) {
    return referenceRemove(referenceRemove(line, shoplog::kOpenMarkup), shoplog::kCloseMarkup);
}

// What a log shows after appending texts.
struct Expected {
    std::vector<std::string> lines;
    std::int64_t total = 0;
    std::optional<std::string> badRun;

    void append(std::string_view raw) {
        for (const RawLine& line : referenceLines(raw)) {
            lines.push_back(referenceClean(line.text));
            count(lines.back());
        }
    }

    void count(std::string_view line) {
        const std::size_t start = line.find_first_of("0123456789");
        if (start == std::string_view::npos) {
            return;
        }
        const std::size_t end = line.find_first_not_of("0123456789", start);
        const std::string_view run = line.substr(start, end - start);
        const std::string_view significant =
            run.substr(std::min(run.find_first_not_of('0'), run.size()));
        if (significant.size() > 10 || (significant.size() == 10 && significant > "2147483647")) {
            if (!badRun) {
                badRun = std::string(run);
            }
            return;
        }
        total += significant.empty() ? 0 : std::stoll(std::string(significant));
    }
};

void checkLog(const ShopLog& log, const Expected& expected) {
    FUZZ_CHECK(log.lineCount() == expected.lines.size());
    std::string bytes;
    for (std::size_t i = 0; i < expected.lines.size(); ++i) {
        FUZZ_CHECK(log.line(i) == expected.lines[i]);
        bytes += expected.lines[i] + '\n';
    }
    FUZZ_CHECK(log.bytes() == bytes);
    try {
        const std::int64_t total = log.total();
        FUZZ_CHECK(!expected.badRun);
        FUZZ_CHECK(total == expected.total);
    } catch (const common::ConversionError& error) {
        FUZZ_CHECK(expected.badRun);
        FUZZ_CHECK(error.what() == "'" + *expected.badRun + "' is not a valid integer value");
    }
}

void checkSameLog(const ShopLog& log, const ShopLog& expected) {
    FUZZ_CHECK(log.lineCount() == expected.lineCount());
    FUZZ_CHECK(log.bytes() == expected.bytes());
    FUZZ_CHECK(totalText(log) == totalText(expected));
}

// Lines of about 64 bytes: few enough to keep the run fast.
std::string filler(unsigned mode, std::size_t size) {
    static constexpr std::string_view kBreaks[] = {"\n", "\r", "\r\n"};
    std::string text;
    if (mode % 4 == 0) {
        text.assign(size, 'a');
    } else {
        const std::string line =
            std::string(56, 'a') + " 7 Credits" + std::string(kBreaks[mode % 4 - 1]);
        while (text.size() < size) {
            text += line;
        }
        text.resize(size);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const LogFile file("quorvane-fuzz-lines");
    // Missing control bytes count as zero.
    std::uint8_t control[4] = {};
    const std::size_t controlSize = std::min(size, sizeof control);
    std::copy(data, data + controlSize, control);
    const unsigned mode = control[0];
    const std::size_t offset = control[1];
    std::string text(reinterpret_cast<const char*>(data) + controlSize, size - controlSize);
    const bool filled = mode >= 0xF0;
    if (filled) {
        text.insert(0, filler(mode, kFillerSize - offset));
    }
    const std::size_t cut = (control[2] * 256u + control[3]) % (text.size() + 1);

    const std::vector<RawLine> lines = referenceLines(text);
    ShopLog fromMemory;
    fromMemory.appendText(text);
    file.write(text);
    ShopLog fromFile;
    fromFile.appendFile(file.path);
    checkSameLog(fromFile, fromMemory);

    // A file read behind lines that are already there, and into a cleared log, whose buffer
    // still holds the old bytes.
    const std::string_view head = std::string_view(text).substr(0, cut);
    ShopLog behindLines;
    behindLines.appendText(head);
    behindLines.appendFile(file.path);
    ShopLog behindLinesInMemory;
    behindLinesInMemory.appendText(head);
    behindLinesInMemory.appendText(text);
    checkSameLog(behindLines, behindLinesInMemory);
    behindLines.clear();
    FUZZ_CHECK(behindLines.lineCount() == 0 && behindLines.bytes().empty());
    FUZZ_CHECK(behindLines.total() == 0);
    behindLines.appendFile(file.path);
    checkSameLog(behindLines, fromMemory);

    // A failed append leaves the log as it was, also after other files were appended. Every
    // file read costs a chunk, so only every other run tries it.
    if ((offset & 1) != 0) {
        try {
            testing::appendFiles(fromFile, {file.path, file.folder + "/missing.html"});
            FUZZ_CHECK(false);
        } catch (const common::FileOpenError&) {
        }
        checkSameLog(fromFile, fromMemory);
    }

    // The filler only moves the reader's chunk ends; the checks against the references below
    // would take most of the run on it.
    if (filled) {
        return 0;
    }
    std::string joined;
    for (const RawLine& line : lines) {
        joined += line.text;
        joined += line.lineBreak;
    }
    FUZZ_CHECK(joined == std::string_view(text).substr(0, text.find('\0')));

    Expected whole;
    whole.append(text);
    checkLog(fromMemory, whole);

    ShopLog twoAppends;
    twoAppends.appendText(head);
    twoAppends.appendText(std::string_view(text).substr(cut));
    Expected twoParts;
    twoParts.append(head);
    twoParts.append(std::string_view(text).substr(cut));
    checkLog(twoAppends, twoParts);

    Expected headThenWhole;
    headThenWhole.append(head);
    headThenWhole.append(text);
    checkLog(behindLinesInMemory, headThenWhole);
    return 0;
}
