#pragma once

#include <QObject>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/detached_work.h"
#include "common/character.h"

namespace quorvane::app {

// Walks Prefs trees for their shop logs on a thread of its own, one walk at a time, so that a
// large tree, or one on a file system that hangs, holds up neither the looks at the logs nor the
// window; hands what it found back on the thread this object lives on, by a queued call. The
// walk reads only the trees' folders, from its own copy of their paths.
class ShopLogWalk : public QObject {
    Q_OBJECT

  public:
    // What one walk found.
    struct Found {
        // The trees walked, and the logs below each, in the order discovery::collectShopLogs
        // finds them.
        std::vector<common::PrefsTree> trees;
        std::vector<std::vector<std::string>> logs;
        // How long the walk took.
        std::chrono::milliseconds cost{0};
        // The walk was asked to stop: the logs are incomplete.
        bool stopped = false;
        // The walk failed (std::bad_alloc): the logs are incomplete.
        std::exception_ptr failure;
    };

    // ended is called on this object's thread with what each walk found, once the walk has
    // ended, a stopped one too; it must not throw.
    explicit ShopLogWalk(std::function<void(Found)> ended, QObject* parent = nullptr);
    // Waits for no walk: one under way is asked to stop, and what it finds goes nowhere.
    ~ShopLogWalk() override;

    ShopLogWalk(const ShopLogWalk&) = delete;
    ShopLogWalk& operator=(const ShopLogWalk&) = delete;

    // Starts a walk of the trees, unless one is under way: false then. Throws std::system_error
    // when no thread can be started, or std::bad_alloc; no walk is then under way.
    bool start(std::vector<common::PrefsTree> trees);
    // Asks the walk under way to stop before the next folder it would open; its end is told
    // all the same, as stopped.
    void stop();
    // A walk was started, and its end not yet told.
    bool running() const { return running_; }

  private:
    // Tells ended what the walk found, woken by the walk's end.
    void takeFound();

    std::function<void(Found)> ended_;
    // What the walk under way found, until this object takes it.
    DetachedWork<std::optional<Found>> walk_;
    std::stop_source stop_;
    bool running_ = false;
};

}  // namespace quorvane::app
