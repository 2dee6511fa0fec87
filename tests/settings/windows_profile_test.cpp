// Our settings files against Windows' own profile functions, which the program's files must
// stay compatible with.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/character.h"
#include "settings/ini_file.h"
#include "settings/settings.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace quorvane::settings {
namespace {

using testing::TempDir;

// No file written in these tests contains this text, so a result equal to it means the key was not
// found. An empty fallback would make a missing key look the same as one with an empty value, such
// as the line "e=" below.
constexpr const char* kFallback = "<fallback>";
// The program reads at most 2047 characters of a value, as a buffer of this size holds.
constexpr DWORD kBufferSize = 2048;

// Gives kFallback when Windows finds no such section or key. The path has to be a full one,
// because Windows looks for a bare file name in its own directory instead of the current one.
std::string readThroughWindows(const std::string& path, const std::string& section,
                               const std::string& key) {
    std::string value(kBufferSize, '\0');
    const DWORD length = ::GetPrivateProfileStringA(section.c_str(), key.c_str(), kFallback,
                                                    value.data(), kBufferSize, path.c_str());
    // The returned length leaves out the terminating null, so the resize drops that and the unused
    // rest of the buffer. A value of 5000 characters comes back as its first 2047.
    value.resize(length);
    return value;
}

// ASSERT_NE needs a function returning void, and on failure it leaves only this helper. The
// calling test goes on, and its later comparisons may then fail as well.
void writeThroughWindows(const std::string& path, const IniWrite& entry) {
    ASSERT_NE(::WritePrivateProfileStringA(entry.section.c_str(), entry.key.c_str(),
                                           entry.value.c_str(), path.c_str()),
              0)
        << entry.section << "/" << entry.key;
}

struct Lookup {
    std::string section;
    std::string key;
};

// The bytes reach the file as they stand, line breaks included. No expected values are kept here,
// because Windows' own answer for each lookup is the expectation.
struct FileCase {
    std::string name;
    std::string bytes;
    std::vector<Lookup> lookups;
};

// GoogleTest finds this overload through the namespace of FileCase. PrintToString shows carriage
// returns, tabs and bytes such as \xE4 as escapes, so a failure message reveals the exact file
// contents.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.bytes);
}

class ReadingAsWindows : public ::testing::TestWithParam<FileCase> {};

// Both readers get the same file, names and fallback, so they must also agree on which names are
// missing. The file has to be written before loadIniFile runs.
TEST_P(ReadingAsWindows, GivesWhatGetPrivateProfileStringGives) {
    const FileCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.folder() + kFileName;
    dir.writeFile(kFileName, c.bytes);
    const IniDocument document = loadIniFile(path);
    for (const Lookup& lookup : c.lookups) {
        EXPECT_EQ(document.read(lookup.section, lookup.key, kFallback),
                  readThroughWindows(path, lookup.section, lookup.key))
            << "[" << lookup.section << "] " << lookup.key;
    }
}

// Some lookups name a section or key that the file lacks, which compares the fallback path too. In
// LongValues both texts, 5000 and 3000 characters, exceed the limit of 2047, once plain and once
// in quotes, so the order of cutting and unquoting shows in the result. In Windows1252Text the
// escape \xE4 ends at the "s" only because that is no hexadecimal digit; a letter from a to f
// there would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadingAsWindows,
    ::testing::Values(
        FileCase{"NamesIgnoringCase",
                 "[Anarchy]\r\nKey=v\r\n",
                 {{"aNARCHY", "kEY"}, {"Anarchy", "Key"}, {"Other", "Key"}, {"Anarchy", "Other"}}},
        FileCase{"BlanksAndQuotes",
                 "[A]\r\n \t k \t= \t v  w \t\r\nq=\"v\"\r\ns='v'\r\np=  \" v \"  \r\n"
                 "m=\"v'\r\no=\"\r\ni=a\"b\"\r\ne=\r\nn=a=b\r\n",
                 {{"A", "k"},
                  {"A", "q"},
                  {"A", "s"},
                  {"A", "p"},
                  {"A", "m"},
                  {"A", "o"},
                  {"A", "i"},
                  {"A", "e"},
                  {"A", "n"}}},
        FileCase{"FirstKeyWins", "[A]\r\nk=1\r\nK=2\r\n", {{"A", "k"}}},
        FileCase{
            "FirstSectionWins", "[A]\r\nk=1\r\n[a]\r\nk=2\r\nj=3\r\n", {{"A", "k"}, {"a", "j"}}},
        FileCase{"CarriageReturnsAlone", "[A]\rk=v\rj=w", {{"A", "k"}, {"A", "j"}}},
        FileCase{"LinesWithoutEqualsSign", "[A]\r\nk\r\nj=1\r\n", {{"A", "k"}, {"A", "j"}}},
        FileCase{"KeysBeforeFirstSection", "k=v\r\n[A]\r\nj=w\r\n", {{"A", "k"}, {"A", "j"}}},
        FileCase{"HeaderWithTextAfterIt", "  [A] ; note\r\nk=v\r\n", {{"A", "k"}}},
        FileCase{"LineFeedsAlone", "[A]\nk=v\nj=w\n", {{"A", "k"}, {"A", "j"}}},
        FileCase{"LastLineWithoutBreak", "[A]\r\nk=v", {{"A", "k"}}},
        FileCase{"Windows1252Text", "[A]\r\nk=K\xE4se \x80 \xFF\r\n", {{"A", "k"}}},
        FileCase{"LongValues",
                 "[A]\r\nplain=" + std::string(5000, 'x') + "\r\nquoted=\"" +
                     std::string(3000, 'y') + "\"\r\n",
                 {{"A", "plain"}, {"A", "quoted"}}}),
    testing::CaseName());

TEST(WindowsProfileFunctions, ReadTheSettingsFileAsTheProgramWroteIt) {
    TempDir dir;
    const std::string path = dir.folder() + kFileName;
    // Entries Windows wrote first: the program replaces one and keeps the other.
    writeThroughWindows(path, {"AnarchyOnline", "VERZEICHNIS", "C:\\Alt\\"});
    writeThroughWindows(path, {"Fremd", "Wert", "bleibt"});

    // Saving has to come after the two Windows writes, so that saveAll meets a file with existing
    // content.
    Settings settings(dir.folder());
    settings.saveAll(
        {common::CharacterList{{"Held", "Hero", "Acc"}, {"K\xE4se, mit Komma", "Alt", "Acc2"}}, 15,
         "C:\\Spiele\\Anarchy Online\\"});

    // The first member of a character is stored last: {"Held", "Hero", "Acc"} becomes
    // "Hero,Acc,Held". A comma inside that member, as in the second character, therefore comes
    // after the two separating ones. The Verzeichnis entry proves a replacement: had a second key
    // been added below the old VERZEICHNIS, Windows would find the first one and return C:\Alt\.
    const std::vector<IniWrite> expected = {
        {"ProgrammIntern", "Firstrun", "0"},
        {"Charcount", "Chars", "2"},
        {"Char1", "Chars", "Hero,Acc,Held"},
        {"Char2", "Chars", "Alt,Acc2,K\xE4se, mit Komma"},
        {"AnarchyOnline", "OrgSteuer", "15"},
        {"AnarchyOnline", "Verzeichnis", "C:\\Spiele\\Anarchy Online\\"},
        {"Fremd", "Wert", "bleibt"},
    };
    for (const IniWrite& entry : expected) {
        EXPECT_EQ(readThroughWindows(path, entry.section, entry.key), entry.value)
            << entry.section << "/" << entry.key;
    }
}

TEST(WindowsProfileFunctions, WriteFilesTheProgramReadsTheSame) {
    TempDir dir;
    const std::string path = dir.folder() + kFileName;
    const std::vector<IniWrite> writes = {
        {"AnarchyOnline", "Verzeichnis", "C:\\Alt\\"},
        {"ProgrammIntern", "Firstrun", "0"},
        {"Charcount", "Chars", "2"},
        {"Char1", "Chars", "Hero,Acc,Held"},
        {"Char2", "Chars", "Alt,Acc2,K\xE4se, mit Komma"},
        {"AnarchyOnline", "OrgSteuer", "7"},
        {"anarchyonline", "VERZEICHNIS", "C:\\Spiele\\Anarchy Online\\"},
        {"Leer", "Wert", ""},
    };
    for (const IniWrite& entry : writes) {
        writeThroughWindows(path, entry);
    }

    const IniDocument document = loadIniFile(path);
    // The comparison is with what Windows reads now, not with entry.value: the first entry's value
    // has been overwritten by the seventh, so both readers give the newer folder for it.
    for (const IniWrite& entry : writes) {
        EXPECT_EQ(document.read(entry.section, entry.key, kFallback),
                  readThroughWindows(path, entry.section, entry.key))
            << entry.section << "/" << entry.key;
    }
    // The same file read one level higher, where the strings turn into typed values: "0" into
    // false for isFirstRun, "7" into a number, and "Alt,Acc2,K\xE4se, mit Komma" into three
    // members with the later comma kept.
    const Settings settings(dir.folder());
    EXPECT_FALSE(settings.isFirstRun());
    EXPECT_EQ(settings.loadGameFolder(), "C:\\Spiele\\Anarchy Online\\");
    EXPECT_EQ(settings.loadOrgTax(), 7);
    EXPECT_EQ(
        settings.loadCharacters(),
        (common::CharacterList{{"Held", "Hero", "Acc"}, {"K\xE4se, mit Komma", "Alt", "Acc2"}}));
}

}  // namespace
}  // namespace quorvane::settings
