/*
 * Holds shared ownership of logs let go of, and drops them all together when one single-shot timer
 * runs out.
 */
#include "app/spare_logs.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace quorvane::app {

SpareLogs::SpareLogs(QObject* parent) : QObject(parent) {
    expiry_.setSingleShot(true);
    connect(&expiry_, &QTimer::timeout, this, &SpareLogs::clear);
}

void SpareLogs::keep(std::vector<std::shared_ptr<shoplog::FollowedLog>> logs) {
    if (keptFor_.count() <= 0) {
        return;
    }
    logs_.insert(logs_.end(), std::make_move_iterator(logs.begin()),
                 std::make_move_iterator(logs.end()));
    // Each once, however often the view goes back and forth.
    std::sort(logs_.begin(), logs_.end(), std::owner_less<>());
    // unique drops only neighbours, so the sort must bring equal pointers together first.
    logs_.erase(std::unique(logs_.begin(), logs_.end()), logs_.end());
    // start() restarts a running timer: with 30 s set, logs kept at 0 s and at 20 s all go at 50
    // s.
    expiry_.start(keptFor_);
}

void SpareLogs::setKeptFor(std::chrono::milliseconds keptFor) {
    keptFor_ = keptFor;
    if (keptFor_.count() <= 0) {
        clear();
    }
}

void SpareLogs::clear() {
    expiry_.stop();
    logs_.clear();
}

}  // namespace quorvane::app
