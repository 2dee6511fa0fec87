#pragma once

#include <functional>
#include <string>

// Where QuorvaneCfg.ini lives: beside the executable for a copy run from a folder of its own
// (portable), in the user's config folder for an installed program that may not write beside
// itself.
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

// The folder whose QuorvaneCfg.ini the program uses: executableFolder when the file is already
// there, or when that folder is writable and userFolder holds no settings file yet; otherwise
// userFolder, which need not exist (the first save creates it). executableFolder too when
// userFolder is empty. Throws nothing but std::bad_alloc.
std::string settingsFolder(const std::string& executableFolder, const std::string& userFolder);

}  // namespace quorvane::settings
