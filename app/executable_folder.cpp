#include "app/executable_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace quorvane::app {

std::string executableFolder() {
    // Qt gives "/" everywhere; the settings path is written with the system's separator.
    return QFile::encodeName(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()))
        .toStdString();
}

}  // namespace quorvane::app
