#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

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
