#pragma once

#include <string>

// The locale a test program runs in. CTest names it in QUORVANE_TEST_LOCALE for the runs in the
// players' locales; the program's main puts it where the program finds its locale, in LC_ALL,
// before the C library's locale is taken from the environment (as QApplication does on Unix).
namespace quorvane::testing {

// The locale QUORVANE_TEST_LOCALE names for this run ("de_DE.UTF-8"), or empty without one.
std::string testLocale();

// Sets LC_ALL to the run's locale, where it names one. Call before anything reads the locale.
void exportTestLocale();

// Empty when the C library's locale is the one the run asks for (or it asks for none); otherwise
// a message naming the locale this machine lacks, so that the run fails rather than passes in C.
std::string missingTestLocale();

}  // namespace quorvane::testing
