#include "app/executable_folder.h"

#include <QCoreApplication>
#include <QDir>

#include "app/text_codec.h"

namespace quorvane::app {

std::string executableFolder() {
    // Qt gives "/" everywhere; the settings path is written with the system's separator.
    return fileNameBytes(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
}

}  // namespace quorvane::app
