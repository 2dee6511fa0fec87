#include <QApplication>
#include <QIcon>

#include "app/dialogs.h"
#include "app/executable_folder.h"
#include "app/language.h"
#include "app/main_window.h"
#include "app/single_instance.h"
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
    // The window installs the language stored in the settings before it shows anything; until
    // then, what a second start says follows the system's language.
    quorvane::app::Translations translations;
    translations.apply(quorvane::app::Language::System);
    // In the user's config folder for the installed program, whoever runs it; beside the
    // executable for a copy in a folder of its own.
    const std::string settingsFolder = quorvane::settings::settingsFolder(
        quorvane::app::executableFolder(), quorvane::app::installFolder(),
        quorvane::settings::userSettingsFolder());
    // A second start on these settings brings the running window to the front and ends, so
    // that neither close writes its state over the other's.
    const quorvane::app::SingleInstance instance(settingsFolder, dialogs);
    if (instance.otherCopyRuns()) {
        return 0;
    }
    quorvane::app::MainWindow window(settingsFolder, dialogs, translations);
    window.show();
    return QApplication::exec();
}
