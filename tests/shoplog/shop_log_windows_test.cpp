// Opening logs on Windows: sharing with other programs, which the system enforces, and names
// in the ANSI code page.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

#include "common/error.h"
#include "shoplog/shop_log.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace quorvane::shoplog {
namespace {

using testing::HeldFile;

class LogOnWindows : public ::testing::Test {
  protected:
    testing::TempDir dir;
    const std::string path = dir.writeFile("Playershoplog.html", "Sold for 5\r\n").string();
};

// How another program, the game above all, may hold the log open while it is read.
struct HolderCase {
    const char* name;
    DWORD access;
    DWORD sharing;
};

const HolderCase kHolders[] = {
    {"WriterSharingReading", GENERIC_WRITE, FILE_SHARE_READ},
    {"AppenderSharingReading", FILE_APPEND_DATA, FILE_SHARE_READ},
    {"WriterSharingEverything", GENERIC_WRITE,
     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
    {"ReaderSharingReading", GENERIC_READ, FILE_SHARE_READ},
};

void PrintTo(const HolderCase& holder, std::ostream* out) {
    *out << holder.name;
}

class HeldLogTest : public LogOnWindows, public ::testing::WithParamInterface<HolderCase> {};

TEST_P(HeldLogTest, ReadsWhileAnotherProgramHoldsItOpenAndSharesReading) {
    const HeldFile holder(path, GetParam().access, GetParam().sharing);
    ASSERT_TRUE(holder.ok()) << ::GetLastError();
    ShopLog log;
    log.appendFile(path);
    EXPECT_EQ(log.bytes(), "Sold for 5\n");
    EXPECT_EQ(log.total(), 5);
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldLogTest, ::testing::ValuesIn(kHolders), testing::CaseName());

TEST_F(LogOnWindows, FailsWhileAnotherProgramHoldsItWithoutSharingReading) {
    const HeldFile writer(path, GENERIC_WRITE, FILE_SHARE_WRITE);
    ASSERT_TRUE(writer.ok());
    ShopLog log;
    try {
        log.appendFile(path);
        FAIL() << "no error";
    } catch (const common::FileOpenError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file \"" + path + "\". Permission denied");
    }
    EXPECT_EQ(log.lineCount(), 0u);
}

TEST_F(LogOnWindows, ReadsALogBelowAFolderNamedInTheAnsiCodePage) {
    // User folders such as "Jürgen" are common; the core keeps names as Windows-1252 bytes.
    const std::string folder = dir.folder() + "J\xFCrgen";
    ASSERT_NE(::CreateDirectoryA(folder.c_str(), nullptr), 0);
    const std::string log = folder + "\\Playershoplog.html";
    ASSERT_NE(::CopyFileA(path.c_str(), log.c_str(), TRUE), 0);
    ShopLog shopLog;
    shopLog.appendFile(log);
    EXPECT_EQ(shopLog.bytes(), "Sold for 5\n");
}

}  // namespace
}  // namespace quorvane::shoplog
