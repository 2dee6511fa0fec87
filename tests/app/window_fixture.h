#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/log_view.h"
#include "app/main_window.h"
#include "tests/app/qt_helpers.h"
#include "tests/app/scripted_dialogs.h"
#include "tests/support/temp_dir.h"

namespace quorvane::testing {

// Clicks the list's entry at row with the mouse, scrolled into view first. The window must be
// shown.
inline void click(MainWindow& form, int row) {
    QListWidget& list = *form.characterList_;
    QListWidgetItem* item = list.item(row);
    ASSERT_NE(item, nullptr) << "no entry at row " << row;
    list.scrollToItem(item);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
}

// The lines the text view shows, one per log line.
inline QStringList shownLines(const MainWindow& form) {
    return shownLines(*form.logView_);
}

// Income, org share and profit as the labels show them, without the field's padding.
inline QStringList figures(const MainWindow& form) {
    return {form.incomeLabel_->text().trimmed(), form.orgShareLabel_->text().trimmed(),
            form.profitLabel_->text().trimmed()};
}

// The settings file of a program that ran before on gameDir, followed by more sections.
inline std::string storedSettings(const std::string& gameDir, std::string_view more = {}) {
    return "[ProgrammIntern]\r\nFirstrun=0\r\n[AnarchyOnline]\r\nVerzeichnis=" + gameDir + "\r\n" +
           std::string(more);
}

// German digit grouping while it lives.
class GermanDigits {
  public:
    GermanDigits() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanDigits() { QLocale::setDefault(QLocale::c()); }
    GermanDigits(const GermanDigits&) = delete;
    GermanDigits& operator=(const GermanDigits&) = delete;
};

// Each test gets its own settings folder, its own game folder and scripted dialogs.
class WindowTest : public ::testing::Test {
  protected:
    // Starts a window on the settings folder; its start-up sequence has run on return.
    std::unique_ptr<MainWindow> start();
    // Closes the window as the close button does.
    static void close(MainWindow& form);

    // The game folder as the program keeps it, ending in the separator.
    std::string gameDir() const { return game.folder(); }
    // The path the user picks in the game-folder dialog.
    QString exePath() const { return exePathIn(game.path()); }
    // The path of the game's program in another folder.
    static QString exePathIn(const std::filesystem::path& folder);
    // Makes Prefs/<account>/<character>/prefs.xml, and the shop log when given.
    void addCharacter(std::string_view account, std::string_view character,
                      std::string_view log = {}, bool withLog = false) const;

    std::string settingsPath() const;
    std::string settingsBytes() const;
    void writeSettings(std::string_view bytes) const;

    static QStringList listEntries(const MainWindow& form);

    TempDir settingsFolder;
    TempDir game;
    ScriptedDialogs dialogs;
};

}  // namespace quorvane::testing
