#include "app/shop_log_walk.h"

#include <utility>

#include "discovery/discovery.h"

namespace quorvane::app {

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
    : QObject(parent), ended_(std::move(ended)), walk_([this] { takeFound(); }) {}

ShopLogWalk::~ShopLogWalk() {
    // The thread is detached: it ends at its next folder, or when a hung one answers.
    stop_.request_stop();
}

bool ShopLogWalk::start(std::vector<common::PrefsTree> trees) {
    if (running_) {
        return false;
    }
    stop_ = std::stop_source();
    walk_.start([stop = stop_.get_token(), trees = std::move(trees)](auto& share) mutable {
        try {
            Found found = walkTrees(std::move(trees), stop);
            share.tell([&found](std::optional<Found>& slot) { slot = std::move(found); });
        } catch (...) {
            // Out of memory even to hand the logs over: no end is told, and no walk comes again.
        }
    });
    running_ = true;
    return true;
}

void ShopLogWalk::stop() {
    stop_.request_stop();
}

void ShopLogWalk::takeFound() {
    std::optional<Found> found =
        walk_.locked([](std::optional<Found>& slot) { return std::exchange(slot, std::nullopt); });
    if (!found) {
        return;
    }
    running_ = false;
    ended_(std::move(*found));
}

}  // namespace quorvane::app
