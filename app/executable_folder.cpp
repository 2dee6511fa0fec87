#include "app/executable_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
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
    // Where the installer puts it, in Programs of the local application data: the known folder
    // of the user's programs names the same folder unless it was moved (away from where the
    // installer puts Quorvane), and Wine does not know that one.
    PWSTR local = nullptr;
    QString folder;
    if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &local) ==
        S_OK) {
        folder = QString::fromWCharArray(local) + QStringLiteral("\\Programs\\Quorvane");
    }
    ::CoTaskMemFree(local);
    return folder.isEmpty() ? std::string() : fileNameBytes(folder);
#else
    return QUORVANE_INSTALL_FOLDER;
#endif
}

}  // namespace quorvane::app
