#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "common/integer.h"
#include "shoplog/shop_log.h"

namespace quorvane::testing {

// A log of the lines of raw bytes, as ShopLog::appendText reads them, to be shared as a view's
// part.
inline std::shared_ptr<shoplog::ShopLog> logOf(std::string_view raw) {
    auto log = std::make_shared<shoplog::ShopLog>();
    log->appendText(raw);
    return log;
}

// The lines of a log, as the view shows them.
inline std::vector<std::string> linesOf(const shoplog::ShopLog& log) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < log.lineCount(); ++i) {
        lines.emplace_back(log.line(i));
    }
    return lines;
}

// Why the log's total cannot be counted; empty when it can.
inline std::string errorOf(const shoplog::ShopLog& log) {
    try {
        (void)log.total();
    } catch (const common::ConversionError& error) {
        return error.what();
    }
    return {};
}

#ifndef _WIN32
// Writes head and then NULs up to `size` bytes, as a hole that takes next to no room on disk (as
// `truncate -s` makes one). False, with no file left, where the file system cannot make holes.
// Not on Windows, whose files have holes only when asked.
inline bool writeSparseFile(const std::filesystem::path& path, std::string_view head,
                            std::uintmax_t size) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(head.data(), static_cast<std::streamsize>(head.size()));
    }
    std::error_code error;
    std::filesystem::resize_file(path, size, error);
    struct stat info;
    if (error || ::stat(path.c_str(), &info) != 0 ||
        static_cast<std::uintmax_t>(info.st_blocks) * 512 > (std::uintmax_t{1} << 20)) {
        std::filesystem::remove(path, error);
        return false;
    }
    return true;
}
#endif

// A case of a parameterised test: raw bytes and what reading them gives. GoogleTest names a
// failed case by its bytes, escaped, rather than by the bytes of the whole struct.
template <typename Result>
struct BytesCase {
    std::string raw;
    Result expected;

    friend void PrintTo(const BytesCase& c, std::ostream* os) {
        *os << ::testing::PrintToString(c.raw);
    }
};

}  // namespace quorvane::testing
