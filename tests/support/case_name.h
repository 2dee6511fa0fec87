#pragma once

#include <string>

namespace quorvane::testing {

// Names each case of a parameterised test by the name its parameter gives:
// INSTANTIATE_TEST_SUITE_P(Cases, SomeTest, ::testing::ValuesIn(kCases), CaseName());
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return std::string(info.param.name);
    }
};

}  // namespace quorvane::testing
