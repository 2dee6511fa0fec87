/*
 * Checks the Melden entry of the [Quorvane] section, which loadNotifySales reads as a bool and
 * saveAll writes as 1 or 0. Each case works on a temporary folder of its own: load rows compare
 * the value read from given bytes, save rows compare the complete file after a close. Together
 * they pin that the switch is off unless exactly 1 is stored, and that a close without a choice
 * leaves the entry alone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace quorvane::settings {
namespace {

using testing::readFileBytes;
using testing::TempDir;

struct LoadCase {
    const char* name;
    std::optional<std::string> file;  // nullopt: no file
    bool notify;
};

class LoadingTheNotifySwitch : public ::testing::TestWithParam<LoadCase> {
  protected:
    TempDir dir;
    Settings settings{dir.folder()};
};

// Absent, empty and unexpected values raise no error here; they count as off. Melden=2 is
// therefore off, not on as a nonzero number.
TEST_P(LoadingTheNotifySwitch, ReadsOneAsOnAndAnythingElseAsOff) {
    if (GetParam().file) {
        dir.writeFile(kFileName, *GetParam().file);
    }
    EXPECT_EQ(settings.loadNotifySales(), GetParam().notify);
}

const LoadCase kLoadCases[] = {
    {"NoFile", std::nullopt, false},
    {"NoKey", "[Quorvane]\r\nSprache=en\r\n", false},
    {"One", "[Quorvane]\r\nMelden=1\r\n", true},
    {"Zero", "[Quorvane]\r\nMelden=0\r\n", false},
    {"KeyInOtherCase", "[quorvane]\r\nmelden=1\r\n", true},
    {"Two", "[Quorvane]\r\nMelden=2\r\n", false},
    {"Empty", "[Quorvane]\r\nMelden=\r\n", false},
    {"KeyInAnotherSection", "[AnarchyOnline]\r\nMelden=1\r\n", false},
};

INSTANTIATE_TEST_SUITE_P(Files, LoadingTheNotifySwitch, ::testing::ValuesIn(kLoadCases),
                         testing::CaseName());

// There is no Orgsteuer line because the saved state leaves orgTax unset, and an unset part is not
// written.
constexpr std::string_view kClosedFile =
    "[ProgrammIntern]\r\nFirstrun=0\r\n[AnarchyOnline]\r\nVerzeichnis=/games/ao/\r\n";

struct SaveCase {
    const char* name;
    const char* before;
    std::optional<Language> language;
    // Off is a choice too: false writes Melden=0 even into a file without the key, while nullopt
    // writes nothing.
    std::optional<bool> chosen;
    const char* after;
};

class SavingTheNotifySwitch : public ::testing::TestWithParam<SaveCase> {
  protected:
    TempDir dir;
    Settings settings{dir.folder()};
};

TEST_P(SavingTheNotifySwitch, WritesMeldenOnlyWhenTheUserChose) {
    const SaveCase& c = GetParam();
    dir.writeFile(kFileName, std::string(kClosedFile) + c.before);
    SaveState state;
    state.gameDir = "/games/ao/";
    state.language = c.language;
    state.notifySales = c.chosen;
    settings.saveAll(state);
    EXPECT_EQ(readFileBytes(settings.path()), std::string(kClosedFile) + c.after);
}

// When one close adds both entries, Sprache comes before Melden. An untouched line keeps its
// blanks and its bare line feed, as Melden = 1 shows, while a replaced one is written without
// blanks and with CRLF.
const SaveCase kSaveCases[] = {
    {"NoChoiceWritesNone", "", std::nullopt, std::nullopt, ""},
    {"NoChoiceKeepsTheStoredOne", "[Quorvane]\r\nMelden = 1\n", std::nullopt, std::nullopt,
     "[Quorvane]\r\nMelden = 1\n"},
    {"OnGoesIntoTheOwnSection", "", std::nullopt, true, "[Quorvane]\r\nMelden=1\r\n"},
    {"OffIsWrittenToo", "", std::nullopt, false, "[Quorvane]\r\nMelden=0\r\n"},
    {"AfterTheLanguage", "", Language::English, true, "[Quorvane]\r\nSprache=en\r\nMelden=1\r\n"},
    {"OffReplacesTheStoredOneWhereItStands", "[Quorvane]\r\nMelden=1\r\n; mine\r\n", std::nullopt,
     false, "[Quorvane]\r\nMelden=0\r\n; mine\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Closes, SavingTheNotifySwitch, ::testing::ValuesIn(kSaveCases),
                         testing::CaseName());

}  // namespace
}  // namespace quorvane::settings
