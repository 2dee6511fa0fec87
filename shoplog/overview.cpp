#include "shoplog/overview.h"

#include "common/error.h"
#include "common/integer.h"

namespace quorvane::shoplog {

namespace {

void add(OverviewRow& row, const ShopLog* log) {
    if (log == nullptr) {
        ++row.unreadable;
        return;
    }
    row.sales += log->sales();
    if (row.error) {
        return;
    }
    try {
        row.total += log->total();
    } catch (const std::exception& error) {
        row.error = error.what();
    }
}

}  // namespace

Overview summarize(const std::vector<const ShopLog*>& logs,
                   const std::vector<std::optional<std::size_t>>& owners,
                   std::size_t characterCount) {
    Overview overview;
    overview.characters.resize(characterCount);
    for (std::size_t i = 0; i < logs.size(); ++i) {
        const ShopLog* log = logs[i];
        const std::optional<std::size_t> owner = i < owners.size() ? owners[i] : std::nullopt;
        if (owner && *owner < characterCount) {
            add(overview.characters[*owner], log);
        } else {
            if (!overview.others) {
                overview.others.emplace();
            }
            add(*overview.others, log);
        }
        add(overview.all, log);
    }
    return overview;
}

}  // namespace quorvane::shoplog
