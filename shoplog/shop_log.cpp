#include "shoplog/shop_log.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/error.h"
#include "common/file_system.h"
#include "common/integer.h"
#include "shoplog/byte_scan.h"
#include "shoplog/read_ahead.h"

namespace quorvane::shoplog {

namespace {

// Calls onLine(begin, end) for every line of [begin, end): CR LF, LF and CR each end a line,
// and a final break adds no empty line.
template <typename OnLine>
void forEachLine(const char* begin, const char* end, OnLine onLine) {
    const char* read = begin;
    while (read < end) {
        const char* lineEnd = read;
        while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r') {
            ++lineEnd;
        }
        onLine(read, lineEnd);
        read = lineEnd == end ? end : lineEnd + 1;
        if (read < end && *lineEnd == '\r' && *read == '\n') {
            ++read;
        }
    }
}

// The first occurrence of pattern in [begin, end), or end. Markup starts with '<', which is
// rare in sale text, so memchr does most of the work.
const char* findMarkup(const char* begin, const char* end, std::string_view pattern) {
    const char* at = begin;
    while (static_cast<std::size_t>(end - at) >= pattern.size()) {
        at = static_cast<const char*>(std::memchr(at, pattern.front(), end - at));
        if (at == nullptr || static_cast<std::size_t>(end - at) < pattern.size()) {
            return end;
        }
        if (std::memcmp(at, pattern.data(), pattern.size()) == 0) {
            return at;
        }
        ++at;
    }
    return end;
}

// Copies [from, from + length) to to (to <= from, overlap allowed) with every match of pattern
// removed in one left-to-right pass; returns the length written. Neither markup overlaps itself,
// so the matches are exactly the occurrences in the source.
std::size_t moveRemoving(char* to, const char* from, std::size_t length, std::string_view pattern) {
    const char* read = from;
    const char* end = from + length;
    char* write = to;
    for (;;) {
        const char* match = findMarkup(read, end, pattern);
        const auto keep = static_cast<std::size_t>(match - read);
        if (write != read && keep != 0) {
            std::memmove(write, read, keep);
        }
        write += keep;
        if (match == end) {
            return static_cast<std::size_t>(write - to);
        }
        read = match + pattern.size();
    }
}

// Writes the line [from, from + length) cleaned to `to` (to <= from, overlap allowed): the
// opening markup removed over the whole line, then the closing markup over what is left;
// returns the length written.
std::size_t cleanText(char* to, const char* from, std::size_t length) {
    const std::size_t opened = moveRemoving(to, from, length, kOpenMarkup);
    return moveRemoving(to, to, opened, kCloseMarkup);
}

bool endsLine(char c) {
    return c == '\n' || c == '\r' || c == '\0';
}

// The end of the line whose text goes on at `at`: its break, the NUL ending the text, or end.
const char* findLineEnd(const char* at, const char* end) {
    at = findStopByte(at, end);
    while (at < end && *at == '<') {
        at = findStopByte(at + 1, end);
    }
    return at;
}

constexpr std::string_view kLargestInt = "2147483647";

// How much of a file one read takes: small enough that the bytes just read are still in the
// cache when they are cleaned in place.
constexpr std::size_t kChunkSize = 256 * 1024;

// Logs from this size on are read by a thread of their own while this one cleans them. Below
// it, starting the thread and waiting for its first chunk cost about what the overlap saves.
constexpr std::size_t kReadAheadSize = 8 * 1024 * 1024;

// A log read ahead is read a mebibyte at a time, four at most in memory: enough that neither
// thread waits for the other often.
constexpr std::size_t kReadAheadChunkSize = 1024 * 1024;
constexpr std::size_t kReadAheadSlots = 4;

// How many bytes after the opening markup the common line's text is looked for in.
constexpr std::size_t kLook = 64;

// How many bytes before where a read stopped the next read compares, to tell a log rewritten in
// the meantime from one that grew.
constexpr std::size_t kTailCheck = 64;

// Sale lines are rarely shorter than this; a guess for reserving line starts by file size.
constexpr std::size_t kShortLine = 32;

// The first digit run of a line's cleaned text: its value, and whether there is one (a sale).
// Two registers, so that counting the sales costs the packing no memory.
struct Number {
    std::int64_t value;
    bool found;
};

// The first digit run of [begin, end); a value of 0 when there is none. A run too large to count
// is noted in badNumber, the first one only, and counts 0.
Number lineValue(const char* begin, const char* end, std::optional<std::string>& badNumber) {
    const char* digits = findDigit(begin, end);
    if (digits == end) {
        return {0, false};
    }
    const char* runEnd = digitRunEnd(digits, end);
    const auto length = static_cast<std::size_t>(runEnd - digits);
    if (kWordScan && length <= 8 && end - digits >= 8) {
        return {word::digitsValue(word::load(digits), length), true};
    }
    const char* significant = digits;
    while (significant < runEnd && *significant == '0') {
        ++significant;
    }
    const std::string_view value(significant, static_cast<std::size_t>(runEnd - significant));
    if (value.size() > kLargestInt.size() ||
        (value.size() == kLargestInt.size() && value > kLargestInt)) {
        if (!badNumber) {
            badNumber.emplace(digits, runEnd);
        }
        return {0, true};
    }
    std::int64_t number = 0;
    for (char c : value) {
        number = number * 10 + (c - '0');
    }
    return {number, true};
}

// As lineValue, quicker on a text that starts with its price, as the game writes them.
Number saleValue(const char* text, std::size_t length, std::optional<std::string>& badNumber) {
    // A run of up to eight digits at the start is read in one word when the text goes on after
    // it.
    if (kWordScan && length >= 9) {
        if (const std::optional<std::uint32_t> price = word::leadingRunValue(text)) {
            return {*price, true};
        }
    }
    return lineValue(text, text + length, badNumber);
}

bool startsWith(const char* at, const char* limit, std::string_view text) {
    return static_cast<std::size_t>(limit - at) >= text.size() &&
           std::memcmp(at, text.data(), text.size()) == 0;
}

// True when the closing markup starts at `at` and the line ends right after it.
bool closesLine(const char* at, const char* limit) {
    const char* after = at + kCloseMarkup.size();
    return startsWith(at, limit, kCloseMarkup) && (after == limit || endsLine(*after));
}

// The closing markup and the break after it, compared in one go.
constexpr std::string_view kCloseAndCrLf = "</div>\r\n";
constexpr std::string_view kCloseAndLf = "</div>\n";
static_assert(kCloseAndCrLf.starts_with(kCloseMarkup) && kCloseAndLf.starts_with(kCloseMarkup));

// The length of the break after a closing markup at `at`, when a CR LF or an LF follows it
// within [at, limit); 0 otherwise.
std::size_t breakAfterClosing(const char* at, const char* limit) {
    if (startsWith(at, limit, kCloseAndCrLf)) {
        return 2;
    }
    if (startsWith(at, limit, kCloseAndLf)) {
        return 1;
    }
    return 0;
}

// A line of the common shape: one sale wrapped in the markup, the opening markup first, the
// closing markup right before its CR LF or LF, and no other '<' or break, the text within the
// 64 bytes after the opening markup.
struct CommonLine {
    const char* text;
    const char* textEnd;
    // The start of the next line.
    const char* next;
};

// The line at `line` when it has the common shape, found in one look at the 64 bytes after the
// opening markup; nullopt for any other line.
std::optional<CommonLine> findCommonLine(const char* line, const char* limit) {
    if (static_cast<std::size_t>(limit - line) < kOpenMarkup.size() + kLook ||
        std::memcmp(line, kOpenMarkup.data(), kOpenMarkup.size()) != 0) {
        return std::nullopt;
    }
    const char* const text = line + kOpenMarkup.size();
    const std::uint64_t stops = stopCandidates(text);
    if (stops == 0) {
        return std::nullopt;
    }
    const char* const textEnd = text + std::countr_zero(stops);
    const std::size_t breakLength = breakAfterClosing(textEnd, limit);
    if (breakLength == 0) {
        return std::nullopt;
    }
    return CommonLine{text, textEnd, textEnd + kCloseMarkup.size() + breakLength};
}

// Where a packing pass goes on after a line: the next raw byte, whether the pass stops there
// (at the limit, or at the NUL byte that ends the text), and whether a NUL byte ended it.
struct NextLine {
    const char* at;
    bool stop;
    bool ended;
};

// The first byte after the break at lineEnd (CR LF counts as one).
const char* afterBreak(const char* lineEnd, char lineBreak, const char* limit) {
    const char* at = lineEnd + 1;
    if (lineBreak == '\r' && at < limit && *at == '\n') {
        ++at;
    }
    return at;
}

// Where the cleaned text of a line other than the common one is, and where the line ends: its
// break, the NUL byte that ends the text, or the limit.
struct CleanedLine {
    const char* text;
    const char* textEnd;
    const char* lineEnd;
};

// The line at `line`, which has markup at markupAt other than a closing markup at its end,
// cleaned by the exact removal of each markup in one pass, in order, and written to `to`.
CleanedLine cleanMarkupInside(char* to, const char* line, const char* markupAt, const char* limit) {
    const char* const lineEnd = findLineEnd(markupAt + 1, limit);
    const std::size_t length = cleanText(to, line, static_cast<std::size_t>(lineEnd - line));
    return {to, to + length, lineEnd};
}

// The line at `line`, not of the common shape, cleaned: where it stands, or written to `to`
// when markup had to be taken out of its middle.
CleanedLine cleanOtherLine(char* to, const char* line, const char* limit) {
    const char* const text =
        startsWith(line, limit, kOpenMarkup) ? line + kOpenMarkup.size() : line;
    const char* const textEnd = findStopByte(text, limit);
    if (textEnd == limit || *textEnd != '<') {
        return {text, textEnd, textEnd};
    }
    if (closesLine(textEnd, limit)) {
        return {text, textEnd, textEnd + kCloseMarkup.size()};
    }
    return cleanMarkupInside(to, line, textEnd, limit);
}

// What packing one line gave: the end of what was written, the line's number, and where the
// pass goes on.
struct PackedLine {
    char* out;
    Number number;
    NextLine next;
};

// Packs raw sale lines into the log's buffer, one at a time: each cleaned of the markup,
// followed by '\n', its end noted in starts and its value counted. Every packed line and its '\n'
// fit in place of the raw line and its break, so the lines can be written over the raw text as
// it is read; no byte is written ahead of the reading.
//
// A line takes one of three ways, which all give what removing every opening markup and then
// every closing markup gives: the common line (packCommonLine), a line whose only markup is an
// opening one at its start and a closing one at its end (the plain way in cleanOtherLine), and
// any other line (cleanMarkupInside).
class SalePacker {
  public:
    // Packs into the buffer that starts at base; room is the end of its capacity when the raw
    // lines lie in another buffer, null when they are packed over themselves.
    SalePacker(const char* base, const char* room, std::vector<std::size_t>& starts,
               std::optional<std::string>& badNumber)
        : base_(base), room_(room), starts_(starts), badNumber_(badNumber) {}

    // Packs a line of the common shape to out.
    PackedLine packCommonLine(char* out, const CommonLine& line) {
        const auto length = static_cast<std::size_t>(line.textEnd - line.text);
        const Number number = saleValue(line.text, length, badNumber_);
        const char* const copyLimit = room_ == nullptr ? line.text : room_;
        if (copyLimit - out >= static_cast<std::ptrdiff_t>(kLook) && length <= kLook) {
            // Far enough behind the reading, or from another buffer into enough room, to copy
            // all 64 bytes in one go; what lies beyond the text is overwritten later or left
            // unused.
            std::memcpy(out, line.text, kLook);
        } else {
            std::memmove(out, line.text, length);
        }
        return {endLine(out + length), number, {line.next, false, false}};
    }

    // Packs any other line to out: the common line's near misses, lines with other markup, an
    // empty line, the last line without a break.
    PackedLine packOtherLine(char* out, const char* line, const char* limit) {
        const CleanedLine cleaned = cleanOtherLine(out, line, limit);
        const char* const lineEnd = cleaned.lineEnd;
        // Read before the '\n' below may overwrite it.
        const char lineBreak = lineEnd < limit ? *lineEnd : '\0';
        const bool ended = lineEnd < limit && lineBreak == '\0';
        if (ended && lineEnd == line) {
            return {out, {0, false}, {line, true, true}};
        }
        // Counted before the move: the bytes just read are faster to scan than those written.
        const Number number = lineValue(cleaned.text, cleaned.textEnd, badNumber_);
        const auto length = static_cast<std::size_t>(cleaned.textEnd - cleaned.text);
        if (out != cleaned.text && length != 0) {
            std::memmove(out, cleaned.text, length);
        }
        out = endLine(out + length);
        if (ended || lineEnd == limit) {
            return {out, number, {lineEnd, true, ended}};
        }
        return {out, number, {afterBreak(lineEnd, lineBreak, limit), false, false}};
    }

  private:
    // Writes the '\n' that ends the line at `at` and notes where the next starts.
    char* endLine(char* at) {
        *at++ = '\n';
        starts_.push_back(static_cast<std::size_t>(at - base_));
        return at;
    }

    const char* const base_;
    const char* const room_;
    std::vector<std::size_t>& starts_;
    std::optional<std::string>& badNumber_;
};

}  // namespace

// A log file open for reading.
class ShopLog::LogFile {
  public:
    // Opens the file at path, found ignoring case. Throws common::FileOpenError.
    explicit LogFile(const std::string& path) : path_(path) {
        const std::string resolved = common::resolvePath(path);
        errno = 0;
        file_ = common::openToRead(resolved);
        if (file_ == nullptr) {
            fail();
        }
        std::error_code error;
        const auto size = std::filesystem::file_size(resolved, error);
        size_ = error ? 0 : static_cast<std::size_t>(size);
        sizeHint_ = size_;
    }

    ~LogFile() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }

    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // The file's size as the file system gives it, less what skip() passed over; the file may
    // turn out longer or shorter.
    std::size_t sizeHint() const {
        return sizeHint_;
    }

    // Goes to byte offset, so that the next read starts there. Throws common::FileOpenError.
    void skip(std::uint64_t offset) {
        seek(offset);
        sizeHint_ = size_ > offset ? size_ - static_cast<std::size_t>(offset) : 0;
    }

    // Up to `most` bytes that end at byte offset, read from there. Throws common::FileOpenError.
    std::string bytesBefore(std::uint64_t offset, std::size_t most) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(offset, most));
        return bytesAt(offset - length, length);
    }

    // Up to `length` bytes from byte offset on; fewer only where the file ends. Throws
    // common::FileOpenError.
    std::string bytesAt(std::uint64_t offset, std::size_t length) {
        std::string bytes(length, '\0');
        seek(offset);
        bytes.resize(read(bytes.data(), length));
        return bytes;
    }

    // Reads up to `wanted` bytes to `to`; fewer only at the end of the file.
    // Throws common::FileOpenError.
    std::size_t read(char* to, std::size_t wanted) {
        errno = 0;
        const std::size_t got = std::fread(to, 1, wanted, file_);
        // A folder opens on Linux and fails here, with the reason Windows gives at opening.
        if (got < wanted && std::ferror(file_) != 0) {
            fail();
        }
        return got;
    }

  private:
    [[noreturn]] void fail() const {
        throw common::FileOpenError(path_, std::strerror(errno != 0 ? errno : EIO));
    }

    void seek(std::uint64_t offset) {
        errno = 0;
#ifdef _WIN32
        const int failed = _fseeki64(file_, static_cast<__int64>(offset), SEEK_SET);
#else
        const int failed = fseeko(file_, static_cast<off_t>(offset), SEEK_SET);
#endif
        if (failed != 0) {
            fail();
        }
    }

    std::string path_;
    std::FILE* file_ = nullptr;
    std::size_t size_ = 0;
    std::size_t sizeHint_ = 0;
};

ShopLog::ShopLog() : starts_{0} {}

ShopLog::~ShopLog() = default;

void ShopLog::clear() {
    bytes_.resize(0);
    starts_.assign(1, 0);
    notices_.clear();
    total_ = 0;
    sales_ = 0;
    badNumber_.reset();
}

void ShopLog::releaseSpareRoom(std::size_t expectedBytes) {
    constexpr std::size_t kSlack = 1 << 20;
    if (bytes_.size() == 0 && bytes_.capacity() > 4 * expectedBytes + kSlack) {
        bytes_.release();
        std::vector<std::size_t>{0}.swap(starts_);
        std::vector<std::size_t>().swap(notices_);
        readAheadRoom_.reset();
    }
}

std::string_view ShopLog::line(std::size_t i) const {
    return {bytes_.data() + starts_[i], starts_[i + 1] - 1 - starts_[i]};
}

std::int64_t ShopLog::total() const {
    if (badNumber_) {
        throw common::ConversionError(*badNumber_);
    }
    return total_;
}

void ShopLog::appendText(std::string_view raw) {
    const Mark before = mark();
    try {
        // One byte more for the '\n' after a last line without a break.
        reserveMore(bytes_, raw.size() + 1);
        reserveMore(starts_, raw.size() / kShortLine + 1);
        char* write = bytes_.data() + bytes_.size();
        if (!raw.empty()) {
            std::memcpy(write, raw.data(), raw.size());
        }
        packSales(&write, write, write + raw.size(), true);
        bytes_.resize(static_cast<std::size_t>(write - bytes_.data()));
    } catch (...) {
        rollBack(before);
        throw;
    }
}

void ShopLog::appendNotice(std::string_view text) {
    const Mark before = mark();
    try {
        reserveMore(bytes_, text.size() + 1);
        // Always one line, even when empty; a break inside starts another.
        std::string withBreak(text);
        withBreak += '\n';
        forEachLine(withBreak.data(), withBreak.data() + withBreak.size(),
                    [this](const char* begin, const char* end) {
                        const auto length = static_cast<std::size_t>(end - begin);
                        char* write = bytes_.data() + bytes_.size();
                        if (length != 0) {
                            std::memcpy(write, begin, length);
                        }
                        write[length] = '\n';
                        bytes_.resize(bytes_.size() + length + 1);
                        notices_.push_back(lineCount());
                        starts_.push_back(bytes_.size());
                    });
    } catch (...) {
        rollBack(before);
        throw;
    }
}

bool ShopLog::isNotice(std::size_t i) const {
    return std::binary_search(notices_.begin(), notices_.end(), i);
}

void ShopLog::appendLines(const ShopLog& source, std::size_t first, std::size_t last) {
    if (first >= last) {
        return;
    }
    const Mark before = mark();
    try {
        const std::size_t from = source.starts_[first];
        const std::size_t length = source.starts_[last] - from;
        reserveMore(bytes_, length);
        reserveMore(starts_, last - first);
        const std::size_t shift = bytes_.size() - from;
        std::memcpy(bytes_.data() + bytes_.size(), source.bytes_.data() + from, length);
        bytes_.resize(bytes_.size() + length);
        auto notice = std::lower_bound(source.notices_.begin(), source.notices_.end(), first);
        std::int64_t sum = 0;
        std::size_t sales = 0;
        for (std::size_t i = first; i < last; ++i) {
            if (notice != source.notices_.end() && *notice == i) {
                notices_.push_back(lineCount());
                ++notice;
            } else {
                const char* text = source.bytes_.data() + source.starts_[i];
                const Number number =
                    lineValue(text, source.bytes_.data() + source.starts_[i + 1] - 1, badNumber_);
                sum += number.value;
                sales += number.found;
            }
            starts_.push_back(source.starts_[i + 1] + shift);
        }
        total_ += sum;
        sales_ += sales;
    } catch (...) {
        rollBack(before);
        throw;
    }
}

void ShopLog::appendFile(const std::string& path) {
    const Mark before = mark();
    try {
        LogFile file(path);
        releaseSpareRoom(file.sizeHint() + 1);
        readFile(file, nullptr);
    } catch (...) {
        rollBack(before);
        throw;
    }
}

FileTail ShopLog::appendCompleteLines(const std::string& path, std::uint64_t offset,
                                      std::string_view known, std::size_t knownBefore) {
    const Mark was = mark();
    try {
        LogFile file(path);
        FileTail tail;
        tail.completeEnd = offset;
        if (!known.empty() && file.bytesAt(offset - std::min<std::uint64_t>(knownBefore, offset),
                                           known.size()) != known) {
            tail.changed = true;
            return tail;
        }
        file.skip(offset);
        if (offset == 0) {
            releaseSpareRoom(file.sizeHint() + 1);
        }
        readFile(file, &tail);
        if (!tail.ended) {
            tail.before = file.bytesBefore(tail.completeEnd, kTailCheck);
        }
        return tail;
    } catch (...) {
        rollBack(was);
        throw;
    }
}

void ShopLog::appendFiles(const std::vector<std::string>& paths) {
    const Mark before = mark();
    try {
        std::size_t expected = 0;
        for (const std::string& path : paths) {
            std::error_code error;
            const auto size = std::filesystem::file_size(common::resolvePath(path), error);
            if (!error) {
                expected += static_cast<std::size_t>(size) + 1;
            }
        }
        releaseSpareRoom(expected);
        reserveMore(bytes_, expected);
        reserveMore(starts_, expected / kShortLine + 1);
        for (const std::string& path : paths) {
            LogFile file(path);
            readFile(file, nullptr);
        }
    } catch (...) {
        rollBack(before);
        throw;
    }
}

void ShopLog::readFile(LogFile& file, FileTail* tail) {
    // Room for the whole file at once; what the cleaning saves stays unused, and unused room is
    // never touched, so it costs no memory.
    reserveMore(bytes_, file.sizeHint() + 1);
    reserveMore(starts_, file.sizeHint() / kShortLine + 1);
    if (file.sizeHint() >= kReadAheadSize && readOnSecondThread(file, tail)) {
        return;
    }
    readInPlace(file, tail);
}

bool ShopLog::readOnSecondThread(LogFile& file, FileTail* tail) {
    if (!readAheadRoom_) {
        readAheadRoom_ = std::make_unique<ReadAheadRoom>();
    }
    std::optional<ReadAhead> ahead;
    try {
        ahead.emplace([&file](char* to, std::size_t wanted) { return file.read(to, wanted); },
                      kReadAheadChunkSize, kReadAheadSlots, *readAheadRoom_);
    } catch (const std::system_error&) {
        return false;
    }
    packChunks(*ahead, tail);
    return true;
}

void ShopLog::readInPlace(LogFile& file, FileTail* tail) {
    // The file is read in chunks right behind the packed lines and packed over itself while it
    // is still in the cache; a line cut by the chunk's end moves down behind the packed lines,
    // and the next chunk is read behind it.
    std::size_t packed = bytes_.size();
    std::size_t filled = packed;
    std::uint64_t consumed = 0;
    for (;;) {
        // One byte beyond what is read stays free for the '\n' after a last line without one.
        if (bytes_.capacity() - filled < 2) {
            bytes_.resize(filled);
            bytes_.reserve(2 * bytes_.capacity() + kChunkSize);
        }
        const std::size_t wanted = std::min(kChunkSize, bytes_.capacity() - 1 - filled);
        char* const base = bytes_.data();
        const std::size_t got = file.read(base + filled, wanted);
        const char* fresh = base + filled;
        filled += got;
        consumed += got;
        const bool last = got < wanted;
        // Holding a growing last line back, the last chunk too ends at its complete lines.
        const char* limit = last && tail == nullptr
                                ? base + filled
                                : completeLinesEnd(base + packed, fresh, base + filled);
        char* write = base + packed;
        const Packed result = packSales(&write, base + packed, limit, true);
        packed = static_cast<std::size_t>(write - base);
        if (last || result.ended) {
            if (tail != nullptr) {
                keepTail(tail, consumed, result, base + filled);
            }
            break;
        }
        const auto rest = static_cast<std::size_t>(base + filled - result.next);
        if (rest != 0 && write != result.next) {
            std::memmove(write, result.next, rest);
        }
        filled = packed + rest;
    }
    bytes_.resize(packed);
}

void ShopLog::packChunks(ReadAhead& ahead, FileTail* tail) {
    std::uint64_t consumed = 0;
    for (;;) {
        const ReadAhead::Chunk chunk = ahead.next();
        consumed += chunk.size;
        // One byte more for the '\n' after a last line without a break.
        reserveMore(bytes_, chunk.size + 1);
        char* const base = bytes_.data();
        char* write = base + bytes_.size();
        const char* const end = chunk.data + chunk.size;
        // Every chunk but the last ends at a line's end; the last may end in a growing line.
        const char* const limit =
            chunk.last && tail != nullptr ? completeLinesEnd(chunk.data, chunk.data, end) : end;
        const Packed result = packSales(&write, chunk.data, limit, false);
        bytes_.resize(static_cast<std::size_t>(write - base));
        if (chunk.last || result.ended) {
            if (tail != nullptr) {
                keepTail(tail, consumed, result, end);
            }
            return;
        }
    }
}

void ShopLog::keepTail(FileTail* tail, std::uint64_t consumed, const Packed& result,
                       const char* end) {
    if (result.ended) {
        tail->ended = true;
        tail->completeEnd += consumed;
        return;
    }
    const auto unpacked = static_cast<std::size_t>(end - result.next);
    tail->rest.assign(result.next, unpacked);
    tail->completeEnd += consumed - unpacked;
}

ShopLog::Mark ShopLog::mark() const {
    return Mark{bytes_.size(), starts_.size(), notices_.size(),
                total_,        sales_,         badNumber_.has_value()};
}

void ShopLog::rollBack(const Mark& mark) noexcept {
    bytes_.resize(mark.bytes);
    starts_.resize(mark.starts);
    notices_.resize(mark.notices);
    total_ = mark.total;
    sales_ = mark.sales;
    if (!mark.hadBadNumber) {
        badNumber_.reset();
    }
}

ShopLog::Packed ShopLog::packSales(char** write, const char* read, const char* limit,
                                   bool inPlace) {
    SalePacker packer(bytes_.data(), inPlace ? nullptr : bytes_.data() + bytes_.capacity(), starts_,
                      badNumber_);
    // Kept here rather than in the packer or the log, whose members every byte written might
    // alias.
    char* out = *write;
    std::int64_t sum = 0;
    std::size_t sales = 0;
    NextLine next{read, false, false};
    while (next.at < limit) {
        const std::optional<CommonLine> common = findCommonLine(next.at, limit);
        const PackedLine packed = common ? packer.packCommonLine(out, *common)
                                         : packer.packOtherLine(out, next.at, limit);
        out = packed.out;
        sum += packed.number.value;
        sales += packed.number.found;
        next = packed.next;
        if (next.stop) {
            break;
        }
    }
    *write = out;
    total_ += sum;
    sales_ += sales;
    return {next.at, next.ended};
}

}  // namespace quorvane::shoplog
