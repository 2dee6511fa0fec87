#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <QTest>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/filter_edit.h"
#include "app/language.h"
#include "app/log_view.h"
#include "app/main_window.h"
#include "tests/app/qt_helpers.h"
#include "tests/app/scripted_dialogs.h"
#include "tests/support/temp_dir.h"

namespace quorvane::testing {

using app::MainWindow;

// The control, menu or command below root named name, as a screen reader or a user's script
// finds it; throws, failing the test, when there is none of that type.
template <typename T>
T& child(const QObject& root, const char* name) {
    T* found = root.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        throw std::logic_error(std::string("no control named ") + name);
    }
    return *found;
}

// The main window's controls, by their object names.
inline QListWidget& characterList(const MainWindow& form) {
    return child<QListWidget>(form, "characterList");
}
inline app::LogView& logView(const MainWindow& form) {
    return child<app::LogView>(form, "logView");
}
inline app::FilterEdit& filterEdit(const MainWindow& form) {
    return child<app::FilterEdit>(form, "filterEdit");
}
inline QSpinBox& orgTaxSpin(const MainWindow& form) {
    return child<QSpinBox>(form, "orgTaxSpin");
}
inline QLineEdit& nameEdit(const MainWindow& form) {
    return child<QLineEdit>(form, "nameEdit");
}
inline QPushButton& renameButton(const MainWindow& form) {
    return child<QPushButton>(form, "renameButton");
}
inline QLabel& label(const MainWindow& form, const char* name) {
    return child<QLabel>(form, name);
}

// Runs the menu command named name, as its menu entry or shortcut does.
inline void trigger(const MainWindow& form, const char* name) {
    child<QAction>(form, name).trigger();
}

// Clicks the list's entry at row with the mouse, scrolled into view first. The window must be
// shown.
inline void click(const MainWindow& form, int row) {
    QListWidget& list = characterList(form);
    QListWidgetItem* item = list.item(row);
    ASSERT_NE(item, nullptr) << "no entry at row " << row;
    list.scrollToItem(item);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
}

// Types text into widget key by key, each character (a surrogate pair as one) as the keyboard
// or an input method gives it.
void type(QWidget& widget, const QString& text);
// Replaces what the edit holds as a user does: all of it selected and deleted, text typed.
void retype(QWidget& edit, const QString& text);
// Types the percentage into the org-tax box over what it shows.
void typeOrgTax(const MainWindow& form, int percent);
// Names the character at row as a user does: a click on its entry, the name typed, a click on
// Ok.
void rename(const MainWindow& form, int row, const QString& name);

// Waits, handling events, until the search for the characters that the window's start-up or
// game-folder command began has ended; false at the deadline.
inline bool charactersSearched(const MainWindow& form) {
    return QTest::qWaitFor([&] { return !form.searchingCharacters(); }, kDeadlineMs);
}

// The lines the text view shows, one per log line.
inline QStringList shownLines(const MainWindow& form) {
    return shownLines(logView(form));
}

// Income, org share and profit as the labels show them, without the field's padding.
inline QStringList figures(const MainWindow& form) {
    return {label(form, "incomeLabel").text().trimmed(),
            label(form, "orgShareLabel").text().trimmed(),
            label(form, "profitLabel").text().trimmed()};
}

// The settings file of a program that ran before on gameDir, followed by more sections.
inline std::string storedSettings(const std::string& gameDir, std::string_view more = {}) {
    return "[ProgrammIntern]\r\nFirstrun=0\r\n[AnarchyOnline]\r\nVerzeichnis=" + gameDir + "\r\n" +
           std::string(more);
}

// German digit grouping while it lives; then the grouping there was before.
class GermanDigits {
  public:
    GermanDigits() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanDigits() { QLocale::setDefault(before_); }
    GermanDigits(const GermanDigits&) = delete;
    GermanDigits& operator=(const GermanDigits&) = delete;

  private:
    const QLocale before_;
};

// Each test gets its own settings folder, its own game folder, scripted dialogs, and the
// translations of a system that names no language: German unless the settings or the user
// choose English.
class WindowTest : public ::testing::Test {
  protected:
    // Starts a window on the settings folder; its start-up sequence, and the search for the
    // characters that it starts, have run on return.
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
    app::Translations translations{QStringList()};
};

}  // namespace quorvane::testing
