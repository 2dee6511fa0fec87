#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "app/dialogs.h"
#include "app/main_window.h"
#include "tests/support/temp_dir.h"

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{';
    for (const QString& text : texts) {
        PrintTo(text, out);
        *out << ' ';
    }
    *out << '}';
}

namespace quorvane::testing {

// Each test gets its own settings folder, its own game folder and scripted dialogs.
class WindowTest : public ::testing::Test {
  protected:
    // Starts a window on the settings folder; its start-up sequence has run on return.
    std::unique_ptr<TForm1> start();
    // Closes the window as the close button does.
    static void close(TForm1& form);

    // The game folder as the program keeps it, ending in the separator.
    std::string gameDir() const { return game.folder(); }
    // The path the user picks in the game-folder dialog.
    QString exePath() const;
    // Makes Prefs/<account>/<character>/prefs.xml, and the shop log when given.
    void addCharacter(std::string_view account, std::string_view character,
                      std::string_view log = {}, bool withLog = false) const;

    std::string settingsPath() const;
    std::string settingsBytes() const;
    void writeSettings(std::string_view bytes) const;

    static QStringList listEntries(const TForm1& form);

    TempDir settingsFolder;
    TempDir game;
    app::ScriptedDialogs dialogs;
};

}  // namespace quorvane::testing
