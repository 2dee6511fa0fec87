#pragma once

#include <QObject>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/desktop_notifications.h"
#include "app/overview_window.h"
#include "app/sale_grouping.h"

namespace quorvane::app {

class LogFollower;

// Tells each line the logs of the list's tree gain as a desktop notification, grouped as
// SaleGrouping says, while it is on: one more follower of the logs (LogFollower's notifier
// subscription). The lines a log holds when it is first followed tell nothing, nor do those of
// a log read anew (shrunk or rewritten); a log that appears later tells every line. Each line
// with a number is a sale; the name is the list's entry of the character whose folder holds
// the log (discovery::logOwners), "Andere" for none.
class SaleNotifier : public QObject {
    Q_OBJECT

  public:
    using Clock = std::function<SaleTime()>;

    // desktop tells the notices; clock gives the time the grouping goes by.
    SaleNotifier(
        LogFollower& follower, DesktopNotifications& desktop,
        Clock clock = [] { return std::chrono::steady_clock::now(); }, QObject* parent = nullptr);

    // The main window's list changed; a new tree is followed anew while on.
    void showList(const ListedCharacters& list);
    // Turns the telling on, following every log below the list's tree (read now, on this
    // thread), or off, forgetting what waits. Throws nothing but std::bad_alloc, and is then off.
    void setOn(bool on);
    bool isOn() const { return on_; }

    // Tells the notices due by the clock; the notifier's timer calls it when one is due.
    void tellDue();

  private:
    struct Known {
        std::uint64_t generation = 0;
        std::size_t lines = 0;
    };

    void onLogsChanged();
    // Learns the owners of the logs followed when their list, or the characters', changed:
    // true then.
    bool updateOwners();
    QString nameOf(std::size_t log) const;
    int rowOf(std::size_t log) const;
    DesktopNotifications::Notice noticeText(const SaleNotice& notice) const;
    void scheduleNext();

    LogFollower& follower_;
    DesktopNotifications& desktop_;
    Clock clock_;
    ListedCharacters list_;
    bool on_ = false;
    // Set once the lines of the logs first followed are known, so that later logs tell theirs.
    bool started_ = false;
    std::unordered_map<std::string, Known> known_;
    std::vector<std::string> ownedPaths_;
    std::vector<std::optional<std::size_t>> owners_;
    SaleGrouping grouping_;
    QTimer timer_;
};

}  // namespace quorvane::app
