#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/integer.h"
#include "shoplog/shop_log.h"

namespace quorvane::testing {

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

}  // namespace quorvane::testing
