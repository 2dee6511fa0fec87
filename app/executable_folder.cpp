#include "app/executable_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

#ifdef _WIN32
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#endif

#include "app/text_codec.h"

namespace quorvane::app {

std::string executableFolder() {
    // Qt gives "/" everywhere; the settings path is written with the system's separator.
    return fileNameBytes(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
}

std::string installFolder() {
#ifdef _WIN32
    // The installer puts Quorvane into Programs in the local application data, which is this
    // known folder unless it was redirected.
    PWSTR programs = nullptr;
    QString folder;
    if (::SHGetKnownFolderPath(FOLDERID_UserProgramFiles, KF_FLAG_DONT_VERIFY, nullptr,
                               &programs) == S_OK) {
        folder = QString::fromWCharArray(programs) + QStringLiteral("\\Quorvane");
    }
    ::CoTaskMemFree(programs);
    return folder.isEmpty() ? std::string() : fileNameBytes(folder);
#else
    return QUORVANE_INSTALL_FOLDER;
#endif
}

}  // namespace quorvane::app
