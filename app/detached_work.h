#pragma once

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace quorvane::app {

// Where a detached work's queued call arrives on its owner's thread; an object of its own, as a
// template cannot be a QObject.
class DetachedWakeUp : public QObject {
    Q_OBJECT

  public:
    explicit DetachedWakeUp(std::function<void()> woken) : woken_(std::move(woken)) {}

    // Queues a call of woken on this object's thread; from any thread, while this object lives.
    // Throws std::bad_alloc.
    void queue();

  private:
    Q_INVOKABLE void wake() { woken_(); }

    std::function<void()> woken_;
};

// Work on a thread that is never joined, so that nothing waits for a file system that hangs, and
// its owner, the object that holds this one. The two share a State behind a lock; the thread
// holds what they share for as long as it runs, so that it outlives an owner that is gone before
// the work ends, and what the work hands back then goes nowhere.
template <typename State>
class DetachedWork {
    struct Shared {
        std::mutex mutex;
        // Told of every change, by either side.
        std::condition_variable changed;
        State state{};
        bool ownerThere = true;
        // Null without wake-ups, and once the owner is gone.
        DetachedWakeUp* wakeUp = nullptr;
        // A wake-up is on its way to the owner.
        bool wakeQueued = false;

        template <typename F>
        decltype(auto) locked(F&& f) {
            const std::lock_guard lock(mutex);
            return std::forward<F>(f)(state);
        }
        // Changes the state behind the lock and wakes the side that waits; toOwner, also queues
        // a wake-up to the owner's thread, unless one is on its way or the owner is gone.
        template <typename Change>
        void change(Change&& change, bool toOwner) {
            const std::lock_guard lock(mutex);
            std::forward<Change>(change)(state);
            changed.notify_all();
            if (toOwner && wakeUp != nullptr && !wakeQueued) {
                wakeUp->queue();
                wakeQueued = true;
            }
        }
    };

  public:
    // The work's side, as its thread holds it.
    class Share {
      public:
        // f(state) behind the lock.
        template <typename F>
        decltype(auto) locked(F&& f) {
            return shared_->locked(std::forward<F>(f));
        }
        // Changes the state behind the lock and tells the owner: wakes it where it awaits the
        // work and, with wake-ups, queues one to its thread, unless one is on its way or the
        // owner is gone. Throws what change throws, or std::bad_alloc.
        template <typename Change>
        void tell(Change&& change) {
            shared_->change(std::forward<Change>(change), true);
        }
        // Waits until ready(state) holds, or the owner is gone: false then.
        template <typename Ready>
        bool awaitOwner(Ready&& ready) {
            std::unique_lock lock(shared_->mutex);
            shared_->changed.wait(lock,
                                  [&] { return !shared_->ownerThere || ready(shared_->state); });
            return shared_->ownerThere;
        }

      private:
        friend class DetachedWork;
        explicit Share(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
        std::shared_ptr<Shared> shared_;
    };

    // The owner awaits the work on its own thread: it is told of no change by a queued call.
    DetachedWork() : shared_(std::make_shared<Shared>()) {}
    // Each change the work tells is also told by a queued call on this thread, which wakes its
    // event loop and calls woken, once for the changes told since the last call.
    explicit DetachedWork(std::function<void()> woken)
        : shared_(std::make_shared<Shared>()),
          wakeUp_(std::make_unique<DetachedWakeUp>([this, woken = std::move(woken)] {
              {
                  // Before woken looks, so that a change told meanwhile queues a wake-up of its
                  // own.
                  const std::lock_guard lock(shared_->mutex);
                  shared_->wakeQueued = false;
              }
              woken();
          })) {
        shared_->wakeUp = wakeUp_.get();
    }
    // Waits for no work: one under way finds its owner gone, and what it tells goes nowhere; a
    // wake-up on its way goes with its object.
    ~DetachedWork() {
        const std::lock_guard lock(shared_->mutex);
        shared_->ownerThere = false;
        shared_->wakeUp = nullptr;
        shared_->changed.notify_all();
    }

    DetachedWork(const DetachedWork&) = delete;
    DetachedWork& operator=(const DetachedWork&) = delete;

    // Runs work(Share&) on a thread of its own, which is never joined; work must not throw.
    // Throws std::system_error when no thread can be started, or std::bad_alloc: work then does
    // not run.
    template <typename Work>
    void start(Work work) {
        std::thread([share = Share(shared_), work = std::move(work)]() mutable {
            work(share);
        }).detach();
    }

    // f(state) behind the lock.
    template <typename F>
    decltype(auto) locked(F&& f) {
        return shared_->locked(std::forward<F>(f));
    }
    // Changes the state behind the lock and wakes the work where it awaits its owner.
    template <typename Change>
    void tell(Change&& change) {
        shared_->change(std::forward<Change>(change), false);
    }
    // Waits at most patience until ready(state) holds; true when it does. Handles no events.
    template <typename Ready>
    bool await(std::chrono::milliseconds patience, Ready&& ready) {
        std::unique_lock lock(shared_->mutex);
        return shared_->changed.wait_for(lock, patience, [&] { return ready(shared_->state); });
    }

  private:
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<DetachedWakeUp> wakeUp_;
};

}  // namespace quorvane::app
