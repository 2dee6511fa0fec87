// The follower's ledger of failures told: each is news once, until what failed goes right again,
// and a failed log waits for its file to change.

#include "app/failure_ledger.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/temp_dir.h"

namespace quorvane::testing {
namespace {

// One kind of failure as a pair of calls: fail reports it and returns whether it is news, goRight
// reports the success that ends it.
struct FailureKind {
    const char* name;
    std::function<bool(app::FailureLedger&)> fail;
    std::function<void(app::FailureLedger&)> goRight;
};

// The log kind uses one fixed path, as logs are tracked by path, while the walk and the look each
// have a single state.
const FailureKind kKinds[] = {
    {"LogRead", [](app::FailureLedger& l) { return l.logFailed("a.html"); },
     [](app::FailureLedger& l) { l.logRead("a.html"); }},
    {"Walk", [](app::FailureLedger& l) { return l.walkFailed(); },
     [](app::FailureLedger& l) { l.walkSucceeded(); }},
    {"Look", [](app::FailureLedger& l) { return l.lookFailed(); },
     [](app::FailureLedger& l) { l.lookSucceeded(); }},
};

class FailureLedgerKindTest : public ::testing::TestWithParam<FailureKind> {};

TEST_P(FailureLedgerKindTest, IsNewsOnceUntilItGoesRightAndLeavesTheOtherKindsAlone) {
    app::FailureLedger ledger;
    EXPECT_TRUE(GetParam().fail(ledger));
    EXPECT_FALSE(GetParam().fail(ledger)) << "told twice without going right in between";
    for (const FailureKind& other : kKinds) {
        // Compared as strings, since comparing the two pointers would compare addresses.
        if (std::string(other.name) != GetParam().name) {
            // Tried on a copy, so that the ledger under test goes on holding only its own kind's
            // failure.
            app::FailureLedger copy = ledger;
            EXPECT_TRUE(other.fail(copy)) << other.name << " was kept from being told";
        }
    }
    GetParam().goRight(ledger);
    EXPECT_TRUE(GetParam().fail(ledger)) << "not told again after it went right";
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailureLedgerKindTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// Three logs take three courses after failing: one stays as it was, one grows, and one doesn't
// exist until later.
TEST(FailureLedgerTest, AFailedLogWaitsForItsFileToChangeAndForgettingItMakesItNewsAgain) {
    TempDir folder;
    const std::string kept = folder.writeFile("kept.html", "1\r\n").string();
    const std::string changed = folder.writeFile("changed.html", "1\r\n").string();
    const std::string comes = (folder.path() / "comes.html").string();
    app::FailureLedger ledger;
    EXPECT_FALSE(ledger.unchangedSinceFailure(kept)) << "a log that never failed";
    for (const std::string& path : {kept, changed, comes}) {
        // For the third path there is no file yet; its absence counts as the state to compare
        // with, so it is unchanged until the file appears.
        EXPECT_TRUE(ledger.logFailed(path));
        EXPECT_TRUE(ledger.unchangedSinceFailure(path));
    }

    folder.appendFile("changed.html", "2\r\n");
    folder.writeFile("comes.html", "1\r\n");
    EXPECT_TRUE(ledger.unchangedSinceFailure(kept));
    EXPECT_FALSE(ledger.unchangedSinceFailure(changed)) << "grown since it failed";
    EXPECT_FALSE(ledger.unchangedSinceFailure(comes)) << "there since it failed";
    EXPECT_TRUE(ledger.failed(changed)) << "a changed file is read again, but has not read yet";

    // The predicate names the logs to keep; the others lose their failure.
    ledger.forgetLogsBut([&](const std::string& path) { return path == kept; });
    EXPECT_TRUE(ledger.failed(kept));
    EXPECT_FALSE(ledger.failed(changed));
    // Kept, so its failure has already been told and is no news.
    EXPECT_FALSE(ledger.logFailed(kept));
    EXPECT_TRUE(ledger.logFailed(changed)) << "forgotten, so news again";
}

}  // namespace
}  // namespace quorvane::testing
