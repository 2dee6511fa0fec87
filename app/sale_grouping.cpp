/*
 * Holds arriving sales back and releases them as one notice. The first and last arrival times of
 * the waiting sales give the due time, and taking the notice empties the group. Arrival times
 * already told decide how long the next group waits.
 */
#include "app/sale_grouping.h"

#include <algorithm>
#include <utility>

namespace quorvane::app {

std::int64_t SaleNotice::credits() const {
    std::int64_t sum = 0;
    for (const Sale& sale : sales) {
        sum += sale.credits;
    }
    return sum;
}

std::vector<std::string> SaleNotice::characters() const {
    std::vector<std::string> names;
    for (const Sale& sale : sales) {
        if (std::find(names.begin(), names.end(), sale.character) == names.end()) {
            names.push_back(sale.character);
        }
    }
    return names;
}

void SaleGrouping::add(Sale sale, SaleTime now) {
    // The first sale settles busy_ for its whole group: with 0, 3 and 6 s in told_, one at 9 s is
    // busy, while one at 10 s drops the 0 and is not.
    if (waiting_.empty()) {
        while (!told_.empty() && now - told_.front() >= kBusyWindow) {
            told_.pop_front();
        }
        first_ = now;
        busy_ = told_.size() >= kBusyCount;
    }
    last_ = now;
    waiting_.push_back(std::move(sale));
}

std::optional<SaleTime> SaleGrouping::dueAt() const {
    if (waiting_.empty()) {
        return std::nullopt;
    }
    const SaleTime latest = first_ + kBusyWindow;
    // Sales at 0, 1.5 and 3 s are due at 5 s, or at 10 s when busy.
    return busy_ ? latest : std::min(last_ + kTogether, latest);
}

std::optional<SaleNotice> SaleGrouping::takeDue(SaleTime now) {
    const std::optional<SaleTime> due = dueAt();
    if (!due || now < *due) {
        return std::nullopt;
    }
    // Each sale counts for the busy rule at the time it arrived; those of a group at its last.
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
        told_.push_back(last_);
    }
    SaleNotice notice{std::move(waiting_)};
    waiting_ = {};
    return notice;
}

void SaleGrouping::clear() {
    waiting_.clear();
    told_.clear();
    busy_ = false;
}

}  // namespace quorvane::app
