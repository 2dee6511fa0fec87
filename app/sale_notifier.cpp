/*
 * Turns the lines that followed logs gain into grouped desktop notices. A change of the logs leads
 * to a look that compares each log with the line count remembered for it, hands new lines with a
 * number to the grouping and arms one timer. When the timer fires, due notices are told and it is
 * armed again for what still waits. Switching on takes a first look at once, which only records
 * the counts.
 */
#include "app/sale_notifier.h"

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <string_view>
#include <unordered_set>

#include "app/figure_text.h"
#include "app/log_follower.h"
#include "app/text_codec.h"
#include "app/window_texts.h"
#include "discovery/log_owners.h"
#include "shoplog/sale_lines.h"

namespace quorvane::app {

SaleNotifier::SaleNotifier(LogFollower& follower, DesktopNotifications& desktop, Clock clock,
                           QObject* parent)
    : QObject(parent), follower_(follower), desktop_(desktop), clock_(std::move(clock)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { tellDue(); });
    connect(&follower_, &LogFollower::notifierLogsChanged, this, [this] {
        try {
            onLogsChanged();
        } catch (const std::exception&) {
            // Out of memory: these lines go untold, the next look goes on.
        }
    });
}

void SaleNotifier::showList(const ListedCharacters& list) {
    const bool newTree = !(list.tree == list_.tree);
    list_ = list;
    // Empty paths make the next look learn the owners anew even when the logs are the same, as the
    // characters may have changed.
    ownedPaths_.clear();
    // setOn() returns early when the state stays the same, so it goes off first to follow the new
    // tree.
    if (on_ && newTree) {
        setOn(false);
        setOn(true);
    }
}

void SaleNotifier::setOn(bool on) {
    if (on == on_) {
        return;
    }
    on_ = on;
    grouping_.clear();
    timer_.stop();
    known_.clear();
    started_ = false;
    desktop_.setOn(on);
    // Without a folder on_ stays true and nothing is followed; showList() starts the following
    // when it brings another tree.
    if (!on || list_.tree.folder.empty()) {
        follower_.stopFollowingForNotifier();
        return;
    }
    try {
        follower_.followForNotifier(list_.tree);
        onLogsChanged();
    } catch (...) {
        // Off, as it was, so that the next list or click tries again.
        on_ = false;
        desktop_.setOn(false);
        follower_.stopFollowingForNotifier();
        throw;
    }
}

bool SaleNotifier::updateOwners() {
    if (ownedPaths_ == follower_.notifierLogPaths()) {
        return false;
    }
    ownedPaths_ = follower_.notifierLogPaths();
    // owners_[i] belongs to ownedPaths_[i], and onLogsChanged() indexes it by place in
    // notifierLogs(), so both lists must keep the same order.
    owners_ = discovery::logOwners(list_.tree, list_.characters, ownedPaths_);
    return true;
}

int SaleNotifier::rowOf(std::size_t log) const {
    const std::optional<std::size_t> owner = log < owners_.size() ? owners_[log] : std::nullopt;
    return owner ? static_cast<int>(*owner) : -1;
}

QString SaleNotifier::nameOf(std::size_t log) const {
    const int row = rowOf(log);
    return row >= 0 && row < list_.entries.size() ? list_.entries[row] : texts::othersEntry();
}

void SaleNotifier::onLogsChanged() {
    if (!on_) {
        return;
    }
    const bool relearned = updateOwners();
    const auto& logs = follower_.notifierLogs();
    const SaleTime now = clock_();
    for (std::size_t i = 0; i < logs.size(); ++i) {
        const shoplog::FollowedLog& log = *logs[i];
        const shoplog::ShopLog& lines = log.lines();
        const Known current{log.generation(), lines.lineCount()};
        const auto before = known_.find(log.path());
        // Starting at the end tells nothing; this stands for logs met in the first look and for a
        // changed generation.
        std::size_t from = lines.lineCount();
        if (before != known_.end()) {
            // Read anew: what it holds was there before, or is not told.
            if (before->second.generation == current.generation) {
                from = std::min(before->second.lines, current.lines);
            }
        } else if (started_) {
            from = 0;
        }
        for (std::size_t line = from; line < lines.lineCount(); ++line) {
            const std::string_view text = lines.line(line);
            std::optional<std::string> badNumber;
            const shoplog::Number number =
                shoplog::lineValue(text.data(), text.data() + text.size(), badNumber);
            if (!number.found) {
                continue;
            }
            grouping_.add({.logPath = log.path(),
                           .character = nameOf(i).toStdString(),
                           .credits = number.value,
                           .line = fromWin1252(text).toStdString()},
                          now);
        }
        if (before != known_.end()) {
            before->second = current;
        } else {
            known_.emplace(log.path(), current);
        }
    }
    if (relearned) {
        // Only the logs followed now are known.
        std::unordered_set<std::string_view> followed;
        for (const auto& log : logs) {
            followed.insert(log->path());
        }
        std::erase_if(known_, [&](const auto& entry) { return !followed.contains(entry.first); });
    }
    // Set even when there was no log yet, so that the first one to appear tells its lines.
    started_ = true;
    scheduleNext();
}

DesktopNotifications::Notice SaleNotifier::noticeText(const SaleNotice& notice) const {
    const auto credits = static_cast<long double>(notice.credits());
    if (!notice.grouped()) {
        const Sale& sale = notice.sales.front();
        // The row is looked up by path now, as the list may have changed since the sale arrived;
        // the name stays as it was then.
        int row = -1;
        for (std::size_t i = 0; i < ownedPaths_.size(); ++i) {
            if (ownedPaths_[i] == sale.logPath) {
                row = rowOf(i);
                break;
            }
        }
        return {QString::fromStdString(sale.character),
                trimmedFigureText(credits) + u'\n' + QString::fromStdString(sale.line), row};
    }
    QStringList names;
    for (const std::string& name : notice.characters()) {
        names << QString::fromStdString(name);
    }
    return {
        texts::salesSummary(static_cast<qint64>(notice.sales.size()), trimmedFigureText(credits)),
        names.join(QStringLiteral(", ")), -1};
}

void SaleNotifier::tellDue() {
    try {
        // A timer that fires early finds nothing due here, and scheduleNext() waits for the rest.
        while (const std::optional<SaleNotice> notice = grouping_.takeDue(clock_())) {
            desktop_.tell(noticeText(*notice));
        }
    } catch (const std::exception&) {
        // Out of memory: what was due goes untold.
    }
    scheduleNext();
}

void SaleNotifier::scheduleNext() {
    const std::optional<SaleTime> due = grouping_.dueAt();
    if (!due) {
        timer_.stop();
        return;
    }
    // The cast cuts to whole milliseconds, so 1.7 ms left waits 1 ms. A due time already past
    // gives a negative count, which is held to 0 to fire as soon as the event loop runs.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*due - clock_());
    timer_.start(static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count())));
}

}  // namespace quorvane::app
