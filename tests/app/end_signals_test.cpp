#include "app/end_signals.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <QCoreApplication>
#include <QTest>
#include <csignal>

namespace quorvane::app {
namespace {

constexpr int kDeadlineMs = 5000;

// The program's real end is run by tests/install, which sends the signals to the program.
TEST(EndSignals, EachOfTheSignalsAsksOnceOnThisThreadAndNoneEndsTheProcess) {
    EndSignals endSignals;
    int requests = 0;
    QObject::connect(&endSignals, &EndSignals::endRequested, [&] { ++requests; });
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        ASSERT_EQ(std::raise(signal), 0);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests > 0; }, kDeadlineMs));
    // Later ones, also after the request, are taken in: the close it asked for runs to its end.
    ASSERT_EQ(std::raise(SIGTERM), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(endSignals.arrived());
}

TEST(EndSignals, ASignalIgnoredAtTheStartStaysIgnoredAndTheOthersAreGivenBackAtTheEnd) {
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGINT, SIG_DFL);
    {
        EndSignals endSignals;
        // As nohup starts a program.
        ASSERT_EQ(std::raise(SIGHUP), 0);
        // The handler writes before raise returns: a request would be there to read now.
        QCoreApplication::processEvents();
        EXPECT_FALSE(endSignals.arrived());
    }
    EXPECT_EQ(std::signal(SIGHUP, SIG_DFL), SIG_IGN);
    EXPECT_EQ(std::signal(SIGINT, SIG_DFL), SIG_DFL);
}

}  // namespace
}  // namespace quorvane::app
#endif
