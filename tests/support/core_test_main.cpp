#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "tests/support/process_locale.h"

// The core's tests run in the environment's locale, as the program's core does once Qt has set
// the C library's locale from it.
int main(int argc, char* argv[]) {
    quorvane::testing::exportTestLocale();
    std::setlocale(LC_ALL, "");
    if (const std::string missing = quorvane::testing::missingTestLocale(); !missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
