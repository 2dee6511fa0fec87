#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

// Which sales are told together. Plain C++: the time is given by the caller, so that the rules
// are tested as a table, without a clock.
namespace quorvane::app {

using SaleTime = std::chrono::steady_clock::time_point;

// One line a shop log gained.
struct Sale {
    // The log's path, which the click on its notification shows.
    std::string logPath;
    // The character's name as the list shows it, UTF-8.
    std::string character;
    std::int64_t credits = 0;
    // The cleaned line, UTF-8.
    std::string line;
};

// What one notification tells: one sale, or a group of them.
struct SaleNotice {
    std::vector<Sale> sales;

    bool grouped() const { return sales.size() > 1; }
    std::int64_t credits() const;
    // The characters of the sales, each once, in the order they first sold.
    std::vector<std::string> characters() const;
};

// Gathers sales into notices. A sale waits 2 s, and every sale within 2 s of the last one waiting
// joins it; a notice is due 2 s after its last sale, and 10 s after its first at the latest, so
// that a steady stream of sales is told too. Once three or more sales were told in the 10 s
// before a notice's first sale, that notice waits until 10 s after its first sale, so that more
// than three sales within 10 s make one notice.
class SaleGrouping {
  public:
    static constexpr std::chrono::milliseconds kTogether{2000};
    static constexpr std::chrono::milliseconds kBusyWindow{10000};
    static constexpr std::size_t kBusyCount = 3;

    // A sale arrived at now (no earlier than the last sale's time).
    void add(Sale sale, SaleTime now);
    // When the waiting notice is due; nullopt while none waits.
    std::optional<SaleTime> dueAt() const;
    // The waiting notice when it is due at now, which is then told; nullopt otherwise.
    std::optional<SaleNotice> takeDue(SaleTime now);
    // Forgets what waits and what was told.
    void clear();

  private:
    std::vector<Sale> waiting_;
    SaleTime first_{};
    SaleTime last_{};
    bool busy_ = false;
    // When the sales told within the last kBusyWindow arrived, oldest first.
    std::deque<SaleTime> told_;
};

}  // namespace quorvane::app
