#include <gtest/gtest.h>

#include <QApplication>

// One QApplication for the whole test program, on the offscreen platform unless told otherwise.
int main(int argc, char* argv[]) {
    // Set here, as Wine hands a Windows program no QT_ variable of the Linux side.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
