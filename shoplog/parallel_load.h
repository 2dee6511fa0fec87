#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <vector>

#include "shoplog/followed_log.h"
#include "shoplog/line_filter.h"

// The logs of a view read at once, on as many threads as the machine has cores.
namespace quorvane::shoplog {

// The most threads that read at once: past this many, the copies out of the system's cache
// share the memory's bandwidth and gain little.
inline constexpr std::size_t kMostReaders = 16;

// How many threads read the logs of a view unless told: the machine's cores, at most
// kMostReaders; 1 where the count cannot be told. Throws nothing.
std::size_t readerThreads() noexcept;

// What becomes of the jobs after one that threw.
enum class AfterFailure {
    // Every job runs.
    RunAll,
    // The jobs after the first that threw, in index order, need not run: the caller stops there,
    // as a read of one log after the other does.
    SkipLater,
};

// Runs job(i) for every i below count on up to `threads` threads, this one among them, handing
// out the i in ascending order, and returns once every job has ended: nothing runs on after. What
// each job threw, by index; null where it threw nothing, or did not run. With SkipLater, every job
// before the first that threw has run; those after it may not have. Where no further thread can
// be started, fewer run the jobs, down to this one alone. Throws std::bad_alloc before any job
// runs, and nothing else.
std::vector<std::exception_ptr> runJobs(std::size_t count, std::size_t threads, AfterFailure after,
                                        const std::function<void(std::size_t)>& job);

// Loads every log (FollowedLog::load with filter) as runJobs runs the jobs: what each load
// threw, by index, in the order of logs. A log listed more than once is loaded once, and each of
// its places is given its error. No other thread may use the logs meanwhile. Throws
// std::bad_alloc before any log is read, and nothing else.
std::vector<std::exception_ptr> loadLogs(const std::vector<FollowedLog*>& logs,
                                         const LineFilter& filter, std::size_t threads,
                                         AfterFailure after);

}  // namespace quorvane::shoplog
