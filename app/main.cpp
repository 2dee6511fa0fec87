#include <QApplication>
#include <QFile>

#include "app/dialogs.h"
#include "app/main_window.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvane"));

    quorvane::app::QtDialogs dialogs;
    // The settings file lies beside the executable.
    MainWindow window(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString(),
                      dialogs);
    window.show();
    return QApplication::exec();
}
