#pragma once

#include <string>

namespace quorvane::app {

// The folder of the running executable as the core takes paths: in the system's bytes (the ANSI
// code page on Windows) and with the platform's separators. Needs the QCoreApplication.
std::string executableFolder();

// The folder an install of this build puts the executable in, in the same form: the binary
// folder the build was configured with on Linux (/usr/bin for the Debian package), on Windows
// %LOCALAPPDATA%\Programs\Quorvane, where the installer puts it. Empty where the system names
// no such folder. Throws nothing but std::bad_alloc.
std::string installFolder();

}  // namespace quorvane::app
