#include <QApplication>
#include <QIcon>

#include "app/dialogs.h"
#include "app/end_signals.h"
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

    // From here on SIGTERM, SIGHUP and SIGINT end the program as the window's close does.
    quorvane::app::EndSignals endSignals;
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
    // One that comes while the window starts up ends the questions it asks, and its close
    // follows.
    const QMetaObject::Connection startingUp = QObject::connect(
        &endSignals, &quorvane::app::EndSignals::endRequested, [] { QCoreApplication::exit(0); });
    quorvane::app::MainWindow window(settingsFolder, dialogs, translations);
    QObject::disconnect(startingUp);
    if (endSignals.arrived()) {
        window.close();
        return 0;
    }
    QObject::connect(&endSignals, &quorvane::app::EndSignals::endRequested, &window, [&window] {
        // A close put off until a scan ends comes by itself then; once the window is closed,
        // every event loop ends, those of the boxes it waits on too.
        window.close();
        if (!window.isVisible()) {
            QCoreApplication::exit(0);
        }
    });
    window.show();
    return QApplication::exec();
}
