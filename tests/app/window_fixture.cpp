/*
 * Plays the user for the window tests: text goes in as key events and clicks as mouse events, so a
 * window reacts through its own handlers and not through setters. The larger steps build on the
 * smaller ones, down to single key presses. The fixture's part prepares files in the temporary
 * folders, which must be there before a window starts on them, and reads back the settings and the
 * list.
 */
#include "tests/app/window_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>

namespace quorvane::testing {

void type(QWidget& widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // U+1F600 is two QChars: length is 2, one event carries both, and i moves on by 1 below
        // and 1 in the loop's header. A high surrogate at the text's end goes alone.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, length));
        QApplication::sendEvent(&widget, &press);
        i += length - 1;
    }
}

void retype(QWidget& edit, const QString& text) {
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    // Deleting is a key press of its own, so an empty text, for which type sends nothing, still
    // clears the edit.
    QTest::keyClick(&edit, Qt::Key_Delete);
    type(edit, text);
}

void typeOrgTax(const MainWindow& form, int percent) {
    retype(orgTaxSpin(form), QString::number(percent));
}

void rename(const MainWindow& form, int row, const QString& name) {
    click(form, row);
    retype(nameEdit(form), name);
    QTest::mouseClick(&renameButton(form), Qt::LeftButton);
}

std::unique_ptr<MainWindow> WindowTest::start() {
    auto form = std::make_unique<MainWindow>(settingsFolder.folder(), dialogs, translations);
    form->show();
    // The list fills once the window's event loop has run the search for the characters.
    EXPECT_TRUE(charactersSearched(*form));
    // At the deadline the test is marked as failed but goes on with the window.
    return form;
}

void WindowTest::close(MainWindow& form) {
    form.close();
}

QString WindowTest::exePathIn(const std::filesystem::path& folder) {
    return QString::fromStdString((folder / "Anarchy.exe").string());
}

void WindowTest::addCharacter(std::string_view account, std::string_view character,
                              std::string_view log, bool withLog) const {
    const std::string folder = "Prefs/" + std::string(account) + "/" + std::string(character);
    game.writeFile(folder + "/prefs.xml", "<prefs/>");
    // An empty log with withLog set makes an empty file, which is not the same as no file.
    if (withLog || !log.empty()) {
        game.writeFile(folder + "/Playershoplog.html", log);
    }
}

std::string WindowTest::settingsPath() const {
    return (settingsFolder.path() / "QuorvaneCfg.ini").string();
}

std::string WindowTest::settingsBytes() const {
    return readFileBytes(settingsPath());
}

void WindowTest::writeSettings(std::string_view bytes) const {
    settingsFolder.writeFile("QuorvaneCfg.ini", bytes);
}

QStringList WindowTest::listEntries(const MainWindow& form) {
    QStringList entries;
    const QListWidget& list = characterList(form);
    for (int i = 0; i < list.count(); ++i) {
        entries << list.item(i)->text();
    }
    return entries;
}

}  // namespace quorvane::testing
