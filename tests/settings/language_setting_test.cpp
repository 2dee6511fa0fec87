/*
 * Checks how the Sprache entry of the [Quorvane] section is read by loadLanguage and written by
 * saveAll, against a settings file in a temporary folder. Load rows put bytes into that file and
 * compare the language that comes out. Save rows compare the whole file after a close and then
 * load the language again, so the written form must also be readable. A last test covers a file
 * that exists but cannot be read.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "settings/settings.h"
#include "tests/settings/settings_file_test.h"
#include "tests/support/case_name.h"

namespace quorvane::settings {
namespace {

class LanguageSettingTest : public SettingsFileTest {};

struct LoadCase {
    const char* name;
    std::optional<std::string> file;  // nullopt: no file
    Language language;
};

class LoadingTheLanguage : public LanguageSettingTest,
                           public ::testing::WithParamInterface<LoadCase> {};

// With no file in the row nothing is stored, so loadLanguage meets an empty folder and must answer
// System instead of throwing.
TEST_P(LoadingTheLanguage, ReadsDeAndEnAndTakesAnythingElseAsTheSystemsLanguage) {
    if (GetParam().file) {
        store(*GetParam().file);
    }
    EXPECT_EQ(settings.loadLanguage(), GetParam().language);
}

// Section and key names match in any case, but the value must be exactly de or en once the blanks
// and quotes around it are gone: SPRACHE = "en" gives English, while DE and de_DE give System.
const LoadCase kLoadCases[] = {
    {"NoFile", std::nullopt, Language::System},
    {"NoSection", "[AnarchyOnline]\r\nVerzeichnis=/games/ao/\r\n", Language::System},
    {"German", "[Quorvane]\r\nSprache=de\r\n", Language::German},
    {"English", "[Quorvane]\r\nSprache=en\r\n", Language::English},
    {"NamesIgnoringCaseValueTrimmedAndUnquoted", "[quorvane]\nSPRACHE = \"en\" \n",
     Language::English},
    {"Empty", "[Quorvane]\r\nSprache=\r\n", Language::System},
    {"OtherLanguage", "[Quorvane]\r\nSprache=fr\r\n", Language::System},
    {"CodeInCapitals", "[Quorvane]\r\nSprache=DE\r\n", Language::System},
    {"LocaleName", "[Quorvane]\r\nSprache=de_DE\r\n", Language::System},
    {"KeyInAnotherSection", "[AnarchyOnline]\r\nSprache=en\r\n", Language::System},
};

INSTANTIATE_TEST_SUITE_P(Files, LoadingTheLanguage, ::testing::ValuesIn(kLoadCases),
                         testing::CaseName());

// A case's file is what a close writes of the other settings, followed by the case's lines:
// before the close, and after a close of a run that chose a language (nullopt: none).
constexpr std::string_view kClosedFile =
    "[ProgrammIntern]\r\nFirstrun=0\r\n"
    "[AnarchyOnline]\r\nOrgsteuer=5\r\nVerzeichnis=/games/ao/\r\n";

struct SaveCase {
    const char* name;
    const char* before;
    // No choice and Language::System differ: nullopt leaves a stored line alone, System empties
    // its value, and neither adds a line where none is stored.
    std::optional<Language> chosen;
    const char* after;
    Language loadsBack;
};

class SavingTheLanguage : public LanguageSettingTest,
                          public ::testing::WithParamInterface<SaveCase> {};

// The state repeats the org tax and folder that kClosedFile already holds, so any difference in
// the bytes comes from the language. The characters stay unset, which is why no [Charcount] is
// expected.
TEST_P(SavingTheLanguage, WritesSpracheOnlyWhenTheUserChose) {
    const SaveCase& c = GetParam();
    store(std::string(kClosedFile) + c.before);
    SaveState state;
    state.orgTax = 5;
    state.gameDir = "/games/ao/";
    state.language = c.chosen;
    settings.saveAll(state);
    EXPECT_EQ(stored(), std::string(kClosedFile) + c.after);
    EXPECT_EQ(settings.loadLanguage(), c.loadsBack);
}

// A chosen language rewrites only its own line, in place: the comment line after Sprache=en stays
// where it is when German is saved.
const SaveCase kSaveCases[] = {
    {"NoChoiceWritesBackAFileWithoutTheSectionWithoutIt", "", std::nullopt, "", Language::System},
    {"NoChoiceKeepsTheStoredOneByteForByte", "[Quorvane]\r\nSprache = en\n", std::nullopt,
     "[Quorvane]\r\nSprache = en\n", Language::English},
    {"EnglishGoesIntoASectionOfItsOwnAtTheEnd", "", Language::English,
     "[Quorvane]\r\nSprache=en\r\n", Language::English},
    {"GermanReplacesTheStoredOneWhereItStands", "[Quorvane]\r\nSprache=en\r\n; mine\r\n",
     Language::German, "[Quorvane]\r\nSprache=de\r\n; mine\r\n", Language::German},
    {"SystemEmptiesTheStoredOne", "[Quorvane]\r\nSprache=en\r\n", Language::System,
     "[Quorvane]\r\nSprache=\r\n", Language::System},
    {"SystemWritesNothingWhereNoneIsStored", "", Language::System, "", Language::System},
    {"SystemAddsNoSpracheToTheSectionsOtherKeys", "[Quorvane]\r\nx=1\r\n", Language::System,
     "[Quorvane]\r\nx=1\r\n", Language::System},
};

INSTANTIATE_TEST_SUITE_P(Closes, SavingTheLanguage, ::testing::ValuesIn(kSaveCases),
                         testing::CaseName());

// An unreadable file must not pass for an absent one, which would load as System. The save has to
// throw as well, because it could not carry over lines it failed to read.
TEST_F(LanguageSettingTest, AFileThatCannotBeReadRaisesFileOpenErrorOnLoadAndSave) {
    testing::UnreadableFile unreadable(dir.path() / kFileName);
    if (!unreadable.ok()) {
        GTEST_SKIP() << "this system cannot make the file unreadable";
    }
    EXPECT_THROW(settings.loadLanguage(), common::FileOpenError);
    SaveState state;
    state.gameDir = "/games/ao/";
    state.language = Language::System;
    EXPECT_THROW(settings.saveAll(state), common::FileOpenError);
}

}  // namespace
}  // namespace quorvane::settings
