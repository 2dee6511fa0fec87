#include "app/shop_log_walk.h"

#include <QMetaObject>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "discovery/discovery.h"

namespace quorvane::app {

// What the walk's thread and its owner share. The thread holds it for as long as it runs, so
// that it outlives an owner that is gone before the walk ends.
struct ShopLogWalk::Shared {
    std::mutex mutex;
    // Whom the walk's end is told; null once it is gone.
    ShopLogWalk* owner = nullptr;
    // What the walk found, until its owner takes it.
    std::optional<Found> found;
};

namespace {

ShopLogWalk::Found walkTrees(std::vector<common::PrefsTree> trees, const std::stop_token& stop) {
    const auto began = std::chrono::steady_clock::now();
    ShopLogWalk::Found found;
    found.trees = std::move(trees);
    try {
        for (const common::PrefsTree& tree : found.trees) {
            found.logs.push_back(discovery::collectShopLogs(tree, stop));
        }
    } catch (...) {
        found.failure = std::current_exception();
    }
    found.cost = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - began);
    found.stopped = stop.stop_requested();
    return found;
}

}  // namespace

ShopLogWalk::ShopLogWalk(std::function<void(Found)> ended, QObject* parent)
    : QObject(parent), ended_(std::move(ended)), shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
}

ShopLogWalk::~ShopLogWalk() {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->owner = nullptr;
    }
    // The thread is detached: it ends at its next folder, or when a hung one answers.
    stop_.request_stop();
}

bool ShopLogWalk::start(std::vector<common::PrefsTree> trees) {
    if (running_) {
        return false;
    }
    stop_ = std::stop_source();
    std::thread walker(
        [shared = shared_, stop = stop_.get_token(), trees = std::move(trees)]() mutable {
            try {
                Found found = walkTrees(std::move(trees), stop);
                const std::lock_guard lock(shared->mutex);
                if (shared->owner != nullptr) {
                    shared->found = std::move(found);
                    // By name, so that no object of this thread's making crosses to the owner's:
                    // what the walk found is handed over behind the lock alone.
                    QMetaObject::invokeMethod(shared->owner, "takeFound", Qt::QueuedConnection);
                }
            } catch (...) {
                // Out of memory even to hand the logs over: no end is told, and no walk comes
                // again.
            }
        });
    // Never joined, so that no one waits for a walk; it holds nothing of its owner's.
    walker.detach();
    running_ = true;
    return true;
}

void ShopLogWalk::stop() {
    stop_.request_stop();
}

void ShopLogWalk::takeFound() {
    std::optional<Found> found;
    {
        const std::lock_guard lock(shared_->mutex);
        found.swap(shared_->found);
    }
    if (!found) {
        return;
    }
    running_ = false;
    ended_(std::move(*found));
}

}  // namespace quorvane::app
