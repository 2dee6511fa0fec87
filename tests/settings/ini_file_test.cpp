/*
 * Tests how an INI document is read, edited and saved, down to the exact bytes. The read and write
 * tests work in memory: a table gives the text, the section and the key, and the test compares the
 * value found or the whole text afterwards. The save tests use a temporary folder and compare both
 * the file's bytes and the list of entries, so a leftover temporary file is noticed. For failing
 * saves, a fault object sets up the trouble and undoes it when released, which has to happen
 * before the folder is checked.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "common/error.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvane::settings {
namespace {

using namespace std::string_literals;
using testing::readFileBytes;
using testing::TempDir;

// Differs from every stored value in the tables, so a missing key cannot be mistaken for an empty
// one.
constexpr const char* kFallback = "<fallback>";

struct ReadCase {
    // Strings rather than char pointers, so that a case can hold zero bytes; such cases use the s
    // suffix.
    std::string bytes;
    std::string section;
    std::string key;
    std::string expected;
};

class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, ReadsValueAndKeepsBytes) {
    const ReadCase& c = GetParam();
    const IniDocument document(c.bytes);
    EXPECT_EQ(document.read(c.section, c.key, kFallback), c.expected);
    // Parsing and reading must not tidy up the text: the bytes stay as they were given.
    EXPECT_EQ(document.bytes(), c.bytes);
}

// Names match in any case. The first of two equal sections or keys wins, and a later [a] is not
// searched even for a key that [A] lacks. Blanks around keys and values go, then one matching pair
// of quotes: ""v"" gives "v" with its inner quotes, while "v' keeps both. A line without "=" is no
// entry. [[A]] names the section "[A]", and "[B" without a closing bracket starts none. A lone CR
// ends a line too.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTest,
    ::testing::Values(
        ReadCase{"[A]\r\nk=v\r\n", "A", "k", "v"},
        ReadCase{"[Anarchy]\r\nKey=v\r\n", "aNARCHY", "kEY", "v"},
        ReadCase{"[A]\r\nk=v\r\n", "B", "k", kFallback},
        ReadCase{"[A]\r\nk=v\r\n", "A", "j", kFallback},
        ReadCase{"[A]\r\nk=v\r\n[B]\r\n", "B", "k", kFallback},
        ReadCase{"[A]\r\nk=\r\n", "A", "k", ""}, ReadCase{"[A]\r\nk\r\n", "A", "k", kFallback},
        ReadCase{"k=v\r\n[A]\r\n", "A", "k", kFallback},
        ReadCase{"[A]\r\n \t k \t= \t v  w \t\r\n", "A", "k", "v  w"},
        ReadCase{"[A]\r\nk=a=b\r\n", "A", "k", "a=b"},
        ReadCase{"[A]\r\nk=\"v\"\r\n", "A", "k", "v"}, ReadCase{"[A]\r\nk='v'\r\n", "A", "k", "v"},
        ReadCase{"[A]\r\nk=  \" v \"  \r\n", "A", "k", " v "},
        ReadCase{"[A]\r\nk=\"\"v\"\"\r\n", "A", "k", "\"v\""},
        ReadCase{"[A]\r\nk=\"v'\r\n", "A", "k", "\"v'"},
        ReadCase{"[A]\r\nk=a\"b\"\r\n", "A", "k", "a\"b\""},
        ReadCase{"[A]\r\nk=\"\r\n", "A", "k", "\""},
        ReadCase{"[A]\r\nk=1\r\n[a]\r\nk=2\r\nj=3\r\n", "A", "k", "1"},
        ReadCase{"[A]\r\nk=1\r\n[a]\r\nk=2\r\nj=3\r\n", "A", "j", kFallback},
        ReadCase{"[A]\r\nk=1\r\nK=2\r\n", "A", "k", "1"},
        ReadCase{"  [A] ; note\r\nk=v\r\n", "A", "k", "v"},
        ReadCase{"[A]\nk=v\nj=w\n", "A", "j", "w"}, ReadCase{"[A]\rk=v\rj=w", "A", "j", "w"},
        ReadCase{"[A]\r\r\nk=v", "A", "k", "v"}, ReadCase{"[A]\r\nk=v", "A", "k", "v"},
        ReadCase{"[A]\r\nk=a\0b\r\n\0\r\n"s, "A", "k", "a\0b"s},
        ReadCase{"[\r\n]\r\n[]\r\n=x\r\n[[A]]\r\nk=1\r\n[B\r\nk=2\r\n", "[A]", "k", "1"},
        ReadCase{"[\r\n]\r\n[]\r\n=x\r\n[[A]]\r\nk=1\r\n[B\r\nk=2\r\n", "", "", "x"},
        ReadCase{"", "A", "k", kFallback}));

// The quoted value also yields 2047 x's, so its quotes are removed before the cut. Cutting first
// would leave the opening quote in the result.
TEST(IniReadLimitTest, CutsValuesToTwoThousandFortySevenBytes) {
    const std::string longValue(5000, 'x');
    const IniDocument document("[A]\r\nplain=" + longValue + "\r\nquoted=\"" + longValue + "\"");
    EXPECT_EQ(document.read("A", "plain", ""), std::string(2047, 'x'));
    EXPECT_EQ(document.read("A", "quoted", ""), std::string(2047, 'x'));
}

// read() hides this difference when the fallback is empty; find() keeps it.
TEST(IniLookupTest, FindTellsMissingFromEmpty) {
    const IniDocument document("[A]\r\nempty=\r\n");
    EXPECT_EQ(document.find("A", "empty"), std::optional<std::string>(""));
    EXPECT_EQ(document.find("A", "missing"), std::nullopt);
    EXPECT_EQ(document.find("B", "empty"), std::nullopt);
}

// [a] repeats [A] and is dropped, while the blank in [B ] counts as part of the name. The entry
// before the first section adds no name.
TEST(IniLookupTest, ListsEachSectionNameOnceInFileOrder) {
    const IniDocument document("x=1\r\n[A]\r\n[B]\r\n[a]\r\n[]\r\n[B ]\r\n");
    EXPECT_EQ(document.sectionNames(), (std::vector<std::string>{"A", "B", "", "B "}));
}

TEST(IniLookupTest, ReadsAndWritesTwentyThousandSections) {
    // A lookup that walked the file would make this quadratic and never finish.
    constexpr int kSections = 20000;
    std::string bytes;
    std::string expected;
    for (int i = 0; i < kSections; ++i) {
        bytes += "[S" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
        // The new key n is expected after k, the last entry of its section.
        expected += "[S" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\nn=1\r\n";
    }
    IniDocument document(bytes);
    for (int i = 0; i < kSections; ++i) {
        // Asks with the other letter case, so fast lookup must ignore case as well.
        ASSERT_EQ(document.read("s" + std::to_string(i), "K", ""), std::to_string(i));
        // Each write lengthens the text ahead of the sections still to come, "n=1" and its line
        // end being 5 bytes, so the next lookup fails if positions go stale.
        document.write("S" + std::to_string(i), "n", "1");
    }
    EXPECT_EQ(document.bytes(), expected);
}

struct WriteCase {
    std::string before;
    std::string section;
    std::string key;
    std::string after;  // the bytes once key is written with the value "v"
};

class IniWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWriteTest, PlacesEntryAndKeepsOtherLines) {
    const WriteCase& c = GetParam();
    IniDocument document(c.before);
    document.write(c.section, c.key, "v");
    EXPECT_EQ(document.bytes(), c.after);
    EXPECT_EQ(document.read(c.section, c.key, kFallback), "v");
}

// A written line ends in CRLF whatever the rest of the file uses, and other lines keep their own
// endings. Replacing drops the blanks around the old key and value: " KEY = old " becomes "KEY=v".
// If the last line has no ending, it gets a CRLF first, so "x=1" does not run into the new line.
// Of two equal keys only the first changes, which is the one that reading finds.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWriteTest,
    ::testing::Values(
        // A fresh file.
        WriteCase{"", "A", "k", "[A]\r\nk=v\r\n"},
        // An existing key is replaced where it stands and keeps its spelling.
        WriteCase{"; c\n[A]\n KEY = old \nother=1\n", "a", "key", "; c\n[A]\nKEY=v\r\nother=1\n"},
        WriteCase{"[A]\nk=1", "A", "k", "[A]\nk=v\r\n"},
        WriteCase{"[A]\nk=1\nk=2\n", "A", "k", "[A]\nk=v\r\nk=2\n"},
        WriteCase{"[A]\r\nx=1\r\n[a]\r\nk=1\r\n", "A", "k", "[A]\r\nx=1\r\nk=v\r\n[a]\r\nk=1\r\n"},
        // A new key goes after the last entry of its section, before blank lines.
        WriteCase{"[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "k",
                  "[A]\r\nx=1\r\nk=v\r\n\r\n[B]\r\ny=2\r\n"},
        WriteCase{"[A]\r\n; last\r\n \t\r\n", "A", "k", "[A]\r\n; last\r\nk=v\r\n \t\r\n"},
        WriteCase{"[A]\n[B]\n", "A", "k", "[A]\nk=v\r\n[B]\n"},
        WriteCase{"[A]\nx=1", "A", "k", "[A]\nx=1\r\nk=v\r\n"},
        WriteCase{"[A]\rx=1\r", "A", "k", "[A]\rx=1\rk=v\r\n"},
        WriteCase{"[A]\r\nx=1\r\n  ", "A", "k", "[A]\r\nx=1\r\nk=v\r\n  "},
        // A new section goes at the end, with no blank line before it.
        WriteCase{"[A]\r\nx=1\r\n", "B", "k", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        WriteCase{"[A]\r\nx=1\r\n\r\n", "B", "k", "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
        WriteCase{"[A]\r\nx=1", "B", "k", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        WriteCase{"k=1\n; note", "A", "k", "k=1\n; note\r\n[A]\r\nk=v\r\n"},
        WriteCase{"[A]\r\nx=\0\xE4\r\n"s, "B", "k", "[A]\r\nx=\0\xE4\r\n[B]\r\nk=v\r\n"s}));

TEST(IniWriteCopyTest, WritingACopyLeavesTheOriginal) {
    const IniDocument original("[A]\r\nk=1\r\n");
    // A copy must carry its own text and lookup data; sharing either would let the write below
    // reach the original.
    IniDocument copy = original;
    copy.write("A", "k", "2");
    EXPECT_EQ(original.bytes(), "[A]\r\nk=1\r\n");
    EXPECT_EQ(copy.bytes(), "[A]\r\nk=2\r\n");
}

// Every file and folder below folder, as paths relative to it with "/" between names.
std::set<std::string> folderEntries(const std::filesystem::path& folder) {
    // A set, because the order in which a folder is listed is unspecified.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        names.insert(entry.path().lexically_relative(folder).generic_string());
    }
    return names;
}

void expectUnableToWrite(const std::string& path, const IniDocument& document) {
    try {
        saveIniFile(path, document);
        // Returns from this helper only; the calling test goes on with its own checks. An
        // exception of another type is not caught here and fails the test.
        FAIL() << "no error for " << path;
    } catch (const common::WriteError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
    }
}

// Short and with bare LF endings, so it cannot be confused with newDocument.
constexpr const char* kOldBytes = "[A]\nk=old\n";

class IniSaveTest : public ::testing::Test {
  protected:
    // Declared before path, which is initialised from it.
    TempDir dir;
    const std::string path = (dir.path() / "QuorvaneCfg.ini").string();
    // About 100,000 bytes, far above the 4096 that SmallFileSizeLimit allows, so a save under that
    // limit has to fail.
    const IniDocument newDocument{"[A]\r\nk=" + std::string(100000, 'n') + "\r\n"};
};

TEST_F(IniSaveTest, ReplacesFileAndLeavesNothingElseBehind) {
    dir.writeFile("QuorvaneCfg.ini", kOldBytes);
    saveIniFile(path, newDocument);
    EXPECT_EQ(readFileBytes(path), newDocument.bytes());
    EXPECT_EQ(folderEntries(dir.path()), std::set<std::string>{"QuorvaneCfg.ini"});
}

TEST_F(IniSaveTest, RemovesTemporariesThatKilledSavesLeftBehind) {
    const auto stale = dir.writeFile("QuorvaneCfg.ini.0123456789abcdef.tmp", "half");
    // Made an hour old, since age is what tells an abandoned temporary from one in use.
    std::filesystem::last_write_time(
        stale, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    // A temporary of a save still under way, and files that only look alike, stay.
    dir.writeFile("QuorvaneCfg.ini.fedcba9876543210.tmp", "busy");
    // Aged as well, so only their names can save them: one ends in "g", which is no hex digit, and
    // the other belongs to a different file.
    for (const char* name :
         {"QuorvaneCfg.ini.0123456789abcdeg.tmp", "other.0123456789abcdef.tmp"}) {
        std::filesystem::last_write_time(
            dir.writeFile(name, "x"),
            std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }

    saveIniFile(path, newDocument);

    EXPECT_EQ(folderEntries(dir.path()),
              (std::set<std::string>{"QuorvaneCfg.ini", "QuorvaneCfg.ini.fedcba9876543210.tmp",
                                     "QuorvaneCfg.ini.0123456789abcdeg.tmp",
                                     "other.0123456789abcdef.tmp"}));
}

#ifndef _WIN32
// Wine makes no symbolic links. A profile kept elsewhere and linked in stays linked.
TEST_F(IniSaveTest, WritesThroughALinkWhichStaysALink) {
    const auto target = dir.writeFile("profiles/mine.ini", kOldBytes);
    // The target is relative, so it is resolved from the link's own folder.
    std::filesystem::create_symlink("profiles/mine.ini", path);
    saveIniFile(path, newDocument);
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(readFileBytes(target), newDocument.bytes());
    // Lists the link's folder and the target's folder, so a temporary left in either would show.
    EXPECT_EQ(folderEntries(dir.path()),
              (std::set<std::string>{"QuorvaneCfg.ini", "profiles", "profiles/mine.ini"}));
}
#endif

TEST_F(IniSaveTest, KeepsPermissionBitsOfTheOldFile) {
    dir.writeFile("QuorvaneCfg.ini", kOldBytes);
#ifdef _WIN32
    // Windows keeps in attributes what Linux keeps in permission bits.
    ASSERT_NE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN), 0);
    saveIniFile(path, newDocument);
    EXPECT_EQ(
        ::GetFileAttributesA(path.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
        static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
#else
    // A mode that a newly created file would not normally get, so the bits must have been carried
    // over from the old file.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    saveIniFile(path, newDocument);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask removes the file type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
#endif
    EXPECT_EQ(readFileBytes(path), newDocument.bytes());
}

// A fault made for one save: what undoes it when released (null when nothing needs undoing), or
// why this system cannot make it.
struct Fault {
    // A shared_ptr<void> remembers how to destroy the object it was made from, so one field can
    // hold any kind of fault.
    std::shared_ptr<void> undo;
    // Empty when the fault was made; otherwise the test is skipped with this text.
    std::string cannotBeMade;
};

Fault readOnlyFolder(const TempDir& dir) {
    auto readOnly = std::make_shared<testing::ReadOnlyFolder>(dir.path());
    if (!readOnly->ok()) {
        // The failures below need no special rights and run everywhere.
        return {nullptr, "this file system cannot make the folder read-only"};
    }
    // The returned pointer keeps the folder read-only until the Fault goes.
    return {readOnly, ""};
}

#ifdef _WIN32
// A program that holds the old file open without delete sharing fails the replacement after
// the temporary file is written.
Fault writeFailsAfterTheTemporaryExists(const TempDir& dir) {
    // Shares reading only, so others can still read the old file but cannot delete or replace it.
    auto holder = std::make_shared<testing::HeldFile>(dir.path() / "QuorvaneCfg.ini", GENERIC_READ,
                                                      FILE_SHARE_READ);
    EXPECT_TRUE(holder->ok()) << ::GetLastError();
    return {holder, ""};
}
#else
// A file size limit binds root as well, and fails the write after the temporary file exists;
// the lowered soft limit is raised back when this goes.
class SmallFileSizeLimit {
  public:
    SmallFileSizeLimit() {
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0);
        // Copies both limits and lowers only the soft one. A process without special rights may
        // raise that again, but not a lowered hard limit.
        rlimit limited = saved_;
        limited.rlim_cur = 4096;
        // Passing the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write returns an error instead, so this comes before the limit is set.
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    // The limit is lifted before the old handler returns, so no write can meet the default action
    // while the limit still holds. Both settings apply to the whole process.
    ~SmallFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previousHandler_);
    }
    // A copy would restore the limit when it went, while the original still counted on it.
    SmallFileSizeLimit(const SmallFileSizeLimit&) = delete;
    SmallFileSizeLimit& operator=(const SmallFileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

Fault writeFailsAfterTheTemporaryExists(const TempDir&) {
    return {std::make_shared<SmallFileSizeLimit>(), ""};
}
#endif

Fault folderInTheFilesPlace(const TempDir& dir) {
    // The rename over a folder fails for root too, after the temporary file is written.
    dir.makeFolder("QuorvaneCfg.ini");
    // Nothing to undo: the folder stays and is expected among the entries afterwards.
    return {};
}

// One save that fails: whether the old file is there first, the fault, the path saved to
// (relative to the folder), and every entry of the folder afterwards.
struct SaveFailureCase {
    const char* name;
    bool oldFile;
    // Null when the target path alone makes the save fail.
    Fault (*fault)(const TempDir&);
    // Written with "/"; the test turns it into the system's own form.
    std::string target;
    std::set<std::string> entries;
};

// Takes WithParamInterface, because IniSaveTest already derives from Test and TestWithParam would
// bring in a second one.
class FailedSave : public IniSaveTest, public ::testing::WithParamInterface<SaveFailureCase> {};

TEST_P(FailedSave, RaisesWriteErrorKeepsTheOldFileAndLeavesNoTemporary) {
    const SaveFailureCase& c = GetParam();
    if (c.oldFile) {
        dir.writeFile("QuorvaneCfg.ini", kOldBytes);
    }
    {
        // Lives only in this block, so the fault is undone before the old file is read and the
        // folder listed.
        const Fault fault = c.fault != nullptr ? c.fault(dir) : Fault{};
        if (!fault.cannotBeMade.empty()) {
            GTEST_SKIP() << fault.cannotBeMade;
        }
        expectUnableToWrite(dir.folder() + testing::nativePath(c.target), newDocument);
    }
    if (c.oldFile) {
        EXPECT_EQ(readFileBytes(dir.path() / "QuorvaneCfg.ini"), kOldBytes);
    }
    // Also shows that a failed save into a missing folder does not create that folder.
    EXPECT_EQ(folderEntries(dir.path()), c.entries);
}

// The first two cases start with an old file and must keep it. The last two have none, so only the
// error and the entries are checked.
INSTANTIATE_TEST_SUITE_P(
    Faults, FailedSave,
    ::testing::Values(
        SaveFailureCase{
            "InReadOnlyFolder", true, readOnlyFolder, "QuorvaneCfg.ini", {"QuorvaneCfg.ini"}},
        SaveFailureCase{"WhenTheWriteFails",
                        true,
                        writeFailsAfterTheTemporaryExists,
                        "QuorvaneCfg.ini",
                        {"QuorvaneCfg.ini"}},
        // The folder in the file's place stays empty.
        SaveFailureCase{"WhenThePathIsAFolder",
                        false,
                        folderInTheFilesPlace,
                        "QuorvaneCfg.ini",
                        {"QuorvaneCfg.ini"}},
        SaveFailureCase{"WhenTheFolderIsMissing", false, nullptr, "missing/QuorvaneCfg.ini", {}}),
    testing::CaseName());

// A missing file is no error on loading: the document is empty and each read gives the fallback.
TEST_F(IniSaveTest, LoadsMissingFileAsEmptyDocument) {
    EXPECT_EQ(loadIniFile(path).bytes(), "");
    EXPECT_EQ(loadIniFile(path).read("A", "k", kFallback), kFallback);
}

}  // namespace
}  // namespace quorvane::settings
