/*
 * Runs Settings against real files and pins both what it reads and the exact bytes it writes:
 * path, first-run flag, characters, org tax, game folder and the creation of its own folder. Most
 * tests store bytes through the fixture, call an operation and compare its result or the file
 * afterwards. The SettingsFolderCreation tests use a TempDir directly, because there the settings
 * folder must not exist beforehand. Loading and saving meet only in the file, so saved states are
 * loaded again to show that both sides agree on the format.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/error.h"
#include "common/file_system.h"
#include "common/integer.h"
#include "tests/settings/settings_file_test.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace quorvane::settings {
namespace {

using common::Character;
using common::CharacterList;
using testing::readFileBytes;
using testing::TempDir;

// In the order of a stored line: folder, account, name.
Character character(std::string folder, std::string account, std::string name) {
    // Character begins with the name, unlike the stored line, so the arguments change places: the
    // line Adam,Acc1,Hero becomes Character{"Hero", "Adam", "Acc1"}.
    return Character{std::move(name), std::move(folder), std::move(account)};
}

// The message of the common::WriteError that write throws; "no write error" when it throws none.
template <typename Write>
std::string writeErrorOf(Write write) {
    // Exceptions of other types are not caught here; they leave the helper and fail the calling
    // test.
    try {
        write();
    } catch (const common::WriteError& error) {
        return error.what();
    }
    return "no write error";
}

// The separator is added only where the folder does not already end in one, so both spellings of
// the folder lead to the same path.
TEST(SettingsPathTest, IsTheFileInTheFolderWithOneSeparator) {
    const std::string sep(1, common::kPathSeparator);
    EXPECT_EQ(Settings("base" + sep + "app").path(), "base" + sep + "app" + sep + kFileName);
    EXPECT_EQ(Settings("base" + sep + "app" + sep).path(), "base" + sep + "app" + sep + kFileName);
}

struct FirstRunCase {
    std::optional<std::string> file;  // nullopt: no file
    bool firstRun;
};

class FirstRunTest : public SettingsFileTest, public ::testing::WithParamInterface<FirstRunCase> {};

// Only a value that reads as the integer 0 ends the first run. A 7, an empty value or text such as
// false still counts as a first run, and text raises no ConversionError here, unlike in the
// character count and the org tax.
TEST_P(FirstRunTest, ReadsFlagAsIntegerAndTakesAnythingElseAsFirstRun) {
    if (GetParam().file) {
        store(*GetParam().file);
    }
    EXPECT_EQ(settings.isFirstRun(), GetParam().firstRun);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstRunTest,
    ::testing::Values(FirstRunCase{std::nullopt, true},
                      FirstRunCase{"[AnarchyOnline]\r\nFirstrun=0\r\n", true},
                      FirstRunCase{"[ProgrammIntern]\r\nFirstrun=1\r\n", true},
                      FirstRunCase{"[ProgrammIntern]\r\nFirstrun=0\r\n", false},
                      FirstRunCase{"[programmintern]\r\nFIRSTRUN = 0 \r\n", false},
                      FirstRunCase{"[ProgrammIntern]\r\nFirstrun=false\r\n", true},
                      FirstRunCase{"[ProgrammIntern]\r\nFirstrun=\r\n", true},
                      FirstRunCase{"[ProgrammIntern]\r\nFirstrun= 7\r\n", true},
                      FirstRunCase{"[ProgrammIntern]\r\nFirstrun=abc\r\n", true}));

// One Settings object sees the file appear between two calls, so it must not keep earlier results.
// A cache would still report a first run and an empty folder after the store.
TEST_F(SettingsFileTest, ReadsTheFileAfreshForEveryOperation) {
    EXPECT_TRUE(settings.isFirstRun());
    EXPECT_EQ(settings.loadGameFolder(), "");
    store("[ProgrammIntern]\r\nFirstrun=0\r\n[AnarchyOnline]\r\nVerzeichnis=/games/ao/\r\n");
    EXPECT_FALSE(settings.isFirstRun());
    EXPECT_EQ(settings.loadGameFolder(), "/games/ao/");
}

struct CharactersCase {
    std::string file;
    CharacterList expected;
};

class LoadCharactersTest : public SettingsFileTest,
                           public ::testing::WithParamInterface<CharactersCase> {};

// The stored line is split at its first two commas only, and the rest belongs to the name: F,A,Mr,
// Smith,Jr gives folder F, account A and the name "Mr, Smith,Jr". Fields the line does not reach
// stay empty, so Solo is a folder alone.
TEST_P(LoadCharactersTest, LoadsStoredCharacters) {
    store(GetParam().file);
    EXPECT_EQ(settings.loadCharacters(), GetParam().expected);
}

// The count in [Charcount] is an upper limit on the section numbers, not a promise: with Chars=1 a
// stored [Char2] is ignored, and 0 or -3 loads none. The value may be hexadecimal with a leading
// $. In the last row [Char01] does not stand for [Char1] and [Char2] lacks its Chars key, so just
// 1 and 3 load, in the order of their numbers rather than of the file. A Chars key with an empty
// value is still an entry and gives an empty character.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadCharactersTest,
    ::testing::Values(
        CharactersCase{"[Charcount]\r\nChars=2\r\n[Char1]\r\nChars=Adam,Acc1,Hero\r\n"
                       "[Char2]\r\nChars=Bea,Acc2,\r\n",
                       {character("Adam", "Acc1", "Hero"), character("Bea", "Acc2", "")}},
        CharactersCase{"", {}},
        CharactersCase{"[Charcount]\r\nChars=0\r\n[Char1]\r\nChars=Adam,Acc1,Hero\r\n", {}},
        CharactersCase{"[Charcount]\r\nChars=-3\r\n[Char1]\r\nChars=Adam,Acc1,Hero\r\n", {}},
        CharactersCase{
            "[Charcount]\r\nChars=3\r\n[Char1]\r\nChars=Solo\r\n"
            "[Char2]\r\nChars=Duo,Acc\r\n[Char3]\r\nChars=\r\n",
            {character("Solo", "", ""), character("Duo", "Acc", ""), character("", "", "")}},
        CharactersCase{"[Charcount]\r\nChars=1\r\n[Char1]\r\nChars=F,A,Mr, Smith,Jr\r\n",
                       {character("F", "A", "Mr, Smith,Jr")}},
        CharactersCase{
            "[Charcount]\r\nChars=1\r\n[Char1]\r\nChars=A,B,C\r\n[Char2]\r\nChars=D,E,F\r\n",
            {character("A", "B", "C")}},
        CharactersCase{"[charcount]\r\nCHARS=$1\r\n[CHAR1]\r\nchars=A,B,C\r\n",
                       {character("A", "B", "C")}},
        // Missing entries are skipped, also below a stored count far beyond the file.
        CharactersCase{"[Charcount]\r\nChars=2147483647\r\n[Char3]\r\nChars=C,c,\r\n"
                       "[Char01]\r\nChars=X,x,\r\n[Char2]\r\nOther=1\r\n[Char1]\r\nChars=A,a,\r\n",
                       {character("A", "a", ""), character("C", "c", "")}}));

struct ConversionCase {
    std::string file;
    std::string message;
};

class ConversionErrorTest : public SettingsFileTest,
                            public ::testing::WithParamInterface<ConversionCase> {};

// Both loads share one try block. The first two rows throw in loadCharacters; the third has no
// [Charcount], which counts as zero characters, so control goes on to loadOrgTax and its 1.5. An
// empty count is an error although an absent one is not.
TEST_P(ConversionErrorTest, RaisesConversionErrorWithTheStoredText) {
    store(GetParam().file);
    // The count is read by loadCharacters, the org tax by loadOrgTax.
    try {
        settings.loadCharacters();
        settings.loadOrgTax();
        FAIL() << "no conversion error";
    } catch (const common::ConversionError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConversionErrorTest,
                         ::testing::Values(ConversionCase{"[Charcount]\r\nChars=abc\r\n",
                                                          "'abc' is not a valid integer value"},
                                           ConversionCase{"[Charcount]\r\nChars=\r\n",
                                                          "'' is not a valid integer value"},
                                           ConversionCase{"[AnarchyOnline]\r\nOrgSteuer=1.5\r\n",
                                                          "'1.5' is not a valid integer value"}));

struct OrgTaxCase {
    std::string file;
    int orgTax;
};

class LoadOrgTaxTest : public SettingsFileTest, public ::testing::WithParamInterface<OrgTaxCase> {};

// Key names match in any case, so OrgSteuer and Orgsteuer reach the same value. Without the key
// the tax is 0, and a negative number is returned as stored.
TEST_P(LoadOrgTaxTest, ReadsEitherSpellingOfTheKey) {
    store(GetParam().file);
    EXPECT_EQ(settings.loadOrgTax(), GetParam().orgTax);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadOrgTaxTest,
                         ::testing::Values(OrgTaxCase{"", 0},
                                           OrgTaxCase{"[AnarchyOnline]\r\nOrgSteuer=7\r\n", 7},
                                           OrgTaxCase{"[AnarchyOnline]\r\nOrgsteuer=15\r\n", 15},
                                           OrgTaxCase{"[anarchyonline]\r\nORGSTEUER=-2\r\n", -2}));

// Storing the folder does not write Firstrun=0; only saveAll does. If the program ends before its
// first close, the next start is still a first run.
TEST_F(SettingsFileTest, StoringTheFolderOnTheFirstRunCreatesFileHoldingOnlyTheFolder) {
    settings.storeGameFolder("/games/ao/");
    EXPECT_EQ(stored(), "[AnarchyOnline]\r\nVerzeichnis=/games/ao/\r\n");
    EXPECT_TRUE(settings.isFirstRun());
}

// One close: the file before it (nullopt: none), the state saved, the file after it.
struct SaveCase {
    const char* name;
    std::optional<std::string> before;
    // Its leading fields are characters, org tax and game folder, in that order. A nullopt in one
    // of the first two means that part is not to be written, while the folder is written in each
    // of these rows.
    SaveState state;
    std::string after;
};

class SavingAll : public SettingsFileTest, public ::testing::WithParamInterface<SaveCase> {};

// The byte comparison shows what was written, and the loads after it show that it reads back.
// Unset parts are left out of the second check because the state holds nothing to compare them
// with.
TEST_P(SavingAll, WritesTheStateAndLeavesEveryOtherLineByteForByte) {
    const SaveCase& c = GetParam();
    if (c.before) {
        store(*c.before);
    }
    settings.saveAll(c.state);
    EXPECT_EQ(stored(), c.after);
    // What was saved loads back as it was.
    EXPECT_FALSE(settings.isFirstRun());
    EXPECT_EQ(settings.loadGameFolder(), c.state.gameDir);
    if (c.state.characters) {
        EXPECT_EQ(settings.loadCharacters(), *c.state.characters);
    }
    if (c.state.orgTax) {
        EXPECT_EQ(settings.loadOrgTax(), *c.state.orgTax);
    }
}

// A stored key is replaced where it stands, a new key goes to the end of its section and a new
// section to the end of the file. That is why [Char2] lands behind [Fremd], and Orgsteuer behind
// Verzeichnis after the first run. A replaced line keeps its stored key spelling, so "OrgSteuer =
// 5" turns into "OrgSteuer=12", and ends in CRLF even among bare line feeds. After a shrink from 3
// to 1, [Char2] and [Char3] stay in the file, but the lower count keeps them from loading.
const SaveCase kSaveCases[] = {
    {"OnAFreshFileWritesEntriesInOrder",
     std::nullopt,
     {CharacterList{character("Adam", "Acc1", "Hero"), character("Bea", "Acc2", "")}, 10,
      "/games/ao/"},
     "[ProgrammIntern]\r\n"
     "Firstrun=0\r\n"
     "[Charcount]\r\n"
     "Chars=2\r\n"
     "[Char1]\r\n"
     "Chars=Adam,Acc1,Hero\r\n"
     "[Char2]\r\n"
     "Chars=Bea,Acc2,\r\n"
     "[AnarchyOnline]\r\n"
     "Orgsteuer=10\r\n"
     "Verzeichnis=/games/ao/\r\n"},
    // What storing the folder on the first run wrote, then the first close.
    {"AfterTheFirstRunAddsToTheStoredFolder",
     "[AnarchyOnline]\r\nVerzeichnis=/games/ao/\r\n",
     {CharacterList{character("Adam", "Acc1", "")}, 0, "/games/ao/"},
     "[AnarchyOnline]\r\n"
     "Verzeichnis=/games/ao/\r\n"
     "Orgsteuer=0\r\n"
     "[ProgrammIntern]\r\n"
     "Firstrun=0\r\n"
     "[Charcount]\r\n"
     "Chars=1\r\n"
     "[Char1]\r\n"
     "Chars=Adam,Acc1,\r\n"},
    {"KeepsLinesWrittenElsewhereByteForByte",
     "; Quorvane\r\n"
     "[ProgrammIntern]\r\n"
     "Firstrun=1\r\n"
     "Fenster=3\n"
     "\r\n"
     "[AnarchyOnline]\r\n"
     "Verzeichnis=C:\\AO\\\r\n"
     "OrgSteuer = 5\r\n"
     "\r\n"
     "[Charcount]\r\n"
     "Chars=1\r\n"
     "[Char1]\r\n"
     "Chars=Adam,Acc1,J\xE4ger\r\n"
     "[Fremd]\r\n"
     "x=\xFC\r\n",
     {CharacterList{character("Adam", "Acc1", "J\xE4ger"), character("Bea", "Acc2", "")}, 12,
      "/games/ao/"},
     "; Quorvane\r\n"
     "[ProgrammIntern]\r\n"
     "Firstrun=0\r\n"
     "Fenster=3\n"
     "\r\n"
     "[AnarchyOnline]\r\n"
     "Verzeichnis=/games/ao/\r\n"
     "OrgSteuer=12\r\n"
     "\r\n"
     "[Charcount]\r\n"
     "Chars=2\r\n"
     "[Char1]\r\n"
     "Chars=Adam,Acc1,J\xE4ger\r\n"
     "[Fremd]\r\n"
     "x=\xFC\r\n"
     "[Char2]\r\n"
     "Chars=Bea,Acc2,\r\n"},
    {"WithoutLoadedPartsKeepsTheirStoredEntries",
     "[ProgrammIntern]\r\nFirstrun=1\r\n"
     "[Charcount]\r\nChars=1\r\n[Char1]\r\nChars=Adam,Acc1,Hero\r\n[AnarchyOnline]\r\n"
     "Orgsteuer=5\r\nVerzeichnis=/old/\r\n",
     {std::nullopt, std::nullopt, "/games/ao/"},
     "[ProgrammIntern]\r\nFirstrun=0\r\n"
     "[Charcount]\r\nChars=1\r\n[Char1]\r\nChars=Adam,Acc1,Hero\r\n[AnarchyOnline]\r\n"
     "Orgsteuer=5\r\nVerzeichnis=/games/ao/\r\n"},
    {"AfterShrinkKeepsHigherSectionsUntouched",
     "[Charcount]\nChars=3\n[Char1]\nChars=Adam,Acc1,\n"
     "[Char2]\nChars=Bea,Acc2,\n[Char3]\nChars=Cid,Acc3,Old\n",
     {CharacterList{character("Eve", "Acc9", "")}, 0, "/games/ao/"},
     "[Charcount]\nChars=1\r\n[Char1]\nChars=Eve,Acc9,\r\n"
     "[Char2]\nChars=Bea,Acc2,\n[Char3]\nChars=Cid,Acc3,Old\n"
     "[ProgrammIntern]\r\nFirstrun=0\r\n"
     "[AnarchyOnline]\r\nOrgsteuer=0\r\nVerzeichnis=/games/ao/\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Closes, SavingAll, ::testing::ValuesIn(kSaveCases), testing::CaseName());

// The first name holds a comma and a byte outside ASCII, the two things a split or a text
// conversion could spoil on the way through the file.
TEST_F(SettingsFileTest, SavedStateLoadsBackUnchanged) {
    const CharacterList characters{character("Adam", "Acc1", "Mr, J\xE4ger"),
                                   character("Bea", "Acc2", ""), character("Cid", "Acc2", "C")};
    settings.saveAll({characters, 33, "/games/ao/"});
    EXPECT_FALSE(settings.isFirstRun());
    EXPECT_EQ(settings.loadCharacters(), characters);
    EXPECT_EQ(settings.loadOrgTax(), 33);
    EXPECT_EQ(settings.loadGameFolder(), "/games/ao/");
}

TEST_F(SettingsFileTest, FailedSaveRaisesWriteErrorWithThePath) {
    // A folder in the file's place would be a file that cannot be read, which no write replaces;
    // a folder that takes no new file fails the write itself.
    store("[AnarchyOnline]\r\nVerzeichnis=/alt/\r\n");
    // The store has to come before this line, since the folder refuses new files from here on.
    const testing::ReadOnlyFolder readOnly(dir.path());
    if (!readOnly.ok()) {
        GTEST_SKIP() << "this file system cannot make the folder read-only";
    }
    // An empty character list and a tax of 0 are enough, because what matters is the failing write
    // and that its message names the full path.
    EXPECT_EQ(writeErrorOf([&] {
                  settings.saveAll({CharacterList{}, 0, "/games/ao/"});
              }),
              "Unable to write to " + settings.path());
}

// Constructing Settings and reading from it create nothing on disk; the folder and its parents
// appear with the first write. Both writers are checked, saveAll here and storeGameFolder below,
// since on a first run the folder may be stored before any close.
TEST(SettingsFolderCreation, FirstWriteCreatesTheMissingFolderAndItsParents) {
    TempDir dir;
    const std::string folder = dir.folder() + testing::nativePath("config/Quorvane");
    Settings settings(folder);
    EXPECT_TRUE(settings.isFirstRun());
    EXPECT_FALSE(common::folderExists(folder));

    // An empty list is a set value and writes Chars=0, whereas an unset one would leave out
    // [Charcount] altogether.
    settings.saveAll({CharacterList{}, 5, "/games/ao/"});
    EXPECT_EQ(readFileBytes(settings.path()),
              "[ProgrammIntern]\r\n"
              "Firstrun=0\r\n"
              "[Charcount]\r\n"
              "Chars=0\r\n"
              "[AnarchyOnline]\r\n"
              "Orgsteuer=5\r\n"
              "Verzeichnis=/games/ao/\r\n");

    Settings picked(dir.folder() + testing::nativePath("other/Quorvane"));
    picked.storeGameFolder("/games/ao/");
    EXPECT_EQ(readFileBytes(picked.path()), "[AnarchyOnline]\r\nVerzeichnis=/games/ao/\r\n");
}

TEST(SettingsFolderCreation, FolderThatCannotBeCreatedRaisesWriteErrorWithThePath) {
    TempDir dir;
    // A plain file takes the name of the parent folder, so config/Quorvane cannot be created below
    // it. The failure must surface as the same WriteError as a failed write, again with the path
    // of the settings file.
    dir.writeFile("config", "");
    Settings settings(dir.folder() + testing::nativePath("config/Quorvane"));
    EXPECT_EQ(writeErrorOf([&] {
                  settings.saveAll({CharacterList{}, 0, "/games/ao/"});
              }),
              "Unable to write to " + settings.path());
}

// A line break inside a value would split its entry into two lines of the file, so the value is
// refused. The refusal must come before any folder is created, which is why even the parent config
// may not exist afterwards.
TEST(SettingsFolderCreation, RefusedLineBreakLeavesNoFolderBehind) {
    TempDir dir;
    Settings settings(dir.folder() + testing::nativePath("config/Quorvane"));
    EXPECT_THROW(settings.storeGameFolder("/games/a\nb/"), common::WriteError);
    EXPECT_FALSE(common::folderExists(dir.folder() + "config"));
}

}  // namespace
}  // namespace quorvane::settings
