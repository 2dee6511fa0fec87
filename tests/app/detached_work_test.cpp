// Work on a thread that is never joined, and its owner on the window's thread: what the work
// tells reaches a live owner there, nothing reaches one that is gone, and a thread that cannot
// be had is an error.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <future>
#include <iterator>
#include <optional>
#include <ostream>
#include <system_error>
#include <vector>

#ifdef __GLIBC__
#include <pthread.h>
#endif

#include "app/detached_work.h"
#include "tests/app/qt_helpers.h"
#include "tests/support/case_name.h"

namespace quorvane::testing {
namespace {

// The steps a work has told, and the last one its owner answered.
struct Steps {
    int told = 0;
    int answered = 0;
};

using Work = app::DetachedWork<Steps>;

constexpr std::chrono::milliseconds kDeadline(kDeadlineMs);

// Tells steps one after another, each once the owner has answered the one before; false when the
// owner went away meanwhile.
bool tellSteps(Work::Share& share, int steps) {
    for (int step = 1; step <= steps; ++step) {
        share.tell([step](Steps& state) { state.told = step; });
        if (!share.awaitOwner([step](const Steps& state) { return state.answered == step; })) {
            return false;
        }
    }
    return true;
}

TEST(DetachedWorkTest, EachStepWakesTheOwnerOnItsThreadAndItsAnswerWakesTheWork) {
    // Each step waits for the answer to the one before, so that each needs a wake-up of its own.
    constexpr int kSteps = 3;
    std::vector<int> seen;
    bool elsewhere = false;
    std::optional<Work> work;
    work.emplace([&] {
        elsewhere = elsewhere || QThread::currentThread() != QCoreApplication::instance()->thread();
        const int told = work->locked([](const Steps& state) { return state.told; });
        seen.push_back(told);
        work->tell([told](Steps& state) { state.answered = told; });
    });
    std::promise<bool> allTold;
    std::future<bool> ended = allTold.get_future();
    // The promises go with the works, so that each is gone only once it has been kept.
    work->start([allTold = std::move(allTold)](Work::Share& share) mutable {
        allTold.set_value(tellSteps(share, kSteps));
    });

    EXPECT_TRUE(QTest::qWaitFor([&] { return std::ssize(seen) == kSteps; }, kDeadlineMs));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(elsewhere) << "woken on the work's thread";
    ASSERT_EQ(ended.wait_for(kDeadline), std::future_status::ready);
    EXPECT_TRUE(ended.get());
}

// The owner goes while the work awaits its answer to the first step: with that step's wake-up
// still on its way, or once it has arrived.
struct GoneCase {
    const char* name;
    bool wakeUpOnItsWay;
};

void PrintTo(const GoneCase& entry, std::ostream* out) {
    *out << entry.name;
}

const GoneCase kGoneCases[] = {
    {"WakeUpOnItsWay", true},
    {"WakeUpArrived", false},
};

class OwnerGoneTest : public ::testing::TestWithParam<GoneCase> {};

TEST_P(OwnerGoneTest, IsToldNothingMoreAndTheWorkThatAwaitsItGoesOn) {
    int woken = 0;
    std::promise<bool> ownerSeen;
    std::future<bool> seen = ownerSeen.get_future();
    {
        Work work([&woken] { ++woken; });
        work.start([ownerSeen = std::move(ownerSeen)](Work::Share& share) mutable {
            // Awaits an answer to its first step that never comes.
            const bool there = tellSteps(share, 1);
            // Its end is told all the same, and must go nowhere.
            share.tell([](Steps& state) { state.told = 2; });
            ownerSeen.set_value(there);
        });
        if (GetParam().wakeUpOnItsWay) {
            // No event is handled before the owner goes.
            ASSERT_TRUE(work.await(kDeadline, [](const Steps& state) { return state.told == 1; }));
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return woken == 1; }, kDeadlineMs));
        }
    }
    ASSERT_EQ(seen.wait_for(kDeadline), std::future_status::ready)
        << "the work still awaits its owner";
    EXPECT_FALSE(seen.get());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(woken, GetParam().wakeUpOnItsWay ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnerGoneTest, ::testing::ValuesIn(kGoneCases), CaseName());

#ifdef __GLIBC__
// Has every thread started meanwhile ask for more stack than the address space holds.
class NoThreadToBeHad {
  public:
    NoThreadToBeHad() {
        pthread_getattr_default_np(&saved_);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, std::size_t{1} << 60);
        set_ = pthread_setattr_default_np(&huge) == 0;
        pthread_attr_destroy(&huge);
    }
    ~NoThreadToBeHad() {
        pthread_setattr_default_np(&saved_);
        pthread_attr_destroy(&saved_);
    }
    NoThreadToBeHad(const NoThreadToBeHad&) = delete;
    NoThreadToBeHad& operator=(const NoThreadToBeHad&) = delete;

    bool set() const { return set_; }

  private:
    pthread_attr_t saved_;
    bool set_ = false;
};
#endif

TEST(DetachedWorkTest, AThreadThatCannotStartIsAnErrorAndTheWorkDoesNotRun) {
#ifndef __GLIBC__
    GTEST_SKIP() << "the default stack size of new threads is set through glibc";
#else
    Work work([] {});
    std::atomic<bool> ran = false;
    {
        const NoThreadToBeHad noThread;
        ASSERT_TRUE(noThread.set());
        EXPECT_THROW(work.start([&ran](Work::Share&) { ran = true; }), std::system_error);
    }
    // Once threads can be had again, the same owner starts one.
    std::promise<void> started;
    std::future<void> ended = started.get_future();
    work.start([started = std::move(started)](Work::Share&) mutable { started.set_value(); });
    EXPECT_EQ(ended.wait_for(kDeadline), std::future_status::ready);
    EXPECT_FALSE(ran);
#endif
}

}  // namespace
}  // namespace quorvane::testing
