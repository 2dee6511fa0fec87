#include "settings/settings_location.h"

#include <cstdlib>

#include "common/file_system.h"
#include "settings/settings.h"

namespace quorvane::settings {
namespace {

constexpr const char* kProgramFolder = "Quorvane";

bool holdsSettingsFile(const std::string& folder) {
    // Exactly the name the settings are opened by.
    return common::fileExistsAsWritten(Settings(folder).path());
}

}  // namespace

std::string userSettingsFolder(const EnvironmentLookup& lookup) {
    const auto value = [&lookup](const char* name) {
        const char* text = lookup(name);
        return std::string(text != nullptr ? text : "");
    };
#ifdef _WIN32
    const std::string appData = value("APPDATA");
    return appData.empty() ? std::string() : common::joinPath(appData, kProgramFolder);
#else
    // Relative paths in these variables are invalid and to be ignored.
    if (const std::string config = value("XDG_CONFIG_HOME"); config.starts_with('/')) {
        return common::joinPath(config, kProgramFolder);
    }
    const std::string home = value("HOME");
    return home.empty() ? std::string()
                        : common::joinPath(common::joinPath(home, ".config"), kProgramFolder);
#endif
}

std::string userSettingsFolder() {
    return userSettingsFolder([](const char* name) { return std::getenv(name); });
}

std::string settingsFolder(const std::string& executableFolder, const std::string& installFolder,
                           const std::string& userFolder) {
    if (userFolder.empty()) {
        return executableFolder;
    }
    // Whoever runs the installed program, root included, may not make a file beside it the
    // settings of every user.
    if (common::sameFolder(executableFolder, installFolder)) {
        return userFolder;
    }
    if (holdsSettingsFile(executableFolder)) {
        return executableFolder;
    }
    if (holdsSettingsFile(userFolder)) {
        return userFolder;
    }
    return common::folderWritable(executableFolder) ? executableFolder : userFolder;
}

}  // namespace quorvane::settings
