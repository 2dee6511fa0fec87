// The one mapping of an error to what its box tells: which encoding its text is in, and how it
// names the file or folder it was met at.

#include "app/error_text.h"

#include <gtest/gtest.h>

#include <QString>
#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "common/error.h"
#include "common/integer.h"
#include "tests/app/qt_helpers.h"

namespace quorvane::testing {
namespace {

struct ErrorCase {
    const char* name;
    std::function<void()> raise;
    std::string subject;
    QString expected;
};

class ErrorMessageTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorMessageTest, TellsTheErrorInItsOwnEncodingNamingWhereItWasMet) {
    try {
        GetParam().raise();
        FAIL() << "nothing thrown";
    } catch (const std::exception& error) {
        EXPECT_EQ(app::errorMessage(error, GetParam().subject), GetParam().expected);
    }
}

const ErrorCase kCases[] = {
    // Windows-1252 bytes: 0xE9 is "é", 0x80 the euro sign.
    {"ConversionQuotesWindows1252", [] { throw common::ConversionError("caf\xE9 \x80"); }, "",
     QStringLiteral("'caf\u00E9 \u20AC' is not a valid integer value")},
    {"ConversionNamesNoPath", [] { throw common::ConversionError("x"); }, "/logs/a.html",
     QStringLiteral("'x' is not a valid integer value")},
    {"FileErrorNamingItsPathStays",
     [] { throw common::FileOpenError("/logs/a.html", "Permission denied"); }, "/logs/a.html",
     QStringLiteral("Cannot open file \"/logs/a.html\". Permission denied")},
    {"OtherErrorIsNamedAsTheFileItWasMetAt", [] { throw std::runtime_error("Input/output error"); },
     "/logs/a.html", QStringLiteral("Cannot open file \"/logs/a.html\". Input/output error")},
    {"WithoutASubjectItsOwnText", [] { throw std::runtime_error("Input/output error"); }, "",
     QStringLiteral("Input/output error")},
    {"NoMemoryAsTheSystemTellsIt", [] { throw std::bad_alloc(); }, "",
     QString::fromLocal8Bit(std::strerror(ENOMEM))},
};

INSTANTIATE_TEST_SUITE_P(Errors, ErrorMessageTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvane::testing
