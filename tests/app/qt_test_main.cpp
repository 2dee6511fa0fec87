#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <string>

#include "tests/support/process_locale.h"

// One QApplication for the whole test program, on the offscreen platform unless told otherwise,
// in the locale the run names: QApplication sets the C library's locale from the environment,
// as it does for the program.
int main(int argc, char* argv[]) {
    // Set here, as Wine hands a Windows program no QT_ variable of the Linux side.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    quorvane::testing::exportTestLocale();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    if (const std::string missing = quorvane::testing::missingTestLocale(); !missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
