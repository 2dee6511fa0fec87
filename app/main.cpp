#include <QApplication>
#include <QIcon>

#include "app/dialogs.h"
#include "app/executable_folder.h"
#include "app/language.h"
#include "app/main_window.h"
#include "app/window_texts.h"
#include "settings/settings_location.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationDisplayName(quorvane::app::texts::programName());
    // Lets the desktop match the window to its menu entry and icon.
    QApplication::setDesktopFileName(QStringLiteral("org.quorvane.Quorvane"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/quorvane-48.png"));
    icon.addFile(QStringLiteral(":/icons/quorvane-256.png"));
    QApplication::setWindowIcon(icon);

    quorvane::app::QtDialogs dialogs;
    // The window installs the language stored in the settings before it shows anything.
    quorvane::app::Translations translations;
    // Beside the executable for a copy in a folder of its own; in the user's config folder for
    // an installed program that may not write beside itself.
    const std::string settingsFolder = quorvane::settings::settingsFolder(
        quorvane::app::executableFolder(), quorvane::settings::userSettingsFolder());
    quorvane::app::MainWindow window(settingsFolder, dialogs, translations);
    window.show();
    return QApplication::exec();
}
