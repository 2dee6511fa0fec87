#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "settings/settings.h"
#include "tests/support/temp_dir.h"

namespace quorvane::settings {

// Settings over a folder of their own: what the file holds before a test, and after it.
class SettingsFileTest : public ::testing::Test {
  protected:
    testing::TempDir dir;
    Settings settings{dir.folder()};

    void store(std::string_view bytes) { dir.writeFile(kFileName, bytes); }
    std::string stored() const { return testing::readFileBytes(settings.path()); }
};

}  // namespace quorvane::settings
