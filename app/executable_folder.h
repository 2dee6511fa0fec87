#pragma once

#include <string>

namespace quorvane::app {

// The folder of the running executable as the core takes paths: in the system's bytes (the ANSI
// code page on Windows) and with the platform's separators. Needs the QCoreApplication.
std::string executableFolder();

}  // namespace quorvane::app
