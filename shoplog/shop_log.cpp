#include "shoplog/shop_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "common/error.h"
#include "common/integer.h"
#include "common/log_file.h"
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

// How many bytes before where a read stopped the next read compares, to tell a log rewritten in
// the meantime from one that grew.
constexpr std::size_t kTailCheck = 64;

// How much of the file an open last line is read on by at a time.
constexpr std::size_t kLinePiece = 64 * 1024;

// Sale lines are rarely shorter than this; a guess for reserving line starts by file size.
constexpr std::size_t kShortLine = 32;

// The most room taken for a file before its lines come: more than any player's log needs, and
// never a file's whole size whatever that is, as a file may be far larger than the memory (a
// hole of NULs, say, whose text ends at its first byte).
constexpr std::size_t kMostReserved = std::size_t{256} << 20;

// Where a packing pass over raw bytes must stop: at limit, the end of their complete lines, or
// just after a NUL among the bytes [from, end) of the line not yet complete there, as a NUL ends
// the text and nothing after it need be read. The bytes of that line before from were looked at
// when they came.
const char* stopAfterNul(const char* limit, const char* from, const char* end) {
    const char* const start = std::max(limit, from);
    if (start < end) {
        if (const void* nul = std::memchr(start, '\0', static_cast<std::size_t>(end - start))) {
            return static_cast<const char*>(nul) + 1;
        }
    }
    return limit;
}

// A file's bytes cleaned as a read of the whole file cleans them, and compared as they come with
// the packed lines of a log from their start: the file comes a piece at a time, and no more is
// held, however long its lines.
class FileAgainstLines {
  public:
    // The last line without a break the file leaves, which a read leaves open.
    struct OpenLine {
        std::size_t settled = 0;
        LineCleaner cleaner;
        bool endsInCr = false;
    };

    explicit FileAgainstLines(std::string_view lines)
        : lines_(lines), cleaned_(std::make_unique<char[]>(kCleanedRoom)) {}

    // Takes the next piece of the file, [at, end): false once what it cleans to differs from the
    // lines. Nothing after a NUL counts (ended()).
    bool take(const char* at, const char* end) {
        while (at < end && !ended_) {
            if (afterCr_) {
                afterCr_ = false;
                if (*at == '\n') {
                    ++at;
                    continue;
                }
            }
            if (!inLine_) {
                // The piece's complete lines packed in one pass, as a read packs them.
                const char* const limit = stopAfterNul(completeLinesEnd(at, at, end), at, end);
                if (limit != at) {
                    const PackedSales packed =
                        packSaleLines(cleaned_.get(), cleaned_.get() + kCleanedRoom, cleaned_.get(),
                                      at, limit, starts_, badNumber_);
                    starts_.clear();
                    if (!comesNext(packed.out)) {
                        return false;
                    }
                    ended_ = packed.ended;
                    at = packed.next;
                    continue;
                }
            }
            // A line the piece does not hold whole, cleaned as its bytes come.
            const char* const stop =
                std::find_if(at, end, [](char c) { return c == '\n' || c == '\r' || c == '\0'; });
            if (stop != at) {
                char* const out = line_.cleaner.take(at, stop, cleaned_.get());
                line_.settled += static_cast<std::size_t>(out - cleaned_.get());
                inLine_ = true;
                if (!comesNext(out)) {
                    return false;
                }
            }
            if (stop == end) {
                break;
            }
            if (*stop == '\0') {
                // The text ends here, and a line begun before it with it.
                ended_ = true;
                return !inLine_ || endLine();
            }
            afterCr_ = *stop == '\r';
            at = stop + 1;
            if (!endLine()) {
                return false;
            }
        }
        return true;
    }

    // A NUL ended the text.
    bool ended() const { return ended_; }

    // The file has ended: the last line without a break, which shows as if it ended there, or
    // the last line when a CR ended it as the file's last byte; none after a last break. Empty,
    // as no line, when what it shows differs from the lines.
    std::optional<OpenLine> finish() {
        if (inLine_) {
            char* const out = line_.cleaner.unsettled(cleaned_.get());
            *out = '\n';
            if (!comesNext(out + 1)) {
                return std::nullopt;
            }
            return line_;
        }
        if (afterCr_) {
            return OpenLine{.settled = crLineSize_, .cleaner = {}, .endsInCr = true};
        }
        return std::nullopt;
    }

    // Every byte of the lines was compared.
    bool allCompared() const { return compared_ == lines_.size(); }

  private:
    // Room for a piece's lines packed, with what the packing may copy beyond them.
    static constexpr std::size_t kCleanedRoom = kLinePiece + 2 * LineCleaner::kMostUnsettled + 128;

    // Whether the cleaned bytes [cleaned_, end) come next in the lines.
    bool comesNext(const char* end) {
        const auto size = static_cast<std::size_t>(end - cleaned_.get());
        if (lines_.size() - compared_ < size ||
            std::memcmp(lines_.data() + compared_, cleaned_.get(), size) != 0) {
            return false;
        }
        compared_ += size;
        return true;
    }

    bool endLine() {
        char* const out = line_.cleaner.finish(cleaned_.get());
        crLineSize_ = line_.settled + static_cast<std::size_t>(out - cleaned_.get());
        *out = '\n';
        line_ = {};
        inLine_ = false;
        return comesNext(out + 1);
    }

    const std::string_view lines_;
    std::size_t compared_ = 0;
    const std::unique_ptr<char[]> cleaned_;
    std::vector<std::size_t> starts_;
    std::optional<std::string> badNumber_;
    // The line being cleaned as its bytes come.
    OpenLine line_;
    bool inLine_ = false;
    // The last line ended in a CR: an LF next is part of its break. That line's text's size.
    bool afterCr_ = false;
    std::size_t crLineSize_ = 0;
    bool ended_ = false;
};

}  // namespace

// An append under way: unless committed, the log goes back to where it stood when this was made,
// so that an append that fails leaves the log as it was, an open last line included.
class ShopLog::PendingAppend {
  public:
    explicit PendingAppend(ShopLog& log) : log_(log), before_(log.mark()) {
        if (log.open_) {
            open_ = log.open_;
            shown_.assign(log.bytes_.data() + log.open_->settled,
                          log.bytes_.size() - log.open_->settled);
            badNumber_ = log.badNumber_;
        }
    }
    ~PendingAppend() {
        if (committed_) {
            return;
        }
        log_.rollBack(before_);
        if (open_) {
            // Its settled text is as it was; what showed after it, and its count, come back.
            std::memcpy(log_.bytes_.data() + open_->settled, shown_.data(), shown_.size());
            log_.starts_.back() = log_.bytes_.size();
            log_.badNumber_ = std::move(badNumber_);
            log_.open_ = std::move(open_);
        }
    }
    PendingAppend(const PendingAppend&) = delete;
    PendingAppend& operator=(const PendingAppend&) = delete;

    void commit() { committed_ = true; }

  private:
    ShopLog& log_;
    const Mark before_;
    std::optional<OpenLine> open_;
    std::string shown_;
    std::optional<std::string> badNumber_;
    bool committed_ = false;
};

ShopLog::OpenLine::OpenLine() = default;

ShopLog::ShopLog() : starts_{0} {}

ShopLog::~ShopLog() = default;

void ShopLog::clear() {
    open_.reset();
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

std::size_t ShopLog::lineAt(std::size_t offset, std::size_t from) const {
    const std::size_t count = lineCount();
    if (count == 0) {
        return 0;
    }
    std::size_t low = from;
    std::size_t high = from + 1;
    // Hits are often in the next lines: look close first, then wider.
    for (std::size_t step = 1; high < count && starts_[high] <= offset; step *= 2) {
        low = high;
        high = low + step;
    }
    high = std::min(high, count);
    while (high - low > 1) {
        const std::size_t mid = low + (high - low) / 2;
        if (starts_[mid] <= offset) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return low;
}

void ShopLog::appendText(std::string_view raw) {
    open_.reset();
    PendingAppend append(*this);
    // One byte more for the '\n' after a last line without a break.
    reserveMore(bytes_, raw.size() + 1);
    reserveMore(starts_, raw.size() / kShortLine + 1);
    char* write = bytes_.data() + bytes_.size();
    if (!raw.empty()) {
        std::memcpy(write, raw.data(), raw.size());
    }
    packSales(&write, write, write + raw.size(), true);
    bytes_.resize(static_cast<std::size_t>(write - bytes_.data()));
    append.commit();
}

void ShopLog::appendNotice(std::string_view text) {
    open_.reset();
    PendingAppend append(*this);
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
    append.commit();
}

bool ShopLog::isNotice(std::size_t i) const {
    return std::binary_search(notices_.begin(), notices_.end(), i);
}

void ShopLog::appendLines(const ShopLog& source, std::size_t first, std::size_t last) {
    if (first >= last) {
        return;
    }
    open_.reset();
    PendingAppend append(*this);
    // An open last line is copied apart, so that it stays open here too.
    const bool copiesOpenLine = source.open_ && last == source.lineCount();
    const std::size_t openLine = last - 1;
    if (copiesOpenLine) {
        --last;
    }
    const std::size_t from = source.starts_[first];
    const std::size_t length = source.starts_[last] - from;
    reserveMore(bytes_, length);
    reserveMore(starts_, last - first);
    const std::size_t shift = bytes_.size() - from;
    if (length != 0) {
        std::memcpy(bytes_.data() + bytes_.size(), source.bytes_.data() + from, length);
    }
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
    if (copiesOpenLine) {
        const std::string_view text = source.line(openLine);
        const std::size_t settled = source.settledSize(openLine);
        OpenLine& line = open_.emplace();
        line.before = mark();
        line.start = bytes_.size();
        reserveMore(bytes_, text.size() + 1);
        std::memcpy(bytes_.data() + bytes_.size(), text.data(), settled);
        line.settled = line.start + settled;
        bytes_.resize(line.settled);
        followRun(line.start);
        showOpenLine(text.substr(settled));
    }
    append.commit();
}

void ShopLog::appendFile(const std::string& path) {
    open_.reset();
    try {
        PendingAppend append(*this);
        common::LogFile file(path);
        releaseSpareRoom(file.sizeHint() + 1);
        readFile(file, nullptr);
        append.commit();
    } catch (const std::bad_alloc&) {
        throw outOfMemory(path);
    }
}

FileTail ShopLog::appendCompleteLines(const std::string& path, std::uint64_t offset,
                                      std::string_view known) {
    try {
        PendingAppend append(*this);
        common::LogFile file(path);
        FileTail tail;
        tail.end = offset;
        if (!known.empty() && file.bytesAt(offset - std::min<std::uint64_t>(known.size(), offset),
                                           known.size()) != known) {
            tail.changed = true;
            append.commit();
            return tail;
        }
        file.skip(offset);
        if (open_) {
            unshowOpenLine();
            const LineGoesOn on = goOnWithLine(file);
            tail.end += on.read;
            tail.ended = on.textEnded;
            if (!on.ended) {
                showOwnOpenLine();
            } else if (!on.textEnded) {
                file.skip(tail.end);
                readFile(file, &tail);
            }
        } else {
            if (offset == 0) {
                releaseSpareRoom(file.sizeHint() + 1);
            }
            readFile(file, &tail);
        }
        if (!tail.ended) {
            tail.before = file.bytesBefore(tail.end, kTailCheck);
        }
        tail.stamp = file.stamp();
        append.commit();
        return tail;
    } catch (const std::bad_alloc&) {
        throw outOfMemory(path);
    }
}

std::size_t ShopLog::settledSize(std::size_t i) const {
    if (open_ && i + 1 == lineCount()) {
        return open_->settled - open_->start;
    }
    return line(i).size();
}

void ShopLog::followLastLine(const ShopLog& source, std::size_t i) {
    PendingAppend append(*this);
    OpenLine& line = *open_;
    const std::string_view text = source.line(i);
    const std::size_t settled = source.settledSize(i);
    unshowOpenLine();
    const std::size_t had = line.settled - line.start;
    reserveMore(bytes_, text.size() - had + 1);
    std::memcpy(bytes_.data() + line.settled, text.data() + had, settled - had);
    const std::size_t from = line.settled;
    line.settled = line.start + settled;
    bytes_.resize(line.settled);
    followRun(from);
    showOpenLine(text.substr(settled));
    if (!source.open_ || i + 1 != source.lineCount()) {
        open_.reset();
    }
    append.commit();
}

FileComparison ShopLog::compareWithFile(const std::string& path) const {
    try {
        FileComparison result;
        common::LogFile file(path);
        // A file's lines are never notices.
        if (!notices_.empty()) {
            return result;
        }
        FileAgainstLines against(bytes());
        const auto piece = std::make_unique<char[]>(kLinePiece);
        for (;;) {
            const std::size_t got = file.read(piece.get(), kLinePiece);
            result.tail.end += got;
            if (!against.take(piece.get(), piece.get() + got)) {
                return result;
            }
            if (against.ended()) {
                result.tail.ended = true;
                result.same = against.allCompared() && !open_;
                result.tail.stamp = file.stamp();
                return result;
            }
            if (got < kLinePiece) {
                break;
            }
        }
        const std::optional<FileAgainstLines::OpenLine> last = against.finish();
        if (!against.allCompared() || last.has_value() != open_.has_value()) {
            return result;
        }
        if (last && (open_->settled - open_->start != last->settled ||
                     open_->endsInCr != last->endsInCr || !(open_->cleaner == last->cleaner))) {
            return result;
        }
        result.same = true;
        result.tail.before = file.bytesBefore(result.tail.end, kTailCheck);
        result.tail.stamp = file.stamp();
        return result;
    } catch (const std::bad_alloc&) {
        throw common::FileTooLargeError(path);
    }
}

void ShopLog::swap(ShopLog& other) noexcept {
    std::swap(bytes_, other.bytes_);
    starts_.swap(other.starts_);
    notices_.swap(other.notices_);
    std::swap(total_, other.total_);
    std::swap(sales_, other.sales_);
    badNumber_.swap(other.badNumber_);
    open_.swap(other.open_);
}

void ShopLog::dropOpenLine() noexcept {
    if (open_) {
        rollBack(open_->before);
    }
}

void ShopLog::openLine(const char* begin, const char* end, bool inPlace) {
    const bool endsInCr = end > begin && end[-1] == '\r';
    if (endsInCr) {
        --end;
    }
    // In place the cleaned text takes no more room than the raw bytes it comes from.
    if (!inPlace) {
        reserveMore(bytes_,
                    static_cast<std::size_t>(end - begin) + LineCleaner::kMostUnsettled + 1);
    }
    OpenLine& line = open_.emplace();
    line.before = mark();
    line.start = bytes_.size();
    line.settled = line.start;
    takeIntoLine(begin, end);
    if (endsInCr) {
        settleOpenLine();
        line.endsInCr = true;
    }
    showOwnOpenLine();
}

ShopLog::LineGoesOn ShopLog::goOnWithLine(common::LogFile& file) {
    LineGoesOn on;
    const auto piece = std::make_unique<char[]>(kLinePiece);
    for (;;) {
        const std::size_t got = file.read(piece.get(), kLinePiece);
        const char* at = piece.get();
        const char* const end = at + got;
        if (open_->endsInCr) {
            if (got == 0) {
                return on;
            }
            if (*at == '\n') {
                ++on.read;
            }
            closeOpenLine();
            on.ended = true;
            return on;
        }
        const char* const stop =
            std::find_if(at, end, [](char c) { return c == '\n' || c == '\r' || c == '\0'; });
        reserveMore(bytes_, static_cast<std::size_t>(stop - at) + LineCleaner::kMostUnsettled + 1);
        takeIntoLine(at, stop);
        on.read += static_cast<std::uint64_t>(stop - at);
        if (stop == end) {
            if (got < kLinePiece) {
                return on;
            }
            continue;
        }
        ++on.read;
        if (*stop == '\r' && stop + 1 == end) {
            // The line's text is whole; whether an LF follows, the next piece tells.
            settleOpenLine();
            open_->endsInCr = true;
            if (got < kLinePiece) {
                return on;
            }
            continue;
        }
        if (*stop == '\r' && stop[1] == '\n') {
            ++on.read;
        }
        on.textEnded = *stop == '\0';
        closeOpenLine();
        on.ended = true;
        return on;
    }
}

void ShopLog::takeIntoLine(const char* begin, const char* end) {
    OpenLine& line = *open_;
    char* const out = line.cleaner.take(begin, end, bytes_.data() + line.settled);
    const std::size_t from = line.settled;
    line.settled = static_cast<std::size_t>(out - bytes_.data());
    bytes_.resize(line.settled);
    followRun(from);
}

void ShopLog::settleOpenLine() {
    OpenLine& line = *open_;
    reserveMore(bytes_, LineCleaner::kMostUnsettled + 1);
    char* const out = line.cleaner.finish(bytes_.data() + line.settled);
    const std::size_t from = line.settled;
    line.settled = static_cast<std::size_t>(out - bytes_.data());
    bytes_.resize(line.settled);
    followRun(from);
}

void ShopLog::showOwnOpenLine() {
    char unsettled[LineCleaner::kMostUnsettled];
    const char* const end = open_->cleaner.unsettled(unsettled);
    showOpenLine({unsettled, static_cast<std::size_t>(end - unsettled)});
}

void ShopLog::showOpenLine(std::string_view unsettled) {
    reserveMore(bytes_, unsettled.size() + 1);
    char* const base = bytes_.data();
    if (!unsettled.empty()) {
        std::memcpy(base + bytes_.size(), unsettled.data(), unsettled.size());
    }
    bytes_.resize(bytes_.size() + unsettled.size());
    std::optional<std::string> badNumber;
    const Number number = openLineValue(badNumber);
    base[bytes_.size()] = '\n';
    bytes_.resize(bytes_.size() + 1);
    starts_.push_back(bytes_.size());
    const OpenLine& line = *open_;
    total_ = line.before.total + number.value;
    sales_ = line.before.sales + (number.found ? 1 : 0);
    if (!line.before.hadBadNumber) {
        badNumber_ = std::move(badNumber);
    }
}

void ShopLog::unshowOpenLine() noexcept {
    bytes_.resize(open_->settled);
    starts_.pop_back();
}

void ShopLog::closeOpenLine() {
    settleOpenLine();
    showOpenLine({});
    open_.reset();
}

void ShopLog::followRun(std::size_t from) {
    OpenLine& line = *open_;
    const char* const base = bytes_.data();
    const char* const settled = base + line.settled;
    if (!line.runFound) {
        const char* const digit = findDigit(base + from, settled);
        if (digit != settled) {
            line.runFound = true;
            line.runStart = static_cast<std::size_t>(digit - base);
            line.runEnd = static_cast<std::size_t>(digitRunEnd(digit, settled) - base);
        }
    } else if (line.runEnd == from) {
        line.runEnd = static_cast<std::size_t>(digitRunEnd(base + from, settled) - base);
    }
}

Number ShopLog::openLineValue(std::optional<std::string>& badNumber) const {
    const OpenLine& line = *open_;
    const char* const base = bytes_.data();
    const char* const textEnd = base + bytes_.size();
    if (!line.runFound) {
        return lineValue(base + line.settled, textEnd, badNumber);
    }
    // A run that reaches the end of the settled text goes on into what follows.
    const char* const runEnd = line.runEnd == line.settled
                                   ? digitRunEnd(base + line.settled, textEnd)
                                   : base + line.runEnd;
    return lineValue(base + line.runStart, runEnd, badNumber);
}

common::FileTooLargeError ShopLog::outOfMemory(const std::string& path) {
    bytes_.shrink();
    starts_.shrink_to_fit();
    notices_.shrink_to_fit();
    return common::FileTooLargeError(path);
}

void ShopLog::readFile(common::LogFile& file, FileTail* tail) {
    // Room for the whole file at once, up to a bound: what the cleaning saves stays unused, and
    // unused room is never touched, so it costs no memory. Where even that cannot be had, the
    // room grows as the lines come.
    const auto expected =
        static_cast<std::size_t>(std::min<std::uint64_t>(file.sizeHint(), kMostReserved));
    try {
        reserveMore(bytes_, expected + 1);
        reserveMore(starts_, expected / kShortLine + 1);
    } catch (const std::bad_alloc&) {
    }
    if (file.sizeHint() >= kReadAheadSize && readOnSecondThread(file, tail)) {
        return;
    }
    readInPlace(file, tail);
}

bool ShopLog::readOnSecondThread(common::LogFile& file, FileTail* tail) {
    // Given back after the read, not kept with the lines: a log read whole once is followed by
    // reads of what was appended, which need no room ahead, and the allocator hands the next
    // large read the same memory.
    ReadAheadRoom room;
    std::optional<ReadAhead> ahead;
    try {
        ahead.emplace([&file](char* to, std::size_t wanted) { return file.read(to, wanted); },
                      kReadAheadChunkSize, kReadAheadSlots, room);
    } catch (const std::system_error&) {
        return false;
    }
    packChunks(*ahead, tail);
    return true;
}

void ShopLog::readInPlace(common::LogFile& file, FileTail* tail) {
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
        limit = stopAfterNul(limit, fresh, base + filled);
        char* write = base + packed;
        const PackedSales result = packSales(&write, base + packed, limit, true);
        packed = static_cast<std::size_t>(write - base);
        if (last || result.ended) {
            endRead(tail, consumed, result, write, base + filled, true);
            return;
        }
        const auto rest = static_cast<std::size_t>(base + filled - result.next);
        if (rest != 0 && write != result.next) {
            std::memmove(write, result.next, rest);
        }
        filled = packed + rest;
    }
}

void ShopLog::packChunks(ReadAhead& ahead, FileTail* tail) {
    std::uint64_t consumed = 0;
    // A line longer than a chunk comes in cut chunks: their bytes are gathered raw behind the
    // packed lines, from `gathered` on, and packed there in place once the line's end has come.
    std::optional<std::size_t> gathered;
    for (;;) {
        const ReadAhead::Chunk chunk = ahead.next();
        consumed += chunk.size;
        // One byte more for the '\n' after a last line without a break.
        reserveMore(bytes_, chunk.size + 1);
        char* const base = bytes_.data();
        char* write = base + bytes_.size();
        const char* begin = chunk.data;
        const char* fresh = chunk.data;
        const char* end = chunk.data + chunk.size;
        if (chunk.cut || gathered) {
            if (!gathered) {
                gathered = bytes_.size();
            }
            if (chunk.size != 0) {
                std::memcpy(write, chunk.data, chunk.size);
            }
            fresh = write;
            end = write + chunk.size;
            bytes_.resize(bytes_.size() + chunk.size);
            write = base + *gathered;
            begin = write;
        }
        // Every chunk but the last ends at a line's end, unless cut inside one; the last may end
        // in a growing line. A NUL in a line not complete yet ends the text there.
        const char* limit = chunk.cut                       ? begin
                            : chunk.last && tail != nullptr ? completeLinesEnd(begin, begin, end)
                                                            : end;
        limit = stopAfterNul(limit, fresh, end);
        if (chunk.cut && limit == begin) {
            continue;
        }
        const PackedSales result = packSales(&write, begin, limit, gathered.has_value());
        if (chunk.last || result.ended) {
            endRead(tail, consumed, result, write, end, gathered.has_value());
            return;
        }
        bytes_.resize(static_cast<std::size_t>(write - base));
        gathered.reset();
    }
}

void ShopLog::endRead(FileTail* tail, std::uint64_t consumed, const PackedSales& result,
                      char* write, const char* end, bool inPlace) {
    bytes_.resize(static_cast<std::size_t>(write - bytes_.data()));
    if (tail == nullptr) {
        return;
    }
    tail->end += consumed;
    if (result.ended) {
        tail->ended = true;
    } else if (result.next < end) {
        openLine(result.next, end, inPlace);
    }
}

ShopLog::Mark ShopLog::mark() const {
    return Mark{bytes_.size(), starts_.size(), notices_.size(),
                total_,        sales_,         badNumber_.has_value()};
}

void ShopLog::rollBack(const Mark& mark) noexcept {
    if (open_ && mark.bytes <= open_->start) {
        open_.reset();
    }
    bytes_.resize(mark.bytes);
    starts_.resize(mark.starts);
    notices_.resize(mark.notices);
    total_ = mark.total;
    sales_ = mark.sales;
    if (!mark.hadBadNumber) {
        badNumber_.reset();
    }
}

PackedSales ShopLog::packSales(char** write, const char* read, const char* limit, bool inPlace) {
    char* const base = bytes_.data();
    const PackedSales result = packSaleLines(base, inPlace ? nullptr : base + bytes_.capacity(),
                                             *write, read, limit, starts_, badNumber_);
    *write = result.out;
    total_ += result.sum;
    sales_ += result.sales;
    return result;
}

}  // namespace quorvane::shoplog
