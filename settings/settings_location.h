#pragma once

#include <functional>
#include <string>

// Where QuorvaneCfg.ini lives: in the user's config folder for an installed copy, whoever runs
// it; beside the executable for a copy run from a folder of its own (portable), where it may.
namespace quorvane::settings {

// Reads one environment variable; nullptr when it is unset.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The per-user folder for the settings file: $XDG_CONFIG_HOME/Quorvane, or
// $HOME/.config/Quorvane where XDG_CONFIG_HOME is unset, empty or relative; on Windows
// %APPDATA%\Quorvane. Empty when the environment names no such place. Throws nothing but
// std::bad_alloc.
std::string userSettingsFolder(const EnvironmentLookup& lookup);
// As above, from this process's environment.
std::string userSettingsFolder();

// The folder whose QuorvaneCfg.ini the program uses. An installed copy, one whose
// executableFolder is the folder installFolder names (however either is written), uses
// userFolder whoever runs it and ignores a file beside itself. Any other copy is portable: it
// uses executableFolder when the file is already there, or when that folder is writable and
// userFolder holds no settings file yet; otherwise userFolder. userFolder need not exist (the
// first save creates it); executableFolder is used when userFolder is empty. Throws nothing but
// std::bad_alloc.
std::string settingsFolder(const std::string& executableFolder, const std::string& installFolder,
                           const std::string& userFolder);

}  // namespace quorvane::settings
