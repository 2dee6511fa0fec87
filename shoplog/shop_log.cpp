#include "shoplog/shop_log.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <tuple>
#include <utility>

#include "common/error.h"
#include "common/file_system.h"
#include "common/integer.h"

#ifdef _WIN32
#include <share.h>
#endif

namespace quorvane::shoplog {

namespace {

// Calls onLine(begin, end) for every line of [begin, end): CR LF, LF and CR each end a line,
// and a final break adds no empty line. onLine may overwrite its line and the break after it,
// which are never read again; that lets the log clean in place.
template <typename OnLine>
void forEachLine(char* begin, char* end, OnLine onLine) {
    char* read = begin;
    // The next LF is remembered across lines, so a text broken by CR alone stays linear.
    char* lineFeed = begin;
    bool lineFeedKnown = false;
    while (read < end) {
        if (!lineFeedKnown || lineFeed < read) {
            lineFeed = static_cast<char*>(std::memchr(read, '\n', end - read));
            if (lineFeed == nullptr) {
                lineFeed = end;
            }
            lineFeedKnown = true;
        }
        auto* carriageReturn = static_cast<char*>(std::memchr(read, '\r', lineFeed - read));
        char* lineEnd = carriageReturn != nullptr ? carriageReturn : lineFeed;
        char* next = lineEnd == end ? end : lineEnd + 1;
        if (carriageReturn != nullptr && next == lineFeed) {
            ++next;
        }
        onLine(read, lineEnd);
        read = next;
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

// The line [from, from + length) cleaned: the opening markup removed over the whole line, then
// the closing markup over what is left. The result is either still in place inside the line,
// or written to `to` (to <= from, overlap allowed).
std::string_view cleanText(char* to, const char* from, std::size_t length) {
    const char* begin = from;
    const char* end = from + length;
    // Most lines are one sale wrapped in the markup; with no other '<' between, the sale text
    // is the whole result and needs no pass at all.
    if (end - begin >= static_cast<std::ptrdiff_t>(kOpenMarkup.size()) &&
        std::memcmp(begin, kOpenMarkup.data(), kOpenMarkup.size()) == 0) {
        begin += kOpenMarkup.size();
    }
    if (end - begin >= static_cast<std::ptrdiff_t>(kCloseMarkup.size()) &&
        std::memcmp(end - kCloseMarkup.size(), kCloseMarkup.data(), kCloseMarkup.size()) == 0) {
        end -= kCloseMarkup.size();
    }
    if (std::memchr(begin, '<', static_cast<std::size_t>(end - begin)) == nullptr) {
        return {begin, static_cast<std::size_t>(end - begin)};
    }
    const std::size_t opened = moveRemoving(to, from, length, kOpenMarkup);
    return {to, moveRemoving(to, to, opened, kCloseMarkup)};
}

// Moves text to `to` (to <= text.data()); returns the length.
std::size_t moveText(char* to, std::string_view text) {
    if (to != text.data() && !text.empty()) {
        std::memmove(to, text.data(), text.size());
    }
    return text.size();
}

bool isDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

// The scans below look at eight bytes at a time where the byte order allows.
constexpr bool kWordScan = std::endian::native == std::endian::little;
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = kOnes * 0x80;

std::uint64_t loadWord(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The top bit of every byte of word that is an ASCII digit: its low seven bits lie between
// '/' and ':' and its top bit is clear. No carry crosses a byte.
std::uint64_t digitBytes(std::uint64_t word) {
    const std::uint64_t low = word & (kOnes * 0x7F);
    const std::uint64_t belowColon = kOnes * (127 + ':') - low;
    const std::uint64_t aboveSlash = low + kOnes * (127 - '/');
    return belowColon & aboveSlash & ~word & kHighBits;
}

// The first ASCII digit in [begin, end), or end.
const char* findDigit(const char* begin, const char* end) {
    const char* at = begin;
    if constexpr (kWordScan) {
        for (; end - at >= 8; at += 8) {
            if (const std::uint64_t digits = digitBytes(loadWord(at)); digits != 0) {
                return at + std::countr_zero(digits) / 8;
            }
        }
    }
    while (at < end && !isDigit(*at)) {
        ++at;
    }
    return at;
}

// The end of the digit run that starts at begin.
const char* digitRunEnd(const char* begin, const char* end) {
    const char* at = begin;
    if constexpr (kWordScan) {
        for (; end - at >= 8; at += 8) {
            if (const std::uint64_t others = ~digitBytes(loadWord(at)) & kHighBits; others != 0) {
                return at + std::countr_zero(others) / 8;
            }
        }
    }
    while (at < end && isDigit(*at)) {
        ++at;
    }
    return at;
}

// The value of 1 to 8 digits that start a word, the first digit in the lowest byte.
std::uint32_t wordDigitsValue(std::uint64_t word, std::size_t digits) {
    // Shifting the digits to the top leaves zeros before them, and the low nibble of an ASCII
    // digit is its value; then pairs, quads and the whole are combined in three multiplications.
    word = (word << (8 * (8 - digits))) & (kOnes * 0x0F);
    word = (word * (10 * 256 + 1)) >> 8 & 0x00FF00FF00FF00FFu;
    word = (word * (100 * 65536 + 1)) >> 16 & 0x0000FFFF0000FFFFu;
    word = (word * (10000 * 4294967296u + 1)) >> 32;
    return static_cast<std::uint32_t>(word);
}

constexpr std::string_view kLargestInt = "2147483647";

constexpr std::size_t kChunkSize = 256 * 1024;

// Sale lines are rarely shorter than this; a guess for reserving line starts by file size.
constexpr std::size_t kShortLine = 32;

// Room for `more` elements beyond the size; growing at least twofold keeps many appends linear.
template <typename Container>
void reserveMore(Container& container, std::size_t more) {
    const std::size_t needed = container.size() + more;
    if (needed > container.capacity()) {
        container.reserve(std::max(needed, 2 * container.capacity()));
    }
}

// A log file read in chunks that stay in the cache, handed out as regions of whole lines.
class LogReader {
  public:
    // Opens the file at path, found ignoring case. Throws common::FileOpenError.
    explicit LogReader(const std::string& path) : path_(path) {
        const std::string resolved = common::resolvePath(path);
        errno = 0;
#ifdef _WIN32
        // Others may read the log while we do, but not write it.
        file_ = _fsopen(resolved.c_str(), "rb", _SH_DENYWR);
#else
        file_ = std::fopen(resolved.c_str(), "rb");
#endif
        if (file_ == nullptr) {
            fail();
        }
        std::error_code error;
        const auto size = std::filesystem::file_size(resolved, error);
        sizeHint_ = error ? 0 : static_cast<std::size_t>(size);
        // Small logs need no full chunk; "Alle" may read thousands of them.
        chunk_.resize(std::min(kChunkSize, sizeHint_ + 1) + 1);
    }

    ~LogReader() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }

    LogReader(const LogReader&) = delete;
    LogReader& operator=(const LogReader&) = delete;

    // The file's size as the file system gives it; the file may turn out longer or shorter.
    std::size_t sizeHint() const {
        return sizeHint_;
    }

    // The next lines, each with its break (a '\n' is added after a last line without one),
    // to be changed in place by the caller; an empty region at the end of the text, which is
    // the end of the file or its first NUL byte. Throws common::FileOpenError.
    std::pair<char*, char*> next() {
        if (done_) {
            return {nullptr, nullptr};
        }
        std::memmove(chunk_.data(), chunk_.data() + taken_, filled_ - taken_);
        filled_ -= taken_;
        taken_ = 0;
        for (;;) {
            if (filled_ == chunk_.size() - 1) {
                // A line longer than the chunk.
                chunk_.resize(chunk_.size() * 2);
            }
            const std::size_t wanted = chunk_.size() - 1 - filled_;
            errno = 0;
            const std::size_t got = std::fread(chunk_.data() + filled_, 1, wanted, file_);
            // A folder opens on Linux and fails here, with the reason Windows gives at opening.
            if (got < wanted && std::ferror(file_) != 0) {
                fail();
            }
            char* fresh = chunk_.data() + filled_;
            const auto* nul = static_cast<const char*>(std::memchr(fresh, '\0', got));
            filled_ += nul != nullptr ? static_cast<std::size_t>(nul - fresh) : got;
            done_ = got < wanted || nul != nullptr;
            if (done_) {
                if (filled_ != 0 && chunk_[filled_ - 1] != '\n' && chunk_[filled_ - 1] != '\r') {
                    chunk_[filled_++] = '\n';
                }
                taken_ = filled_;
                return {chunk_.data(), chunk_.data() + filled_};
            }
            taken_ = wholeLines();
            if (taken_ != 0) {
                return {chunk_.data(), chunk_.data() + taken_};
            }
        }
    }

  private:
    [[noreturn]] void fail() const {
        throw common::FileOpenError(path_, std::strerror(errno != 0 ? errno : EIO));
    }

    // The length of the chunk up to its last complete break; a CR at the very end may still
    // be followed by an LF.
    std::size_t wholeLines() const {
        const std::string_view text(chunk_.data(), filled_);
        const std::size_t lineFeed = text.rfind('\n');
        if (lineFeed != std::string_view::npos) {
            return lineFeed + 1;
        }
        const std::size_t carriageReturn = text.substr(0, filled_ - 1).rfind('\r');
        return carriageReturn != std::string_view::npos ? carriageReturn + 1 : 0;
    }

    std::string path_;
    std::FILE* file_ = nullptr;
    std::size_t sizeHint_ = 0;
    // One byte beyond the chunk leaves room for a final '\n'.
    std::vector<char> chunk_;
    std::size_t filled_ = 0;
    std::size_t taken_ = 0;
    bool done_ = false;
};

}  // namespace

ShopLog::ShopLog() : starts_{0} {}

void ShopLog::clear() {
    bytes_.clear();
    starts_.assign(1, 0);
    total_ = 0;
    badNumber_.reset();
}

void ShopLog::releaseSpareRoom(std::size_t expectedBytes) {
    constexpr std::size_t kSlack = 1 << 20;
    if (bytes_.empty() && bytes_.capacity() > 4 * expectedBytes + kSlack) {
        std::string().swap(bytes_);
        std::vector<std::size_t>{0}.swap(starts_);
    }
}

std::string_view ShopLog::line(std::size_t i) const {
    return std::string_view(bytes_).substr(starts_[i], starts_[i + 1] - 1 - starts_[i]);
}

std::int64_t ShopLog::total() const {
    if (badNumber_) {
        throw common::ConversionError(*badNumber_);
    }
    return total_;
}

void ShopLog::appendText(std::string_view raw) {
    const Mark mark = markNow();
    try {
        raw = raw.substr(0, raw.find('\0'));
        reserveMore(bytes_, raw.size() + 1);
        bytes_.append(raw);
        if (!raw.empty() && raw.back() != '\n' && raw.back() != '\r') {
            bytes_.push_back('\n');
        }
        packInPlace(mark.bytes, true);
    } catch (...) {
        restore(mark);
        throw;
    }
}

void ShopLog::appendNotice(std::string_view text) {
    const Mark mark = markNow();
    try {
        reserveMore(bytes_, text.size() + 1);
        bytes_.append(text);
        // Always one line, even when empty; a break inside starts another, so the packing holds.
        bytes_.push_back('\n');
        packInPlace(mark.bytes, false);
    } catch (...) {
        restore(mark);
        throw;
    }
}

void ShopLog::appendFile(const std::string& path) {
    const Mark mark = markNow();
    try {
        LogReader reader(path);
        // Room for the whole file at once; what the cleaning saves stays unused, and unused
        // room is never touched, so it costs no memory.
        releaseSpareRoom(reader.sizeHint() + 1);
        reserveMore(bytes_, reader.sizeHint() + 1);
        reserveMore(starts_, reader.sizeHint() / kShortLine + 1);
        for (auto [begin, end] = reader.next(); begin != end;
             std::tie(begin, end) = reader.next()) {
            const std::size_t length = pack(begin, end, bytes_.size(), true);
            bytes_.append(begin, length);
        }
    } catch (...) {
        restore(mark);
        throw;
    }
}

void ShopLog::appendFiles(const std::vector<std::string>& paths) {
    const Mark mark = markNow();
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
            appendFile(path);
        }
    } catch (...) {
        restore(mark);
        throw;
    }
}

ShopLog::Mark ShopLog::markNow() const {
    return Mark{bytes_.size(), starts_.size(), total_, badNumber_.has_value()};
}

void ShopLog::restore(const Mark& mark) noexcept {
    bytes_.resize(mark.bytes);
    starts_.resize(mark.starts);
    total_ = mark.total;
    if (!mark.hadBadNumber) {
        badNumber_.reset();
    }
}

void ShopLog::packInPlace(std::size_t from, bool sales) {
    char* const begin = bytes_.data() + from;
    bytes_.resize(from + pack(begin, bytes_.data() + bytes_.size(), from, sales));
}

std::size_t ShopLog::pack(char* begin, char* end, std::size_t offset, bool sales) {
    // Every packed line and its '\n' fit in place of the raw line and its break, so the lines
    // are written over the raw text as it is read.
    char* write = begin;
    forEachLine(begin, end, [&](char* lineBegin, char* lineEnd) {
        const auto rawLength = static_cast<std::size_t>(lineEnd - lineBegin);
        std::string_view text(lineBegin, rawLength);
        if (sales) {
            // Counted before the move: the bytes just read are faster to scan than those
            // just written.
            text = cleanText(write, lineBegin, rawLength);
            countLine(text.data(), text.data() + text.size());
        }
        write += moveText(write, text);
        *write++ = '\n';
        starts_.push_back(offset + static_cast<std::size_t>(write - begin));
    });
    return static_cast<std::size_t>(write - begin);
}

void ShopLog::countLine(const char* begin, const char* end) {
    const char* digits = findDigit(begin, end);
    if (digits == end) {
        return;
    }
    const char* runEnd = digitRunEnd(digits, end);
    const auto length = static_cast<std::size_t>(runEnd - digits);
    if (kWordScan && length <= 8 && end - digits >= 8) {
        total_ += wordDigitsValue(loadWord(digits), length);
        return;
    }
    const char* significant = digits;
    while (significant < runEnd && *significant == '0') {
        ++significant;
    }
    const std::string_view value(significant, static_cast<std::size_t>(runEnd - significant));
    if (value.size() > kLargestInt.size() ||
        (value.size() == kLargestInt.size() && value > kLargestInt)) {
        if (!badNumber_) {
            badNumber_.emplace(digits, runEnd);
        }
        return;
    }
    std::int64_t number = 0;
    for (char c : value) {
        number = number * 10 + (c - '0');
    }
    total_ += number;
}

std::vector<std::string> readLines(const std::string& path) {
    LogReader reader(path);
    std::vector<std::string> lines;
    for (auto [begin, end] = reader.next(); begin != end; std::tie(begin, end) = reader.next()) {
        forEachLine(begin, end, [&](char* lineBegin, char* lineEnd) {
            lines.emplace_back(lineBegin, lineEnd);
        });
    }
    return lines;
}

std::string cleanLine(std::string_view line) {
    std::string cleaned(line);
    cleaned.resize(
        moveText(cleaned.data(), cleanText(cleaned.data(), cleaned.data(), cleaned.size())));
    return cleaned;
}

}  // namespace quorvane::shoplog
