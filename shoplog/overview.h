#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shoplog/shop_log.h"

// The figures of every character at once.
namespace quorvane::shoplog {

// The lines of some logs taken together.
struct OverviewRow {
    // Lines that hold a number: the sales.
    std::size_t sales = 0;
    // The sum of the first number of those lines.
    std::int64_t total = 0;
    // The conversion error of the first number too large, in line order: then total is unknown.
    std::optional<std::string> error;
    // Logs that could not be read: they count nothing, so the row is not complete.
    std::size_t unreadable = 0;
};

struct Overview {
    // One row per character, in list order.
    std::vector<OverviewRow> characters;
    // The logs of no listed character, when there are such logs.
    std::optional<OverviewRow> others;
    // Every log: what "Alle" shows.
    OverviewRow all;
};

// The rows of logs[i] (in the order "Alle" shows them), each counted in the row of owners[i]:
// a position below characterCount, or nullopt for no listed character. A null logs[i] is a log
// that could not be read: counted in the unreadable of its row and of all.
Overview summarize(const std::vector<const ShopLog*>& logs,
                   const std::vector<std::optional<std::size_t>>& owners,
                   std::size_t characterCount);

}  // namespace quorvane::shoplog
