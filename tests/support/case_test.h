#pragma once

#include <gtest/gtest.h>

namespace quorvane::testing {

// A parameterised test over a table of cases whose rows may need what Windows lacks: a row
// whose notOnWindows (a const char*) is set gives the reason, and is skipped there before
// anything is built. Base is the fixture the test builds on.
template <typename Case, typename Base = ::testing::Test>
class CaseTest : public Base, public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        Base::SetUp();
#ifdef _WIN32
        if (const char* reason = this->GetParam().notOnWindows; reason != nullptr) {
            GTEST_SKIP() << reason;
        }
#endif
    }
};

}  // namespace quorvane::testing
