#include "tests/support/process_locale.h"

#include <clocale>
#include <cstdlib>
#include <string>

#include "common/ascii.h"

namespace quorvane::testing {

std::string testLocale() {
    const char* wanted = std::getenv("QUORVANE_TEST_LOCALE");
    return wanted != nullptr ? wanted : "";
}

void exportTestLocale() {
#ifndef _WIN32
    if (const std::string wanted = testLocale(); !wanted.empty()) {
        ::setenv("LC_ALL", wanted.c_str(), 1);
    }
#endif
}

#ifdef _WIN32
std::string missingTestLocale() {
    // Qt leaves the Windows C library in its C locale; the runs in named locales are POSIX's.
    return {};
}
#else
std::string missingTestLocale() {
    const std::string wanted = testLocale();
    if (wanted.empty()) {
        return {};
    }
    // glibc names "de_DE.UTF-8" "de_DE.utf8" once it is set; both name one locale.
    const auto normalised = [](const char* name) {
        std::string text = common::asciiLower(name != nullptr ? name : "");
        std::erase(text, '-');
        return text;
    };
    if (normalised(std::setlocale(LC_NUMERIC, nullptr)) == normalised(wanted.c_str()) &&
        normalised(std::setlocale(LC_CTYPE, nullptr)) == normalised(wanted.c_str())) {
        return {};
    }
    return "The locale " + wanted +
           " is missing on this machine, so these tests cannot run in it: generate it (bash "
           "scripts/locales does).";
}
#endif

}  // namespace quorvane::testing
