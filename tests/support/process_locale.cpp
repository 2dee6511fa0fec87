#include "tests/support/process_locale.h"

#include <clocale>
#include <cstdlib>
#include <string>

#include "common/ascii.h"

namespace quorvane::testing {

namespace {

// glibc names "de_DE.UTF-8" "de_DE.utf8" once it is set; both name one locale.
std::string normalised(const std::string& name) {
    std::string out = common::asciiLower(name);
    std::erase(out, '-');
    return out;
}

}  // namespace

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

std::string missingTestLocale() {
    const std::string wanted = testLocale();
#ifdef _WIN32
    // Qt leaves the Windows C library in its C locale; the runs in named locales are POSIX's.
    return {};
#else
    if (wanted.empty()) {
        return {};
    }
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    if (numeric != nullptr && ctype != nullptr && normalised(numeric) == normalised(wanted) &&
        normalised(ctype) == normalised(wanted)) {
        return {};
    }
    return "The locale " + wanted +
           " is missing on this machine, so these tests cannot run in it: generate it (bash "
           "scripts/locales does).";
#endif
}

}  // namespace quorvane::testing
