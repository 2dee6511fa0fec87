#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/case_test.h"
#include "tests/support/temp_dir.h"

// Layouts of Prefs trees for the tests of choosing the tree in use.
namespace quorvane::testing {

// A file of a layout, relative to a temporary folder ("/" as separator), changed the given number
// of minutes ago.
struct AgedFile {
    std::string path;
    int minutesAgo;
};

// Writes each file, with its folders, and dates it.
inline void makeLayout(const TempDir& temp, const std::vector<AgedFile>& files) {
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const AgedFile& file : files) {
        const std::filesystem::path path = temp.writeFile(file.path, "<Archive/>");
        std::filesystem::last_write_time(path, now - std::chrono::minutes(file.minutesAgo));
    }
}

// A test over a table of layouts: each row's files (AgedFile) laid out in temp, the rows that
// need what Windows lacks skipped there first.
template <typename Case>
class LayoutCaseTest : public CaseTest<Case> {
  protected:
    void SetUp() override {
        CaseTest<Case>::SetUp();
        if (!this->IsSkipped()) {
            makeLayout(temp, this->GetParam().files);
        }
    }

    TempDir temp;
};

// The Prefs tree of the installation id in the local application data folder local (both
// relative, ending in "/").
inline std::string installationTree(const std::string& local, const std::string& id) {
    return local + "Funcom/Anarchy Online/" + id + "/Anarchy Online/Prefs/";
}

// The relative path below the temporary folder as the program writes paths.
inline std::string below(const TempDir& temp, const std::string& relative) {
    return temp.folder() + nativePath(relative);
}

}  // namespace quorvane::testing
