// A log read as it grows, and filtered: after every append, the followed log shows what a read of
// the whole file shows, its filtered lines are exactly the lines that hold the filter's text
// ignoring Windows-1252 case, and their total and sales are those of a fresh read filtered alike;
// compared with the file, the log finds its own lines.
//
// Input: a byte giving the filter's length (its low four bits; 0 is no filter), the filter, a
// byte giving how many appends (its low three bits, plus one), then the text, cut into that many
// pieces at places given by the text's own bytes. A count byte with its top bit set writes the
// file shorter before the third append, as a log that is replaced.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "fuzz/shop_log_check.h"
#include "shoplog/followed_log.h"
#include "shoplog/line_filter.h"
#include "shoplog/shop_log.h"
#include "tests/support/text_reference.h"

namespace {

using namespace quorvane;
using shoplog::FollowedLog;
using shoplog::LineFilter;
using shoplog::ShopLog;

// The lines of log that hold text, by a plain search of both in small letters.
bool plainMatch(std::string_view line, std::string_view text) {
    return testing::lowerWindows1252(line).find(testing::lowerWindows1252(text)) !=
           std::string::npos;
}

void checkAsFresh(const FollowedLog& log, const std::string& path, const LineFilter& filter) {
    ShopLog fresh;
    fresh.appendFile(path);
    FUZZ_CHECK(log.lines().bytes() == fresh.bytes());
    FUZZ_CHECK(totalText(log.lines()) == totalText(fresh));
    FUZZ_CHECK(log.lines().sales() == fresh.sales());
    // Compared with the file it followed, the log holds its lines, an open last line alike.
    FUZZ_CHECK(log.lines().compareWithFile(path).same);

    ShopLog shown;
    for (std::size_t i = 0; i < fresh.lineCount(); ++i) {
        if (filter.empty() || plainMatch(fresh.line(i), filter.text())) {
            shown.appendLines(fresh, i, i + 1);
        }
    }
    FUZZ_CHECK(log.shown()->bytes() == shown.bytes());
    FUZZ_CHECK(totalText(*log.shown()) == totalText(shown));
    FUZZ_CHECK(log.shown()->sales() == shown.sales());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const LogFile file("quorvane-fuzz-follow");
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto take = [&input](std::size_t count) {
        const std::string_view taken = input.substr(0, std::min(count, input.size()));
        input.remove_prefix(taken.size());
        return taken;
    };
    const std::string_view lengthByte = take(1);
    const std::size_t filterLength =
        lengthByte.empty() ? 0 : static_cast<unsigned char>(lengthByte[0]) & 0x0F;
    const LineFilter filter(take(filterLength));
    const std::string_view countByte = take(1);
    const unsigned count =
        countByte.empty() ? 1 : (static_cast<unsigned char>(countByte[0]) & 7) + 1;
    const bool replace = !countByte.empty() && (static_cast<unsigned char>(countByte[0]) & 0x80);

    file.write({}, "wb");
    FollowedLog log(file.path);
    log.load(filter);
    checkAsFresh(log, file.path, filter);
    const std::string text(input);
    std::size_t start = 0;
    for (unsigned piece = 0; piece < count; ++piece) {
        // The piece ends where its first byte says, within what is left.
        const std::size_t left = text.size() - start;
        const std::size_t length = piece + 1 == count || left == 0
                                       ? left
                                       : static_cast<unsigned char>(text[start]) % (left + 1);
        if (replace && piece == 2) {
            // Shorter, and looked at before it grows again: a shrunk log is read again.
            file.write(std::string_view(text).substr(0, start / 2), "wb");
            (void)log.update(filter);
            checkAsFresh(log, file.path, filter);
        }
        file.write(std::string_view(text).substr(start, length), "ab");
        start += length;
        (void)log.update(filter);
        checkAsFresh(log, file.path, filter);
    }
    return 0;
}
