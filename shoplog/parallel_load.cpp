#include "shoplog/parallel_load.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace quorvane::shoplog {

std::size_t readerThreads() noexcept {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores, 1, kMostReaders);
}

std::vector<std::exception_ptr> runJobs(std::size_t count, std::size_t threads, AfterFailure after,
                                        const std::function<void(std::size_t)>& job) {
    std::vector<std::exception_ptr> errors(count);
    std::atomic<std::size_t> next{0};
    // The lowest index that threw so far; count while none did.
    std::atomic<std::size_t> firstFailed{count};
    // Each index is run by one thread alone, which alone writes its error; the joins below hand
    // the errors to this thread.
    const auto work = [&] {
        for (;;) {
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count) {
                return;
            }
            // The indices come in ascending order: every later one lies past the failure too.
            if (after == AfterFailure::SkipLater &&
                i > firstFailed.load(std::memory_order_relaxed)) {
                return;
            }
            try {
                job(i);
            } catch (...) {
                errors[i] = std::current_exception();
                std::size_t known = firstFailed.load(std::memory_order_relaxed);
                while (i < known && !firstFailed.compare_exchange_weak(known, i)) {
                }
            }
        }
    };
    const std::size_t helpers = std::min(threads, count) > 1 ? std::min(threads, count) - 1 : 0;
    std::vector<std::jthread> started;
    started.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t) {
        try {
            started.emplace_back(work);
        } catch (const std::system_error&) {
            // The system gives no more threads: those there are share the jobs.
            break;
        }
    }
    work();
    started.clear();
    return errors;
}

std::vector<std::exception_ptr> loadLogs(const std::vector<FollowedLog*>& logs,
                                         const LineFilter& filter, std::size_t threads,
                                         AfterFailure after) {
    // Two threads must never read into one log: each is loaded once, at its first place.
    std::vector<FollowedLog*> distinct;
    std::vector<std::size_t> jobOf(logs.size());
    std::unordered_map<const FollowedLog*, std::size_t> seen;
    for (std::size_t i = 0; i < logs.size(); ++i) {
        const auto [found, added] = seen.emplace(logs[i], distinct.size());
        if (added) {
            distinct.push_back(logs[i]);
        }
        jobOf[i] = found->second;
    }
    const std::vector<std::exception_ptr> errors = runJobs(
        distinct.size(), threads, after, [&](std::size_t job) { distinct[job]->load(filter); });
    std::vector<std::exception_ptr> byPlace(logs.size());
    for (std::size_t i = 0; i < logs.size(); ++i) {
        byPlace[i] = errors[jobOf[i]];
    }
    return byPlace;
}

}  // namespace quorvane::shoplog
